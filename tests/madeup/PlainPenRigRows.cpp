// A made-up board, built in the tests alone, on the shared board rig: its
// row (what the factory's table would hold), its decoder and its handler are
// all it takes for every shared behaviour to run on it.
#include "BoardRig.h"

#include "PlainPenBoard.h"
#include "RowCommands.h"

namespace
{
// A BoardType and a work type that no shipped board has.
const BoardClassRow kPlainPenRow = [] {
    BoardClassRow r{.boardType = 90, .className = "CPlainPenWork", .workType = "KVBoardWorkPlainPen"};
    r.create = [](const BoardClassRow& row) -> CKVBoardWorkBase* { return new CPlainPenWork(row); };
    r.commands = COMMANDS_BASE;
    r.reportLen = plainpen::REPORT_LEN;
    return r;
}();

rig::Bytes Down(int, int x, int y) { return plainpen::Report(true, x, y); }
rig::Bytes Up(int, int x, int y) { return plainpen::Report(false, x, y); }
}

namespace rig
{
INSTANTIATE_TEST_SUITE_P(PlainPen, BoardRig,
                         ::testing::Values(BoardRow{.name = "plainpen90", .boardType = 90, .down = Down, .up = Up,
                                                    .strokeFile = nullptr, .dualModes = false, .lostAt = 9,
                                                    .timeLimitLine = true,
                                                    .classRow = &kPlainPenRow}),
                         [](const auto& info) { return std::string(info.param.name); });
}
