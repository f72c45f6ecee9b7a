// The KE camera board record by record through its loop step: the pointer
// modes, pen keys, soft side keys, calibration and the camera region.
#include "KeFixture.h"

#include "CameraSplit.h"
#include "KVGlobals.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "WorkCommand.h"

using namespace ke;

namespace
{
// One step of a case: a record through the loop step, or a command.
struct Step
{
    // Any other code is a board command passed to OnCommand together with value.
    int code;   // -1: the record; -2: the side-key window ends
    int value;
    // Used only when code is -1; commands and the window end leave it empty.
    CameraPenRecord r;
};
Step Rec(const CameraPenRecord& r) { return {-1, 0, r}; }
Step Cmd(int code, int value = 0) { return {code, value, {}}; }
// Fires the side-key timer, ending the window in which a side key is read.
const Step kWindowEnds{-2, 0, {}};

// APP_OFF leaves g_bSoftStarted false; APP_SILENT sets it but never sets g_bInBoardFrame;
// APP_ANSWERS also sets g_bInBoardFrame during each sleep.
enum App { APP_OFF, APP_SILENT, APP_ANSWERS };   // the whiteboard application

// softKeys goes into the board settings, the steps run in order, and the three logs are what the
// mouse, the dual link and the word sender must have seen at the end.
struct EdgeCase
{
    const char* name;
    int softKeys;
    App app;
    std::vector<Step> steps;
    // "move@x,y" is the move to the conversion of raw (x, y); "c@x,y" on the
    // dual link likewise.
    Log mouse;
    Log dual;
    Log words;
};

// Makes gtest print only the case name instead of the whole struct.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class KeEdge : public KeBoard, public ::testing::WithParamInterface<EdgeCase>
{
protected:
    // Entries without '@' are compared as they are; for the mouse the text before '@' is ignored
    // and MoveAt builds the move, while for the dual link it is read as an int and passed to
    // DualAt.
    std::string Resolve(const std::string& s, bool dual) const
    {
        const size_t at = s.find('@');
        if (at == std::string::npos)
            return s;
        // stod stops at the comma, so x is read from after the '@' and y from after the comma.
        const double x = std::stod(s.substr(at + 1));
        const double y = std::stod(s.substr(s.find(',', at) + 1));
        return dual ? DualAt(std::stoi(s.substr(0, at)), x, y) : MoveAt(x, y);
    }
};

// Screen x of the raw points used below: raw 551 -> 300.7, 1533 -> 955.3,
// 1601 -> 1000.7, 2351 -> 1500.7; the middle is 960 unless set.
const CameraPenRecord kLeft1 = Pens(551, 601, 1);
// Pen one on the left at 300.7 and pen two on the right at 1500.7, either side of the default
// middle 960.
const CameraPenRecord kBothSides = Pens(551, 601, 1, 2351, 1601, 1);
// As kBothSides, but pen two moved to raw x 700.
const CameraPenRecord kBothLeft = Pens(551, 601, 1, 700, 1601, 1);
// As kBothSides, but pen one moved to raw x 1601, which is 1000.7, right of the middle.
const CameraPenRecord kBothRight = Pens(1601, 601, 1, 2351, 1601, 1);
}

TEST_P(KeEdge, RecordsThroughTheLoopStep)
{
    const EdgeCase& c = GetParam();
    th::BoardSettings s;
    s.softKeys = c.softKeys;
    Start(s);
    HookClock clock;
    // Set before any step, so every record and command of the case sees the same application
    // state.
    g_bSoftStarted = c.app != APP_OFF;
    if (c.app == APP_ANSWERS)
        clock.onSleep = [](int) { g_bInBoardFrame = true; };   // "InBoardFrm" during the wait
    for (const Step& step : c.steps)
    {
        // Each step is dispatched by its code, in the case's order.
        if (step.code == -1)
            Feed(step.r);
        else if (step.code == -2)
            board->OnTimerEvent(CBoardServices::TIMER_SIDEKEY);
        else
            EXPECT_TRUE(board->OnCommand(step.code, step.value));
    }
    // The expected logs are built only after Start, by resolving each case string through Resolve.
    Log mouseExpected, dualExpected;
    for (const std::string& m : c.mouse)
        mouseExpected.push_back(Resolve(m, false));
    for (const std::string& d : c.dual)
        dualExpected.push_back(Resolve(d, true));
    EXPECT_EQ(mouse->log(), mouseExpected);
    EXPECT_EQ(Dual(), dualExpected);
    EXPECT_EQ(rec.sentWords(), c.words);
}

INSTANTIATE_TEST_SUITE_P(Part, KeEdge, ::testing::Values(
    EdgeCase{"commonMidpointOfTwoPens", 0, APP_OFF,
             {Rec(Pens(1000, 800, 1, 1200, 900, 1)), Rec(Empty())},
             {"move@1100,850", "down", "up"}, {}, {}},
    EdgeCase{"commonPenTwoAlone", 0, APP_OFF,
             {Rec(Pens(0, 0, 0, 1200, 901, 1)), Rec(Pens(0, 0, 0, 1200, 901, 2))},
             {"move@1200,901", "down", "up"}, {}, {}},
    EdgeCase{"offTheScreenMovesNothing", 0, APP_OFF, {Rec(Pens(50, 50, 1))}, {}, {}, {}},
    EdgeCase{"frontKeyOncePerTouchAgainAfterRelease", 0, APP_OFF,
             {Rec(Pens(1000, 801, 1)), Rec(Pens(1000, 801, 8, 1000, 801, 8)), Rec(Pens(1000, 801, 8, 1000, 801, 8)),
              Rec(Empty()), Rec(Pens(1000, 801, 8))},
             {"move@1000,801", "down", "down", "up", "up", "down", "up"}, {}, {"elfc", "elfd"}},
    EdgeCase{"frontKeyAnsweredInBoardFrameDoesNotClick", 0, APP_ANSWERS,
             {Rec(Pens(1000, 801, 1)), Rec(Pens(1000, 801, 8))},
             {"move@1000,801", "down"}, {}, {"elfc", "bard"}},
    EdgeCase{"frontKeyWithoutAnswerClicks", 0, APP_SILENT,
             {Rec(Pens(1000, 801, 1)), Rec(Pens(1000, 801, 8))},
             {"move@1000,801", "down", "down", "up"}, {}, {"elfc", "bard"}},
    EdgeCase{"backKeyAsksThenSendsOncePerTouch", 0, APP_SILENT,
             {Rec(Pens(0, 0, 0, 1000, 801, 9)), Rec(Pens(0, 0, 0, 1000, 801, 9))},
             {}, {}, {"bard", "elbc"}},
    EdgeCase{"splitLonePenWithinNinePixelsDoesNothing", 0, APP_OFF,
             {Cmd(START_DUAL_SPLIT, 5000), Cmd(SET_SPLIT_MID, 960), Rec(Pens(1533, 601, 1)),
              Rec(Pens(0, 0, 0, 1533, 601, 1))},
             {}, {}, {}},
    EdgeCase{"splitBothLeftReleasesUserOneBothRightUserTwo", 0, APP_OFF,
             {Cmd(START_DUAL_SPLIT, 5000), Rec(kBothSides), Rec(kBothLeft), Rec(kBothRight)},
             {"move@551,601", "down", "up"}, {"1@2351,1601", "0@2351,1601", "2@2351,1601"}, {}},
    EdgeCase{"splitEmptyRecordReleasesBothUsers", 0, APP_OFF,
             {Cmd(START_DUAL_SPLIT, 5000), Rec(kBothSides), Rec(Empty())},
             {"move@551,601", "down", "up"}, {"1@2351,1601", "0@2351,1601", "2@2351,1601"}, {}},
    EdgeCase{"stopDualForgetsTheMiddle", 0, APP_OFF,
             {Cmd(START_DUAL_SPLIT, 5000), Cmd(SET_SPLIT_MID, 1500), Cmd(STOP_DUAL), Cmd(START_DUAL_SPLIT, 5000),
              Rec(Pens(1601, 601, 1))},
             {}, {"1@1601,601", "0@1601,601"}, {}},
    EdgeCase{"sideKeyPressedOnceRearmedByTheLift", 1, APP_OFF,
             {Rec(Pens(70, 200, 1)), Rec(Pens(70, 200, 1)), Rec(Pens(70, 200, 2)), kWindowEnds, Rec(Pens(70, 200, 1)),
              kWindowEnds},
             {}, {}, {"anew", "anew"}},
    EdgeCase{"strokeOntoASideKeyLetsGoOfTheButton", 1, APP_OFF,
             {Rec(Pens(551, 200, 1)), Rec(Pens(70, 200, 1)), Rec(Pens(70, 200, 1)), Rec(Pens(70, 200, 2)), kWindowEnds},
             {"move@551,200", "down", "up"}, {}, {"anew"}},
    EdgeCase{"splitPenTwoOntoItsSideKeyLetsGoOfPenTwo", 1, APP_OFF,
             {Cmd(START_DUAL_SPLIT, 5000), Rec(Pens(0, 0, 0, 2351, 200, 1)), Rec(Pens(0, 0, 0, 3010, 200, 1)),
              Rec(Pens(0, 0, 0, 3010, 200, 2)), kWindowEnds},
             {}, {"1@2351,200", "0@2351,200", "2@2351,200"}, {"anew"}},
    EdgeCase{"dualFullTwoPensEachLiftAlone", 0, APP_OFF,
             {Cmd(START_DUAL, 5000), Rec(kBothSides), Rec(kLeft1), Rec(Empty())},
             {"move@551,601", "down", "move@551,601", "up"}, {"1@2351,1601", "0@2351,1601", "2@2351,1601"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both pens down, one of them exactly at the middle: that one is on the
// left, as on the touch boards, so it belongs to user 1.
TEST_F(KeBoard, SplitPenExactlyAtTheMiddleIsOnTheLeft)
{
    Start();
    // The middle is set to pen B's own screen x, so B lies exactly on it.
    const int mid = board->m_pConversion->Convert(2351, 1601).x;
    ASSERT_TRUE(board->OnCommand(START_DUAL_SPLIT, 5000));
    ASSERT_TRUE(board->OnCommand(SET_SPLIT_MID, mid));
    Feed(Pens(2500, 601, 1, 2351, 1601, 1));   // pen A right of the middle, pen B on it
    // B, at the middle, counts as left and takes the pointer; pen A, right of the middle, goes to
    // the dual link as user 1 and then 0.
    EXPECT_EQ(mouse->log(), (Log{MoveAt(2351, 1601), "down"}));
    EXPECT_EQ(Dual(), (Log{DualAt(1, 2500, 601), DualAt(0, 2500, 601)}));
}

// Pen states and screen x of the two pens, with the actions RouteCameraSplit must plan, in order.
struct SplitCase
{
    bool down1, down2;
    int xa, xb;
    std::vector<SplitAction> plan;
};

TEST(CameraSplit, RoutesByTheSideOfTheMiddle)
{
    const int mid = 960;
    // With both pens down the left one takes the pointer and the right one pen two, a tie at the
    // middle going left; both on one side give a single release; a lone pen at 950 or less takes
    // the pointer, at 970 or more pen two, and in between nothing changes; with no pen down both
    // are released whatever the x.
    const SplitCase cases[] = {
        {true, true, 500, 1500, {SPLIT_POINTER_AT_P1, SPLIT_PEN2_AT_P2}},
        {true, true, 1500, 500, {SPLIT_POINTER_AT_P2, SPLIT_PEN2_AT_P1}},
        {true, true, 1500, 960, {SPLIT_POINTER_AT_P2, SPLIT_PEN2_AT_P1}},   // at the middle: left
        {true, true, 960, 1500, {SPLIT_POINTER_AT_P1, SPLIT_PEN2_AT_P2}},
        {true, true, 500, 960, {SPLIT_POINTER_RELEASE}},
        {true, true, 961, 1500, {SPLIT_PEN2_RELEASE}},
        {true, false, 950, 0, {SPLIT_POINTER_AT_P1, SPLIT_PEN2_RELEASE}},
        {true, false, 951, 0, {}},
        {true, false, 969, 0, {}},
        {true, false, 970, 0, {SPLIT_POINTER_RELEASE, SPLIT_PEN2_AT_P1}},
        {false, true, 0, 950, {SPLIT_POINTER_AT_P2, SPLIT_PEN2_RELEASE}},
        {false, true, 0, 955, {}},
        {false, true, 0, 970, {SPLIT_POINTER_RELEASE, SPLIT_PEN2_AT_P2}},
        {false, false, 0, 0, {SPLIT_POINTER_RELEASE, SPLIT_PEN2_RELEASE}},
        {false, false, 1500, 1500, {SPLIT_POINTER_RELEASE, SPLIT_PEN2_RELEASE}},   // whatever the empty pens convert to
        {false, false, 0, 960, {SPLIT_POINTER_RELEASE, SPLIT_PEN2_RELEASE}},
    };
    for (const SplitCase& c : cases)
    {
        const SplitPlan plan = RouteCameraSplit(c.down1, c.down2, c.xa, c.xb, mid);
        // Only the first count entries of the plan's array are part of the plan.
        std::vector<SplitAction> got(plan.actions, plan.actions + plan.count);
        EXPECT_EQ(got, c.plan) << c.down1 << c.down2 << " " << c.xa << "," << c.xb;
    }
    // A lone pen exactly at a middle of INT_MIN or INT_MAX still falls in the dead band and plans
    // nothing.
    EXPECT_EQ(RouteCameraSplit(true, false, INT_MIN, 0, INT_MIN).count, 0);
    EXPECT_EQ(RouteCameraSplit(true, false, INT_MAX, 0, INT_MAX).count, 0);
}

TEST_F(KeBoard, TheLoopStartsWithTheCalibratedRegion)
{
    Start();
    // Start must already have set at least one camera region.
    ASSERT_FALSE(dev->regions().empty());
    int r[4];
    board->m_pConversion->GetRegion(r[0], r[1], r[2], r[3]);
    EXPECT_EQ(dev->regions().back(), (std::array<int, 4>{r[0], r[1], r[2], r[3]}));
    // The region from Start is the calibration's, not the whole-image region {320, 0, 0, 240} that
    // calibrations search.
    EXPECT_NE(dev->regions().back(), (std::array<int, 4>{320, 0, 0, 240}));   // the calibrated area
}

// During a calibration the camera searches the whole image; after the last
// point the region is that of the new calibration.
TEST_F(KeBoard, ScreenCalibrationSearchesTheWholeImageThenTheNewArea)
{
    th::BoardSettings s;
    s.recvSize = 3;
    Start(s);
    HookClock clock;
    const std::array<int, 4> before = dev->regions().back();
    ASSERT_TRUE(board->OnCommand(START_ORIENT, 4));
    // The region changes only when the loop step runs, so a record is fed before checking.
    Feed(Empty());
    EXPECT_EQ(dev->regions().back(), (std::array<int, 4>{320, 0, 0, 240}));
    // A smaller calibrated area: targets of the 4-point grid seen at these raw points.
    FeedFourPointCalibration();
    // State 0 after the fourth point means the calibration has ended.
    EXPECT_EQ(board->m_state.load(), 0);
    int r[4];
    board->m_pConversion->GetRegion(r[0], r[1], r[2], r[3]);
    const std::array<int, 4> after{r[0], r[1], r[2], r[3]};
    EXPECT_EQ(dev->regions().back(), after);
    EXPECT_NE(after, before);
    EXPECT_EQ(board->m_pConversion->m_DotNum, 4);
    // The pointer follows the new calibration: raw (800, 600) is its first target.
    mouse->clear();
    // The new calibration maps raw (800, 600) to about (76, 43), within one pixel.
    const PointI first = board->m_pConversion->Convert(800, 600);
    EXPECT_NEAR(first.x, 76, 1);
    EXPECT_NEAR(first.y, 43, 1);
    Feed(Pens(800, 600, 1));
    EXPECT_EQ(mouse->log(), (Log{MoveAt(800, 600), "down"}));
}

TEST_F(KeBoard, EndOrientZeroRestoresTheCalibratedRegion)
{
    Start();
    const std::array<int, 4> calibrated = dev->regions().back();
    ASSERT_TRUE(board->OnCommand(START_KEY_ORIENT, 4));
    Feed(Empty());
    EXPECT_EQ(dev->regions().back(), (std::array<int, 4>{320, 0, 0, 240}));
    // START_KEY_ORIENT puts the board in state 2.
    EXPECT_EQ(board->m_state.load(), 2);
    // END_ORIENT with 1 leaves the calibration running; only 0 ends it.
    ASSERT_TRUE(board->OnCommand(END_ORIENT, 1));
    Feed(Empty());
    EXPECT_EQ(board->m_state.load(), 2);
    ASSERT_TRUE(board->OnCommand(END_ORIENT, 0));
    Feed(Empty());
    EXPECT_EQ(board->m_state.load(), 0);
    // Ending with 0 returns the camera to the region it had before the calibration.
    EXPECT_EQ(dev->regions().back(), calibrated);
}

// A side-key calibration started while the screen calibration ends (during
// its pauses on the work thread) is neither undone by that end nor left
// with the calibrated region: it runs, over the whole image.
TEST_F(KeBoard, CalibrationStartedDuringTheEndOfAnotherRuns)
{
    Start();
    HookClock clock;
    bool sent = false;
    // Only the first 1000 ms sleep queues the side-key calibration, through Command rather than
    // OnCommand, while the screen calibration is ending.
    clock.onSleep = [&](int ms) {
        if (ms == 1000 && !sent)
        {
            sent = true;
            board->Command(START_KEY_ORIENT, 4);
        }
    };
    ASSERT_TRUE(board->OnCommand(START_ORIENT, 4));
    Feed(Empty());
    FeedFourPointCalibration();
    ASSERT_TRUE(sent);
    // The start runs at the work thread's next pass.
    Feed(Empty());
    // The screen calibration still finished with its four points, while the new one collects over
    // the whole image.
    EXPECT_EQ(board->m_pConversion->m_DotNum, 4);
    EXPECT_EQ(board->m_state.load(), 2);
    EXPECT_TRUE(board->m_pOrient->IsCollecting());
    EXPECT_EQ(dev->regions().back(), (std::array<int, 4>{320, 0, 0, 240}));
}

TEST_F(KeBoard, ARecordLongerThanItsOwnIsNotUsed)
{
    Start();
    // A record fed with length 25 is longer than a pen record's own and moves nothing; the same
    // record at its own length then moves and presses.
    Feed(Pens(1000, 801, 1), 25);
    EXPECT_TRUE(mouse->log().empty());
    Feed(Pens(1000, 801, 1));
    EXPECT_EQ(mouse->log(), (Log{MoveAt(1000, 801), "down"}));
}

TEST_F(KeBoard, PenKeyWordsFromTheSettingsOnReload)
{
    Start();
    std::string text = m_folder->read();
    const std::string setting = "<OMPANSET Is_Default=\"0\" FRONT=\"2\" BACK=\"6\" />";
    // The element goes in just before <HOTKEY, inside the same settings file the board reloads.
    text.replace(text.find("<HOTKEY"), 0, setting + "\n    ");
    m_folder->write(text);
    // The reload prints the front and back words, so stdout is captured to check them.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(board->OnCommand(RELOAD_PENSET, 0));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("front:prev back:earh"), std::string::npos) << out;
    EXPECT_EQ(board->m_strFront, "prev");
    // With Is_Default="0", FRONT="2" gives "prev" and BACK="6" gives "earh".
    EXPECT_EQ(board->m_strBack, "earh");
}

// Unless the settings say otherwise, the camera board's pens send the
// default words.
TEST_F(KeBoard, PenKeyWordsDefaultToTheDefaultWords)
{
    // FRONT and BACK alone keep the defaults elfc and elbc; Is_Default="0" without them makes both
    // words "anew".
    const struct
    {
        const char* setting;   // empty: no OMPANSET element
        const char* front;
        const char* back;
    } rows[] = {
        {"", "elfc", "elbc"},
        {"<OMPANSET FRONT=\"2\" BACK=\"6\" />", "elfc", "elbc"},
        {"<OMPANSET Is_Default=\"0\" />", "anew", "anew"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.setting);
        // Each row starts a fresh board on fresh settings, so no row sees the previous one's edit.
        Start();
        std::string text = m_folder->read();
        // The stock settings must have no OMPANSET element, so only the row's text decides the
        // words.
        ASSERT_EQ(text.find("OMPANSET"), std::string::npos);
        text.replace(text.find("<HOTKEY"), 0, std::string(row.setting) + "\n    ");
        m_folder->write(text);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(board->OnCommand(RELOAD_PENSET, 0));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string("front:") + row.front + " back:" + row.back), std::string::npos) << out;
        EXPECT_EQ(board->m_strFront, row.front);
        EXPECT_EQ(board->m_strBack, row.back);
        // Both are dropped so that the next row's Start builds a new board and folder.
        board.reset();
        m_folder.reset();
    }
}

