// The FA and FAL boards one report at a time through their loop steps.
#include "FaFixture.h"

#include "BoardServices.h"
#include "KVBoardWorkFA.h"
#include "KVBoardWorkFAL.h"
#include "KVGlobals.h"
#include "OrientProcess.h"
#include "SidekeyProcess.h"
#include "WorkCommand.h"

#include <algorithm>

namespace fa
{
namespace
{
th::BoardSettings Sizes(int gesture = 1)
{
    th::BoardSettings s;
    s.gesture = gesture;
    s.value1 = 40;
    s.value2 = 90;
    return s;
}

th::BoardSettings Keys()
{
    th::BoardSettings s;
    s.softKeys = 1;
    return s;
}
}

TEST_F(FaBoard, FaReadsYFirstInSixBitGroups)
{
    Start(2);
    Feed(Raw(PEN1, TOUCH, 0x01, 0x02, 0x3F, 0x3F));
    EXPECT_EQ(board->m_dRawX, 4095);
    EXPECT_EQ(board->m_dRawY, 66);
    EXPECT_EQ(mouse->log(), (Log{"move 4095,66", "down"}));
    Feed(Raw(PEN1, RELEASE, 0x01, 0x02, 0x3F, 0x3F));
    EXPECT_EQ(mouse->log().back(), "up");
}

// Thresholds 40 and 90, the classes in reverse: small is the eraser.
TEST_F(FaBoard, SizeReportsSortedInReverse)
{
    struct Case
    {
        int type;
        int size;
        bool softStarted;
        Log outside;
        int sleptMs;
    };
    const Case cases[] = {
        {2, 40, false, {"post 0", "send earh"}, 0},
        {2, 40, true, {"post 0", "send earh"}, 0},
        {2, 0, false, {"post 0", "send earh"}, 0},
        {2, 41, false, {"send moue"}, 0},
        {2, 90, false, {"send moue"}, 0},
        {2, 91, false, {"send pend"}, 0},
        {2, 255, false, {"send pend"}, 0},
        {4, 40, false, {"send earh", "post 0"}, 1000},
        {4, 40, true, {"send earh"}, 0},
        {4, 41, false, {"send moue"}, 0},
        {4, 90, false, {"send moue"}, 0},
        {4, 91, false, {"send pend"}, 0},
        {4, 0x0100, false, {"send pend"}, 0},   // two bytes: 256 is no eraser
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("type " + std::to_string(c.type) + " size " + std::to_string(c.size) +
                     (c.softStarted ? " started" : ""));
        Start(c.type, Sizes());
        g_bSoftStarted = c.softStarted;
        const int slept = clock.Slept();
        Feed(c.type == 2 ? SizeFa(c.size) : SizeFal(PEN1, c.size));
        EXPECT_EQ(Outside(), c.outside);
        EXPECT_EQ(clock.Slept() - slept, c.sleptMs);
        EXPECT_TRUE(mouse->log().empty());
        board.reset();
    }
}

// Every size report is judged, of either pen; the size test only reports.
TEST_F(FaBoard, SizeTestAndSwitch)
{
    for (int type : {2, 4})
    {
        SCOPED_TRACE(type);
        Start(type, Sizes());
        const Bytes small = type == 2 ? SizeFa(41) : SizeFal(PEN2, 41);
        Feed(small);
        Feed(small);
        EXPECT_EQ(Outside(), (Log{"send moue", "send moue"}));
        rec.clear();
        EXPECT_TRUE(board->OnCommand(SIZE_TEST, 1));
        EXPECT_FALSE(board->OnCommand(SIZE_TEST, 2));
        Feed(small);
        EXPECT_EQ(Outside(), (Log{"client 41"}));
        EXPECT_TRUE(board->OnCommand(SIZE_TEST, 0));
        rec.clear();
        m_folder->write(ConfigText(WorkType(), Sizes(0)));
        testing::internal::CaptureStdout();
        EXPECT_TRUE(board->OnCommand(RELOAD_DRIVERSET, 0));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "**Tarvoquen**m_iEara>>40 m_iMouse>>90 m_bGesture>>0\n");
        Feed(small);
        EXPECT_TRUE(Outside().empty()) << "recognition off";
        board.reset();
    }
}

TEST_F(FaBoard, SizeReportWhileCalibratingIsIgnored)
{
    for (int type : {2, 4})
    {
        SCOPED_TRACE(type);
        Start(type, Sizes());
        ASSERT_TRUE(board->OnCommand(START_ORIENT, 4));
        Feed(type == 2 ? SizeFa(40) : SizeFal(PEN1, 40));
        Feed(type == 2 ? SizeFa(91) : SizeFal(PEN2, 91));
        EXPECT_TRUE(Outside().empty());
        board.reset();
    }
}

// FAL: the head tells the pens apart; without the split both drive the pointer.
TEST_F(FaBoard, FalHeadsTellThePens)
{
    struct Case
    {
        int head;
        bool split;
        Log pointer;
        std::vector<std::string> dual;
    };
    const Case cases[] = {
        {PEN1, false, {"move 500,600", "down", "up"}, {}},
        {PEN2, false, {"move 500,600", "down", "up"}, {}},
        {PEN1, true, {"move 500,600", "down", "up"}, {}},
        {PEN2, true, {}, {"1 500,600", "0 500,600", "2 500,600"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.head) + (c.split ? " split" : ""));
        Start(4);
        if (c.split)
        {
            ASSERT_TRUE(board->OnCommand(START_DUAL_SPLIT, 7000));
            Miss();
        }
        Feed(At(c.head, TOUCH, 500, 600));
        Feed(At(c.head, RELEASE, 500, 600));
        EXPECT_EQ(mouse->log(), c.pointer);
        EXPECT_EQ(Dual(), c.dual);
        board.reset();
    }
}

// The split mode is the board's: it is told on and off, pen 2 is lifted on
// the dual link before it goes.
TEST_F(FaBoard, FalSplitCommandsGoToTheBoard)
{
    Start(4);
    ASSERT_TRUE(board->OnCommand(START_DUAL_SPLIT, 7000));
    Miss();
    ASSERT_EQ(rec.callsOf("CreateDualSock").size(), 1u);
    EXPECT_EQ(rec.callsOf("CreateDualSock")[0].args[0], 7000);
    EXPECT_TRUE(board->m_bDualSplit.load());
    Feed(At(PEN2, TOUCH, 700, 800));
    ASSERT_TRUE(board->OnCommand(STOP_DUAL, 0));
    Miss();
    EXPECT_FALSE(board->m_bDualSplit.load());
    const auto dual = rec.callsOf("SendDualPointer");
    ASSERT_FALSE(dual.empty());
    EXPECT_EQ(dual.back().args, (std::vector<int>{CMouseCtrlBase::DUAL_UP, 700, 800}));
    EXPECT_EQ(rec.callsOf("DestroyDualSock").size(), 1u);
    std::vector<Bytes> commands;
    for (const auto& w : dev->writes())
        if (w[0] != 0xCE)
            commands.push_back(w);
    EXPECT_EQ(commands, (std::vector<Bytes>{{0xDE, 0, 0, 0, 0, 0, 0, 0xDE}, {0xDF, 0, 0, 0, 0, 0, 0, 0xDF}}));
    EXPECT_FALSE(board->OnCommand(START_DUAL, 7000)) << "no full mode";
}

TEST_F(FaBoard, FaHasNoDualModes)
{
    Start(2);
    EXPECT_FALSE(board->OnCommand(START_DUAL_SPLIT, 7000));
    EXPECT_FALSE(board->OnCommand(START_DUAL, 7000));
    EXPECT_FALSE(board->OnCommand(STOP_DUAL, 0));
    EXPECT_FALSE(board->OnCommand(SET_SPLIT_MID, 800));
    EXPECT_TRUE(rec.calls().empty());
}

// In the split mode the zone's column decides the user, whichever pen touched.
TEST_F(FaBoard, FalZone20IsUser2EvenForPen1)
{
    Start(4, Keys());
    ASSERT_TRUE(board->OnCommand(START_DUAL_SPLIT, 7000));
    Miss();
    rec.clear();
    Feed(At(PEN1, TOUCH, ZoneX(20), ZoneY(20)));
    EXPECT_EQ(board->m_pSidekey->Pending(), "rpen");
    EndKeyWindow();
    EXPECT_EQ(rec.sentWords(), (std::vector<std::string>{"#KV@Sturpen"}));
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_TRUE(rec.callsOf("SendDualPointer").empty());
}

// A key works again as soon as the pen that pressed it lifts, and the other
// pen's lift leaves it latched.
TEST_F(FaBoard, FalKeyLatchIsThePensOwn)
{
    Start(4, Keys());
    ASSERT_TRUE(board->OnCommand(START_DUAL_SPLIT, 7000));
    Miss();
    auto presses = [&] { return rec.callsOf("PostCommand").size(); };   // each press opens a key window
    rec.clear();
    Feed(At(PEN1, TOUCH, ZoneX(20), ZoneY(20)));   // right column: user 2's latch
    EXPECT_EQ(presses(), 1u);
    EndKeyWindow();
    Feed(At(PEN1, TOUCH, ZoneX(20), ZoneY(20)));
    EXPECT_EQ(presses(), 1u) << "once per touch";
    Feed(At(PEN2, TOUCH, 2000, 2000));
    Feed(At(PEN2, RELEASE, 2000, 2000));
    Feed(At(PEN1, TOUCH, ZoneX(20), ZoneY(20)));
    EXPECT_EQ(presses(), 1u) << "pen 2's lift is not pen 1's";
    Feed(At(PEN1, RELEASE, ZoneX(20), ZoneY(20)));
    Feed(At(PEN1, TOUCH, ZoneX(20), ZoneY(20)));
    EXPECT_EQ(presses(), 2u) << "pen 1 lifted: the key works again";
    EndKeyWindow();
    // Pen 2 on a left-column key while pen 1 still holds zone 20.
    Feed(At(PEN2, TOUCH, ZoneX(3), ZoneY(3)));
    EXPECT_EQ(presses(), 3u);
    EndKeyWindow();
    Feed(At(PEN2, RELEASE, ZoneX(3), ZoneY(3)));
    Feed(At(PEN2, TOUCH, ZoneX(3), ZoneY(3)));
    EXPECT_EQ(presses(), 4u);
    EXPECT_TRUE(mouse->log().empty());
}

// A pen that sends only timed touches sends no release: the board's silence
// ends its touch of a key, which then works again, in either mode.
TEST_F(FaBoard, FalTimedTouchOfAKeyEndsInSilence)
{
    for (bool split : {false, true})
    {
        SCOPED_TRACE(split ? "split" : "common");
        Start(4, Keys());
        if (split)
        {
            ASSERT_TRUE(board->OnCommand(START_DUAL_SPLIT, 7000));
            Miss();
        }
        rec.clear();
        auto presses = [&] { return rec.callsOf("PostCommand").size(); };   // each press opens a key window
        for (int pen : {PEN1, PEN2, PEN1})
        {
            Feed(At(pen, TIMED, ZoneX(5), ZoneY(5)));
            Feed(At(pen, TIMED, ZoneX(5), ZoneY(5)));
            EndKeyWindow();
            Miss();
        }
        EXPECT_EQ(presses(), 3u) << "once per touch, every touch";
        EXPECT_EQ(rec.sentWords(), (std::vector<std::string>{"bpen", "bpen", "bpen"}));
        EXPECT_TRUE(mouse->log().empty());
        board.reset();
    }
}

// A timed stroke that runs onto a key: the watchdog lets go of the pointer,
// but the pen still rests on the key, which fires once.
TEST_F(FaBoard, FalWatchdogDuringAKeyTouchKeepsItsLatch)
{
    Start(4, Keys());
    Feed(At(PEN1, TIMED, 500, 600));
    Feed(At(PEN1, TIMED, ZoneX(5), ZoneY(5)));
    EndKeyWindow();
    clock.Pass(CKVBoardWorkFAL::WATCHDOG_MS);
    board->QueueTimerEvent(CBoardServices::TIMER_RELEASE);
    Feed(At(PEN1, TIMED, ZoneX(5), ZoneY(5)));   // the watchdog's end runs before it
    EXPECT_EQ(Ups(), 1);
    Feed(At(PEN1, TIMED, ZoneX(5), ZoneY(5)));
    EndKeyWindow();
    EXPECT_EQ(rec.sentWords(), (std::vector<std::string>{"bpen"}));
    Miss();   // lifted
    Feed(At(PEN1, TIMED, ZoneX(5), ZoneY(5)));
    EndKeyWindow();
    EXPECT_EQ(rec.sentWords(), (std::vector<std::string>{"bpen", "bpen"}));
}

// Hard keys: the board's codes, when the device says it has keys.
TEST_F(FaBoard, HardKeyCodes)
{
    struct Case
    {
        int type;
        bool hardKeys;
        int code;
        const char* pending;
    };
    const Case cases[] = {
        {2, true, 0xA9, "anew"}, {2, true, 0xA1, "board"}, {2, true, 0xB9, ""}, {2, false, 0xA9, ""},
        {4, true, 0xA9, "anew"}, {4, true, 0xB9, "anew"},  {4, true, 0xE2, "eare"}, {4, false, 0xB9, ""},
        {4, true, 0x77, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " code " + std::to_string(c.code) + (c.hardKeys ? " keys" : ""));
        Start(c.type, th::BoardSettings(), c.hardKeys);
        board->BeginLoop();
        Feed(Raw(PEN1, c.code, 0, 0, 0, 0));
        EXPECT_EQ(board->m_pSidekey->Pending(), c.pending);
        EXPECT_TRUE(mouse->log().empty());
        board.reset();
    }
}

TEST_F(FaBoard, FalSetSplitMidOnlyPrints)
{
    Start(4);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(board->OnCommand(SET_SPLIT_MID, 800));
    Miss();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "mid = 800\n");
    EXPECT_TRUE(rec.calls().empty());
    EXPECT_TRUE(dev->writes().empty());
    EXPECT_FALSE(board->m_bDualSplit.load());
    Feed(At(PEN2, TOUCH, 900, 100));
    EXPECT_EQ(mouse->log(), (Log{"move 900,100", "down"})) << "no split";
}

TEST_F(FaBoard, FalSendsNoStartQueryAtTheLoopStart)
{
    Start(4);
    board->BeginLoop();
    EXPECT_EQ(Queries(), 0);
}

// A report that fails the check still ends the run of misses.
TEST_F(FaBoard, FalBadReportEndsTheMisses)
{
    Start(4);
    board->BeginLoop();
    for (int i = 0; i < 3; ++i)
        Miss();
    Bytes bad = At(PEN1, TOUCH, 10, 10);
    bad[7] ^= 1;
    Feed(bad);
    Miss();
    EXPECT_EQ(Queries(), 0);
    EXPECT_TRUE(mouse->log().empty());
}

TEST_F(FaBoard, FaSendsTheStartQueryAtTheLoopStart)
{
    Start(2);
    EXPECT_EQ(Queries(), 1);
}

// A pen whose touches need the watchdog sends no release report: the
// board's silence ends each target's touch, and the completing one.
TEST_F(FaBoard, FalTimedPenCalibrationTailEndsInSilence)
{
    Start(4);
    ASSERT_TRUE(board->OnCommand(START_ORIENT, 4));
    const int need = board->m_pOrient->SkipCount() + board->m_pOrient->RecvSize() + 1;
    const int targets[4][2] = {{100, 50}, {100, 3200}, {3200, 50}, {3200, 3200}};
    for (const auto& t : targets)
    {
        for (int i = 0; i < need; ++i)
            Feed(At(PEN1, TIMED, t[0], t[1]));
        Miss();
    }
    EXPECT_EQ(board->m_state.load(), 0);
    EXPECT_EQ(conv->updates, 1);
    mouse->clear();
    Feed(At(PEN1, TIMED, 1000, 1000));
    EXPECT_EQ(mouse->log(), (Log{"move 1000,1000", "down"}));
}

// The watchdog through the loop steps: the timer end is handed to the work
// thread as the application does.
TEST_F(FaBoard, FalWatchdogReleasesTimedTouches)
{
    Start(4);
    Feed(At(PEN1, TIMED, 500, 600));
    Feed(At(PEN1, TIMED, 510, 610));
    EXPECT_EQ(Outside(), (Log{"post 2", "post 2"}));
    EXPECT_EQ(rec.callsOf("StopTimer").size(), 2u);
    clock.Pass(CKVBoardWorkFAL::WATCHDOG_MS);
    board->QueueTimerEvent(CBoardServices::TIMER_RELEASE);
    Miss();
    const Log log = mouse->log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "move 500,600");
    EXPECT_EQ(log[1], "down");
    EXPECT_EQ(log[log.size() - 2], "up");
    EXPECT_EQ(log.back(), "move 510,610") << "moved once more to the last point";
    // A release report of the timed touch is ignored, until a 0x51 touch.
    mouse->clear();
    Feed(At(PEN1, RELEASE, 510, 610));
    EXPECT_TRUE(mouse->log().empty());
    Feed(At(PEN1, TOUCH, 700, 700));
    Feed(At(PEN1, RELEASE, 700, 700));
    EXPECT_EQ(mouse->log(), (Log{"move 700,700", "down", "up"}));
}

// The end of the first arming's timer, handed over 60 ms after a timed
// touch re-armed it, is not this arming's: only 100 ms of silence release.
TEST_F(FaBoard, FalWatchdogEndBeforeItsTimeKeepsTheTouch)
{
    Start(4);
    Feed(At(PEN1, TIMED, 500, 600));
    clock.Pass(40);
    Feed(At(PEN1, TIMED, 510, 600));
    clock.Pass(60);
    board->QueueTimerEvent(CBoardServices::TIMER_RELEASE);
    Miss();
    EXPECT_EQ(Ups(), 0);
    clock.Pass(CKVBoardWorkFAL::WATCHDOG_MS - 60);
    Miss();
    EXPECT_EQ(Ups(), 1) << "due by the clock, with no timer end handed over";
}

// A timer end handed over just before a new timed touch re-armed the timer
// belongs to the old arming: the touch stays down.
TEST_F(FaBoard, FalStaleWatchdogEndKeepsTheTouch)
{
    Start(4);
    Feed(At(PEN1, TIMED, 500, 600));
    // Just inside the watchdog's time: at its time the clock alone releases.
    clock.Pass(CKVBoardWorkFAL::WATCHDOG_MS - 1);
    Feed(At(PEN1, TIMED, 520, 600));   // the timer ended while this one was read
    board->QueueTimerEvent(CBoardServices::TIMER_RELEASE);
    Miss();
    EXPECT_EQ(Ups(), 0);
    clock.Pass(CKVBoardWorkFAL::WATCHDOG_MS);
    board->QueueTimerEvent(CBoardServices::TIMER_RELEASE);
    Miss();
    EXPECT_EQ(Ups(), 1);
    // A second end, or one after a 0x51 touch, does nothing.
    board->QueueTimerEvent(CBoardServices::TIMER_RELEASE);
    Miss();
    Feed(At(PEN1, TIMED, 500, 600));
    Feed(At(PEN1, TOUCH, 530, 600));
    clock.Pass(CKVBoardWorkFAL::WATCHDOG_MS);
    board->QueueTimerEvent(CBoardServices::TIMER_RELEASE);
    Miss();
    EXPECT_EQ(Ups(), 1);
}

// A touch that a 0x51 report began in the split mode is not the watchdog's,
// even after a timed touch that the watchdog ended: when the split mode ends
// under it, its release report still lets it go.
TEST_F(FaBoard, FalSplitTouchGoesOnIntoTheCommonModeAndItsReleaseEndsIt)
{
    Start(4);
    Feed(At(PEN1, TIMED, 500, 600));
    clock.Pass(CKVBoardWorkFAL::WATCHDOG_MS);
    board->QueueTimerEvent(CBoardServices::TIMER_RELEASE);
    Miss();
    ASSERT_EQ(Ups(), 1);
    ASSERT_TRUE(board->OnCommand(START_DUAL_SPLIT, 7000));
    Miss();
    mouse->clear();
    Feed(At(PEN1, TOUCH, 700, 700));
    ASSERT_TRUE(board->OnCommand(STOP_DUAL, 0));
    Miss();
    Feed(At(PEN1, RELEASE, 700, 700));
    EXPECT_EQ(mouse->log(), (Log{"move 700,700", "down", "up"}));
}

// A timed touch of the split mode goes on into the common mode when the
// split mode ends under it, and the watchdog ends it there.
TEST_F(FaBoard, FalSplitTimedTouchGoesOnIntoTheCommonModeAndTheWatchdogEndsIt)
{
    Start(4);
    ASSERT_TRUE(board->OnCommand(START_DUAL_SPLIT, 7000));
    Miss();
    Feed(At(PEN1, TIMED, 500, 600));
    ASSERT_TRUE(board->OnCommand(STOP_DUAL, 0));
    Miss();
    Feed(At(PEN1, RELEASE, 500, 600));   // a release report of a timed touch is ignored
    EXPECT_EQ(Ups(), 0);
    clock.Pass(CKVBoardWorkFAL::WATCHDOG_MS);
    board->QueueTimerEvent(CBoardServices::TIMER_RELEASE);
    Miss();
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down", "up", "move 500,600"}));
}

// In the split mode no watchdog runs: the board's silence is the lift of
// each timed touch, the pointer's and pen 2's on the link.
TEST_F(FaBoard, FalSplitTimedTouchesStartNoWatchdog)
{
    Start(4);
    ASSERT_TRUE(board->OnCommand(START_DUAL_SPLIT, 7000));
    Miss();
    rec.clear();
    Feed(At(PEN1, TIMED, 500, 600));
    Feed(At(PEN2, TIMED, 900, 600));
    EXPECT_TRUE(rec.callsOf("PostCommand").empty());
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down"}));
    EXPECT_EQ(rec.callsOf("SendDualPointer").size(), 2u);
    Feed(At(PEN2, TIMED, 910, 600));
    Miss();
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down", "up"}));
    EXPECT_EQ(Dual(), (Log{"1 900,600", "0 900,600", "1 910,600", "2 910,600"}));
}
}

namespace fa
{
namespace
{
std::vector<Bytes> Recorded(const char* file)
{
    const std::vector<Bytes> reports = th::ReadSequence(file, FA_REPORT_LEN);
    EXPECT_GE(reports.size(), 2u) << file;
    return reports;
}
int Count(const Log& log, const std::string& what) { return static_cast<int>(std::count(log.begin(), log.end(), what)); }
// "move x,y" for each point, then what follows.
Log Moves(std::initializer_list<std::pair<int, int>> points, Log after)
{
    Log out;
    for (const auto& p : points)
        out.push_back("move " + std::to_string(p.first) + "," + std::to_string(p.second));
    out.insert(out.begin() + 1, "down");
    out.insert(out.end(), after.begin(), after.end());
    return out;
}
const std::initializer_list<std::pair<int, int>> kPen2Points = {{3000, 900}, {3010, 904}, {3020, 908},
                                                                 {3030, 912}, {3040, 916}, {3050, 920}};
}

// The recorded stroke of the second pen (head 0xEE): FA has one pen and
// FAL without the split shares the pointer, so both draw it there (FAL's
// pointer follows smoothed); in FAL's split mode it is drawn on the dual link.
TEST_F(FaBoard, RecordedStrokeOfThePenWithTheSecondHead)
{
    Start(2);
    for (const Bytes& r : Recorded("fa/pen2.bin"))
        Feed(r);
    EXPECT_EQ(mouse->log(), Moves(kPen2Points, {"up"}));
    Start(4);
    for (const Bytes& r : Recorded("fa/pen2.bin"))
        Feed(r);
    const Log log = mouse->log();
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(Log(log.begin(), log.begin() + 2), (Log{"move 3000,900", "down"}));
    EXPECT_EQ(Count(log, "down"), 1);
    EXPECT_EQ(log.back(), "up");
    EXPECT_TRUE(rec.callsOf("SendDualPointer").empty());
    Start(4);
    ASSERT_TRUE(board->OnCommand(START_DUAL_SPLIT, 7000));
    Miss();
    for (const Bytes& r : Recorded("fa/pen2.bin"))
        Feed(r);
    EXPECT_TRUE(mouse->log().empty());
    // A move and the down at its start, a move for each further touch, the up.
    EXPECT_EQ(Dual(), (std::vector<std::string>{"1 3000,900", "0 3000,900", "1 3010,904", "1 3020,908", "1 3030,912",
                                                "1 3040,916", "1 3050,920", "2 3050,920"}));
}

// The recorded touches of a pen without release reports: on FAL they press
// and move the pointer and the watchdog lets go after the last one; on FA
// their code is a key code of no key, and nothing happens.
TEST_F(FaBoard, RecordedTimedTouches)
{
    Start(4);
    const std::vector<Bytes> reports = Recorded("fa/timed.bin");
    for (const Bytes& r : reports)
        Feed(r);
    EXPECT_EQ(Outside(), Log(reports.size(), "post 2")) << "each re-arms the watchdog";
    clock.Pass(CKVBoardWorkFAL::WATCHDOG_MS);
    board->QueueTimerEvent(CBoardServices::TIMER_RELEASE);
    Miss();
    // The pointer follows smoothed; after the lift it is moved to the last point.
    const Log log = mouse->log();
    ASSERT_EQ(log.size(), reports.size() + 3);
    EXPECT_EQ(Log(log.begin(), log.begin() + 2), (Log{"move 2000,800", "down"}));
    EXPECT_EQ(Count(log, "down"), 1);
    EXPECT_EQ(Log(log.end() - 2, log.end()), (Log{"up", "move 2070,828"}));
    Start(2);
    for (const Bytes& r : reports)
        Feed(r);
    Miss();
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_TRUE(Outside().empty());
}
}
