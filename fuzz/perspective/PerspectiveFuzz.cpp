// Random calibration grids and raw points -> the camera conversion: no crash,
// no value that is not a number reaching an int, and a point reported on the
// screen lies on it.
#include "ConversionATF.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
bool Setup()
{
    // The conversion is chatty on the console.
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return true;
}

class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : m_p(data), m_n(size) {}
    int16_t Int16()
    {
        int16_t v = 0;
        if (m_n >= 2)
        {
            std::memcpy(&v, m_p, 2);
            m_p += 2;
            m_n -= 2;
        }
        return v;
    }
    uint8_t Byte()
    {
        if (!m_n)
            return 0;
        --m_n;
        return *m_p++;
    }
    bool Empty() const { return m_n == 0; }
    // Mostly frame-sized coordinates; sometimes far off, or not a number.
    double Coordinate()
    {
        const uint8_t kind = Byte();
        const double v = Int16();
        switch (kind % 16)
        {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return kind & 16 ? INFINITY : -INFINITY;
        case 2: return v * 1e290;
        case 3: return v;
        default: return std::fabs(v) / 10.0;   // 0 .. 3276.8
        }
    }

private:
    const uint8_t* m_p;
    size_t m_n;
};

void Check(bool ok)
{
    if (!ok)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_ready = Setup();
    (void)s_ready;
    Bytes in(data, size);
    static const int kCounts[4] = {4, 9, 12, 20};
    CConversionATF c("KVBoardWorkKE", "coordinate");
    c.m_DotNum = kCounts[in.Byte() % 4];
    c.m_iScreenW = 1 + in.Byte() * 16;
    c.m_iScreenH = 1 + in.Byte() * 16;
    for (int k = 0; k < c.m_DotNum; ++k)
    {
        c.m_ptRaw[k].x = in.Coordinate();
        c.m_ptRaw[k].y = in.Coordinate();
    }
    c.ComputeTargets();
    c.BuildCameraGrid();
    c.ComputeCells();
    c.ExtendEdges();
    while (!in.Empty())
    {
        const double x = in.Coordinate(), y = in.Coordinate();
        // out always gets a value: two different starting values end the
        // same (any one value may also be a mapped point off the screen).
        PointI p{-7, -7}, q{5, 5};
        const bool on = c.TryConvert(x, y, p);
        Check(c.TryConvert(x, y, q) == on && q == p);
        if (on)
            Check(p.x >= 0 && p.x <= c.m_iScreenW && p.y >= 0 && p.y <= c.m_iScreenH);
        else
            Check(c.Convert(x, y) == PointI{});
    }
    return 0;
}
