#pragma once

// Users made for a test by their ids alone (no account uses them): a member
// of the settings group and a stranger in no group. Acting as them needs
// root, which the tests have in CI and under th_isolate.
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace th
{
constexpr gid_t kTestGroup = 4242;   // stands in for the group the install creates
constexpr uid_t kMember = 4243;      // in kTestGroup
constexpr uid_t kStranger = 4244;    // in no group

// The groups a user of the test is in.
std::vector<gid_t> GroupsOf(uid_t uid);

// A child process running body as uid (its group the same number, its
// groups GroupsOf(uid)); the child's exit status is body's result. Ended
// and reaped with the object if still running.
class ProcessAs
{
public:
    ProcessAs(uid_t uid, std::function<int()> body);
    ~ProcessAs();
    ProcessAs(const ProcessAs&) = delete;
    ProcessAs& operator=(const ProcessAs&) = delete;

    // The exit status once the child has ended, waiting at most seconds
    // (then it is killed): -1 when it did not end by itself, could not
    // become the user, or died of a signal.
    int Wait(int seconds = 30);

private:
    pid_t m_pid = -1;
    int m_pidfd = -1;
};

// body as uid in a child, to its end.
int RunAs(uid_t uid, std::function<int()> body, int seconds = 30);

// The command line prefix that runs a program as uid (setpriv).
std::vector<std::string> AsUser(uid_t uid);
// The same as one shell word list.
std::string AsUserShell(uid_t uid);
}
