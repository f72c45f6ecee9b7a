// The infrared frame's row of the shared board rig.
#include "BoardRig.h"
#include "NuFixture.h"

namespace
{
// Each touch-down in the rig becomes a held 0xB1 report at the given raw point; the first argument
// is ignored.
rig::Bytes Down(int, int x, int y) { return nu::At(0xB1, x, y); }
// Any lift becomes the frame's release report, whatever the point.
rig::Bytes Up(int, int, int) { return nu::Release(); }
}

namespace rig
{
// The board type 7 row of the shared rig, using the short start exchange to prepare the device and
// with dual modes off.
INSTANTIATE_TEST_SUITE_P(Nu, BoardRig,
                         ::testing::Values(BoardRow{.name = "nu7", .boardType = 7, .down = Down, .up = Up, .strokeFile = "nu/stroke.bin", .dualModes = false, .prepare = nu::ScriptShortExchange, .lostAt = 9, .timeLimitLine = true}),
                         [](const auto& info) { return std::string(info.param.name); });
}
