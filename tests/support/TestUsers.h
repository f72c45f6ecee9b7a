#pragma once

// Two users made for a test, to show that the service serves and obeys only
// its own user's peers. Acting as them needs root (CI runs the tests as root
// in their own namespaces); each test skips where it cannot.
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace th
{
// Ids that no account on the machine has: the service's own user and a
// stranger. Each acts with a group of the same id and no other.
constexpr uid_t kServiceUser = 47101;
constexpr uid_t kStranger = 47102;

// Whether this process can act as those users.
bool CanActAsUsers();

// Runs fn in a child process of user uid and returns its result, or -1
// when the child could not become that user or did not end by itself.
// first, when given, runs in the child before it gives root up; false
// ends the child with -1.
int RunAs(uid_t uid, const std::function<int()>& fn, const std::function<bool()>& first = {});

// A descriptor that make opens in a child process of user uid, handed to
// this process (-1 on failure). The kernel keeps a socket made so as that
// user's, whoever holds it.
int OpenedBy(uid_t uid, const std::function<int()>& make);

// The command line that runs argv as user uid (setpriv).
std::vector<std::string> AsUser(uid_t uid, const std::vector<std::string>& argv);

// In a child process, as root: hides the kernel's socket tables (/proc/net)
// from this process alone, as where /proc is not mounted. False when it
// cannot.
bool HideSocketTables();
}
