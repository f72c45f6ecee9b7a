// GAN and GANB through their loop step, and what the four classes share.
#include "GanFixture.h"

#include "BoardFactory.h"
#include "BoardServices.h"
#include "KVBoardWorkBase.h"
#include "SidekeyProcess.h"
#include "WorkCommand.h"

#include <algorithm>

namespace gan
{
namespace
{
struct HeadRow
{
    int type;
    int id;
    int length;   // what the read returns
    bool accepted;
};

// Which report heads each class takes for a touch (and GANCWZ not half a
// report).
TEST_F(GanTest, ReportHeadsEachClassAcceptsAndDrops)
{
    const HeadRow rows[] = {
        {20, 0x01, 64, true}, {20, 0x0B, 64, false}, {20, 0x0A, 64, false},
        {21, 0x0B, 64, true}, {21, 0x01, 64, false},
        {22, 0x01, 64, true}, {22, 0x0B, 64, false},
        {23, 0x0A, 64, true}, {23, 0x12, 64, true},  {23, 0x01, 64, false}, {23, 0x0B, 64, false},
        {23, 0x0A, 32, false},
    };
    for (const HeadRow& r : rows)
    {
        SCOPED_TRACE(testing::Message() << "type " << r.type << " id " << r.id << " length " << r.length);
        Start(r.type);
        Report rep = Dn(5000, 6000);
        rep.byte(0, r.id);
        Feed(rep.bytes, r.length);
        EXPECT_EQ(mouse->log(), r.accepted ? Log({"move 500,600", "down"}) : Log{});
        board.reset();
    }
}

// GAN's lost board is back with its next full report, even one the class
// drops.
TEST_F(GanTest, AReportTheClassDropsBringsTheLostBoardBack)
{
    Start(20);
    g_bSoftStarted = true;
    for (int miss = 0; miss < 9; ++miss)
        Miss();
    ASSERT_EQ(Calls("SendConnectToSoft"), 1);
    Report wrong = Dn(5000, 6000);
    wrong.byte(0, 0x0B);
    Feed(wrong);
    ASSERT_EQ(Calls("SendConnectToSoft"), 2);
    EXPECT_EQ(rec.callsOf("SendConnectToSoft").at(1).args.at(0), 1);
    EXPECT_TRUE(mouse->log().empty()) << "the report itself is dropped";
}

// Every class writes its start report in Init and again at the loop start.
TEST_F(GanTest, StartReportsOfEachClass)
{
    const std::vector<std::vector<unsigned char>> heads = {
        {0x02, 0x01, 0x01, 0x00},
        {0x05, 0x01, 0x01, 0x1F},
        {0x02, 0x01, 0x01, 0x00},
        {0x09, 0x53, 0x73, 0x01, 0xCC, 0x03, 0x00, 0x00, 0x00, 0x20},
    };
    for (int type = 20; type <= 23; ++type)
    {
        SCOPED_TRACE(type);
        Start(type);
        const auto writes = dev->writes();
        ASSERT_EQ(writes.size(), 2u);
        for (const auto& w : writes)
        {
            std::vector<unsigned char> expected(64, 0);
            std::copy(heads[type - 20].begin(), heads[type - 20].end(), expected.begin());
            EXPECT_EQ(w, expected);
        }
        board.reset();
    }
}

// A device that refuses writes a given number of times.
class RefusingDevice : public th::FakeDevice
{
public:
    explicit RefusingDevice(int refusals) : m_refusals(refusals) {}
    int WriteRaw(const unsigned char* data, int length) override
    {
        ++attempts;
        if (m_refusals-- > 0)
            return -1;
        return th::FakeDevice::WriteRaw(data, length);
    }
    int attempts = 0;

private:
    int m_refusals;
};

TEST_F(GanTest, InitRetriesTheStartReportABoundedNumberOfTimes)
{
    for (int type = 20; type <= 23; ++type)
    {
        SCOPED_TRACE(type);
        {
            th::ConfigFolder folder(th::BoardConfigText(type <= 21 ? "KVBoardWorkGAN" : "KVBoardWorkGANC", {}));
            std::unique_ptr<CKVBoardWorkBase> work(CKVBoardWorkBase::CreateWorkThread(type));
            auto* refusing = new RefusingDevice(1000);
            const int sleeps = clock.SleepCount();
            testing::internal::CaptureStdout();
            EXPECT_FALSE(work->Init(refusing));
            const std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_EQ(refusing->attempts, CKVBoardWorkGanFamily::INIT_START_ATTEMPTS);
            EXPECT_EQ(clock.SleepCount() - sleeps, CKVBoardWorkGanFamily::INIT_START_ATTEMPTS - 1);
            EXPECT_NE(printed.find("did not take the start report"), std::string::npos);
        }
        auto* late = new RefusingDevice(2);
        Start(type, BoardSettings(), late);
        EXPECT_EQ(late->attempts, 3 + 1) << "accepted on the third try, then the loop's own";
        board.reset();
    }
}

struct SizeRow
{
    int type;
    bool softStarted;
    int w, h;
    std::vector<std::string> words;
    int posts;   // start-the-whiteboard requests
};

// The size class on the third counted report (recognition on, 40 / 100).
TEST_F(GanTest, SizeWordsOfTheSingleTouch)
{
    const SizeRow rows[] = {
        {20, true, 300, 500, {"moue"}, 0},  {20, true, 300, 480, {"pend"}, 0},   {20, true, 1000, 1020, {"earh"}, 0},
        {20, false, 300, 500, {}, 0},       {20, false, 300, 480, {}, 0},        {20, false, 1000, 1020, {}, 1},
        {21, true, 30, 50, {"moue"}, 0},    {21, true, 30, 48, {"pend"}, 0},     {21, false, 100, 104, {}, 1},
        {21, true, 100, 104, {"earh"}, 0},
        {22, false, 300, 500, {"moue"}, 0}, {22, false, 1000, 1020, {"earh"}, 1}, {22, true, 300, 480, {"pend"}, 0},
        {23, false, 300, 500, {"moue"}, 0}, {23, false, 1000, 1020, {"earh"}, 1},
    };
    BoardSettings s;
    s.gesture = 1;
    for (const SizeRow& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.type << " " << r.w << "x" << r.h << (r.softStarted ? " started" : ""));
        Start(r.type, s);
        g_bSoftStarted = r.softStarted;
        Feed(Dn(5000, 6000, 1, 1));
        Feed(Dn(5100, 6000, 2, 2));
        EXPECT_TRUE(mouse->log().empty()) << "held back";
        EXPECT_TRUE(Words().empty());
        Feed(Dn(5200, 6000, r.w, r.h));
        EXPECT_EQ(Words(), r.words);
        EXPECT_EQ(Posts(CBoardServices::CMD_START_WHITEBOARD), r.posts);
        EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down", "move 510,600", "move 520,600"}));
        Feed(Dn(5300, 6000, 1000, 1000));
        EXPECT_EQ(Words(), r.words) << "one class per touch";
        board.reset();
    }
}

TEST_F(GanTest, SizeTestHoldsPointsAndTellsTheTool)
{
    BoardSettings s;
    s.gesture = 0;
    for (int type = 20; type <= 23; ++type)
    {
        SCOPED_TRACE(type);
        Start(type, s);
        g_bSoftStarted = true;
        ASSERT_TRUE(board->OnCommand(SIZE_TEST, 1));
        Feed(Dn(5000, 6000, 300, 500));
        Feed(Dn(5000, 6000, 300, 500));
        EXPECT_TRUE(mouse->log().empty());
        Feed(Dn(5000, 6000, 300, 500));
        const auto told = rec.callsOf("SendToClient");
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].text, type == 21 ? "400" : "40");
        EXPECT_TRUE(Words().empty());
        EXPECT_EQ(board->OnCommand(SIZE_TEST, 0), true);
        EXPECT_EQ(board->OnCommand(SIZE_TEST, 0), false);
        EXPECT_EQ(board->OnCommand(SIZE_TEST, 2), false);
        board.reset();
    }
}

TEST_F(GanTest, TouchLiftedAfterTwoReportsIsOnlyARelease)
{
    BoardSettings s;
    s.gesture = 1;
    Start(20, s);
    g_bSoftStarted = true;
    Feed({Dn(5000, 6000, 300, 500), Dn(5000, 6000, 300, 500), Lift()});
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_TRUE(Words().empty());
    // The next touch counts from 1 again.
    Feed({Dn(6000, 6000, 300, 500), Dn(6000, 6000, 300, 500)});
    EXPECT_TRUE(mouse->log().empty());
}

// x 0 and x equal to the width are off the screen for the local pointer and
// do not count; the second pen takes them.
TEST_F(GanTest, ScreenEdgesAreDroppedByTheLocalPointerOnly)
{
    for (int type : {20, 21})
    {
        SCOPED_TRACE(type);
        BoardSettings s;
        s.gesture = 1;
        Start(type, s);
        g_bSoftStarted = true;
        const int w = type == 21 ? 30 : 300;
        const int h = type == 21 ? 50 : 500;
        Feed({Dn(0, 6000, w, h), Dn(19200, 6000, w, h), Dn(5000, 0, w, h), Dn(5000, 10800, w, h)});
        Feed({Dn(5000, 6000, w, h), Dn(5000, 6000, w, h)});
        EXPECT_TRUE(Words().empty()) << "dropped reports do not count";
        Feed(Dn(5000, 6000, w, h));
        EXPECT_EQ(Words(), (std::vector<std::string>{"moue"}));
        board.reset();
    }
    Start(20);
    ASSERT_TRUE(board->OnCommand(START_DUAL, 5000));
    Feed(Two(5000, 6000, 0, 6000));
    Feed(Two(5000, 6000, 19200, 10800));
    EXPECT_EQ(Dual(), (std::vector<std::string>{"1 0,600", "0 0,600", "1 1920,1080"}));
}

TEST_F(GanTest, DualFullContact1UpContact2Down)
{
    Start(20);
    ASSERT_TRUE(board->OnCommand(START_DUAL, 5000));
    Feed(Two(5000, 6000, 9000, 7000));
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down"}));
    EXPECT_EQ(Dual(), (std::vector<std::string>{"1 900,700", "0 900,700"}));
    Feed(Two(5000, 6000, 9100, 7000, 0, 7));
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down", "up"}));
    EXPECT_EQ(LastDual(), "1 910,700");
    Feed(Two(5000, 6000, 9100, 7000, 0, 0));
    EXPECT_EQ(LastDual(), "2 910,700");
}

// In the dual full mode pen 2 held on a side key fires it once, whether
// contact 1 is up or down, and its key leaves the local pointer free.
TEST_F(GanTest, DualFullPenTwoOnASideKeyFiresOnceAndLeavesThePointer)
{
    BoardSettings s;
    s.softKeys = 1;
    Start(20, s);
    ASSERT_TRUE(board->OnCommand(START_DUAL, 5000));
    for (int i = 0; i < 5; ++i)
        Feed(Two(5000, 6000, 300, 1900, 0, 7));   // contact 1 up, pen 2 on zone 0
    EXPECT_EQ(Presses(), (std::vector<std::string>{"anew"}));
    // Contact 1 comes down and moves while pen 2 stays on the key.
    mouse->clear();
    for (int x : {5000, 5100, 5200})
        Feed(Two(x, 6000, 300, 1900));
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down", "move 510,600", "move 520,600"}));
    EXPECT_TRUE(Presses().empty());
    // Pen 2 lifts and touches the key again: it fires again; the pointer's
    // lift does not let it fire twice.
    Feed(Two(5200, 6000, 300, 1900, 7, 0));
    Feed(Two(5200, 6000, 300, 1900, 0, 7));
    Feed(Two(5200, 6000, 300, 1900, 0, 7));
    EXPECT_EQ(Presses(), (std::vector<std::string>{"anew"}));
    EXPECT_EQ(mouse->log().back(), "up");
}

struct SplitCase
{
    const char* name;
    std::vector<Report> (*reports)(int type);
    Log pointer;
    std::vector<std::string> pen2;
};

// With a 1920-pixel screen and no middle set, the middle is 960.
TEST_F(GanTest, DualSplitAroundMid960)
{
    const auto lone = [](int x) { return Report(0x01).c(0, 7, x * 10, 5000); };
    const auto two = [](int a, int b) { return Report(0x01).c(0, 7, a * 10, 5000).c(1, 7, b * 10, 6000); };
    struct Row
    {
        const char* name;
        std::vector<Report> reports;
        Log pointer;
        std::vector<std::string> pen2;
    };
    const Row rows[] = {
        {"lone 956", {lone(956)}, {"move 956,500", "down"}, {}},
        {"lone 958", {lone(958)}, {}, {}},
        {"lone 963", {lone(963)}, {}, {}},
        {"lone 964", {lone(964)}, {}, {"1 964,500", "0 964,500"}},
        {"pair 950/961", {two(950, 961)}, {"move 950,500", "down"}, {"1 961,600", "0 961,600"}},
        {"pair 950/958", {two(950, 958)}, {}, {}},
        {"pair 970/980", {two(970, 980)}, {}, {"1 975,550", "0 975,550"}},
        {"left then right", {lone(956), lone(964)}, {"move 956,500", "down", "up"}, {"1 964,500", "0 964,500"}},
        {"right then left", {lone(964), lone(956)}, {"move 956,500", "down"}, {"1 964,500", "0 964,500", "2 964,500"}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        Start(20);
        ASSERT_TRUE(board->OnCommand(START_DUAL_SPLIT, 5000));
        Feed(r.reports);
        EXPECT_EQ(mouse->log(), r.pointer);
        EXPECT_EQ(Dual(), r.pen2);
        board.reset();
    }
}

// In the split mode zones 0-13 fire for user 1 and 14-27 for user 2,
// whichever contact touched them, each once per touch.
TEST_F(GanTest, SplitSideKeysOncePerTouch)
{
    BoardSettings s;
    s.softKeys = 1;
    for (int type : {20, 21, 22})
    {
        SCOPED_TRACE(type);
        Start(type, s);
        ASSERT_TRUE(board->OnCommand(START_DUAL_SPLIT, 5000));
        const int id = IdOf(type);
        // Zone 20 under contact 1, three reports.
        for (int i = 0; i < 3; ++i)
            Feed(Report(id).c(0, 7, 32467, 15100));
        EXPECT_EQ(Presses(), (std::vector<std::string>{"rpen"}));
        EXPECT_EQ(FireKey(), (std::vector<std::string>{"#KV@Sturpen"})) << "user 2";
        // Zone 3: by contact 2 on GAN (contact 1 up); by contact 1 elsewhere.
        const Report zone3 = type == 20 ? Report(id).c(0, 0, 32467, 15100).c(1, 7, 300, 8500)
                                        : Report(id).c(0, 7, 300, 8500);
        for (int i = 0; i < 3; ++i)
            Feed(zone3);
        EXPECT_EQ(Presses(), (std::vector<std::string>{"next"}));
        // Lifted and touched again: fires again.
        Feed(Report(id).c(0, 0, 32467, 15100));
        Feed(Report(id).c(0, 7, 32467, 15100));
        EXPECT_EQ(Presses(), (std::vector<std::string>{"rpen"}));
        EXPECT_TRUE(mouse->log().empty());
        board.reset();
    }
}

// A touch that a soft side key took stays the key's when it goes back onto
// the screen: no second press.
TEST_F(GanTest, ATouchTheKeyTookStaysTheKeysBackOnTheScreen)
{
    BoardSettings s;
    s.softKeys = 1;
    for (int type : {20, 21, 22})
    {
        SCOPED_TRACE(type);
        Start(type, s);
        Feed({Dn(5000, 1900), Dn(2000, 1900), Dn(300, 1900), Dn(300, 1900), Dn(2000, 1900), Lift(2000, 1900)});
        EXPECT_EQ(mouse->log(), (Log{"move 500,190", "down", "move 200,190", "up"}));
        EXPECT_EQ(Presses(), std::vector<std::string>{"anew"});
        board.reset();
    }
}

// GANB's dual modes: the first tracked contact drives the local pointer,
// the other goes over the dual link as pen 1 (down, moves, up).
TEST_F(GanTest, GanbMultiTouchHandsThePointerOver)
{
    for (int mode : {START_DUAL, START_DUAL_SPLIT})
    {
        SCOPED_TRACE(mode);
        Start(21);
        ASSERT_TRUE(board->OnCommand(mode, 5000));
        Feed(Report(0x0B).c(0, 7, 5000, 5000));
        Feed(Report(0x0B).c(0, 7, 5000, 5000).c(1, 7, 12000, 8000));
        Feed(Report(0x0B).c(0, 7, 5000, 5000).c(1, 7, 12000, 8000));
        EXPECT_EQ(mouse->log(), (Log{"move 500,500", "down", "move 500,500", "move 500,500"}));
        EXPECT_EQ(Pens(), (std::vector<std::string>{"1 0 1200,800", "1 1 1200,800"}));
        // The pointer's contact lifts: released, no "ssup" on this board.
        Feed(Report(0x0B).c(0, 0, 5000, 5000).c(1, 7, 12000, 8000));
        EXPECT_EQ(Last(), "up");
        EXPECT_TRUE(Words().empty());
        // The pen keeps its slot: it does not take the pointer.
        Feed(Report(0x0B).c(0, 0, 0, 0).c(1, 7, 12000, 8000));
        EXPECT_EQ(Last(), "up");
        EXPECT_EQ(LastPen(), "1 1 1200,800");
        // A new contact takes the pointer once it comes first.
        Feed(Report(0x0B).c(0, 7, 3000, 3000).c(1, 7, 12000, 8000));
        EXPECT_EQ(Last(), "down");
        Feed(Report(0x0B).c(0, 0, 0, 0).c(1, 0, 0, 0));
        EXPECT_EQ(LastPen(), "1 2 1200,800");
        EXPECT_EQ(Last(), "up");
        board.reset();
    }
}

// (width + height) / 2 = 27 gives 27 x 1.5 = 40: "moue", once per touch of
// contact 1, whether or not the application has announced itself.
TEST_F(GanTest, GanbMultiTouchSizeClass)
{
    BoardSettings s;
    s.gesture = 1;
    Start(21, s);
    g_bSoftStarted = false;
    ASSERT_TRUE(board->OnCommand(START_DUAL, 5000));
    Feed(Report(0x0B).c(0, 7, 5000, 5000, 27, 27));
    Feed(Report(0x0B).c(0, 7, 5000, 5000, 27, 27));
    EXPECT_EQ(Words(), (std::vector<std::string>{"moue"}));
    EXPECT_EQ(mouse->log(), (Log{"move 500,500", "down", "move 500,500"})) << "no held points";
    Feed(Report(0x0B).c(0, 0, 5000, 5000));
    Feed(Report(0x0B).c(0, 7, 5000, 5000, 200, 200));
    EXPECT_EQ(Words(), (std::vector<std::string>{"moue", "earh"}));
    EXPECT_EQ(Posts(CBoardServices::CMD_START_WHITEBOARD), 1);
}

}
}
