#include "CameraSys.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int CCameraSys::Stat(const char* path, struct stat* st) { return ::stat(path, st); }

int CCameraSys::Open(const char* path, int flags) { return ::open(path, flags); }

int CCameraSys::Ioctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }

void* CCameraSys::Mmap(std::size_t length, int prot, int flags, int fd, off_t offset)
{
    return ::mmap(nullptr, length, prot, flags, fd, offset);
}

int CCameraSys::Munmap(void* address, std::size_t length) { return ::munmap(address, length); }

int CCameraSys::Select(int fd, timeval* timeout)
{
    if (fd < 0 || fd >= FD_SETSIZE)
    {
        errno = EBADF;
        return -1;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    return ::select(fd + 1, &readable, nullptr, nullptr, timeout);
}

int CCameraSys::Close(int fd) { return ::close(fd); }

void CCameraSys::SleepUs(int us) { ::usleep(static_cast<useconds_t>(us)); }

CCameraSys& CCameraSys::Real()
{
    static CCameraSys real;
    return real;
}
