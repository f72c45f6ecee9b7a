#include "ConfigLock.h"

#include "SettingsFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace
{
// A holder keeps the lock for one load-change-save; one that keeps it longer
// than this is stuck, and the use reads on without it.
std::atomic<int> s_lockWaitMs{5000};

void NotHad(const std::string& shown, const char* why)
{
    std::printf("config lock %s not had (%s): reading without it, no change will be saved\n", shown.c_str(), why);
    std::fflush(stdout);
}

// The lock file opened for writing, made when missing.
int OpenLockFile(int folder, const std::string& name, const std::string& shown)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        struct stat st;
        const char* what = nullptr;
        int fd = OpenPlainFileAt(folder, name.c_str(), O_RDWR, &st, &what);
        if (fd >= 0)
            return fd;
        if (what)
        {
            std::printf("config lock %s is %s: not used, the settings are not read\n", shown.c_str(), what);
            std::fflush(stdout);
            return kLockRefused;
        }
        if (errno != ENOENT)
        {
            NotHad(shown, std::strerror(errno));
            return -1;
        }
        fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
        if (fd >= 0)
        {
            // Whatever the creator's umask.
            if (::fchmod(fd, 0660) != 0)
            {
            }
            return fd;
        }
        // A folder we may not write to, or none: the load says the rest.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}
}

void SetConfigLockWait(int ms) { s_lockWaitMs = ms < 0 ? 0 : ms; }

int LockConfigAt(int folder, const std::string& name, const std::string& shown)
{
    const int fd = OpenLockFile(folder, name, shown);
    if (fd < 0)
        return fd;
    // An open file description lock: two uses in one process exclude each
    // other as two processes do, and a write lock needs the file opened for
    // writing.
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(s_lockWaitMs.load());
    while (::fcntl(fd, F_OFD_SETLK, &whole) != 0)
    {
        const int err = errno;
        const bool held = err == EAGAIN || err == EACCES;
        if ((!held && err != EINTR) || std::chrono::steady_clock::now() >= deadline)
        {
            NotHad(shown, held ? "held too long" : std::strerror(err));
            ::close(fd);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return fd;
}

int LockConfig(const char* path)
{
    std::string base;
    const int folder = OpenFolderOf(path, base);
    if (folder < 0)
        return -1;   // no folder: the load fails anyway
    const int fd = LockConfigAt(folder, base + ".lock", std::string(path) + ".lock");
    ::close(folder);
    return fd;
}

void UnlockConfig(int fd)
{
    // Closing the only descriptor of the description lets the lock go.
    if (fd >= 0)
        ::close(fd);
}
