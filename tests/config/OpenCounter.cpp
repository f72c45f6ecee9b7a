// The symbols taken over below are the plain fopen that TinyXML calls and the
// large-file fopen64 that this build's own code calls; the headers would
// give both definitions the large-file name.
#undef _FILE_OFFSET_BITS

#include "OpenCounter.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

namespace
{
char g_path[256];
std::atomic<bool> g_counting{false};
std::atomic<int> g_count{0};
}

namespace th
{
void CountOpensOf(const char* path)
{
    g_counting = false;
    std::snprintf(g_path, sizeof(g_path), "%s", path);
    g_count = 0;
    g_counting = true;
}

int OpenCountOf() { return g_count; }
}

// Takes the place of the C library's fopen for the whole test program
// (TinyXML is a shared library and calls it through the dynamic linker).
namespace
{
FILE* CountedOpen(const char* name, const char* path, const char* mode)
{
    using Fn = FILE* (*)(const char*, const char*);
    const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
    if (g_counting && path && std::strcmp(path, g_path) == 0)
        ++g_count;
    return real(path, mode);
}
}

extern "C" FILE* fopen(const char* __restrict path, const char* __restrict mode)
{
    return CountedOpen("fopen", path, mode);
}

extern "C" FILE* fopen64(const char* __restrict path, const char* __restrict mode)
{
    return CountedOpen("fopen64", path, mode);
}

// The accessor reads its file through a descriptor: an open for reading
// counts as well.
namespace
{
int CountedOpenFd(const char* name, const char* path, int flags, mode_t mode)
{
    using Fn = int (*)(const char*, int, ...);
    const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
    if (g_counting && path && (flags & O_ACCMODE) == O_RDONLY && std::strcmp(path, g_path) == 0)
        ++g_count;
    return real(path, flags, mode);
}

// The mode follows only when the flags create a file.
int OpenWithArgs(const char* name, const char* path, int flags, va_list args)
{
    const mode_t mode =
        (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
    return CountedOpenFd(name, path, flags, mode);
}
}

// The accessor opens the file by name in its folder: a name in a folder
// counts when it is the counted path's last part.
namespace
{
bool IsCountedName(int dirfd, const char* name)
{
    if (dirfd == AT_FDCWD || !name)
        return name && std::strcmp(name, g_path) == 0;
    const char* slash = std::strrchr(g_path, '/');
    return std::strcmp(name, slash ? slash + 1 : g_path) == 0;
}

int CountedOpenAt(const char* fn, int dirfd, const char* name, int flags, va_list args)
{
    const mode_t mode =
        (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
    using Fn = int (*)(int, const char*, int, ...);
    const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, fn));
    if (g_counting && (flags & O_ACCMODE) == O_RDONLY && IsCountedName(dirfd, name))
        ++g_count;
    return real(dirfd, name, flags, mode);
}
}

extern "C" int openat(int dirfd, const char* name, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = CountedOpenAt("openat", dirfd, name, flags, args);
    va_end(args);
    return fd;
}

extern "C" int openat64(int dirfd, const char* name, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = CountedOpenAt("openat64", dirfd, name, flags, args);
    va_end(args);
    return fd;
}

extern "C" int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = OpenWithArgs("open", path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = OpenWithArgs("open64", path, flags, args);
    va_end(args);
    return fd;
}
