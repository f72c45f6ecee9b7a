#include "ConfigLock.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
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
}

void SetConfigLockWait(int ms) { s_lockWaitMs = ms < 0 ? 0 : ms; }

int LockConfig(const char* path)
{
    if (!path || !*path)
        return -1;
    // Beside the file itself, so that every way of naming it (a linked file
    // or folder) takes the same lock.
    char real[PATH_MAX];
    const std::string name = std::string(::realpath(path, real) ? real : path) + ".lock";
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);   // a folder we may not write to
    if (fd < 0)
        return -1;   // no folder: the load fails anyway
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(s_lockWaitMs.load());
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int err = errno;
        if ((err != EWOULDBLOCK && err != EINTR) || std::chrono::steady_clock::now() >= deadline)
        {
            std::printf("config lock %s not had (%s): reading without it, no change will be saved\n", name.c_str(),
                        err == EWOULDBLOCK ? "held too long" : std::strerror(err));
            std::fflush(stdout);
            ::close(fd);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return fd;
}

void UnlockConfig(int fd)
{
    if (fd < 0)
        return;
    ::flock(fd, LOCK_UN);
    ::close(fd);
}
