// The NUC family's rows of the shared board rig.
#include "BoardRig.h"

namespace
{
rig::Bytes Report(int n, int status, int x, int y)
{
    rig::Bytes r(64, 0);
    const size_t at = 1 + 10 * static_cast<size_t>(n);
    r[at] = static_cast<unsigned char>(status);
    r[at + 1] = static_cast<unsigned char>(n + 1);
    r[at + 2] = static_cast<unsigned char>(x & 0xFF);
    r[at + 3] = static_cast<unsigned char>(x >> 8);
    r[at + 4] = static_cast<unsigned char>(y & 0xFF);
    r[at + 5] = static_cast<unsigned char>(y >> 8);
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
