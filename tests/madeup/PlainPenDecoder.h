#pragma once

// The reports of a made-up serial pen board that only the tests build: 7
// bytes, a head, the pen's state, x and y as little-endian 16-bit values,
// then the low byte of the sum of the six bytes before it.
#include "BoardFrame.h"

#include <vector>

namespace plainpen
{
constexpr int REPORT_LEN = 7;
constexpr unsigned char HEAD = 0xB7;
constexpr unsigned char PEN_UP = 0x00;
constexpr unsigned char PEN_DOWN = 0x01;

inline unsigned char SumOf(const unsigned char* p)
{
    unsigned sum = 0;
    for (int i = 0; i < REPORT_LEN - 1; ++i)
        sum += p[i];
    return static_cast<unsigned char>(sum);
}

// The head and the sum.
inline bool ReportPasses(const unsigned char* p, int len)
{
    return p && len >= REPORT_LEN && p[0] == HEAD && SumOf(p) == p[REPORT_LEN - 1];
}

// The pen of a report that passed, as contact 1; false for a state the
// board never sends.
inline bool ParseReport(const unsigned char* p, int len, BoardFrame& frame)
{
    if (!p || len < REPORT_LEN || (p[1] != PEN_UP && p[1] != PEN_DOWN))
        return false;
    frame = BoardFrame{};
    frame.count = 1;
    Contact& pen = frame.contacts[0];
    pen.status = p[1] == PEN_DOWN ? CONTACT_DOWN : CONTACT_UP;
    pen.id = 1;
    pen.x = ReadLe16(p + 2);
    pen.y = ReadLe16(p + 4);
    return true;
}

// A report as the board sends it.
inline std::vector<unsigned char> Report(bool down, int x, int y)
{
    std::vector<unsigned char> r = {HEAD,
                                    down ? PEN_DOWN : PEN_UP,
                                    static_cast<unsigned char>(x & 0xFF),
                                    static_cast<unsigned char>((x >> 8) & 0xFF),
                                    static_cast<unsigned char>(y & 0xFF),
                                    static_cast<unsigned char>((y >> 8) & 0xFF),
                                    0};
    r[REPORT_LEN - 1] = SumOf(r.data());
    return r;
}
}
