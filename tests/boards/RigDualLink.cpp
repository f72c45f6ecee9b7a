// The dual link's sessions on every board that has them, over every row of
// the rig: how they end, replace one another and split the screen.
#include "BoardRig.h"

#include "BoardFactory.h"
#include "RowCommands.h"
#include "WorkCommand.h"

#include <algorithm>

namespace rig
{
namespace
{
using Log = std::vector<std::string>;

// What a link record says of its pen: 0 down, 1 moved, 2 up (a second
// pen's commands and a slot pen's records alike).
int What(const std::string& record)
{
    const size_t point = record.rfind(' ');
    return point != std::string::npos && point >= 1 ? record[point - 1] - '0' : -1;
}

// The links made and ended, in order: "open <port>", "close".
Log Links(const th::RecordingServices& rec)
{
    Log out;
    for (const auto& c : rec.calls())
        if (c.what == "CreateDualSock")
            out.push_back("open " + std::to_string(c.args[0]));
        else if (c.what == "DestroyDualSock")
            out.push_back("close");
    return out;
}
}

// A dual mode that ends with the link's pen down (STOP_DUAL, as the link
// sends it): nothing changes before the work thread's next pass; there the
// pen comes up once, at its last point, and then the link goes. A new
// session's pen presses anew over its link and comes up with its stop; a
// stop with nothing down sends nothing before it closes the link.
TEST_P(BoardRig, EndingADualModeLiftsTheLinksPenBeforeTheLinkGoes)
{
    const BoardClassRow* row = ClassRow();
    int modes = 0;
    for (int command : {START_DUAL, START_DUAL_SPLIT})
    {
        if (!RowAccepts(row, command, th::DUAL_LINK_PORT, false) || LinkDown(command, 0, 0).empty())
            continue;   // no such mode, or no pen of the link in it
        SCOPED_TRACE(command == START_DUAL ? "dual full" : "split");
        ++modes;
        Start();
        ASSERT_TRUE(BoardCommand(command, th::DUAL_LINK_PORT));
        Feed(LinkDown(command, 12000, 6000));
        Feed(LinkDown(command, 12000, 6000));
        const Log drawn = LinkRecords();
        ASSERT_NE(LinkLeftover(), "") << "a pen of the link is down";
        ASSERT_TRUE(board->Command(STOP_DUAL, 0));
        EXPECT_EQ(Calls("DestroyDualSock"), 0) << "the link stays until the work thread's next pass";
        EXPECT_EQ(LinkRecords(), drawn);
        Idle();
        EXPECT_EQ(LinkLeftover(), "");
        const Log ended = LinkRecords();
        ASSERT_EQ(ended.size(), drawn.size() + 1);
        EXPECT_EQ(What(ended.back()), 2) << ended.back();
        EXPECT_TRUE(ended.back().ends_with(" " + At(12000, 6000))) << ended.back();
        const auto calls = rec.calls();
        EXPECT_EQ(calls.back().what, "DestroyDualSock") << "the link goes after the pen's up";
        EXPECT_EQ(Calls("DestroyDualSock"), 1);
        // The contacts lift in the common mode.
        Feed(Row().up(1, 12000, 6000));
        Feed(Row().up(0, 12000, 6000));
        EXPECT_EQ(Leftover(), "");

        rec.clear();
        ASSERT_TRUE(BoardCommand(command, th::DUAL_LINK_PORT + 1));
        Feed(LinkDown(command, 13000, 6000));
        const Log again = LinkRecords();
        ASSERT_FALSE(again.empty());
        EXPECT_EQ(What(again.back()), 0) << "a press: " << again.back();
        EXPECT_TRUE(again.back().ends_with(" " + At(13000, 6000))) << again.back();
        EXPECT_EQ(Calls("DestroyDualSock"), 0);
        ASSERT_TRUE(BoardCommand(STOP_DUAL, 0));
        Idle();
        EXPECT_EQ(LinkLeftover(), "");
        EXPECT_EQ(Calls("DestroyDualSock"), 1);
        Feed(Row().up(1, 13000, 6000));
        Feed(Row().up(0, 13000, 6000));
        EXPECT_EQ(Leftover(), "");

        const size_t records = LinkRecords().size();
        ASSERT_TRUE(BoardCommand(command, th::DUAL_LINK_PORT + 2));
        ASSERT_TRUE(BoardCommand(STOP_DUAL, 0));
        Idle();
        EXPECT_EQ(LinkRecords().size(), records) << "nothing was down";
        EXPECT_EQ(Calls("DestroyDualSock"), 2);
    }
    if (modes == 0)
        GTEST_SKIP() << "no pen of a dual link";
}

// Both dual modes asked for: the full mode routes while both are on (a
// contact on the left half is the link's pen there, as it is not in the
// split mode), each start opens its link, and the stop ends both modes with
// one close, the pen lifted.
TEST_P(BoardRig, TheDualFullModeWinsOverTheSplitModeUntilTheStopEndsBoth)
{
    const BoardClassRow* row = ClassRow();
    if (!RowAccepts(row, START_DUAL, th::DUAL_LINK_PORT, false) ||
        !RowAccepts(row, START_DUAL_SPLIT, th::DUAL_LINK_PORT, false) || LinkDown(START_DUAL, 0, 0).empty())
        GTEST_SKIP() << "not both dual modes, or no pen of the link";
    Start();
    ASSERT_TRUE(BoardCommand(START_DUAL_SPLIT, th::DUAL_LINK_PORT + 1));
    ASSERT_TRUE(BoardCommand(START_DUAL, th::DUAL_LINK_PORT + 2));
    EXPECT_TRUE(board->m_bDualSplit.load());
    EXPECT_TRUE(board->m_bDualFull.load());
    Feed(LinkDown(START_DUAL, 2000, 6000));
    ASSERT_NE(LinkLeftover(), "") << "the full mode's pen, on the left half";
    ASSERT_TRUE(board->Command(STOP_DUAL, 0));
    Idle();
    EXPECT_FALSE(board->m_bDualFull.load());
    EXPECT_FALSE(board->m_bDualSplit.load());
    EXPECT_EQ(LinkLeftover(), "");
    EXPECT_EQ(Links(rec), (Log{"open " + std::to_string(th::DUAL_LINK_PORT + 1),
                               "open " + std::to_string(th::DUAL_LINK_PORT + 2), "close"}));
}

// A session started before the work thread got to the stop keeps its link:
// the commands run in the order they came, so the stop's close comes before
// the new session's link.
TEST_P(BoardRig, AStopThenAStartKeepTheNewLink)
{
    const BoardClassRow* row = ClassRow();
    if (!RowAccepts(row, START_DUAL, th::DUAL_LINK_PORT, false) ||
        !RowAccepts(row, START_DUAL_SPLIT, th::DUAL_LINK_PORT, false))
        GTEST_SKIP() << "not both dual modes";
    Start();
    ASSERT_TRUE(board->Command(START_DUAL, th::DUAL_LINK_PORT));
    ASSERT_TRUE(board->Command(STOP_DUAL, 0));
    ASSERT_TRUE(board->Command(START_DUAL_SPLIT, th::DUAL_LINK_PORT + 1));
    Idle();
    EXPECT_EQ(Links(rec), (Log{"open " + std::to_string(th::DUAL_LINK_PORT), "close",
                               "open " + std::to_string(th::DUAL_LINK_PORT + 1)}));
    EXPECT_TRUE(board->m_bDualSplit.load());
    EXPECT_FALSE(board->m_bDualFull.load());
}

// In the split mode the left half drives the local pointer and the right
// half the second pen. The middle's command moves the border; 0 and -1
// bring it back to the half of the screen.
TEST_P(BoardRig, SplitAroundTheMiddle)
{
    if (!Row().dualModes)
        GTEST_SKIP() << "no split around the middle";
    Start();
    ASSERT_TRUE(BoardCommand(START_DUAL_SPLIT, th::DUAL_LINK_PORT));
    DualStroke(0, {{9000, 5000}});
    EXPECT_EQ(mouse->log(), (Log{"move 900,500", "down", "up"}));
    EXPECT_TRUE(Dual().empty());
    mouse->clear();
    DualStroke(0, {{12000, 6000}});
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_EQ(Dual(), (Log{"1 1200,600", "0 1200,600", "2 1200,600"}));

    // A contact at screen x 600, left of the half (960).
    auto touch = [&](const char* what) {
        mouse->clear();
        rec.clear();
        Feed(DualDown(0, 6000, 5000));
        const bool pointer = mouse->log() == Log{"move 600,500", "down"} && LinkRecords().empty();
        const bool link = mouse->log().empty() && !LinkRecords().empty();
        Feed(DualUp(0, 6000, 5000));
        EXPECT_EQ(Leftover(), "") << what;
        return pointer ? "pointer" : link ? "link" : "neither";
    };
    EXPECT_STREQ(touch("at the half"), "pointer");
    ASSERT_TRUE(BoardCommand(SET_SPLIT_MID, 500));
    EXPECT_STREQ(touch("middle at 500"), "link");
    for (int reset : {0, -1})
    {
        SCOPED_TRACE(reset);
        ASSERT_TRUE(BoardCommand(SET_SPLIT_MID, 500));
        ASSERT_TRUE(BoardCommand(SET_SPLIT_MID, reset));
        EXPECT_STREQ(touch("middle reset"), "pointer");
    }
}
}
