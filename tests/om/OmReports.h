#pragma once

// Reports of the OM family's serial pen boards, as the boards send them.
#include <cstddef>
#include <vector>

namespace om
{
using Bytes = std::vector<unsigned char>;

// Head, code and bytes 3 to 6 as given; byte 7 the XOR of bytes 0 to 6.
inline Bytes Frame(unsigned char head, unsigned char code, unsigned char b3, unsigned char b4, unsigned char b5,
                   unsigned char b6)
{
    Bytes r = {head, 0x00, code, b3, b4, b5, b6, 0};
    for (int i = 0; i < 7; ++i)
        r[7] ^= r[static_cast<size_t>(i)];
    return r;
}

// An OMML report at raw (x, y), 1 to 16384.
inline Bytes Omml(unsigned char head, unsigned char code, int x, int y)
{
    const int px = 16384 - x;
    const int py = 16384 - y;
    return Frame(head, code, static_cast<unsigned char>((px >> 7) & 0x7F), static_cast<unsigned char>(px & 0x7F),
                 static_cast<unsigned char>((py >> 7) & 0x7F), static_cast<unsigned char>(py & 0x7F));
}

// An OM report at raw (x, y), 0 to 4095.
inline Bytes Om(unsigned char code, int x, int y)
{
    return Frame(0xEE, code, static_cast<unsigned char>((x >> 6) & 0x3F), static_cast<unsigned char>(x & 0x3F),
                 static_cast<unsigned char>((y >> 6) & 0x3F), static_cast<unsigned char>(y & 0x3F));
}

// A WY report of A, B, code and q.
inline Bytes Wy(int a, int b, unsigned char code, int q = 255, unsigned char byte5 = 0)
{
    const int biased = b + 16384;
    return {0x03,
            static_cast<unsigned char>(a & 0xFF),
            static_cast<unsigned char>((a >> 8) & 0xFF),
            static_cast<unsigned char>(biased & 0xFF),
            static_cast<unsigned char>((biased >> 8) & 0xFF),
            byte5,
            code,
            static_cast<unsigned char>(q)};
}
}
