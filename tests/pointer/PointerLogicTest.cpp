/*
 * Drives the touch-to-pointer logic of CMouseCtrlBase through a subclass that records each mouse
 * primitive as a short string instead of acting on it, so each test feeds reports of x, y and a
 * state and compares the recorded sequence. The parameterised tests check how LoadConfig and
 * LoadConfigFrom read LIMIT_COUNT, LIMIT_MOVE, RC1 and RC2, and when the weights fall back to 0.4
 * and 0.6 with a **KVLog** line. The MouseEvent, MouseEventSmoothed and MouseEventFiltered tests
 * trace smoothing, the long-press right click counted in still reports, and the release. The
 * DualMouseEvent tests read SendDualPointer calls from RecordingServices and move HookClock's time
 * to probe the double-tap window.
 */
#include "MouseCtrlBase.h"

#include "ConfigXML.h"
#include "HookClock.h"
#include "RecordingServices.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace
{
// The config section that the base constructor receives and ConstantsXml writes.
const char* const kType = "KVBoardWorkNUK";

// The six primitives, recorded as "M x,y", "LD", "LU", "RD", "RU".
class RecordingMouse : public CMouseCtrlBase
{
public:
    // The defaults 120, 3, 0.4 and 0.6 equal what loading yields when there is no file. The
    // members are set after the base constructor, and the config test passes -1 so that any value
    // loading leaves is visible.
    explicit RecordingMouse(int limitCount = 120, int limitMove = 3, float rc1 = 0.4f, float rc2 = 0.6f)
        : CMouseCtrlBase(kType)
    {
        m_iLimitCount = limitCount;
        m_iLimitMove = limitMove;
        m_fRC1 = rc1;
        m_fRC2 = rc2;
    }
    void LeftDown() override { ops.push_back("LD"); }
    void RightDown() override { ops.push_back("RD"); }
    void LeftUp() override { ops.push_back("LU"); }
    void RightUp() override { ops.push_back("RU"); }
    // Recorded as LDA so it never counts as LD.
    void LeftDownAlt() override { ops.push_back("LDA"); }
    void MoveTo(int x, int y) override { ops.push_back("M " + std::to_string(x) + "," + std::to_string(y)); }

    // Operations since the last call.
    std::vector<std::string> take()
    {
        // Swapping with an empty vector hands back the recorded operations and leaves ops empty
        // for the next step.
        std::vector<std::string> r;
        r.swap(ops);
        return r;
    }
    // Public so the clock's pause hook can read the last operation at the moment of each pause.
    std::vector<std::string> ops;
};

using Ops = std::vector<std::string>;

// A right click as the touch logic issues it: the left button held by the touch is lifted first.
// The long-press cases compare only the first three of the four operations recorded.
const Ops kRightClick = {"LU", "RD", "RU"};

using th::HookClock;

// One Constants element carrying the given attribute text, inside the kType section under a Config
// root.
std::string ConstantsXml(const std::string& attributes)
{
    return std::string("<?xml version=\"1.0\" ?>\n<Config>\n  <") + kType + ">\n    <Constants " + attributes +
           " />\n  </" + kType + ">\n</Config>\n";
}
}

// ---- configuration ----

struct ConfigCase
{
    const char* name;
    const char* xml;  // nullptr: no file
    int limitCount, limitMove;
    float rc1, rc2;
    // Whether the console output holds a **KVLog**RC line about the weights.
    bool warned;
};

// Lets gtest print a case by its name.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class PointerConfigTest : public testing::TestWithParam<ConfigCase>
{
};

TEST_P(PointerConfigTest, ReadsTheConstants)
{
    // No pause for a missing file, so the noFile case does not wait.
    CConfigXML::SetLoadPause(0);
    const ConfigCase& c = GetParam();
    // Every value starts at -1, so each expected value must come from loading.
    RecordingMouse m(-1, -1, -1.0f, -1.0f);
    testing::internal::CaptureStdout();
    if (c.xml)
    {
        // The folder holds the file only while this block runs, and LoadConfig reads it inside.
        th::ConfigFolder folder(c.xml);
        m.LoadConfig();
    }
    else
    {
        // An empty temporary directory as the working directory leaves no config file to find.
        th::TempDir dir;
        th::ScopedCwd cwd(dir.path());
        m.LoadConfig();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.m_iLimitCount, c.limitCount);
    EXPECT_EQ(m.m_iLimitMove, c.limitMove);
    EXPECT_FLOAT_EQ(m.m_fRC1, c.rc1);
    EXPECT_FLOAT_EQ(m.m_fRC2, c.rc2);
    // Warned cases print a line starting **KVLog**RC; the others print none.
    EXPECT_EQ(out.find("**KVLog**RC") != std::string::npos, c.warned) << out;

    // The same text already in memory reads the same, console lines included.
    RecordingMouse t(-1, -1, -1.0f, -1.0f);
    // For noFile this CConfigXML stays unloaded, and LoadConfigFrom must still give the same
    // values and output as the missing file did.
    CConfigXML config;
    if (c.xml)
        config.LoadText(c.xml, std::strlen(c.xml));
    testing::internal::CaptureStdout();
    t.LoadConfigFrom(config);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), out);
    EXPECT_EQ(t.m_iLimitCount, c.limitCount);
    EXPECT_EQ(t.m_iLimitMove, c.limitMove);
    EXPECT_FLOAT_EQ(t.m_fRC1, c.rc1);
    EXPECT_FLOAT_EQ(t.m_fRC2, c.rc2);
}

const std::string kAll = ConstantsXml("LIMIT_COUNT=\"50\" LIMIT_MOVE=\"5\" RC1=\"0.3\" RC2=\"0.7\"");
const std::string kNoRC2 = ConstantsXml("LIMIT_COUNT=\"50\" LIMIT_MOVE=\"5\" RC1=\"0.3\"");
// Both weights 0 sum to 0 and are refused, while the limits are still read as 50 and 5.
const std::string kZeroRC = ConstantsXml("LIMIT_COUNT=\"50\" LIMIT_MOVE=\"5\" RC1=\"0\" RC2=\"0.0\"");
// One weight of 0 is a valid setting: no smoothing (RC2 0) or no new point.
const std::string kNoSmoothing = ConstantsXml("RC1=\"1.0\" RC2=\"0\"");
const std::string kZeroRC1 = ConstantsXml("RC1=\"0\" RC2=\"1\"");
const std::string kJunkRC = ConstantsXml("RC1=\"abc\" RC2=\"nan\"");
// Weights that do not add up to 1 pull each step toward (0, 0) or away.
const std::string kSumBelowOne = ConstantsXml("RC1=\"0\" RC2=\"0.6\"");
const std::string kSumAboveOne = ConstantsXml("RC1=\"0.5\" RC2=\"0.6\"");
// 1.5 and -0.5 do add up to 1, yet the pair is refused.
const std::string kNegative = ConstantsXml("RC1=\"1.5\" RC2=\"-0.5\"");
// RC2 0.7009 makes the sum 1.0009, accepted, while 0.7011 makes 1.0011, refused; the tolerance on
// the sum lies between the two.
const std::string kWithinTolerance = ConstantsXml("RC1=\"0.3\" RC2=\"0.7009\"");
const std::string kBeyondTolerance = ConstantsXml("RC1=\"0.3\" RC2=\"0.7011\"");
// A section without a Constants element: the limits read 0, and the weights fall back with a
// warning.
const std::string kNoConstants = "<?xml version=\"1.0\" ?>\n<Config><KVBoardWorkNUK /></Config>\n";

// When the file exists but lacks LIMIT_COUNT or LIMIT_MOVE, those read 0, not the 120 and 3 of no
// file. Unreadable text in RC1 or RC2 makes the whole pair fall back. The last argument names each
// case in the test list.
INSTANTIATE_TEST_SUITE_P(Files, PointerConfigTest,
    testing::Values(ConfigCase{"noFile", nullptr, 120, 3, 0.4f, 0.6f, false},
                    ConfigCase{"all", kAll.c_str(), 50, 5, 0.3f, 0.7f, false},
                    // RC2 does not take RC1's text; 0.3 with the default 0.6 is no pair
                    ConfigCase{"noRC2", kNoRC2.c_str(), 50, 5, 0.4f, 0.6f, true},
                    ConfigCase{"zeroRC", kZeroRC.c_str(), 50, 5, 0.4f, 0.6f, true},
                    ConfigCase{"noSmoothing", kNoSmoothing.c_str(), 0, 0, 1.0f, 0.0f, false},
                    ConfigCase{"zeroRC1", kZeroRC1.c_str(), 0, 0, 0.0f, 1.0f, false},
                    ConfigCase{"junkRC", kJunkRC.c_str(), 0, 0, 0.4f, 0.6f, true},
                    ConfigCase{"sumBelowOne", kSumBelowOne.c_str(), 0, 0, 0.4f, 0.6f, true},
                    ConfigCase{"sumAboveOne", kSumAboveOne.c_str(), 0, 0, 0.4f, 0.6f, true},
                    ConfigCase{"negative", kNegative.c_str(), 0, 0, 0.4f, 0.6f, true},
                    ConfigCase{"withinTolerance", kWithinTolerance.c_str(), 0, 0, 0.3f, 0.7009f, false},
                    ConfigCase{"beyondTolerance", kBeyondTolerance.c_str(), 0, 0, 0.4f, 0.6f, true},
                    ConfigCase{"noConstants", kNoConstants.c_str(), 0, 0, 0.4f, 0.6f, true}),
    [](const testing::TestParamInfo<ConfigCase>& i) { return i.param.name; });

// ---- local pointer ----

// RC2 = 0 from the file: the pointer lands on the touch (with RC2 taken as
// 0.6 the weights summed to 1.6 and the move went to (170, 160)).
TEST(MouseEvent, NoSmoothingFromTheFileFollowsTheTouch)
{
    CConfigXML::SetLoadPause(0);
    RecordingMouse m;
    {
        th::ConfigFolder folder(kNoSmoothing);
        testing::internal::CaptureStdout();
        m.LoadConfig();
        testing::internal::GetCapturedStdout();
    }
    // The first report of a touch moves straight to the point and presses. With RC1 1 and RC2 0,
    // the next report lands exactly on 110,100 too.
    m.MouseEvent(100, 100, 1);
    EXPECT_EQ(m.take(), (Ops{"M 100,100", "LD"}));
    m.MouseEvent(110, 100, 1);
    EXPECT_EQ(m.take(), (Ops{"M 110,100"}));
}

// RC1 0 and RC2 0.6 kept 60 % of the position at each step: a finger held
// still at (1000, 800) drew the pointer to (0, 0).
TEST(MouseEvent, WeightsThatDoNotAddUpToOneLeaveAStillTouchInPlace)
{
    CConfigXML::SetLoadPause(0);
    RecordingMouse m;
    {
        th::ConfigFolder folder(kSumBelowOne);
        testing::internal::CaptureStdout();
        m.LoadConfig();
        const std::string out = testing::internal::GetCapturedStdout();
        // The warning names the refused pair and the defaults taken instead.
        EXPECT_EQ(out, "**KVLog**RC1 0 and RC2 0.6 are not two weights adding up to 1: 0.4 and 0.6 used\n");
    }
    // With 0.4 and 0.6, which add up to 1, a touch held at one point keeps the pointer there
    // through 21 reports.
    m.MouseEvent(1000, 800, 1);
    for (int i = 0; i < 20; ++i)
        m.MouseEvent(1000, 800, 1);
    const Ops ops = m.take();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back(), "M 1000,800");
}

TEST(MouseEvent, TouchPressesMovesSmoothedAndReleases)
{
    RecordingMouse m;
    m.MouseEvent(100, 100, 1);
    EXPECT_EQ(m.take(), (Ops{"M 100,100", "LD"}));
    m.MouseEvent(110, 100, 1);
    EXPECT_EQ(m.take(), (Ops{"M 104,100"}));  // 0.4 * 110 + 0.6 * 100
    // Worked from the smoothed 104,100: x is 0.4 * 120 + 0.6 * 104 = 110.4, sent as 110, and y is
    // 0.4 * 90 + 0.6 * 100 = 96.
    m.MouseEvent(120, 90, 1);
    EXPECT_EQ(m.take(), (Ops{"M 110,96"}));   // from the smoothed 104,100
    // State 0 lifts the left button without a move; a second 0 finds nothing pressed.
    m.MouseEvent(300, 300, 0);
    EXPECT_EQ(m.take(), (Ops{"LU"}));
    m.MouseEvent(300, 300, 0);
    EXPECT_EQ(m.take(), Ops{});  // not pressed: nothing to lift
}

// The gaps inside a right click are the clock's: one after the left release
// and one after the right press, 500 us each.
TEST(MouseEvent, RightClickGapsGoThroughTheClock)
{
    HookClock clock;
    RecordingMouse m;
    std::vector<std::string> gaps;
    // onPause receives each pause in microseconds and records it with the operation recorded just
    // before it.
    clock.onPause = [&](int us) { gaps.push_back(std::to_string(us) + " after " + m.ops.back()); };
    m.MouseEvent(500, 500, 1);
    // 121 still reports after the press reach the long press with the default LimitCount of 120.
    for (int i = 0; i <= 120; ++i)
        m.MouseEvent(500, 500, 1);
    EXPECT_EQ(gaps, (std::vector<std::string>{"500 after LU", "500 after RD"}));
}

TEST(MouseEvent, StillTouchBecomesOneRightClickAtThe121stStillReport)
{
    RecordingMouse m;
    m.MouseEvent(500, 500, 1);
    m.take();
    // Offsets of at most 2 pixels from 500,500 on each axis count as still with LimitMove 3.
    const int wobble[] = {0, 1, 2, -1, -2};
    for (int i = 1; i <= 120; ++i)
        m.MouseEvent(500 + wobble[i % 5], 500 - wobble[(i + 2) % 5], 1);
    for (const std::string& op : m.take())
        ASSERT_EQ(op.substr(0, 2), "M ") << "no click before the 121st still report";
    // The 121st still report brings the right click, then one more operation.
    m.MouseEvent(502, 498, 1);
    Ops ops = m.take();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(Ops(ops.begin(), ops.begin() + 3), kRightClick);
    // Still reports after the click bring moves only: the long press fires once per touch.
    for (int i = 0; i < 300; ++i)
        m.MouseEvent(501, 501, 1);
    for (const std::string& op : m.take())
        ASSERT_EQ(op.substr(0, 2), "M ") << "once per touch";
    m.MouseEvent(501, 501, 0);
    EXPECT_EQ(m.take(), (Ops{"LU"}));  // the release still lifts the left button

    // The next touch counts afresh.
    m.MouseEvent(800, 800, 1);
    // 121 still reports on the new touch bring exactly one RD, so the count restarted with the
    // press.
    for (int i = 0; i < 121; ++i)
        m.MouseEvent(800, 800, 1);
    ops = m.take();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "RD"), 1);
}

TEST(MouseEvent, StillReportsNeedNotFollowEachOther)
{
    RecordingMouse m;
    m.MouseEvent(500, 500, 1);
    for (int i = 0; i < 120; ++i)
    {
        m.MouseEvent(501, 500, 1);
        m.MouseEvent(700, 700, 1);  // away and back: the count is kept
    }
    m.take();
    // 501,500 and 500,501 are one pixel from the press point. The 120 reports at 700,700 in
    // between did not reset the count, so this report brings the single RD.
    m.MouseEvent(500, 501, 1);
    const Ops ops = m.take();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "RD"), 1);
}

TEST(MouseEvent, DriftOfThreePixelsIsNotStill)
{
    RecordingMouse m;
    m.MouseEvent(500, 500, 1);
    for (int i = 0; i < 500; ++i)
        m.MouseEvent(i % 2 ? 503 : 497, 500 + (i % 2 ? 3 : -3), 1);
    EXPECT_EQ(m.m_iStillCount, 0);
    const Ops ops = m.take();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "RD"), 0);
}

TEST(MouseEvent, LimitCountZeroNeverClicks)
{
    // With LimitCount 0 this variant never clicks, whereas MouseEventSmoothed clicks at the first
    // still report.
    RecordingMouse m(0);
    m.MouseEvent(500, 500, 1);
    for (int i = 0; i < 500; ++i)
        m.MouseEvent(500, 500, 1);
    const Ops ops = m.take();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "RD"), 0);
}

TEST(MouseEvent, ClickAndMoveActionsLeaveTheTouchState)
{
    RecordingMouse m;
    // State 2 is a right click with no move, 3 a left click, and 4 a plain move to the point. None
    // of them leaves the touch pressed, and state 7 does nothing.
    m.MouseEvent(10, 20, 2);
    EXPECT_EQ(m.take(), kRightClick);
    m.MouseEvent(10, 20, 3);
    EXPECT_EQ(m.take(), (Ops{"LD", "LU"}));
    m.MouseEvent(333, 444, 4);
    EXPECT_EQ(m.take(), (Ops{"M 333,444"}));
    EXPECT_FALSE(m.m_bPressed);
    m.MouseEvent(1, 1, 7);  // not an action
    EXPECT_EQ(m.take(), Ops{});
}

TEST(MouseEvent, HugeCoordinatesStayDefined)
{
    // LimitMove 2e9 and weights of 1e30. The three operations are the first move, the press and
    // the second move, whose coordinates come out at the int limits.
    RecordingMouse m(120, 2000000000, 1e30f, 1e30f);
    m.MouseEvent(INT_MAX, INT_MAX, 1);
    m.MouseEvent(INT_MAX, INT_MIN, 1);
    const Ops ops = m.take();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[2], "M 2147483647,-2147483648");
}

// ---- smoothed variant ----

TEST(MouseEventSmoothed, TwoStagesFromTheSecondMoveAndResetAtRelease)
{
    RecordingMouse m;
    m.MouseEventSmoothed(100, 100, 1);
    EXPECT_EQ(m.take(), (Ops{"M 100,100", "LD"}));
    m.MouseEventSmoothed(110, 100, 1);
    EXPECT_EQ(m.take(), (Ops{"M 110,100"}));  // stage 1 starts: unchanged
    m.MouseEventSmoothed(120, 100, 1);
    EXPECT_EQ(m.take(), (Ops{"M 112,100"}));  // 0.2*120 + 0.8*110; stage 2 starts
    m.MouseEventSmoothed(130, 100, 1);
    EXPECT_EQ(m.take(), (Ops{"M 113,100"}));  // 0.2*130 + 0.8*112 = 115.6 -> 115; (115 + 112) / 2
    m.MouseEventSmoothed(130, 100, 0);
    EXPECT_EQ(m.take(), (Ops{"LU"}));
    // After the release the next touch starts over: its first move again passes unchanged.
    m.MouseEventSmoothed(200, 200, 1);
    m.MouseEventSmoothed(210, 200, 1);
    EXPECT_EQ(m.take(), (Ops{"M 200,200", "LD", "M 210,200"}));
}

TEST(MouseEventSmoothed, LimitCountZeroClicksAtTheFirstStillReport)
{
    RecordingMouse m(0);
    m.MouseEventSmoothed(500, 500, 1);
    m.take();
    // With LimitCount 0, the first still report after the press already clicks.
    m.MouseEventSmoothed(501, 500, 1);
    const Ops ops = m.take();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(Ops(ops.begin(), ops.begin() + 3), kRightClick);
    m.MouseEventSmoothed(501, 500, 1);
    EXPECT_EQ(m.take().size(), 1u);  // once per touch
}

TEST(MouseEventSmoothed, SmoothingStateBelongsToEachObject)
{
    RecordingMouse a, b;
    a.MouseEventSmoothed(100, 100, 1);
    a.MouseEventSmoothed(110, 100, 1);
    // a's two reports leave b's smoothing untouched, so b's first move passes unchanged.
    b.MouseEventSmoothed(500, 500, 1);
    b.MouseEventSmoothed(520, 500, 1);
    EXPECT_EQ(b.take(), (Ops{"M 500,500", "LD", "M 520,500"}));
}

// ---- filtered variant ----

TEST(MouseEventFiltered, StillModeMovesOncePerFourReportsTowardTheLarger)
{
    RecordingMouse m(0);  // no long press in the way
    m.MouseEventFiltered(100, 50, 1);
    EXPECT_EQ(m.take(), (Ops{"M 100,50", "LD"}));
    m.MouseEventFiltered(100, 50, 1);
    EXPECT_EQ(m.take(), (Ops{"M 100,50"}));  // first move passes straight through
    for (int i = 0; i < 9; ++i)
        m.MouseEventFiltered(100, 50, 1);    // smoother: one move each
    EXPECT_EQ(m.take().size(), 9u);
    // Tenth report after the anchor: still, a group of four begins.
    m.MouseEventFiltered(100, 50, 1);
    m.MouseEventFiltered(99, 52, 1);
    m.MouseEventFiltered(97, 53, 1);
    // The first three reports of the group move nothing.
    EXPECT_EQ(m.take(), Ops{});
    m.MouseEventFiltered(96, 54, 1);
    // larger of (100,50) and (96,54) = (100,54), then 0.5*p + 0.25*h1 + 0.25*h2
    EXPECT_EQ(m.take(), (Ops{"M 100,52"}));
    // Eight more still reports make two groups of four, so two moves.
    for (int i = 0; i < 8; ++i)
        m.MouseEventFiltered(100, 50, 1);
    EXPECT_EQ(m.take().size(), 2u);
}

TEST(MouseEventFiltered, LargeMoveLeavesStillModeAndReleaseRestarts)
{
    RecordingMouse m(0);
    m.MouseEventFiltered(100, 100, 1);
    // Twelve reports after the press put the filter into still mode.
    for (int i = 0; i < 11; ++i)
        m.MouseEventFiltered(100, 100, 1);
    ASSERT_EQ(m.m_bStillMode, 1);
    for (int i = 0; i < 9; ++i)
        m.MouseEventFiltered(100, 100, 1);
    m.take();
    m.MouseEventFiltered(200, 100, 1);  // tested against the anchor: 100 px away
    EXPECT_EQ(m.m_bStillMode, 0);
    EXPECT_EQ(m.take().size(), 1u);
    m.MouseEventFiltered(210, 100, 1);
    EXPECT_EQ(m.take().size(), 1u);     // every report moves again

    m.MouseEventFiltered(210, 100, 0);
    EXPECT_EQ(m.take(), (Ops{"LU"}));
    // After the release, the new touch's first move passes through unchanged.
    m.MouseEventFiltered(400, 400, 1);
    m.MouseEventFiltered(420, 410, 1);
    EXPECT_EQ(m.take(), (Ops{"M 400,400", "LD", "M 420,410"}));  // passes through again
    m.MouseEventFiltered(440, 420, 1);
    EXPECT_EQ(m.take(), (Ops{"M 440,420"}));  // smoother stage 0 again
    m.MouseEventFiltered(450, 430, 1);
    EXPECT_EQ(m.take(), (Ops{"M 445,425"}));  // (450 + 440) / 2
}

TEST(MouseEventFiltered, LongPressAsTheLocalPointer)
{
    // With the default LimitCount of 120, 121 still reports give one right click here as with
    // MouseEvent.
    RecordingMouse m;
    m.MouseEventFiltered(100, 100, 1);
    for (int i = 0; i < 121; ++i)
        m.MouseEventFiltered(100, 100, 1);
    const Ops ops = m.take();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "RD"), 1);
}

// ---- second pointer ----

class DualPointerTest : public testing::Test
{
protected:
    std::vector<std::vector<int>> Sent()
    {
        std::vector<std::vector<int>> r;
        // Collects the arguments of every SendDualPointer call since the last Sent, then clears
        // the record. The first argument is the kind, e.g. 3 for a double tap.
        for (const auto& c : m_services.callsOf("SendDualPointer"))
            r.push_back(c.args);
        m_services.clear();
        return r;
    }
    // A touch with one still move report.
    void Tap(int x, int y)
    {
        m_mouse.DualMouseEvent(x, y, 1);
        // One pixel away, a still move within LimitMove.
        m_mouse.DualMouseEvent(x + 1, y, 1);
        m_mouse.DualMouseEvent(x + 1, y, 0);
    }
    int DoubleTaps()
    {
        int n = 0;
        // Counts kind 3 among the calls since the last Sent, which this call also clears.
        for (const auto& s : Sent())
            n += s[0] == 3;
        return n;
    }

    th::RecordingServices m_services;
    // Tests move its now forward in milliseconds to space the taps.
    HookClock m_clock;
    RecordingMouse m_mouse;
};

TEST_F(DualPointerTest, MoveThenDownAtThePressPointSmoothedMovesUpAtTheLastPoint)
{
    // The press sends a move then a down, kinds 1 and 0, at the press point, and the move sends a
    // smoothed move to 104,100. The release sends an up, kind 2, at that last point rather than at
    // 999,999, and state 4 sends a plain move.
    m_mouse.DualMouseEvent(100, 100, 1);
    m_mouse.DualMouseEvent(110, 100, 1);
    m_mouse.DualMouseEvent(999, 999, 0);
    m_mouse.DualMouseEvent(50, 60, 4);
    EXPECT_EQ(Sent(), (std::vector<std::vector<int>>{{1, 100, 100}, {0, 100, 100}, {1, 104, 100}, {2, 104, 100},
                                                     {1, 50, 60}}));
    EXPECT_TRUE(m_mouse.take().empty());  // nothing on the local pointer
    // A release with nothing pressed sends nothing.
    m_mouse.DualMouseEvent(1, 1, 0);
    EXPECT_TRUE(Sent().empty());  // not pressed
}

TEST_F(DualPointerTest, TwoTaps300msApartAreADoubleTap)
{
    // The first tap prints single click; stdout is captured to check that nothing else is printed.
    testing::internal::CaptureStdout();
    Tap(100, 100);
    m_clock.now += 300;
    // Clears the first tap's calls, so sent holds only the second touch's.
    Sent();
    m_mouse.DualMouseEvent(103, 102, 1);
    m_mouse.DualMouseEvent(104, 102, 1);
    m_mouse.DualMouseEvent(77, 88, 0);
    const auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), (std::vector<int>{3, 77, 88}));  // after the up, at the given point
    // The up comes just before the double tap.
    EXPECT_EQ(sent[sent.size() - 2][0], 2);
    m_clock.now += 400;
    // 400 ms after the second tap, a third one is again a double tap, and it prints nothing.
    Tap(100, 100);  // within 500 ms of the second: again
    EXPECT_EQ(DoubleTaps(), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "single click\n");
}

TEST_F(DualPointerTest, TwoTaps600msApartAreTwoSingleClicks)
{
    testing::internal::CaptureStdout();
    // 600 ms is beyond the window, so each tap is a single click with its own line.
    Tap(100, 100);
    m_clock.now += 600;
    Tap(100, 100);
    EXPECT_EQ(DoubleTaps(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "single click\nsingle click\n");
}

TEST_F(DualPointerTest, DoubleTapNeedsBothPressPointsWithinFourLimitMoves)
{
    // The limit is 4 * LimitMove = 12 per axis: 11 pixels still pairs and 12 does not. (-11, 11),
    // about 15.6 pixels apart, still pairs, so each axis is checked alone.
    struct { int dx, dy, taps; } cases[] = {{11, 0, 1}, {12, 0, 0}, {0, -11, 1}, {0, -12, 0}, {-11, 11, 1}};
    for (const auto& c : cases)
    {
        // 5000 ms between cases keeps each pair apart from the previous one.
        m_clock.now += 5000;
        Tap(500, 500);
        m_clock.now += 100;
        Tap(500 + c.dx, 500 + c.dy);
        EXPECT_EQ(DoubleTaps(), c.taps) << c.dx << "," << c.dy;
    }
}

TEST_F(DualPointerTest, TouchWithoutMoveOrTooLongIsNoTap)
{
    testing::internal::CaptureStdout();
    // Three touches that are no tap: one with no move report, one with more than 20 still reports,
    // and one moved 50 pixels away. None prints single click or arms the window, so the next tap
    // prints single click.
    m_mouse.DualMouseEvent(100, 100, 1);
    m_mouse.DualMouseEvent(100, 100, 0);  // no move report
    m_clock.now += 100;
    m_mouse.DualMouseEvent(100, 100, 1);
    for (int i = 0; i < 21; ++i)
        m_mouse.DualMouseEvent(100, 100, 1);  // more than 20 still reports
    m_mouse.DualMouseEvent(100, 100, 0);
    m_clock.now += 100;
    m_mouse.DualMouseEvent(100, 100, 1);
    m_mouse.DualMouseEvent(150, 100, 1);  // moved away
    m_mouse.DualMouseEvent(150, 100, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(DoubleTaps(), 0);
    m_clock.now += 100;
    testing::internal::CaptureStdout();
    Tap(100, 100);  // none of those armed the double tap
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "single click\n");
}

TEST_F(DualPointerTest, LocalReleaseRestartsTheWindow)
{
    Tap(100, 100);
    m_clock.now += 400;
    // A local press and release at 400 ms, then the second tap at 700 ms, give a double tap,
    // although 700 ms failed above; the window is measured from the local release.
    m_mouse.MouseEvent(900, 900, 1);
    m_mouse.MouseEvent(900, 900, 0);
    m_clock.now += 300;  // 700 ms after the first tap, 300 after the release
    Tap(100, 100);
    EXPECT_EQ(DoubleTaps(), 1);
}
