// The GANC and GANCWZ boards' rows of the shared board rig. GAN and GANB
// drop single touches off the screen, which the rig's side-key stroke runs
// through, so their shared behaviours are covered by their own tests.
#include "BoardRig.h"

namespace
{
rig::Bytes Report(int id, int n, int status, int x, int y, int frame)
{
    rig::Bytes r(64, 0);
    r[0] = static_cast<unsigned char>(id);
    const size_t at = 1 + 10 * static_cast<size_t>(n);
    r[at] = static_cast<unsigned char>(status);
    r[at + 1] = static_cast<unsigned char>(n + 1);
    r[at + 2] = static_cast<unsigned char>(x & 0xFF);
    r[at + 3] = static_cast<unsigned char>(x >> 8);
    r[at + 4] = static_cast<unsigned char>(y & 0xFF);
    r[at + 5] = static_cast<unsigned char>(y >> 8);
    if (frame)
        r[53] = static_cast<unsigned char>(frame);
    return r;
}
rig::Bytes GancDown(int n, int x, int y) { return Report(0x01, n, 7, x, y, 0); }
rig::Bytes GancUp(int n, int x, int y) { return Report(0x01, n, 0, x, y, 0); }
rig::Bytes GancwzDown(int n, int x, int y) { return Report(0x0A, n, 1, x, y, n + 1); }
rig::Bytes GancwzUp(int n, int x, int y) { return Report(0x0A, n, 0, x, y, n + 1); }
}

namespace rig
{
INSTANTIATE_TEST_SUITE_P(Gan, BoardRig,
                         ::testing::Values(BoardRow{"ganc", 22, GancDown, GancUp, "ganc/stroke.bin", false},
                                           BoardRow{"gancwz", 23, GancwzDown, GancwzUp, "gancwz/stroke.bin", false}),
                         [](const auto& info) { return std::string(info.param.name); });
}
