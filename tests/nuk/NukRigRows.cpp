// The NUK board's rows of the shared board rig.
#include "BoardRig.h"
#include "ContactRecord.h"
#include "NukFixture.h"

namespace
{
// One contact in the slot th::ContactAt(n) gives, with id n + 1 and zero width and height.
rig::Bytes Report(int n, int status, int x, int y)
{
    return nuk::Report().put(static_cast<int>(th::ContactAt(n)), status, n + 1, x, y, 0, 0).bytes;
}
// Status 7 is the down report and status 0 the up one.
rig::Bytes Down(int n, int x, int y) { return Report(n, 7, x, y); }
rig::Bytes Up(int n, int x, int y) { return Report(n, 0, x, y); }
}

namespace rig
{
// Board types 10 and 11 share the builders and the stroke file, and both run the dual-mode cases.
INSTANTIATE_TEST_SUITE_P(Nuk, BoardRig,
                         ::testing::Values(BoardRow{"nuk10", 10, Down, Up, "nuk/stroke.bin", true},
                                           BoardRow{"nuk11", 11, Down, Up, "nuk/stroke.bin", true}),
                         [](const auto& info) { return std::string(info.param.name); });
}
