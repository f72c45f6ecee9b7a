// The WY board's path from bytes to the pointer's inputs: a sequence of
// 8-byte reports through the check, the jump filter (with the previous B
// carried across reports, speed-first taken from the first byte), the polar
// conversion and the smoothing weight. What reaches an integer is finite and
// within range.
#include "WyDecoder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool speedFirst = data[0] & 1;
    double prevB = 0;
    std::size_t at = 1;
    while (at < size)
    {
        const std::size_t left = size - at;
        const int length = left >= WY_REPORT_LEN ? WY_REPORT_LEN : static_cast<int>(left);
        BoardFrame f;
        if (DecodeWyReport(data + at, length, f))
        {
            const double before = prevB;
            prevB = f.axisB;
            double x = 0, y = 0;
            if (WyPassesJumpFilter(f.axisA, f.axisB, before, f.jumpQ, speedFirst) && WyRawPoint(f.axisA, f.axisB, x, y))
            {
                if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6)
                    std::abort();
                volatile int ix = static_cast<int>(x);
                volatile int iy = static_cast<int>(y);
                (void)ix;
                (void)iy;
            }
            const float k = WySmoothingWeight(f.axisB);
            // A weight below 0 would turn the pointer around.
            if (!(k >= 0.0f && k <= 0.4f))
                std::abort();
        }
        at += static_cast<std::size_t>(length);
    }
    return 0;
}
