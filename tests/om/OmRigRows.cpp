// The OM board's row of the shared board rig: one pen, 12-bit points (the
// row carries raw / 4), and a release that also moves to its own point.
#include "BoardRig.h"

#include "OmReports.h"

namespace
{
rig::Bytes Down(int, int x, int y) { return om::Om(0x51, x / 4, y / 4); }
rig::Bytes Up(int, int x, int y) { return om::Om(0x61, x / 4, y / 4); }
rig::Bytes NoLinkPen(int, int, int) { return {}; }
}

namespace rig
{
// Its dual commands are taken (OMML's), but it has no pen 2 to route.
INSTANTIATE_TEST_SUITE_P(Om, BoardRig,
                         ::testing::Values(BoardRow{.name = "om0", .boardType = 0, .down = Down, .up = Up,
                                                    .strokeFile = nullptr, .dualModes = false, .rawDivisor = 4,
                                                    .zonesInReach = false, .moveAfterUp = true,
                                                    .linkDown = NoLinkPen, .lostAt = 9, .timeLimitLine = true}),
                         [](const auto& info) { return std::string(info.param.name); });
}
