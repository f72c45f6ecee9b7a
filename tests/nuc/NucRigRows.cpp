// The NUC family's rows of the shared board rig.
#include "BoardRig.h"
#include "ContactRecord.h"

namespace
{
rig::Bytes Report(int n, int status, int x, int y)
{
    rig::Bytes r(64, 0);
    th::PutContact(r, th::ContactAt(n), status, n + 1, x, y);
    r[61] = 1;
    return r;
}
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
