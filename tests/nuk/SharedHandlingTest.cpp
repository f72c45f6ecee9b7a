// The size classifier, hold-back, split routing and pen-tray words that the
// NUK board and its later siblings share.
#include "BoardFactory.h"
#include "BoardFrame.h"
#include "HoldBack.h"
#include "NukDecoder.h"
#include "PenTrayWords.h"
#include "RecordingServices.h"
#include "SizeClassifier.h"
#include "SplitRouter.h"
#include "KVGlobals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One classifier row: the raw size, the two thresholds, and the factor that ScaleSize applies
// before ClassifySize sees the result.
struct SizeCase
{
    int size;
    int value1, value2;
    double factor;
    SizeClass expect;
};

class NukClassifyTest : public ::testing::TestWithParam<SizeCase>
{
};

// Strict means a scaled size equal to value1 or value2 stays mouse: only a size below value1 is
// pen and only one above value2 is eraser. Scaling drops the fraction, so 27 x 1.5 = 40.5 becomes
// 40, which is not below 40.
TEST_P(NukClassifyTest, ThresholdsAreStrictAndScaled)
{
    const SizeCase& c = GetParam();
    EXPECT_EQ(ClassifySize(ScaleSize(c.size, c.factor), c.value1, c.value2), c.expect);
}

INSTANTIATE_TEST_SUITE_P(Sizes, NukClassifyTest,
    ::testing::Values(SizeCase{3, 40, 100, 5, SIZE_PEN},       // 15
                      SizeCase{7, 40, 100, 5, SIZE_PEN},       // 35
                      SizeCase{8, 40, 100, 5, SIZE_MOUSE},     // 40 = value1
                      SizeCase{20, 40, 100, 5, SIZE_MOUSE},    // 100 = value2
                      SizeCase{21, 40, 100, 5, SIZE_ERASER},   // 105
                      SizeCase{27, 40, 100, 1.5, SIZE_MOUSE},  // 40.5 cut to 40
                      SizeCase{5, 40, 90, 8, SIZE_MOUSE},      // 40
                      SizeCase{0, 0, 0, 5, SIZE_MOUSE},        // thresholds 0: neither below nor above
                      SizeCase{1, 0, 0, 5, SIZE_ERASER},
                      SizeCase{0, 40, 20, 5, SIZE_PEN}));      // crossed thresholds: pen wins

// The second contact's width and height join the sum only while its status byte (11) is 7.
// Statuses 0 and 3 leave only the first contact's 70.
TEST(NukSizeSum, SecondContactCountsOnlyWhenDown)
{
    unsigned char r[64] = {0x05, 7, 1};
    // As the board parses it (width and height at bytes 7-10 and 17-20).
    auto ContactSizeSum = [](const unsigned char* report) {
        BoardFrame frame;
        EXPECT_TRUE(DecodeNukReport(report, 64, frame));
        return ::ContactSizeSum(frame);
    };
    r[7] = 30; r[9] = 40;             // contact 1: 30 + 40
    // Little-endian, so 0x10 + 1 x 256 = 272.
    r[17] = 0x10; r[18] = 1;          // contact 2 width 272
    r[19] = 8;                        // height 8
    r[11] = 0;
    EXPECT_EQ(ContactSizeSum(r), 70);
    r[11] = 7;
    EXPECT_EQ(ContactSizeSum(r), 70 + 272 + 8);
    r[11] = 3;
    EXPECT_EQ(ContactSizeSum(r), 70);
    // These are the high bytes of the first contact's fields: width 0xFF1E = 30 + 0xFF00 and
    // height 0xFF28 = 40 + 0xFF00, and neither turns negative.
    r[8] = 0xFF; r[10] = 0xFF; r[11] = 0;   // 16-bit unsigned fields
    EXPECT_EQ(ContactSizeSum(r), 0xFF1E + 0xFF28);
}

// One ReportSize row: the size as given, the test-mode flag, the gesture setting, the gate placed
// into the NUK row's rule, and the soft-started flag.
struct ReportCase
{
    const char* name;
    int size;
    bool sizeTest;
    int gesture;
    SizeGate gate;
    bool softStarted;
    std::vector<std::string> expect;   // "post0", "word:<w>", "client:<t>" in order
};

class NukReportSizeTest : public ::testing::TestWithParam<ReportCase>
{
};

// Each recorded call becomes one short string, so a whole call sequence compares in one EXPECT_EQ.
// Calls of any other kind keep just their name, so an unexpected call still shows up as a
// mismatch.
std::vector<std::string> Flatten(const th::RecordingServices& rec)
{
    std::vector<std::string> out;
    for (const auto& c : rec.calls())
    {
        if (c.what == "PostCommand")
            out.push_back("post" + std::to_string(c.args.at(0)));
        else if (c.what == "OnSend")
            out.push_back("word:" + c.text);
        else if (c.what == "SendToClient")
            out.push_back("client:" + c.text);
        else
            out.push_back(c.what);
    }
    return out;
}

TEST_P(NukReportSizeTest, SendsWhatTheGateAllows)
{
    const ReportCase& c = GetParam();
    th::RecordingServices rec;
    // g_bSoftStarted is global. It is saved, set for the gate to read during ReportSize, and put
    // back right after the call so later tests see their own value.
    const bool saved = g_bSoftStarted.load();
    g_bSoftStarted = c.softStarted;
    // Only the gate is replaced; the rest of the rule comes from the NUK board's class row.
    SizeRule rule = RowSizeRule(*FindBoardClass(NUK_BOARD_TYPE));
    rule.gate = c.gate;
    // With thresholds 40 and 100, size 20 is mouse and 21 is eraser, so the size is classified as
    // passed.
    ReportSize(c.size, c.sizeTest, c.gesture, 40, 100, rule);
    g_bSoftStarted = saved;
    EXPECT_EQ(Flatten(rec), c.expect);
}

// Without the gate, an eraser posts command 0 before its word. Under the soft-started gate, before
// the start only that post goes out, and after it only the word. Test mode sends just the number
// to the client, even with gesture 0, while gesture 0 outside test mode sends nothing.
INSTANTIATE_TEST_SUITE_P(Words, NukReportSizeTest,
    ::testing::Values(
        ReportCase{"pen", 3, false, 1, SIZE_GATE_ALWAYS, false, {"word:pend"}},
        ReportCase{"mouse_at_value2", 20, false, 1, SIZE_GATE_ALWAYS, false, {"word:moue"}},
        ReportCase{"eraser_starts_board_first", 21, false, 1, SIZE_GATE_ALWAYS, false, {"post0", "word:earh"}},
        ReportCase{"test_mode_sends_only_value", 21, true, 1, SIZE_GATE_ALWAYS, true, {"client:21"}},
        ReportCase{"test_mode_without_gesture", 3, true, 0, SIZE_GATE_ALWAYS, true, {"client:3"}},
        ReportCase{"recognition_off", 21, false, 0, SIZE_GATE_ALWAYS, true, {}},
        ReportCase{"gated_pen_silent", 3, false, 1, SIZE_GATE_SOFT_STARTED, false, {}},
        ReportCase{"gated_eraser_only_starts", 21, false, 1, SIZE_GATE_SOFT_STARTED, false, {"post0"}},
        ReportCase{"gated_eraser_started", 21, false, 1, SIZE_GATE_SOFT_STARTED, true, {"word:earh"}},
        ReportCase{"gated_mouse_started", 10, false, 1, SIZE_GATE_SOFT_STARTED, true, {"word:moue"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first two points are kept with n 0, and the third returns all three in order. After that
// each point passes alone until Reset.
TEST(NukHoldBack, HoldsTwoThenReplaysInOrderThenPasses)
{
    CHoldBack h;
    HeldPoint out[3];
    // n starts at -1 so the check proves that Add writes 0 rather than leaving n as it was.
    int n = -1;
    EXPECT_EQ(h.Add(10, 11, out, n), CHoldBack::HOLD_KEEP);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(h.Add(20, 21, out, n), CHoldBack::HOLD_KEEP);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(h.Add(30, 31, out, n), CHoldBack::HOLD_DECIDE);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(out[0].x, 10); EXPECT_EQ(out[0].y, 11);
    EXPECT_EQ(out[1].x, 20); EXPECT_EQ(out[1].y, 21);
    EXPECT_EQ(out[2].x, 30); EXPECT_EQ(out[2].y, 31);
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_EQ(h.Add(40 + i, 41, out, n), CHoldBack::HOLD_PASS);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(out[0].x, 40 + i);
    }
    h.Reset();
    EXPECT_EQ(h.Add(1, 1, out, n), CHoldBack::HOLD_KEEP);   // a new touch is held again
}

// Reset drops the held point, so the third Add after it decides on 7, 8 and 9 alone.
TEST(NukHoldBack, ShortTouchThenNewTouchStartsOver)
{
    CHoldBack h;
    HeldPoint out[3];
    int n = 0;
    h.Add(5, 5, out, n);
    h.Reset();
    h.Add(7, 7, out, n);
    h.Add(8, 8, out, n);
    ASSERT_EQ(h.Add(9, 9, out, n), CHoldBack::HOLD_DECIDE);
    EXPECT_EQ(out[0].x, 7);   // nothing of the lifted touch is replayed
}

// The statuses and x of both contacts; expect is the whole action list in order.
struct SplitCase
{
    const char* name;
    int s1, s2, x1, x2;
    std::vector<SplitAction> expect;
};

class NukSplitTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(NukSplitTest, FirstMatchingRow)
{
    const SplitCase& c = GetParam();
    // With mid 960, an x of 960 counts as left and 961 as right. A lone first contact has a dead
    // band from 951 to 969 where no action is sent. With one contact at 7, the release that goes
    // with its action is sent only while the other status is 0.
    const SplitPlan p = RouteSplit(c.s1, c.s2, c.x1, c.x2, 960);
    // Only the first count entries of the plan are compared.
    EXPECT_EQ(std::vector<SplitAction>(p.actions, p.actions + p.count), c.expect);
}

INSTANTIATE_TEST_SUITE_P(Mid960, NukSplitTest,
    ::testing::Values(
        SplitCase{"both_split_left_right", 7, 7, 100, 1500, {SPLIT_POINTER_AT_P1, SPLIT_PEN2_AT_P2}},
        SplitCase{"both_split_right_left", 7, 7, 1500, 100, {SPLIT_POINTER_AT_P2, SPLIT_PEN2_AT_P1}},
        SplitCase{"both_left", 7, 7, 100, 960, {SPLIT_POINTER_RELEASE}},
        SplitCase{"both_right", 7, 7, 961, 1500, {SPLIT_PEN2_RELEASE}},
        SplitCase{"lone1_950", 7, 0, 950, 0, {SPLIT_POINTER_AT_P1, SPLIT_PEN2_RELEASE}},
        SplitCase{"lone1_950_other_status", 7, 3, 950, 0, {SPLIT_POINTER_AT_P1}},
        SplitCase{"lone1_951_dead", 7, 0, 951, 0, {}},
        SplitCase{"lone1_955_dead", 7, 0, 955, 0, {}},
        SplitCase{"lone1_969_dead", 7, 0, 969, 0, {}},
        SplitCase{"lone1_970", 7, 0, 970, 0, {SPLIT_POINTER_RELEASE, SPLIT_PEN2_AT_P1}},
        SplitCase{"lone1_970_other_status", 7, 2, 970, 0, {SPLIT_PEN2_AT_P1}},
        SplitCase{"lone2_at_mid_is_left", 0, 7, 0, 960, {SPLIT_POINTER_AT_P2, SPLIT_PEN2_RELEASE}},
        SplitCase{"lone2_961", 0, 7, 0, 961, {SPLIT_POINTER_RELEASE, SPLIT_PEN2_AT_P2}},
        SplitCase{"lone2_961_other_status", 5, 7, 0, 961, {SPLIT_PEN2_AT_P2}},
        SplitCase{"none_zero_left", 0, 0, 0, 0, {SPLIT_POINTER_RELEASE, SPLIT_PEN2_RELEASE}},
        SplitCase{"none_zero_left_s2_other", 0, 3, 0, 0, {SPLIT_PEN2_RELEASE}},
        SplitCase{"none_zero_right", 0, 3, 0, 1200, {SPLIT_POINTER_RELEASE}},
        SplitCase{"none_other_statuses", 4, 4, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Values below 1 fall back to half the width, rounded down, so 1921 gives 960. Values of 1 and up
// are used as given.
TEST(NukSplitMiddle, BelowOneMeansHalfTheWidth)
{
    EXPECT_EQ(SplitMiddle(-1, 1920), 960);
    EXPECT_EQ(SplitMiddle(0, 1921), 960);
    EXPECT_EQ(SplitMiddle(1, 1920), 1);
    EXPECT_EQ(SplitMiddle(700, 1920), 700);
}

// The second argument matters only for 0x0D, where any non-zero value gives the eraser word; 0x0B
// with 1 keeps its own word. Codes outside 0x0A to 0x0D give null.
TEST(NukPenTray, CodesAndTheFourthKey)
{
    EXPECT_STREQ(PenTrayWord(0x0A, 0), "bpen");
    EXPECT_STREQ(PenTrayWord(0x0B, 1), "rpen");
    EXPECT_STREQ(PenTrayWord(0x0C, 0), "gpen");
    EXPECT_STREQ(PenTrayWord(0x0D, 0), "lpen");
    EXPECT_STREQ(PenTrayWord(0x0D, 1), "eare");
    EXPECT_STREQ(PenTrayWord(0x0D, 7), "eare");
    for (int code : {0, 7, 0x09, 0x0E, 0xFF, -1})
        EXPECT_EQ(PenTrayWord(code, 0), nullptr) << code;
}
}
