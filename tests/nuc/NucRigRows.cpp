// The NUC family's rows of the shared board rig.
#include "BoardRig.h"
#include "MultiTouchFixture.h"

namespace
{
rig::Bytes Report(int n, int status, int x, int y) { return mt::Report().slot(n, status, x, y).count(1).bytes; }
rig::Bytes Down(int n, int x, int y) { return Report(n, 7, x, y); }
rig::Bytes Up(int n, int x, int y) { return Report(n, 0, x, y); }
}

namespace rig
{
INSTANTIATE_TEST_SUITE_P(Nuc, BoardRig,
                         ::testing::Values(BoardRow{.name = "nuc", .boardType = 12, .down = Down, .up = Up, .strokeFile = "nuc/stroke.bin", .dualModes = true, .downFiresKey = true, .onScreenOnly = true},
                                           BoardRow{"nucf", 13, Down, Up, "nuc/stroke.bin", true},
                                           BoardRow{"nucb", 14, Down, Up, "nuc/stroke.bin", true},
                                           BoardRow{"nuc16", 15, Down, Up, "nuc/stroke.bin", true}),
                         [](const auto& info) { return std::string(info.param.name); });
}
