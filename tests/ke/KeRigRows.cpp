// The camera board's rows of the shared board rig: contact n is the record's
// pen n + 1, the other pen not seen.
#include "BoardRig.h"

#include "CameraPenRecord.h"
#include "WorkCommand.h"

#include <cstring>

namespace
{
rig::Bytes Record(int n, int x, int y, int status)
{
    CameraPenRecord r{};
    (n == 0 ? r.x1 : r.x2) = x;
    (n == 0 ? r.y1 : r.y2) = y;
    (n == 0 ? r.s1 : r.s2) = status;
    rig::Bytes b(sizeof(r));
    std::memcpy(b.data(), &r, sizeof(r));
    return b;
}
rig::Bytes Down(int n, int x, int y) { return Record(n, x, y, CAM_PEN_DOWN); }
rig::Bytes Up(int n, int x, int y) { return Record(n, x, y, CAM_PEN_LIFTED); }
// In the dual full mode the link's pen is pen 2 beside pen 1; in the split
// mode a pen on the right half is the link's.
rig::Bytes LinkDown(int command, int x, int y)
{
    if (command != START_DUAL)
        return Down(0, x, y);
    CameraPenRecord r{};
    r.x1 = 5000;
    r.y1 = 6000;
    r.s1 = CAM_PEN_DOWN;
    r.x2 = x;
    r.y2 = y;
    r.s2 = CAM_PEN_DOWN;
    rig::Bytes b(sizeof(r));
    std::memcpy(b.data(), &r, sizeof(r));
    return b;
}
}

namespace rig
{
// Its soft side keys are tested on the screen point, where the rig's zones
// are not; no stroke of it is recorded.
INSTANTIATE_TEST_SUITE_P(Ke, BoardRig,
                         ::testing::Values(BoardRow{.name = "ke17", .boardType = 17, .down = Down, .up = Up,
                                                    .strokeFile = nullptr, .dualModes = true, .zonesInReach = false,
                                                    .linkDown = LinkDown},
                                           BoardRow{.name = "ke18", .boardType = 18, .down = Down, .up = Up,
                                                    .strokeFile = nullptr, .dualModes = true, .zonesInReach = false,
                                                    .linkDown = LinkDown}),
                         [](const auto& info) { return std::string(info.param.name); });
}
