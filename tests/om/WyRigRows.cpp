// The WY board's row of the shared board rig. The row's points are raw / 8,
// so that A stays below 2048, where the jump filter lets every report pass.
#include "BoardRig.h"

#include "OmReports.h"
#include "WyDecoder.h"

#include <cmath>

namespace
{
// The (A, B) whose raw point lies at (x, y) or just beyond, so that the
// rig's conversion, which truncates, lands on the expected screen point.
rig::Bytes At(unsigned char code, int x, int y)
{
    const double r = std::hypot(x, y);
    const double turn = 0.7853975 - std::atan2(x, y);
    const int a0 = static_cast<int>(std::lround(r * std::cos(turn)));
    const int b0 = static_cast<int>(std::lround(r * std::sin(turn)));
    for (int da = -2; da <= 2; ++da)
        for (int db = -2; db <= 2; ++db)
        {
            double px = 0, py = 0;
            if (WyRawPoint(a0 + da, b0 + db, px, py) && px >= x && px < x + 1.25 && py >= y && py < y + 1.25)
                return om::Wy(a0 + da, b0 + db, code);
        }
    return om::Wy(a0, b0, code);
}
rig::Bytes Down(int, int x, int y) { return At(WY_TOUCH, x / 8, y / 8); }
rig::Bytes Up(int, int x, int y) { return At(WY_RELEASE, x / 8, y / 8); }
}

namespace rig
{
// The recording goes on after its stroke with the pen keys and two reports
// of no use (tests/om/WyBoardTest.cpp replays it whole).
INSTANTIATE_TEST_SUITE_P(Wy, BoardRig,
                         ::testing::Values(BoardRow{.name = "wy16", .boardType = 16, .down = Down, .up = Up,
                                                    .strokeFile = "wy/stroke.bin", .dualModes = false,
                                                    .rawDivisor = 8, .zonesInReach = false, .strokeReports = 21}),
                         [](const auto& info) { return std::string(info.param.name); });
}
