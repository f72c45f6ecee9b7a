// The OMML board's rows of the shared board rig: one pen (contact 0).
#include "BoardRig.h"

#include "OmReports.h"

namespace
{
rig::Bytes Down(int, int x, int y) { return om::Omml(0xEE, 0x81, x, y); }
rig::Bytes Up(int, int x, int y) { return om::Omml(0xEE, 0x83, x, y); }
}

namespace rig
{
// Pen 2 is chosen by the report's head, not by where it is: the split rows
// of the rig do not apply.
INSTANTIATE_TEST_SUITE_P(Omml, BoardRig,
                         ::testing::Values(BoardRow{"omml1", 1, Down, Up, "omml/stroke.bin", false},
                                           BoardRow{"omml25", 25, Down, Up, "omml/stroke.bin", false},
                                           BoardRow{"omml26", 26, Down, Up, "omml/stroke.bin", false}),
                         [](const auto& info) { return std::string(info.param.name); });
}
