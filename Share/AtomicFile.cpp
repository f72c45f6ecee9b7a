#include "AtomicFile.h"

#include "SettingsFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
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

bool ReplaceFileAt(int folder, const std::string& name, const char* data, std::size_t size, mode_t mode, uid_t uid,
                   gid_t gid)
{
    std::string tmp;
    const int fd = CreateTemporaryAt(folder, name, tmp);
    if (fd < 0)
        return false;

    // Only root may give a file away, but a member of the file's group may
    // hand the new file to that group, which the users who share the
    // settings need.
    const bool owned = uid != static_cast<uid_t>(-1) || gid != static_cast<gid_t>(-1);
    if (owned && fchown(fd, uid, gid) != 0 && fchown(fd, static_cast<uid_t>(-1), gid) != 0)
    {
        // Not in the group either: the file becomes the writer's own.
    }

    bool ok = WriteAll(fd, data, size) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    int err = errno;
    if (close(fd) != 0 && ok)
    {
        ok = false;
        err = errno;
    }
    if (ok && renameat(folder, tmp.c_str(), folder, name.c_str()) != 0)
    {
        ok = false;
        err = errno;
    }
    if (!ok)
    {
        unlinkat(folder, tmp.c_str(), 0);
        errno = err;
        return false;
    }
    fsync(folder);
    errno = 0;
    return true;
}

bool WriteFileAtomically(const char* path, const char* data, std::size_t size, const char** what)
{
    if (what)
        *what = nullptr;
    errno = EINVAL;
    if (!path || !*path || (!data && size))
        return false;
    std::string name;
    const int folder = OpenFolderOf(path, name);
    if (folder < 0)
        return false;
    // The replacement keeps the old file's mode, owner and group.
    mode_t mode = 0644;
    uid_t uid = static_cast<uid_t>(-1);
    gid_t gid = static_cast<gid_t>(-1);
    struct stat st;
    bool ok = true;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    {
        if (const char* kind = NotAPlainFile(st))
        {
            if (what)
                *what = kind;
            errno = S_ISDIR(st.st_mode) ? EISDIR : ELOOP;
            ok = false;
        }
        mode = st.st_mode & 07777;
        uid = st.st_uid;
        gid = st.st_gid;
    }
    else if (errno != ENOENT)
        ok = false;
    ok = ok && ReplaceFileAt(folder, name, data, size, mode, uid, gid);
    const int err = errno;
    close(folder);
    errno = err;
    return ok;
}
