/*
 * Runs code as the test users. The parent forks; the child takes on the user's groups, group and
 * user, then exits with body's result. The parent waits on a pidfd with a time limit, kills the
 * child if it overruns, and always reaps it. AsUser builds the same identity as a setpriv prefix
 * for outside programs.
 */
#include "OtherUsers.h"

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace th
{
std::vector<gid_t> GroupsOf(uid_t uid)
{
    // Only kMember has a group; every other uid gets an empty list.
    if (uid == kMember)
        return {kTestGroup};
    return {};
}

ProcessAs::ProcessAs(uid_t uid, std::function<int()> body)
{
    m_pid = ::fork();
    if (m_pid == 0)
    {
        const std::vector<gid_t> groups = GroupsOf(uid);
        // setgroups and setgid need root, so both come before setuid, which gives root up. Any
        // failure exits 125.
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(125);
        ::_exit(body());
    }
    // If pidfd_open fails, m_pidfd stays -1. Wait then skips the poll, so the child is killed and
    // reaped.
    if (m_pid > 0)
        m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
}

ProcessAs::~ProcessAs()
{
    if (m_pid > 0)
        Wait(0);
}

int ProcessAs::Wait(int seconds)
{
    if (m_pid <= 0)
        return -1;
    // The child's end is a state: its descriptor becomes readable.
    pollfd p{m_pidfd, POLLIN, 0};
    int ready = -1;
    // The poll is retried after a signal. A time-out returns 0, which leaves ended false.
    while (m_pidfd >= 0 && (ready = ::poll(&p, 1, seconds * 1000)) < 0 && errno == EINTR)
    {
    }
    const bool ended = ready == 1;
    if (!ended)
        ::kill(m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (m_pidfd >= 0)
        ::close(m_pidfd);
    m_pid = -1;
    m_pidfd = -1;
    // A body that itself returns 125 also reads as -1.
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) == 125)
        return -1;
    return WEXITSTATUS(status);
}

int RunAs(uid_t uid, std::function<int()> body, int seconds)
{
    ProcessAs child(uid, std::move(body));
    return child.Wait(seconds);
}

std::vector<std::string> AsUser(uid_t uid)
{
    std::string groups;
    for (const gid_t g : GroupsOf(uid))
        groups += (groups.empty() ? "" : ",") + std::to_string(g);
    // A uid with no groups gets --clear-groups instead of an empty --groups.
    return {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
            groups.empty() ? "--clear-groups" : "--groups=" + groups, "--"};
}

std::string AsUserShell(uid_t uid)
{
    std::string line;
    // Each word gets a trailing space, so a command can be appended directly.
    for (const std::string& word : AsUser(uid))
        line += word + " ";
    return line;
}
}
