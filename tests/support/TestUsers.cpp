/*
 * Runs code as the test users in forked children and returns their results. OpenedBy uses RunAs to
 * have a child open a descriptor and pass it back over a Unix socket pair. AsUser builds the same
 * change of identity as a setpriv command line. HideSocketTables lays an empty tmpfs over
 * /proc/<pid>/net in a mount namespace of its own.
 */
#include "TestUsers.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace th
{
namespace
{
bool Become(uid_t uid)
{
    const gid_t group = static_cast<gid_t>(uid);
    // Groups are set before the user id, since a process that has given up root can no longer
    // change them.
    return ::setgroups(1, &group) == 0 && ::setresgid(group, group, group) == 0 && ::setresuid(uid, uid, uid) == 0;
}

// One byte with room for one descriptor beside it.
struct FdMessage
{
    FdMessage()
    {
        msg.msg_iov = &data;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
    }
    // msg points into this struct, so copying is deleted: a copy's msg would still address the
    // original's buffers.
    FdMessage(const FdMessage&) = delete;
    FdMessage& operator=(const FdMessage&) = delete;

    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
};

int Status(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // 255 is the child's own failure code, and a death by a signal has no exit status; both give
    // -1.
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}
}

bool CanActAsUsers()
{
    static const bool can = ::geteuid() == 0 && RunAs(kStranger, [] { return ::geteuid() == kStranger ? 0 : 1; }) == 0;
    return can;
}

int RunAs(uid_t uid, const std::function<int()>& fn, const std::function<bool()>& first)
{
    // Nothing buffered here may come out twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
    {
        if ((first && !first()) || !Become(uid))
            ::_exit(255);
        // _exit skips the atexit handlers and static destructors inherited from the parent. result
        // & 0x7F keeps the code within 0–127, so it never reads as the failure code 255: a result
        // of 255 becomes 127.
        const int result = fn();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(result & 0x7F);
    }
    return Status(pid);
}

int OpenedBy(uid_t uid, const std::function<int()>& make)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    const int made = RunAs(uid, [&] {
        const int fd = make();
        if (fd < 0)
            return 1;
        FdMessage m;
        cmsghdr* c = CMSG_FIRSTHDR(&m.msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
        // The single byte carries the descriptor as SCM_RIGHTS; a return of 1 means it was queued,
        // and the message stays in the socket after the child exits.
        return ::sendmsg(pair[1], &m.msg, 0) == 1 ? 0 : 2;
    });
    ::close(pair[1]);
    int fd = -1;
    if (made == 0)
    {
        FdMessage m;
        // MSG_CMSG_CLOEXEC marks the received descriptor close-on-exec, as the pair's own
        // descriptors are.
        if (::recvmsg(pair[0], &m.msg, MSG_CMSG_CLOEXEC) == 1)
        {
            const cmsghdr* c = CMSG_FIRSTHDR(&m.msg);
            if (c && c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
                std::memcpy(&fd, CMSG_DATA(c), sizeof(int));
        }
    }
    ::close(pair[0]);
    return fd;
}

std::vector<std::string> AsUser(uid_t uid, const std::vector<std::string>& argv)
{
    const std::string id = std::to_string(uid);
    std::vector<std::string> cmd = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--groups=" + id, "--"};
    cmd.insert(cmd.end(), argv.begin(), argv.end());
    return cmd;
}

bool HideSocketTables()
{
    // /proc/net is this process's own folder /proc/<pid>/net.
    const std::string net = "/proc/" + std::to_string(::getpid()) + "/net";
    // Making every mount private first keeps the tmpfs from propagating back to the parent's
    // namespace.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", net.c_str(), "tmpfs", 0, "mode=0755") == 0;
}
}
