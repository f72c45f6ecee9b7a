// The symbol taken over below is the plain fopen that TinyXML calls, not the
// large-file name that this build's headers would give the definition.
#undef _FILE_OFFSET_BITS

#include "OpenCounter.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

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
extern "C" FILE* fopen(const char* __restrict path, const char* __restrict mode)
{
    using Fn = FILE* (*)(const char*, const char*);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fopen"));
    if (g_counting && path && std::strcmp(path, g_path) == 0)
        ++g_count;
    return real(path, mode);
}
