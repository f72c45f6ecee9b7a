// The NUK board's rows of the shared board rig.
#include "BoardRig.h"

namespace
{
rig::Bytes Report(int n, int status, int x, int y)
{
    rig::Bytes r(64, 0);
    r[0] = 0x05;
    const size_t at = 1 + 10 * static_cast<size_t>(n);
    r[at] = static_cast<unsigned char>(status);
    r[at + 1] = static_cast<unsigned char>(n + 1);
    r[at + 2] = static_cast<unsigned char>(x & 0xFF);
    r[at + 3] = static_cast<unsigned char>(x >> 8);
    r[at + 4] = static_cast<unsigned char>(y & 0xFF);
    r[at + 5] = static_cast<unsigned char>(y >> 8);
    return r;
}
rig::Bytes Down(int n, int x, int y) { return Report(n, 7, x, y); }
rig::Bytes Up(int n, int x, int y) { return Report(n, 0, x, y); }
}

namespace rig
{
INSTANTIATE_TEST_SUITE_P(Nuk, BoardRig,
                         ::testing::Values(BoardRow{"nuk10", 10, Down, Up, "nuk/stroke.bin", true},
                                           BoardRow{"nuk11", 11, Down, Up, "nuk/stroke.bin", true}),
                         [](const auto& info) { return std::string(info.param.name); });
}
