// The FA and FAL boards' rows of the shared board rig. Their points have 12
// bits, so the rows carry raw / 8.
#include "BoardRig.h"
#include "FaReports.h"

namespace
{
rig::Bytes Down(int, int x, int y) { return fa::At(fa::PEN1, fa::TOUCH, x / 8, y / 8); }
rig::Bytes Up(int, int x, int y) { return fa::At(fa::PEN1, fa::RELEASE, x / 8, y / 8); }
// FAL's split mode: pen 2 of the dual link is the other head's.
rig::Bytes LinkDown(int, int x, int y) { return fa::At(fa::PEN2, fa::TOUCH, x / 8, y / 8); }
}

namespace rig
{
// FAL's split mode is the board's own (the pens come apart by their heads),
// so the rig's split cases do not apply; a key zone never sees a release.
INSTANTIATE_TEST_SUITE_P(Fa, BoardRig,
                         ::testing::Values(BoardRow{.name = "fa2", .boardType = 2, .down = Down, .up = Up, .strokeFile = "fa/stroke.bin", .dualModes = false, .rawDivisor = 8, .keyTakesTouch = false, .lostAt = 9, .timeLimitLine = true},
                                           BoardRow{.name = "fal4", .boardType = 4, .down = Down, .up = Up, .strokeFile = "fa/stroke.bin", .dualModes = false, .rawDivisor = 8, .keyTakesTouch = false, .linkDown = LinkDown, .lostAt = 9}),
                         [](const auto& info) { return std::string(info.param.name); });
}
