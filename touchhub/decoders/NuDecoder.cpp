/*
 * Builds commands for the infrared frame and decodes its 16-byte reports. Each axis becomes a
 * point in 1/256 units from two edges and their weights, and the touch's size comes from its box.
 */
#include "NuDecoder.h"

#include "ReportChecks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
int Be16(const unsigned char* p) { return (p[0] << 8) | p[1]; }

// 255 x w1 / (w1 + w2): where the touch lies between its edges; 0 when
// neither edge has weight.
int Fraction(int w1, int w2) { return w1 + w2 == 0 ? 0 : 255 * w1 / (w1 + w2); }

// Half the edge distance, kept within 0 to 255.
int HalfWidth(int d) { return (std::abs(d) / 2) & 0xFF; }
}

unsigned char NuXor(const unsigned char* bytes, int n) { return ReportXor(bytes, n); }

void BuildNuCommand(unsigned char* out, unsigned char opcode, unsigned char b3, unsigned char b4)
{
    // out must hold 16 bytes; zeroing it first gives the unused bytes a known value.
    std::memset(out, 0, NU_REPORT_LEN);
    out[0] = 0xEE;
    out[1] = 0xCC;
    out[2] = opcode;
    out[3] = b3;
    out[4] = b4;
    // The check byte is computed last, over every field already written.
    out[15] = NuXor(out, 15);
}

bool NuCheckByte(const unsigned char* bytes, int length) { return Xor16Passes(bytes, length); }

int NuRawX(int x1, int w1, int x2, int w2)
{
    const int d = x2 - x1;
    const int t = Fraction(w1, w2);
    const int h = HalfWidth(d);
    // Edges at the same place: the whole unit, with no weight fraction.
    if (d == 0)
        return x1 * 256;
    // Odd width: the fraction is added as it is; x1 100, x2 103 and t 63 give 101 * 256 + 63 =
    // 25919.
    if (std::abs(d) % 2 == 1)
        return (x1 + h) * 256 + t;
    // Even width: x1 100, x2 104 (h 2) give 102 * 256 + 74 for t 200, and 101 * 256 + 226 for t
    // 100.
    if (t >= 128)
        return (x1 + h) * 256 + (t - 126);
    return (x1 + h - 1) * 256 + (t + 126);
}

// y1 50, y2 57 with weights 3 and 1 give h 3 and t 191, so 53 * 256 + 191 = 13759.
int NuRawY(int y1, int w1, int y2, int w2) { return (y1 + HalfWidth(y2 - y1)) * 256 + Fraction(w1, w2); }

bool DecodeNuReport(const unsigned char* bytes, int length, BoardFrame& frame)
{
    // Xor16Passes accepts 16 bytes or more; the parse reads only bytes 2 to 14.
    if (!NuCheckByte(bytes, length))
        return false;
    ParseNuReport(bytes, frame);
    return true;
}

void ParseNuReport(const unsigned char* bytes, BoardFrame& frame)
{
    const int x1 = Be16(bytes + 3), x2 = Be16(bytes + 6);
    const int y1 = Be16(bytes + 9), y2 = Be16(bytes + 12);
    Contact c;
    c.status = bytes[2];
    c.x = NuRawX(x1, bytes[5], x2, bytes[8]);
    c.y = NuRawY(y1, bytes[11], y2, bytes[14]);
    c.width = std::abs(x2 - x1);
    c.height = std::abs(y2 - y1);
    frame = BoardFrame{};
    frame.contacts[0] = c;
    frame.count = 1;
}

int NuDiameter(const Contact& c)
{
    const double w = c.width, h = c.height;
    // Cut toward zero: a 3 by 4 box gives 5, a 1 by 1 box gives 1.
    return static_cast<int>(std::sqrt(w * w + h * h));
}
