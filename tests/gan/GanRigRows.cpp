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
// The tracker's boards: the link's pen is the contact beside the pointer's.
rig::Bytes TwoContacts(int id, int status, int x, int y)
{
    return gan::Report(id).c(0, status, 5000, 6000).c(1, status, x, y).bytes;
}
rig::Bytes Link0B(int, int x, int y) { return TwoContacts(0x0B, 7, x, y); }
rig::Bytes Link01(int, int x, int y) { return TwoContacts(0x01, 7, x, y); }
rig::Bytes LinkCwz(int, int x, int y)
{
    rig::Bytes r = TwoContacts(0x0A, 1, x, y);
    r[53] = 2;
    return r;
}
}

namespace rig
{
INSTANTIATE_TEST_SUITE_P(Gan, BoardRig,
                         ::testing::Values(BoardRow{.name = "gan", .boardType = 20, .down = Down01, .up = Up01,
                                                    .strokeFile = "gan/stroke.bin", .dualModes = true, .lostAt = 9},
                                           BoardRow{.name = "ganb", .boardType = 21, .down = Down0B, .up = Up0B,
                                                    .strokeFile = "ganb/stroke.bin", .dualModes = false,
                                                    .linkDown = Link0B},
                                           BoardRow{.name = "ganc", .boardType = 22, .down = Down01, .up = Up01,
                                                    .strokeFile = "ganc/stroke.bin", .dualModes = false,
                                                    .linkDown = Link01},
                                           BoardRow{.name = "gancwz", .boardType = 23, .down = GancwzDown,
                                                    .up = GancwzUp, .strokeFile = "gancwz/stroke.bin",
                                                    .dualModes = false, .linkDown = LinkCwz}),
                         [](const auto& info) { return std::string(info.param.name); });
}
