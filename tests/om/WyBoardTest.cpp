// The WY board through the base loop step.
#include "PenBoardFixture.h"

#include "BoardServices.h"
#include "KVBoardWorkWY.h"
#include "MouseCtrlBase.h"
#include "SidekeyProcess.h"
#include "WorkCommand.h"

#include <string>

namespace
{
using namespace om;

constexpr unsigned char TOUCH = 0x60, RELEASE = 0x61, BACK = 0x65, FRONT = 0x69;

class WyBoard : public PenBoard
{
protected:
    void StartWy(const PenSettings& s = PenSettings())
    {
        CKVBoardWorkWY::SetPreviousB(0);
        Start(16, s);
    }
    CKVBoardWorkWY& Board() { return static_cast<CKVBoardWorkWY&>(*board); }
};

TEST_F(WyBoard, RawPointsThroughTheLoop)
{
    StartWy();
    Feed(Wy(1000, 0, TOUCH));
    EXPECT_NEAR(board->m_dRawX, 707.1063, 0.00005);
    EXPECT_NEAR(board->m_dRawY, 707.1073, 0.00005);
    Feed(Wy(1000, 1000, TOUCH));
    EXPECT_NEAR(board->m_dRawX, -0.0009, 0.00005);
    EXPECT_NEAR(board->m_dRawY, 1414.2136, 0.00005);
    EXPECT_EQ(Board().m_dValueA, 1000);
    EXPECT_EQ(Board().m_dValueB, 1000);
    const Log log = mouse->log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(Log(log.begin(), log.begin() + 2), (Log{"move 70,70", "down"}));
}

struct FilterRow
{
    bool speedFirst;
    int a, q, jump;
    bool passes;
};

TEST_F(WyBoard, JumpFilterRowsThroughTheLoop)
{
    const FilterRow rows[] = {
        {true, 2100, 0, 5000, true},  {false, 2100, 0, 5000, false}, {false, 2300, 20, 0, false},
        {false, 2300, 40, 300, true}, {false, 2300, 40, 600, false}, {false, 2300, 90, 600, true},
        {false, 2300, 90, 1000, false},
    };
    for (const FilterRow& row : rows)
    {
        SCOPED_TRACE("A " + std::to_string(row.a) + " q " + std::to_string(row.q) + " jump " + std::to_string(row.jump) +
                     (row.speedFirst ? " speed-first" : ""));
        StartWy();
        ASSERT_TRUE(board->OnCommand(SET_SPEED_FIRST, row.speedFirst ? 1 : 0));
        CKVBoardWorkWY::SetPreviousB(1000);
        Feed(Wy(row.a, 1000 + row.jump, TOUCH, row.q));
        EXPECT_EQ(!mouse->log().empty(), row.passes);
        // The new B is kept for the next report, dropped or not.
        EXPECT_EQ(CKVBoardWorkWY::PreviousB(), 1000 + row.jump);
        TearDown();
    }
}

TEST_F(WyBoard, SpeedFirstFromTheFileAndItsCommand)
{
    PenSettings s;
    s.speedFirst = 1;
    StartWy(s);
    EXPECT_TRUE(Board().m_bSpeedFirst.load());
    EXPECT_TRUE(board->OnCommand(SET_SPEED_FIRST, 2));
    EXPECT_TRUE(Board().m_bSpeedFirst.load()) << "2 changes nothing";
    EXPECT_TRUE(board->OnCommand(SET_SPEED_FIRST, 0));
    EXPECT_FALSE(Board().m_bSpeedFirst.load());
    EXPECT_TRUE(board->OnCommand(SET_SPEED_FIRST, 2));
    EXPECT_FALSE(Board().m_bSpeedFirst.load());
    TearDown();
    StartWy();   // missing: the filter is on everywhere
    EXPECT_FALSE(Board().m_bSpeedFirst.load());
}

// A release needs no point: one the jump filter would drop, or one without
// an angle, still lifts the pen where it was last seen.
TEST_F(WyBoard, ReleaseLiftsWhateverItsPoint)
{
    const struct
    {
        const char* name;
        Bytes release;
    } rows[] = {
        {"a jump of 2900 with q 10", Wy(5000, 3000, RELEASE, 10)},
        {"A and B both 0", Wy(0, 0, RELEASE)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        StartWy();
        Feed(Wy(5000, 100, TOUCH, 255));
        ASSERT_EQ(mouse->log().back(), "down");
        const Log touched = mouse->log();
        Feed(row.release);
        Log lifted = touched;
        lifted.push_back("up");
        EXPECT_EQ(mouse->log(), lifted);
        EXPECT_EQ(CKVBoardWorkWY::PreviousB(), 100) << "the filter did not see it";
        // The next touch presses again.
        mouse->clear();
        Feed(Wy(5000, 100, TOUCH, 255));
        EXPECT_EQ(mouse->log(), touched);
        TearDown();
    }
}

// The recorded session: a stroke of 20 touches and its release, the front
// key and the back key at its end, a far report of small A, which passes
// the jump filter whatever its q, and a report without an angle.
TEST_F(WyBoard, RecordedSession)
{
    StartWy();
    const std::vector<Bytes> reports = th::ReadSequence("wy/stroke.bin", 8);
    ASSERT_EQ(reports.size(), 25u);
    for (size_t i = 0; i < 21; ++i)
        Feed(reports[i]);
    Log log = mouse->log();
    ASSERT_EQ(log.size(), 22u) << "a move for each touch, one press, one release";
    EXPECT_EQ(log.front(), "move 197,226");
    EXPECT_EQ(log[1], "down");
    EXPECT_EQ(log[20], "move 209,311");
    EXPECT_EQ(log.back(), "up") << "where the pen was last seen";
    // The front key moves to its own point, sends its word and clicks; the
    // back key of the same touch is latched until the next release.
    mouse->clear();
    Feed(reports[21]);
    Feed(reports[22]);
    EXPECT_EQ(mouse->log(), (Log{"move 212,325", "down", "up"}));
    EXPECT_EQ(Words(), (std::vector<std::string>{"save"}));
    EXPECT_EQ(board->m_pSidekey->Pending(), "") << "no back-key action";
    mouse->clear();
    Feed(reports[23]);   // A 1000: no filter, however far B jumped
    EXPECT_EQ(mouse->log(), (Log{"move -1343,1484", "down"}));
    Feed(reports[24]);   // no angle
    EXPECT_EQ(mouse->log().size(), 2u);
}

TEST_F(WyBoard, ReportsThatNothingHandles)
{
    StartWy();
    Feed(Wy(1000, 0, 0x62));
    Feed(Wy(1000, 0, 0x66));
    Feed(Wy(0, 0, TOUCH));                  // no angle
    Feed(Wy(1000, 0, TOUCH, 255, 0xA0));    // marked invalid
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(WyBoard, SmoothingFollowsBAndStaysBounded)
{
    struct Row
    {
        int b;
        float rc1;
    } rows[] = {{0, 0.4f},          {9500, 0.1f},         {-4750, 0.25f}, {11000, 0.05263158f},
                {-12000, 0.02105263f}, {12667, 0.0f}, {20000, 0.0f},  {-16000, 0.0f}};
    StartWy();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.b);
        Feed(Wy(1000, row.b, TOUCH));   // A < 2048 always passes
        EXPECT_FLOAT_EQ(mouse->m_fRC1, row.rc1);
        EXPECT_FLOAT_EQ(mouse->m_fRC2, 1.0f - row.rc1);
    }
}

// Where the weight would turn negative the pointer holds still: it goes
// neither toward the far point nor back past its last one.
TEST_F(WyBoard, AWeightOfZeroHoldsThePointerWhereItWas)
{
    StartWy();
    Feed(Wy(1000, 0, TOUCH));
    Feed(Wy(1000, 20000, TOUCH));   // far off: raw (-13447, 14838)
    Feed(Wy(1000, -16000, TOUCH));
    EXPECT_EQ(mouse->log(), (Log{"move 70,70", "down", "move 70,70", "move 70,70"}));
}

TEST_F(WyBoard, FrontKeyWithoutTheApplication)
{
    StartWy();
    g_bInBoardFrame = true;
    Feed(Wy(1000, 0, FRONT));
    EXPECT_EQ(Words(), (std::vector<std::string>{"save"}));
    EXPECT_EQ(mouse->log(), (Log{"move 70,70", "down", "up"}));
    EXPECT_FALSE(g_bInBoardFrame.load());
    EXPECT_TRUE(clock.Sleeps().empty());
    // Once until the release.
    Feed(Wy(1000, 0, FRONT));
    EXPECT_EQ(Words().size(), 1u);
    Feed(Wy(1000, 0, RELEASE));
    Feed(Wy(1000, 0, FRONT));
    EXPECT_EQ(Words().size(), 2u);
}

TEST_F(WyBoard, FrontKeyWithTheApplicationAnswering)
{
    StartWy();
    g_bSoftStarted = true;
    clock.onSleep = [](int ms) {
        if (ms == 20)
            g_bInBoardFrame = true;
    };
    Feed(Wy(1000, 0, FRONT));
    clock.onSleep = nullptr;
    EXPECT_EQ(Words(), (std::vector<std::string>{"save", "bard"}));
    EXPECT_EQ(mouse->log(), (Log{"move 70,70"})) << "no click in the board frame";
}

TEST_F(WyBoard, FrontWordWithoutAValidSettingIsFourBytes)
{
    PenSettings s;
    s.penSet = "Is_Default=\"0\" FRONT=\"12\" BACK=\"0\"";
    StartWy(s);
    EXPECT_EQ(Board().m_strFront, "");
    Feed(Wy(1000, 0, FRONT));
    const auto sent = rec.callsOf("OnSend");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args[0], 4);
    EXPECT_EQ(sent[0].text, std::string(4, '\0'));
}

TEST_F(WyBoard, BackKeyGoesToTheSideKeyProcessor)
{
    StartWy();
    g_bSoftStarted = true;
    Feed(Wy(1000, 0, BACK));
    EXPECT_EQ(Words(), (std::vector<std::string>{"bard"}));
    EXPECT_EQ(mouse->log(), (Log{"move 70,70"}));
    EXPECT_EQ(clock.Sleeps(), std::vector<int>{20});
    EXPECT_EQ(board->m_pSidekey->Pending(), "back");
    board->OnTimerEvent(CBoardServices::TIMER_SIDEKEY);
    EXPECT_EQ(Words(), (std::vector<std::string>{"bard", "prev"}));
}

TEST_F(WyBoard, ReadsRaw)
{
    StartWy();
    dev->script(Wy(1000, 0, TOUCH));
    unsigned char buffer[8] = {};
    EXPECT_EQ(board->Read(buffer, 8), 8);
    EXPECT_EQ(buffer[0], 3);
}
}
