// The GAN family's rows of the shared board rig. Only GAN has the rig's dual
// modes (a second pen beside the pointer); the others hand their dual modes
// to the contact tracker, which their own tests cover.
#include "BoardRig.h"
#include "GanFixture.h"

namespace
{
rig::Bytes Report(int id, int n, int status, int x, int y, int frame)
{
    gan::Report r = gan::Report(id).c(n, status, x, y);
    if (frame)
        r.byte(53, frame);
    return r.bytes;
}
// GAN and GANC reports begin with 0x01, GANB's with 0x0B.
rig::Bytes Down01(int n, int x, int y) { return Report(0x01, n, 7, x, y, 0); }
rig::Bytes Up01(int n, int x, int y) { return Report(0x01, n, 0, x, y, 0); }
rig::Bytes Down0B(int n, int x, int y) { return Report(0x0B, n, 7, x, y, 0); }
rig::Bytes Up0B(int n, int x, int y) { return Report(0x0B, n, 0, x, y, 0); }
rig::Bytes GancwzDown(int n, int x, int y) { return Report(0x0A, n, 1, x, y, n + 1); }
rig::Bytes GancwzUp(int n, int x, int y) { return Report(0x0A, n, 0, x, y, n + 1); }
}

namespace rig
{
INSTANTIATE_TEST_SUITE_P(Gan, BoardRig,
                         ::testing::Values(BoardRow{"gan", 20, Down01, Up01, "gan/stroke.bin", true},
                                           BoardRow{"ganb", 21, Down0B, Up0B, "ganb/stroke.bin", false},
                                           BoardRow{"ganc", 22, Down01, Up01, "ganc/stroke.bin", false},
                                           BoardRow{"gancwz", 23, GancwzDown, GancwzUp, "gancwz/stroke.bin", false}),
                         [](const auto& info) { return std::string(info.param.name); });
}
