// The NUMOW board's row of the shared board rig: 7-byte reports of one
// contact, status 1 down.
#include "BoardRig.h"
#include "WorkCommand.h"

namespace
{
// Status in byte 1; x and y, 16 bits each, from byte at on.
rig::Bytes Report(int status, int x, int y, size_t at = 2)
{
    rig::Bytes r(7, 0);
    r[0] = 1;
    r[1] = static_cast<unsigned char>(status);
    const int v[2] = {x, y};
    for (size_t i = 0; i < 2; ++i)
    {
        r[at + 2 * i] = static_cast<unsigned char>(v[i] & 0xFF);
        r[at + 2 * i + 1] = static_cast<unsigned char>(v[i] >> 8);
    }
    return r;
}
rig::Bytes Down(int, int x, int y) { return Report(1, x, y); }
rig::Bytes Up(int, int x, int y) { return Report(0, x, y); }
// The dual modes read the multi-contact record layout: status 7 at byte 1,
// x at bytes 3-4, y at 5-6.
rig::Bytes DualDown(int, int x, int y) { return Report(7, x, y, 3); }
rig::Bytes DualUp(int, int x, int y) { return Report(0, x, y, 3); }
// One contact per report: in the dual full mode no pen of the link, in the
// split mode the contact on the right half.
rig::Bytes LinkDown(int command, int x, int y) { return command == START_DUAL ? rig::Bytes() : DualDown(0, x, y); }
}

namespace rig
{
// The side-key test counts status 7 as down.
INSTANTIATE_TEST_SUITE_P(Numow, BoardRig,
                         ::testing::Values(BoardRow{.name = "numow", .boardType = 27, .down = Down, .up = Up, .strokeFile = "numow/stroke.bin", .dualModes = true, .downFiresKey = false, .dualDown = DualDown, .dualUp = DualUp, .linkDown = LinkDown}),
                         [](const auto& info) { return std::string(info.param.name); });
}
