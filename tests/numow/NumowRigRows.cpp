// The NUMOW board's row of the shared board rig: 7-byte reports of one
// contact, status 1 down.
#include "BoardRig.h"

namespace
{
rig::Bytes Report(int status, int x, int y)
{
    return rig::Bytes{1,
                      static_cast<unsigned char>(status),
                      static_cast<unsigned char>(x & 0xFF),
                      static_cast<unsigned char>(x >> 8),
                      static_cast<unsigned char>(y & 0xFF),
                      static_cast<unsigned char>(y >> 8),
                      0};
}
rig::Bytes Down(int, int x, int y) { return Report(1, x, y); }
rig::Bytes Up(int, int x, int y) { return Report(0, x, y); }
}

namespace rig
{
// Its split mode reads the 64-byte layout (status 7), which its reports never
// carry; the side-key test counts status 7 as down.
INSTANTIATE_TEST_SUITE_P(Numow, BoardRig,
                         ::testing::Values(BoardRow{.name = "numow", .boardType = 27, .down = Down, .up = Up, .strokeFile = "numow/stroke.bin", .dualModes = false, .downFiresKey = false}),
                         [](const auto& info) { return std::string(info.param.name); });
}
