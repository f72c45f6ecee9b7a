#pragma once

// 8-byte reports of the FA family's boards, with their check byte.
#include <cstddef>
#include <vector>

namespace fa
{
using Bytes = std::vector<unsigned char>;

enum { PEN1 = 0xAA, PEN2 = 0xEE, TOUCH = 0x51, RELEASE = 0x61, SIZE = 0x50, TIMED = 0x62 };

inline Bytes Raw(int head, int code, int b3, int b4, int b5, int b6)
{
    Bytes r = {static_cast<unsigned char>(head), 0x00, static_cast<unsigned char>(code), static_cast<unsigned char>(b3),
               static_cast<unsigned char>(b4), static_cast<unsigned char>(b5), static_cast<unsigned char>(b6), 0};
    for (int i = 0; i < 7; ++i)
        r[7] ^= r[static_cast<size_t>(i)];
    return r;
}

// A report of code at raw (x, y), 0 to 4095 each.
inline Bytes At(int head, int code, int x, int y)
{
    return Raw(head, code, (y >> 6) & 0x3F, y & 0x3F, (x >> 6) & 0x3F, x & 0x3F);
}

// A size report: FA carries the size in byte 4, FAL in bytes 4 and 5.
inline Bytes SizeFa(int size) { return Raw(PEN1, SIZE, 0, size & 0xFF, 0, 0); }
inline Bytes SizeFal(int head, int size) { return Raw(head, SIZE, 0, (size >> 8) & 0xFF, size & 0xFF, 0); }
}
