#pragma once

// The 10-byte contact record the HID boards carry (NUK, the NUC family, the
// GAN family): status, id, then x, y, width and height, 16 bits each, low
// byte first.
#include <cstddef>
#include <vector>

namespace th
{
inline void PutLe16(std::vector<unsigned char>& bytes, size_t at, int value)
{
    bytes.at(at) = static_cast<unsigned char>(value & 0xFF);
    bytes.at(at + 1) = static_cast<unsigned char>((value >> 8) & 0xFF);
}

inline void PutContact(std::vector<unsigned char>& bytes, size_t at, int status, int id, int x, int y, int w = 0,
                       int h = 0)
{
    bytes.at(at) = static_cast<unsigned char>(status);
    bytes.at(at + 1) = static_cast<unsigned char>(id);
    PutLe16(bytes, at + 2, x);
    PutLe16(bytes, at + 4, y);
    PutLe16(bytes, at + 6, w);
    PutLe16(bytes, at + 8, h);
}

// Where record n (0 is the first) begins in a report whose records follow
// its first byte.
inline size_t ContactAt(int n) { return 1 + 10 * static_cast<size_t>(n); }
}
