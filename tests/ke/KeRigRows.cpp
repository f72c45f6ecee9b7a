// The camera board's rows of the shared board rig: contact n is the record's
// pen n + 1, the other pen not seen.
#include "BoardRig.h"

#include "CameraPenRecord.h"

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
}

namespace rig
{
// Its soft side keys are tested on the screen point, where the rig's zones
// are not; no stroke of it is recorded.
INSTANTIATE_TEST_SUITE_P(Ke, BoardRig,
                         ::testing::Values(BoardRow{.name = "ke17", .boardType = 17, .down = Down, .up = Up,
                                                    .strokeFile = nullptr, .dualModes = true, .zonesInReach = false},
                                           BoardRow{.name = "ke18", .boardType = 18, .down = Down, .up = Up,
                                                    .strokeFile = nullptr, .dualModes = true, .zonesInReach = false}),
                         [](const auto& info) { return std::string(info.param.name); });
}
