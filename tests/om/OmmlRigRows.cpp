// The OMML board's rows of the shared board rig: one pen (contact 0).
#include "BoardRig.h"

#include "OmReports.h"

namespace
{
rig::Bytes Down(int, int x, int y) { return om::Omml(0xEE, 0x81, x, y); }
rig::Bytes Up(int, int x, int y) { return om::Omml(0xEE, 0x83, x, y); }
// Pen 2 of the dual link is the report of the other head.
rig::Bytes LinkDown(int, int x, int y) { return om::Omml(0xAA, 0x81, x, y); }
}

namespace rig
{
namespace
{
BoardRow Row(const char* name, int type)
{
    return BoardRow{.name = name, .boardType = type, .down = Down, .up = Up, .strokeFile = "omml/stroke.bin",
                    .dualModes = false, .linkDown = LinkDown, .lostAt = 9, .timeLimitLine = true};
}
}

// Pen 2 is chosen by the report's head, not by where it is: the split rows
// of the rig do not apply.
INSTANTIATE_TEST_SUITE_P(Omml, BoardRig,
                         ::testing::Values(Row("omml1", 1), Row("omml25", 25), Row("omml26", 26)),
                         [](const auto& info) { return std::string(info.param.name); });
}
