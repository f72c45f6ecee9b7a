#include "AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string ResolveTarget(const char* path)
{
    char buf[PATH_MAX];
    if (realpath(path, buf))
        return buf;
    // Only a file that does not exist (not a dangling link) is created anew,
    // next to its resolved folder.
    struct stat st;
    if (errno != ENOENT || lstat(path, &st) == 0)
        return {};
    std::string p(path);
    const auto slash = p.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    const std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
    if (!realpath(dir.c_str(), buf))
        return {};
    return std::string(buf) + "/" + base;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t n = write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
}

bool WriteFileAtomically(const char* path, const char* data, std::size_t size)
{
    errno = EINVAL;
    if (!path || !*path || (!data && size))
        return false;
    const std::string target = ResolveTarget(path);
    if (target.empty())
        return false;
    const auto slash = target.rfind('/');
    const std::string dir = target.substr(0, slash == 0 ? 1 : slash);

    std::string tmp = target + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;

    // The replacement keeps the old file's mode and group and, where allowed,
    // its owner: only root may give a file away, but a member of the file's
    // group may hand the new file to that group, which the users who share
    // the settings need.
    mode_t mode = 0644;
    struct stat st;
    if (stat(target.c_str(), &st) == 0)
    {
        mode = st.st_mode & 07777;
        if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0)
        {
            // Not in the group either: the file becomes the writer's own.
        }
    }

    bool ok = WriteAll(fd, data, size) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    int err = errno;
    if (close(fd) != 0 && ok)
    {
        ok = false;
        err = errno;
    }
    if (ok && rename(tmp.c_str(), target.c_str()) != 0)
    {
        ok = false;
        err = errno;
    }
    if (!ok)
    {
        unlink(tmp.c_str());
        errno = err;
        return false;
    }
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0)
    {
        fsync(dfd);
        close(dfd);
    }
    errno = 0;
    return true;
}
