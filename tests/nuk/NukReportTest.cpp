// The NUK board report by report: validation, pen-tray keys, size classes,
// hold-back, the three pointer modes, side keys, calibration and commands.
#include "NukFixture.h"

#include "HookClock.h"
#include "SidekeyProcess.h"
#include "WorkCommand.h"

#include <filesystem>

using namespace nuk;

namespace
{
using th::HookClock;

// ---- validation -------------------------------------------------------

struct DropCase
{
    const char* name;
    int id;       // byte 0
    int result;   // what the read returns
    // Whether the report should reach the pointer as a move and a press.
    bool used;
};

class NukDrop : public Board, public ::testing::WithParamInterface<DropCase>
{
};

// Down(5000, 6000) becomes move 500,600 through the raw / 10 conversion, but only for id 0x05 with
// a read result of exactly 64.
TEST_P(NukDrop, OnlyFullReportsWithId5AreUsed)
{
    const DropCase& c = GetParam();
    Start();
    Report r = Down(5000, 6000);
    r.byte(0, c.id);
    // The second argument is what the scripted read returns, so a 65-byte result can be tried with
    // a 64-byte report.
    Feed(r.bytes, c.result);
    if (c.used)
        EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down"}));
    else
        EXPECT_TRUE(mouse->log().empty());
    // Neither a used nor a dropped report may call any service.
    EXPECT_TRUE(rec.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Reports, NukDrop,
    ::testing::Values(DropCase{"id5_full", 0x05, 64, true},
                      DropCase{"id6_full", 0x06, 64, false},
                      DropCase{"id0_full", 0x00, 64, false},
                      DropCase{"id5_65_bytes", 0x05, 65, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Beginning the loop writes exactly one 64-byte report, compared here byte for byte with its first
// four bytes set and the rest zero.
TEST_F(Board, StartReportIsWrittenOnceRaw)
{
    Start();
    board->BeginLoop();
    ASSERT_EQ(dev->writes().size(), 1u);
    std::vector<unsigned char> expect(64, 0);
    expect[0] = 0x06;
    expect[1] = 0x01;
    expect[2] = 0x01;
    expect[3] = 0x1F;
    EXPECT_EQ(dev->writes()[0], expect);
}

// ---- pen-tray keys ----------------------------------------------------

struct TrayCase
{
    int code;
    int keyPen;
    const char* word;
};

class NukTray : public Board, public ::testing::WithParamInterface<TrayCase>
{
};

// The tray code goes in contact 1's status byte, at a point on side-key zone 5 with soft keys on,
// so the test shows the code beats both the zone and the pointer.
TEST_P(NukTray, EveryReportSendsItsWordAndNothingElse)
{
    const TrayCase& c = GetParam();
    Settings s;
    s.keyPen = c.keyPen;
    s.softKeys = 1;
    Start(s);
    // On a side-key zone and with a point: the tray code still wins.
    const Report r = Report().c1(c.code, 1, 300, 12900);
    Feed(r);
    Feed(r);
    EXPECT_EQ(Words(), (std::vector<std::string>{c.word, c.word}));
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_TRUE(rec.callsOf("PostCommand").empty());
}

// Only 0x0D depends on keyPen: "lpen" when it is 0, "eare" when it is 1; 0x0A stays "bpen" either
// way.
INSTANTIATE_TEST_SUITE_P(Codes, NukTray,
    ::testing::Values(TrayCase{0x0A, 0, "bpen"}, TrayCase{0x0B, 0, "rpen"}, TrayCase{0x0C, 0, "gpen"},
                      TrayCase{0x0D, 0, "lpen"}, TrayCase{0x0D, 1, "eare"}, TrayCase{0x0A, 1, "bpen"}));

// RELOAD_SIDEKEY rereads keyPen from the rewritten file, and the next tray report already uses it:
// the same 0x0D gives "lpen", "eare", "lpen".
TEST_F(Board, ReloadSidekeyRereadsKeyPenForTheNextReport)
{
    Start();
    const Report tray = Report().byte(1, 0x0D);
    Feed(tray);
    Settings s;
    s.keyPen = 1;
    Rewrite(s);
    EXPECT_TRUE(board->OnCommand(RELOAD_SIDEKEY, 0));
    Feed(tray);
    s.keyPen = 0;
    Rewrite(s);
    EXPECT_TRUE(board->OnCommand(RELOAD_SIDEKEY, 0));
    Feed(tray);
    EXPECT_EQ(Words(), (std::vector<std::string>{"lpen", "eare", "lpen"}));
}

// ---- size classes and hold-back --------------------------------------

struct SizeCase
{
    const char* name;
    int w1, h1;
    int s2, w2, h2;   // contact 2 status and size
    std::vector<std::string> expect;   // "post0" or a word, in order
};

class NukSize : public Board, public ::testing::WithParamInterface<SizeCase>
{
};

// Merges the recorded calls into one ordered list: PostCommand as "post" plus its first argument,
// OnSend as its text, SendToClient as "client:" plus its text; other calls are left out.
std::vector<std::string> PostsAndWords(const th::RecordingServices& rec)
{
    std::vector<std::string> out;
    for (const auto& c : rec.calls())
        if (c.what == "PostCommand")
            out.push_back("post" + std::to_string(c.args[0]));
        else if (c.what == "OnSend")
            out.push_back(c.text);
        else if (c.what == "SendToClient")
            out.push_back("client:" + c.text);
    return out;
}

// With recognition on and thresholds 40 / 100, the first two reports are held back and their 900 x
// 900 sizes, which would class as an eraser, play no part.
TEST_P(NukSize, DecidedOnTheThirdReportOnly)
{
    const SizeCase& c = GetParam();
    Settings s;
    s.gesture = 1;
    s.value1 = 40;
    s.value2 = 100;
    Start(s);
    // Only the third report's sizes count.
    Feed(Report().c1(7, 1, 1000, 1000, 900, 900));
    Feed(Report().c1(7, 1, 1000, 1000, 900, 900));
    EXPECT_TRUE(rec.calls().empty());
    // The deciding report: contact 2's size is added only when its status is 7.
    Feed(Report().c1(7, 1, 1000, 1000, c.w1, c.h1).c2(c.s2, 2, 1000, 1000, c.w2, c.h2));
    EXPECT_EQ(PostsAndWords(rec), c.expect);
    // A fourth report with eraser sizes must not class the touch again.
    Feed(Report().c1(7, 1, 1000, 1000, 900, 900));
    EXPECT_EQ(PostsAndWords(rec), c.expect) << "one class per touch";
}

// The down contacts' widths and heights are summed and divided by 20; five times that is compared:
// 80 x 80 gives 8, so 40, a mouse at value1; 200 x 200 gives 100, a mouse at value2; 210 x 210
// gives 105, an eraser, which posts command 0 before its word.
INSTANTIATE_TEST_SUITE_P(Gesture40to100, NukSize,
    ::testing::Values(SizeCase{"w30_pen", 30, 30, 0, 0, 0, {"pend"}},
                      SizeCase{"w200_mouse_at_value2", 200, 200, 0, 0, 0, {"moue"}},
                      SizeCase{"w210_eraser", 210, 210, 0, 0, 0, {"post0", "earh"}},
                      SizeCase{"w80_mouse_at_value1", 80, 80, 0, 0, 0, {"moue"}},
                      SizeCase{"w79_pen", 79, 79, 0, 0, 0, {"pend"}},   // 158/20 = 7 -> 35
                      SizeCase{"second_down_added", 100, 100, 7, 110, 110, {"post0", "earh"}},   // 420/20 = 21
                      SizeCase{"second_up_ignored", 100, 100, 0, 110, 110, {"moue"}}),           // 200/20 = 10
    [](const auto& info) { return std::string(info.param.name); });

// The first two points are kept until the third report, which sends them in order with the press
// after the first, then its own move; later reports go straight through.
TEST_F(Board, HeldPointsAreReplayedInOrderOnTheThirdReport)
{
    Settings s;
    s.gesture = 1;
    Start(s);
    Feed(Down(1000, 1100, 30, 30));
    Feed(Down(2000, 2100, 30, 30));
    EXPECT_TRUE(mouse->log().empty());
    Feed(Down(3000, 3100, 30, 30));
    EXPECT_EQ(mouse->log(), (Log{"move 100,110", "down", "move 200,210", "move 300,310"}));
    Feed(Down(4000, 4100, 30, 30));
    Feed(Up());
    EXPECT_EQ(mouse->log(), (Log{"move 100,110", "down", "move 200,210", "move 300,310", "move 400,410", "up"}));
    EXPECT_EQ(Words(), (std::vector<std::string>{"pend"}));
}

// Touches of one and two reports end before the deciding report: nothing is sent, and the release
// must still reset the hold-back's touch count to 0.
TEST_F(Board, ShortTouchGivesOnlyItsRelease)
{
    Settings s;
    s.gesture = 1;
    Start(s);
    for (int reports : {1, 2})
    {
        for (int i = 0; i < reports; ++i)
            Feed(Down(1000, 1000, 300, 300));
        Feed(Up());
        EXPECT_EQ(board->m_holdBack.m_iTouchCount, 0) << "the release reached the board";
    }
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_TRUE(rec.calls().empty());
    // The next touch is held and classed afresh.
    Touch({Down(5000, 5000, 30, 30), Down(5000, 5000, 30, 30)});
    EXPECT_TRUE(mouse->log().empty());
    Feed(Down(5000, 5000, 30, 30));
    EXPECT_EQ(Words(), (std::vector<std::string>{"pend"}));
    EXPECT_EQ(mouse->log().front(), "move 500,500");
}

// With recognition off, the size test still holds back positions; on the third report the tool
// gets only the value 21 (840 / 20) and no class word or post.
TEST_F(Board, SizeTestSendsOnlyTheValueToTheTool)
{
    Start();   // GESTURE_T 0
    EXPECT_TRUE(board->OnCommand(SIZE_TEST, 1));
    Touch({Down(1000, 1000, 210, 210), Down(1000, 1000, 210, 210)});
    EXPECT_TRUE(mouse->log().empty()) << "positions are held in the test mode too";
    Feed(Down(1000, 1000, 210, 210));
    EXPECT_EQ(PostsAndWords(rec), (std::vector<std::string>{"client:21"}));
    // Three held or current moves and one press: move, down, move, move.
    EXPECT_EQ(mouse->log().size(), 4u);
}

// Recognition off: every report moves at once and no class word is sent.
TEST_F(Board, WithoutRecognitionEveryReportMovesAtOnce)
{
    Start();
    Touch({Down(1000, 1000, 30, 30), Down(1200, 1000, 30, 30), Up()});
    EXPECT_EQ(mouse->log(), (Log{"move 100,100", "down", "move 120,100", "up"}));
    EXPECT_TRUE(rec.calls().empty());
}

// RELOAD_DRIVERSET rereads the recognition flag, so the next touch is held and, at 210 x 210 with
// the file's thresholds, classed as an eraser.
TEST_F(Board, ReloadDriversetTurnsRecognitionOn)
{
    Start();
    Settings s;
    s.gesture = 1;
    Rewrite(s);
    EXPECT_TRUE(board->OnCommand(RELOAD_DRIVERSET, 0));
    Touch({Down(1000, 1000, 210, 210), Down(1000, 1000, 210, 210)});
    EXPECT_TRUE(mouse->log().empty());
    Feed(Down(1000, 1000, 210, 210));
    EXPECT_EQ(PostsAndWords(rec), (std::vector<std::string>{"post0", "earh"}));
}

// ---- common mode ------------------------------------------------------

struct CommonCase
{
    const char* name;
    Report report;
    // The pointer log after the earlier press, which is cleared before this report is fed.
    Log expect;   // after a press at (100,100)
};

class NukCommon : public Board, public ::testing::WithParamInterface<CommonCase>
{
};

TEST_P(NukCommon, StatusesChooseTouchOrRelease)
{
    Start();
    Feed(Down(1000, 1000));
    mouse->clear();
    Feed(GetParam().report);
    EXPECT_EQ(mouse->log(), GetParam().expect);
}

// Status 7 is down and 0 is up; with contact 1 up, or a status other than 0 or 7 in either
// contact, the report releases even if another contact is down.
INSTANTIATE_TEST_SUITE_P(Statuses, NukCommon,
    ::testing::Values(
        CommonCase{"down_up_contact1", Report().c1(7, 1, 2000, 3000).c2(0, 2, 9000, 9000), {"move 200,300"}},
        // (1001 + 2010) / 2 = 1505 and (3001 + 3004) / 2 = 3002: integer halves.
        CommonCase{"both_down_midpoint", Report().c1(7, 1, 1001, 3001).c2(7, 2, 2010, 3004), {"move 150,300"}},
        CommonCase{"contact1_up", Report().c1(0, 1, 2000, 3000).c2(7, 2, 2000, 3000), {"up"}},
        CommonCase{"contact2_other_status", Report().c1(7, 1, 2000, 3000).c2(3, 2, 2000, 3000), {"up"}},
        CommonCase{"contact1_other_status", Report().c1(5, 1, 2000, 3000), {"up"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The midpoint is stored in raw units before conversion, already cut to whole numbers.
TEST_F(Board, MidpointIsAnIntegerHalf)
{
    Start();
    Feed(Report().c1(7, 1, 1001, 3001).c2(7, 2, 2010, 3004));
    EXPECT_EQ(board->m_dRawX, 1505.0);
    EXPECT_EQ(board->m_dRawY, 3002.0);
}

// ---- dual full --------------------------------------------------------

TEST_F(Board, DualFullPensFollowTheirContactIds)
{
    Start();
    // Pen A, the contact with id 1, drives the local pointer; pen B goes to the dual log at its
    // converted point.
    ASSERT_TRUE(board->OnCommand(START_DUAL, 7000));
    Feed(Report().c1(7, 1, 1000, 1000).c2(7, 2, 15000, 5000));
    EXPECT_EQ(mouse->log(), (Log{"move 100,100", "down"}));
    EXPECT_EQ(Dual(), (Log{"1 1500,500", "0 1500,500"}));
    EXPECT_EQ(board->m_iPenIdA, 1);
    EXPECT_EQ(board->m_iPenIdB, 2);

    // The controller swaps their places: ids keep the pens.
    Feed(Report().c1(7, 2, 15100, 5000).c2(7, 1, 1100, 1000));
    EXPECT_EQ(mouse->log(), (Log{"move 100,100", "down", "move 110,100"}));
    EXPECT_EQ(Dual().back(), "1 1510,500");
    EXPECT_EQ(board->m_iPenIdA, 1);
    EXPECT_EQ(board->m_iPenIdB, 2);

    // Contact 1 brings a new id, contact 2 keeps pen B: pen A is released first.
    mouse->clear();
    // A new id in contact 1 is a new pen A: the old one is released before the new one moves and
    // presses.
    Feed(Report().c1(7, 5, 3000, 3000).c2(7, 2, 15200, 5000));
    EXPECT_EQ(mouse->log(), (Log{"up", "move 300,300", "down"}));
    EXPECT_EQ(Dual().back(), "1 1520,500");
    EXPECT_EQ(board->m_iPenIdA, 5);

    // A down contact at x 0 is ignored; both up release both and clear the ids.
    mouse->clear();
    // A down contact with x 0 gives no pointer output.
    Feed(Report().c1(7, 5, 0, 3000).c2(7, 2, 15200, 5000));
    EXPECT_TRUE(mouse->log().empty());
    // Both up: the local pointer is released, pen B gets its "2" entry at its last point, and both
    // ids go back to 0.
    Feed(Report().c1(0, 5, 3000, 3000).c2(0, 2, 15200, 5000));
    EXPECT_EQ(mouse->log(), (Log{"up"}));
    EXPECT_EQ(Dual().back(), "2 1520,500");
    EXPECT_EQ(board->m_iPenIdA, 0);
    EXPECT_EQ(board->m_iPenIdB, 0);
}

// Dual full skips the hold-back even with recognition on: the first report moves and presses, and
// no class word is sent.
TEST_F(Board, DualFullDoesNotHoldPointsBack)
{
    Settings s;
    s.gesture = 1;
    Start(s);
    board->OnCommand(START_DUAL, 7000);
    Feed(Report().c1(7, 1, 1000, 1000, 210, 210));
    EXPECT_EQ(mouse->log(), (Log{"move 100,100", "down"}));
    EXPECT_TRUE(Words().empty());
}

// Both contacts on the left half in the dual full mode: contact 1 drives
// the local pointer; once the mode stops (as the link sends it, carried out
// at the work thread's next pass), it goes on at the midpoint of the two.
TEST_F(Board, ContactOneGoesOnAtTheMidpointOnceTheDualFullModeStops)
{
    Start();
    board->OnCommand(START_DUAL, 7002);
    Feed(Report().c1(7, 1, 1000, 1000).c2(7, 2, 2000, 1000));
    EXPECT_EQ(mouse->log(), (Log{"move 100,100", "down"}));
    EXPECT_EQ(Dual(), (Log{"1 200,100", "0 200,100"}));
    // Command queues STOP_DUAL; it is carried out at the next pass, before the report below is
    // used.
    EXPECT_TRUE(board->Command(STOP_DUAL, 0));
    mouse->clear();
    Feed(Report().c1(7, 1, 1000, 1000).c2(7, 2, 2000, 1000));
    // The same two contacts now give their midpoint, (1000 + 2000) / 2 = 1500, and no second
    // press.
    EXPECT_EQ(mouse->log(), (Log{"move 150,100"}));
}

// ---- dual split -------------------------------------------------------

struct SplitCase
{
    const char* name;
    std::vector<Report> reports;
    Log pointer;
    Log dual;
};

class NukSplit : public Board, public ::testing::WithParamInterface<SplitCase>
{
};

TEST_P(NukSplit, RoutesAroundTheMiddle)
{
    const SplitCase& c = GetParam();
    Start();
    // Of the cases below, contact 1 at 950 drives the pointer and at 955 gives nothing; contact 2
    // at 960 still counts as left and at 961 becomes the second pen.
    ASSERT_TRUE(board->OnCommand(START_DUAL_SPLIT, 7000));   // middle: half of 1920
    Touch(c.reports);
    EXPECT_EQ(mouse->log(), c.pointer);
    EXPECT_EQ(Dual(), c.dual);
}

// Sides follow x, not the slot: in the crossed case contact 2 drives the pointer and contact 1 the
// second pen.
INSTANTIATE_TEST_SUITE_P(Mid960, NukSplit,
    ::testing::Values(
        SplitCase{"lone1_950_pointer", {Report().c1(7, 1, 9500, 5000)}, {"move 950,500", "down"}, {}},
        SplitCase{"lone1_955_nothing", {Report().c1(7, 1, 9550, 5000)}, {}, {}},
        SplitCase{"lone1_970_second_pen", {Report().c1(7, 1, 9700, 5000)}, {}, {"1 970,500", "0 970,500"}},
        SplitCase{"lone1_970_releases_pointer",
                  {Report().c1(7, 1, 9000, 5000), Report().c1(7, 1, 9700, 5000)},
                  {"move 900,500", "down", "up"}, {"1 970,500", "0 970,500"}},
        SplitCase{"lone1_970_keeps_pointer_when_s2_other",
                  {Report().c1(7, 1, 9000, 5000), Report().c1(7, 1, 9700, 5000).c2(3, 2, 0, 0)},
                  {"move 900,500", "down"}, {"1 970,500", "0 970,500"}},
        SplitCase{"lone2_at_mid_is_left", {Report().c2(7, 2, 9600, 5000)}, {"move 960,500", "down"}, {}},
        SplitCase{"lone2_961_second_pen", {Report().c2(7, 2, 9610, 5000)}, {}, {"1 961,500", "0 961,500"}},
        SplitCase{"both_sides", {Report().c1(7, 1, 9000, 5000).c2(7, 2, 12000, 6000)},
                  {"move 900,500", "down"}, {"1 1200,600", "0 1200,600"}},
        SplitCase{"both_sides_crossed", {Report().c1(7, 1, 12000, 6000).c2(7, 2, 9000, 5000)},
                  {"move 900,500", "down"}, {"1 1200,600", "0 1200,600"}},
        SplitCase{"both_left_releases_pointer_only",
                  {Report().c1(7, 1, 9000, 5000).c2(7, 2, 12000, 6000),
                   Report().c1(7, 1, 9000, 5000).c2(7, 2, 9600, 6000)},
                  {"move 900,500", "down", "up"}, {"1 1200,600", "0 1200,600"}},
        SplitCase{"both_right_releases_second_pen_only",
                  {Report().c1(7, 1, 9000, 5000).c2(7, 2, 12000, 6000),
                   Report().c1(7, 1, 9700, 5000).c2(7, 2, 12000, 6000)},
                  {"move 900,500", "down"}, {"1 1200,600", "0 1200,600", "2 1200,600"}},
        SplitCase{"both_up_releases_both",
                  {Report().c1(7, 1, 9000, 5000).c2(7, 2, 12000, 6000), Report().c1(0, 1, 0, 0).c2(0, 2, 0, 0)},
                  {"move 900,500", "down", "up"}, {"1 1200,600", "0 1200,600", "2 1200,600"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- soft side keys ---------------------------------------------------
// Zone 5 ("bpen") is centred on raw (300, 12900), zone 3 ("next") on
// (300, 8500), zone 20 ("rpen", right column) on (32467, 15100).

class NukSideKeys : public Board
{
protected:
    // Soft side keys on for each test of this group.
    void SetUp() override
    {
        Settings s;
        s.softKeys = 1;
        Start(s);
    }
    size_t Presses() const { return rec.callsOf("PostCommand").size(); }   // each press opens a window
    // Clears the record, fires timer 1 and returns the last word sent by it, or an empty string
    // when none was sent.
    std::string Fire()
    {
        rec.clear();
        board->OnTimerEvent(1);
        const auto words = Words();
        return words.empty() ? "" : words.back();
    }
};

// A held touch that starts off the zones and ends on zone 5 must still reset the touch count, so
// the next touch is held two reports and decided on the third.
TEST_F(NukSideKeys, HeldTouchEndingOnAZoneStartsTheNextTouchAfresh)
{
    board->OnCommand(SIZE_TEST, 1);
    Touch({Down(5000, 12900, 30, 30), Down(300, 12900), Up(300, 12900)});
    EXPECT_EQ(board->m_holdBack.m_iTouchCount, 0);
    Touch({Down(6000, 6000, 30, 30), Down(6000, 6000, 30, 30)});
    EXPECT_TRUE(rec.callsOf("SendToClient").empty());
    Feed(Down(6000, 6000, 30, 30));
    EXPECT_EQ(rec.callsOf("SendToClient").size(), 1u);
}

TEST_F(NukSideKeys, KeyFiresOncePerTouchEvenWhenTheStrokeReturns)
{
    // The touch enters zone 5, leaves it at 5000 and comes back, yet only one press is posted; the
    // off-zone report still gives the pointer its move, press and the release.
    Touch({Down(300, 12900), Down(300, 12950), Down(5000, 12900), Down(300, 12900), Up(300, 12900)});
    EXPECT_EQ(Presses(), 1u);
    EXPECT_EQ(mouse->log(), (Log{"move 500,1290", "down", "up"}));
    EXPECT_EQ(Fire(), "bpen");
    // Lifted: the next touch on the zone fires again.
    rec.clear();
    // After the lift, a new touch on the zone posts one press again.
    Touch({Down(300, 12900), Up(300, 12900)});
    EXPECT_EQ(Presses(), 1u);
}

TEST_F(NukSideKeys, ContactTwoFiresWhenContactOneHitsNoZone)
{
    // Contact 1 at 9000, 9000 is on no zone, so contact 2's zone 3 fires "next" and contact 1
    // moves alone, not to the midpoint with contact 2.
    Feed(Report().c1(7, 1, 9000, 9000).c2(7, 2, 300, 8500));
    EXPECT_EQ(Presses(), 1u);
    EXPECT_EQ(board->m_pSidekey->Pending(), "next");
    // The key takes contact 2 only: contact 1 touches where it is.
    EXPECT_EQ(mouse->log(), (Log{"move 900,900", "down"}));
}

// A second contact resting on a zone while contact 1 strokes: the key fires
// once and contact 1's stroke stays one press and one release, at its own
// points (not the midpoint with the zone).
TEST_F(NukSideKeys, ContactTwoRestingOnAZoneLeavesContactOnesStrokeWhole)
{
    Feed(Report().c1(7, 1, 5000, 6000));
    for (int i = 0; i < 20; ++i)
        Feed(Report().c1(7, 1, 5000 + 100 * i, 6000).c2(7, 2, 300, 12900));   // zone 5
    Feed(Report().c1(7, 1, 7000, 6000).c2(0, 2, 300, 12900));
    Feed(Report().c1(0, 1, 7000, 6000));
    const Log log = mouse->log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "down"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "up"), 1);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "move 500,600");
    EXPECT_EQ(log[log.size() - 2], "move 700,600");
    EXPECT_EQ(log.back(), "up");
    EXPECT_EQ(Presses(), 1u);
    // One press for the whole resting contact, its word still pending until the timer fires.
    EXPECT_EQ(board->m_pSidekey->Pending(), "bpen");
    // Its latch is its own: the next contact 2 on the zone fires again,
    // also while contact 1 is down.
    EXPECT_EQ(Fire(), "bpen");
    rec.clear();
    // After the word is fired, contact 2 is back on the zone with contact 1 down, and one more
    // press is posted.
    Feed(Report().c1(7, 1, 5000, 6000).c2(7, 2, 300, 12900));
    EXPECT_EQ(Presses(), 1u);
}

TEST_F(NukSideKeys, SplitModeKeysBelongToTheirUsers)
{
    board->OnCommand(START_DUAL_SPLIT, 7000);
    rec.clear();
    // Zone 20 on the right column belongs to user 2 in split mode, whose word differs from zone
    // 20's plain "rpen".
    Touch({Report().c1(7, 1, 32467, 15100), Report().c1(7, 1, 32467, 15120)});   // zone 20, user 2
    EXPECT_EQ(Presses(), 1u);
    EXPECT_EQ(Fire(), "#KV@Sturpen");
    Feed(Report().c1(0, 1, 32467, 15100));
    rec.clear();
    Touch({Report().c1(7, 1, 300, 8500), Report().c1(7, 1, 300, 8500)});   // zone 3, user 1
    EXPECT_EQ(Presses(), 1u);
    EXPECT_EQ(Fire(), "next");
}

// The second pen starts at 30000, 15100 and ends on zone 20: it is released at its first point,
// without a move onto the zone.
TEST_F(NukSideKeys, SplitModeSecondPenEndingOnAZoneIsReleased)
{
    board->OnCommand(START_DUAL_SPLIT, 7000);
    Touch({Report().c1(7, 1, 30000, 15100), Report().c1(7, 1, 32467, 15100), Report().c1(0, 1, 32467, 15100)});
    EXPECT_EQ(Dual(), (Log{"1 3000,1510", "0 3000,1510", "2 3000,1510"}));
}

// ---- calibration ------------------------------------------------------

class NukOrient : public Board
{
protected:
    // 8 skipped + 3 recorded + 1 completing report, then the lift.
    void TouchPoint(int x, int y)
    {
        // Twelve down reports and one up at the same raw point.
        for (int i = 0; i < 12; ++i)
            Feed(Down(x, y));
        Feed(Up(x, y));
    }
    // Sees the board's sleeps, so a test can act at a given pause.
    HookClock clock;
};

// Pen-tray keys are not part of the touch; a report with only contact 2 down
// still belongs to it.
TEST_F(NukOrient, TailEndsOnlyWhenNoContactIsDown)
{
    // Four points at START_ORIENT 4: three full ones, then twelve reports that finish the fourth
    // while the finger is still down.
    Start();
    ASSERT_TRUE(board->OnCommand(START_ORIENT, 4));
    for (int k = 0; k < 3; ++k)
        TouchPoint(2000 + 1000 * k, 2000);
    for (int i = 0; i < 12; ++i)
        Feed(Down(5000, 2000));
    // State 0 once calibration is done, before the finger lifts.
    ASSERT_EQ(board->m_state.load(), 0);
    mouse->clear();
    // A tray code in the tail still sends its word and does not end the tail.
    Feed(Report().c1(0x0A, 1, 5000, 2000));
    EXPECT_EQ(Words(), (std::vector<std::string>{"bpen"}));
    // Contact 2 alone down keeps the tail going; only the report with both up ends it, so neither
    // report reaches the pointer.
    Feed(Report().c1(0, 1, 5000, 2000).c2(7, 2, 9000, 9000));
    Feed(Report().c1(0, 1, 0, 0).c2(0, 2, 9000, 9000));
    EXPECT_TRUE(mouse->log().empty());
    // The first touch after the tail is an ordinary press.
    Feed(Down(5000, 5000));
    EXPECT_EQ(mouse->log(), (Log{"move 500,500", "down"}));
}

TEST_F(NukOrient, SideKeyCalibrationLoadsTheNewZonesEvenWhenTheToolLeft)
{
    Settings s;
    s.softKeys = 1;
    Start(s);
    ASSERT_TRUE(board->OnCommand(START_KEY_ORIENT, 4));
    // When the board pauses 1000 ms, END_ORIENT comes as if the tool left.
    clock.onSleep = [&](int ms) {
        if (ms == 1000)
            board->OnCommand(END_ORIENT, 0);
    };
    TouchPoint(500, 2000);     // left top
    TouchPoint(500, 28000);    // left bottom
    TouchPoint(32000, 2000);   // right top
    TouchPoint(32000, 28000);  // right bottom
    EXPECT_EQ(board->m_state.load(), 0);
    EXPECT_EQ(board->m_pSidekey->Zone(0).x, 500.0);
    EXPECT_EQ(board->m_pSidekey->Zone(13).y, 28000.0);
    EXPECT_EQ(board->m_pSidekey->Zone(27).x, 32000.0);
    // Zones 0 and 13 lie 26000 apart at the left column's ends, and the test counts this as
    // spacing 2000; the key size is 2000 * 5 / 8 = 1250.
    EXPECT_EQ(board->m_pSidekey->KeySize(), 2000 * 5 / 8);   // spacing 2000
    // The zones are loaded, but the pointer conversion is never updated by a side-key calibration.
    EXPECT_EQ(conv->updates, 0);
}

TEST_F(NukOrient, EveryValidReportGoesToTheCollectorDuringCalibration)
{
    Settings s;
    s.softKeys = 1;
    Start(s);
    board->OnCommand(START_ORIENT, 4);
    // During calibration the report goes to the collector only: no tray word, no side-key press
    // and no pointer output.
    Feed(Report().c1(0x0D, 1, 1200, 700));   // a tray code counts as a contact that is not up
    EXPECT_TRUE(Words().empty());
    EXPECT_TRUE(rec.callsOf("PostCommand").empty());
    EXPECT_TRUE(mouse->log().empty());
}

// ---- commands ---------------------------------------------------------

TEST_F(Board, SizeTestValuesThatReturnFalseChangeNothing)
{
    Start();
    // SIZE_TEST 2 leaves the test mode off; after 1 turns it on, 5 does not turn it off.
    board->OnCommand(SIZE_TEST, 2);
    EXPECT_FALSE(board->m_bSizeTest.load());
    board->OnCommand(SIZE_TEST, 1);
    board->OnCommand(SIZE_TEST, 5);
    EXPECT_TRUE(board->m_bSizeTest.load());
}

// A test that starts the board again works in the new folder: the second
// board reads its own settings, and the first one's teardown is not what
// takes the test out of it.
TEST_F(Board, ASecondStartWorksInAFolderOfItsOwn)
{
    // The second Start replaces the board and its folder; the first board's teardown must not move
    // the working folder away from the new one.
    Start();
    Settings s;
    s.value1 = 55;
    Start(s);
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), m_folder->path()))
        << std::filesystem::current_path() << " is not " << m_folder->path();
    // 55 shows the second board read the second folder's settings.
    EXPECT_EQ(board->m_iValue1.load(), 55);
}

// Start reads the thresholds, the recognition flag and keyPen from the file and sets the work type
// name and the 64-byte report length.
TEST_F(Board, InitReadsThresholdsAndKeyPen)
{
    Settings s;
    s.gesture = 1;
    s.value1 = 31;
    s.value2 = 93;
    s.keyPen = 1;
    Start(s);
    EXPECT_EQ(board->m_iValue1.load(), 31);
    EXPECT_EQ(board->m_iValue2.load(), 93);
    EXPECT_EQ(board->m_bGesture.load(), 1);
    EXPECT_EQ(board->m_bKeyPen.load(), 1);
    EXPECT_EQ(board->m_strWorkType, "KVBoardWorkNUK");
    EXPECT_EQ(board->m_iLen, 64);
}
}
