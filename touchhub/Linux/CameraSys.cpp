/*
 * Forwards each camera call directly to the matching Linux system call, so a test subclass can
 * replace any one of them.
 */
#include "CameraSys.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int CCameraSys::Stat(const char* path, struct stat* st) { return ::stat(path, st); }

int CCameraSys::Open(const char* path, int flags) { return ::open(path, flags); }

int CCameraSys::Ioctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }

void* CCameraSys::Mmap(std::size_t length, int prot, int flags, int fd, off_t offset)
{
    return ::mmap(nullptr, length, prot, flags, fd, offset);
}

int CCameraSys::Munmap(void* address, std::size_t length) { return ::munmap(address, length); }

int CCameraSys::Poll(int fd, int timeoutUs, short* revents)
{
    pollfd p{fd, POLLIN, 0};
    // Microseconds are split into seconds and nanoseconds: 1500000 gives 1 s and 500000000 ns.
    // ppoll keeps the sub-millisecond precision that poll would lose.
    const timespec timeout{timeoutUs / 1000000, (timeoutUs % 1000000) * 1000L};
    const int r = ::ppoll(&p, 1, &timeout, nullptr);
    // revents is 0 on time-out or error.
    if (revents)
        *revents = r > 0 ? p.revents : 0;
    return r;
}

int CCameraSys::Close(int fd) { return ::close(fd); }

void CCameraSys::SleepUs(int us) { ::usleep(static_cast<useconds_t>(us)); }

CCameraSys& CCameraSys::Real()
{
    // One shared instance, built on first use.
    static CCameraSys real;
    return real;
}
