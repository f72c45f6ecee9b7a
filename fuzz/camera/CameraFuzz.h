#pragma once

// What the camera's fuzzers share: the input reader and the check of every
// record the work thread's side hands out.
#include "ProcessImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace camfuzz
{
inline void Check(bool ok, const char* what)
{
    if (!ok)
    {
        std::fprintf(stderr, "camera: %s\n", what);
        std::abort();
    }
}

inline bool KnownStatus(int s) { return s == 0 || s == 1 || s == 2 || s == 8 || s == 9; }

// Reads up to max records; each must carry a known status.
inline void Drain(CProcessImage& proc, int max)
{
    CameraPenRecord r;
    for (int i = 0; i < max && proc.ReadPenRecord(&r); ++i)
        Check(KnownStatus(r.s1) && KnownStatus(r.s2), "unknown status");
}

// The processing as it is made, rebuilt for each input in the same storage:
// a heap block of its size per input costs more than a short input's work.
inline CProcessImage& Fresh()
{
    alignas(CProcessImage) static unsigned char storage[sizeof(CProcessImage)];
    static CProcessImage* proc = nullptr;
    if (proc)
        proc->~CProcessImage();
    proc = new (storage) CProcessImage(nullptr);
    return *proc;
}

struct Reader
{
    const std::uint8_t* data;
    std::size_t size, at = 0;
    bool more() const { return at < size; }
    int byte() { return at < size ? data[at++] : 0; }
};

// A raw ring entry: one of the three markers, or any bytes.
inline CamResult RingEntry(const CProcessImage& proc, Reader& in)
{
    const int kind = in.byte() % 4;
    if (kind == 0)
        return proc.FrontMarker();
    if (kind == 1)
        return proc.BackMarker();
    if (kind == 2)
        return proc.ReleaseMarker();
    CamResult r;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&r);
    for (std::size_t i = 0; i < sizeof(r); ++i)
        bytes[i] = static_cast<unsigned char>(in.byte());
    return r;
}
}
