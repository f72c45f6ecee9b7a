// The NUC family's rows of the shared board rig.
#include "BoardRig.h"
#include "MultiTouchFixture.h"
#include "WorkCommand.h"

namespace
{
rig::Bytes Report(int n, int status, int x, int y) { return mt::Report().slot(n, status, x, y).count(1).bytes; }
rig::Bytes Down(int n, int x, int y) { return Report(n, 7, x, y); }
rig::Bytes Up(int n, int x, int y) { return Report(n, 0, x, y); }
// In the dual full mode the tracker gives the link the contact beside the
// pointer's; in the split mode a contact on the right half is the link's.
rig::Bytes LinkDown(int command, int x, int y)
{
    if (command == START_DUAL)
        return mt::Report().slot(0, 7, 5000, 6000).slot(1, 7, x, y).count(2).bytes;
    return Down(0, x, y);
}
}

namespace rig
{
namespace
{
BoardRow Row(const char* name, int type, bool onScreenOnly = false)
{
    return BoardRow{.name = name, .boardType = type, .down = Down, .up = Up, .strokeFile = "nuc/stroke.bin",
                    .dualModes = true, .onScreenOnly = onScreenOnly, .linkDown = LinkDown};
}
}

INSTANTIATE_TEST_SUITE_P(Nuc, BoardRig,
                         ::testing::Values(Row("nuc", 12, true), Row("nucf", 13), Row("nucb", 14), Row("nuc16", 15)),
                         [](const auto& info) { return std::string(info.param.name); });
}
