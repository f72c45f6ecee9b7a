#include "SettingsFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

int OpenFolderOf(const char* path, std::string& base)
{
    base.clear();
    if (!path || !*path)
    {
        errno = EINVAL;
        return -1;
    }
    // No copy of the whole path: short names stay in the strings themselves.
    const char* slash = std::strrchr(path, '/');
    base = slash ? slash + 1 : path;
    if (base.empty())
    {
        errno = EISDIR;
        return -1;
    }
    if (!slash)
        return ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string dir = slash == path ? std::string("/") : std::string(path, slash);
    return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

const char* NotAPlainFile(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return nullptr;
    if (S_ISLNK(st.st_mode))
        return "a link";
    if (S_ISFIFO(st.st_mode))
        return "a FIFO";
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "a device";
    return "no regular file";
}

namespace
{
// What stands at name now, for a failure's message; errno kept.
const char* WhatStandsAt(int folder, const char* name)
{
    const int err = errno;
    struct stat st;
    const char* what = ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? NotAPlainFile(st) : nullptr;
    errno = err;
    return what;
}
}

int OpenPlainFileAt(int folder, const char* name, int flags, struct stat* st, const char** what)
{
    *what = nullptr;
    // Neither through a link nor waiting for a FIFO's writer.
    const int fd = ::openat(folder, name, (flags & ~O_CREAT) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno != ENOENT)
            *what = WhatStandsAt(folder, name);
        return -1;
    }
    if (::fstat(fd, st) != 0 || (*what = NotAPlainFile(*st)))
    {
        const int err = *what ? ELOOP : errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

int CreateTemporaryAt(int folder, const std::string& base, std::string& name)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        unsigned char r[6] = {};
        if (::getrandom(r, sizeof(r), 0) != static_cast<ssize_t>(sizeof(r)))
            return -1;
        name = base + ".";
        for (const unsigned char c : r)
            name += kLetters[c % (sizeof(kLetters) - 1)];
        // O_EXCL: a name planted meanwhile, link or not, is never opened.
        const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool ReadAllFrom(int fd, std::string& out, std::size_t max, std::size_t spare)
{
    out.clear();
    struct stat st;
    // One byte beyond the size: a file that did not grow ends with the
    // next read.
    std::size_t room = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 8192;
    // Beyond max one byte is enough to refuse it.
    room = std::min(room, max + 1);
    out.reserve(room + spare);
    std::size_t have = 0;
    bool ok = true;
    for (;;)
    {
        if (have == out.size())
            out.resize(have + room);
        const ssize_t n = ::read(fd, out.data() + have, out.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ok = n == 0;
            break;
        }
        have += static_cast<std::size_t>(n);
        if (have > max)
            break;
        room = 8192;   // it grew: the rest in chunks
    }
    out.resize(have);
    return ok;
}
