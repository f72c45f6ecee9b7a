#pragma once

#include <sys/types.h>

#include <cstddef>

struct stat;

// The system calls the V4L2 capture makes, so that tests can put a camera
// behind them. Real() is the plain calls.
class CCameraSys
{
public:
    virtual ~CCameraSys() = default;

    virtual int Stat(const char* path, struct stat* st);
    virtual int Open(const char* path, int flags);
    virtual int Ioctl(int fd, unsigned long request, void* arg);
    virtual void* Mmap(std::size_t length, int prot, int flags, int fd, off_t offset);
    virtual int Munmap(void* address, std::size_t length);
    // Waits up to timeoutUs for fd (any descriptor number): >0 with revents
    // the poll events (readable, error, hang-up), 0 timed out, <0 error.
    virtual int Poll(int fd, int timeoutUs, short* revents);
    virtual int Close(int fd);
    virtual void SleepUs(int us);

    static CCameraSys& Real();
};
