// The OM and OMML boards through the base loop step.
#include "PenBoardFixture.h"

#include "BoardServices.h"
#include "KVBoardWorkOMML.h"
#include "SidekeyProcess.h"
#include "WorkCommand.h"

namespace
{
using namespace om;

// The report's head byte picks the pen. PEN2 goes to the dual link only in the two dual modes;
// otherwise it drives the pointer like PEN1.
constexpr unsigned char PEN1 = 0xEE, PEN2 = 0xAA;
// Second-byte codes of an OMML report. On the OM board (type 0), 0x81 falls in the key-code range
// instead, as the test at 112 shows.
constexpr unsigned char TOUCH = 0x81, RELEASE = 0x83, FRONT = 0x85, BACK = 0x87;

class OmmlBoard : public PenBoard
{
protected:
    // The static_cast holds because Start builds a KVBoardWorkOMML for every type but 16, and the
    // tests here start types 0, 1, 25 and 26.
    CKVBoardWorkOMML& Board() { return static_cast<CKVBoardWorkOMML&>(*board); }
    // Every word that went to the application is exactly four bytes.
    void ExpectFourByteWords()
    {
        // args[0] of a recorded OnSend is the length sent, so an empty or short word still has to
        // be padded to four bytes.
        for (const auto& c : rec.callsOf("OnSend"))
            EXPECT_EQ(c.args[0], 4) << "'" << c.text << "'";
    }
};

// An empty log means the point was rejected as off the screen, though the raw values are still
// stored.
struct PointRow
{
    const char* name;
    int boardType;
    Bytes report;
    double rawX, rawY;
    Log log;
};

TEST_F(OmmlBoard, RawPointsAndTheScreenEdges)
{
    // With raw / 10 and the width forced to 1000, raw x 9999 lands at 999, while 10000 is outside.
    // Raw 0 on either axis, and y 10800 (1080, the height), are also rejected. For the OM row,
    // 4095 / 10 truncates to 409 and 66 / 10 to 6.
    const PointRow rows[] = {
        {"OMML 7F x4: raw (1, 1), on the edge", 1, Frame(PEN1, TOUCH, 0x7F, 0x7F, 0x7F, 0x7F), 1, 1, {}},
        {"OMML zeros: raw (16384, 16384), off the screen", 1, Frame(PEN1, TOUCH, 0, 0, 0, 0), 16384, 16384, {}},
        {"OM 3F 3F 01 02: raw (4095, 66)", 0, Frame(PEN1, 0x51, 0x3F, 0x3F, 0x01, 0x02), 4095, 66,
         {"move 409,6", "down"}},
        {"OMML inside", 25, Omml(PEN1, TOUCH, 5000, 6000), 5000, 6000, {"move 500,600", "down"}},
        {"OMML x = 0", 26, Omml(PEN1, TOUCH, 9, 6000), 9, 6000, {}},
        {"OMML y = 0", 1, Omml(PEN1, TOUCH, 5000, 5), 5000, 5, {}},
        {"OMML x = width", 1, Omml(PEN1, TOUCH, 10000, 6000), 10000, 6000, {}},
        {"OMML x = width - 1", 1, Omml(PEN1, TOUCH, 9999, 6000), 9999, 6000, {"move 999,600", "down"}},
        {"OMML y = height", 1, Omml(PEN1, TOUCH, 5000, 10800), 5000, 10800, {}},
    };
    for (const PointRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        Start(row.boardType);
        // This must follow Start, which sets the screen size; only the width changes, so the
        // height stays 1080.
        Board().m_iScreenWidth = 1000;   // raw 10000 is the right edge
        Feed(row.report);
        EXPECT_EQ(board->m_dRawX, row.rawX);
        EXPECT_EQ(board->m_dRawY, row.rawY);
        EXPECT_EQ(mouse->log(), row.log);
        // Each row needs a fresh board and fixture state. The extra TearDown that gtest runs
        // afterwards only resets pointers that are already empty.
        TearDown();
    }
}

TEST_F(OmmlBoard, StrokeOfPenOneAndOfPenTwoOutsideTheDualModes)
{
    for (unsigned char head : {PEN1, PEN2})
    {
        SCOPED_TRACE(int(head));
        Start(1);
        Feed(Omml(head, TOUCH, 5000, 6000));
        Feed(Omml(head, TOUCH, 5100, 6100));
        // An OMML release carries (0, 0) but lifts at the last touch point without moving there.
        Feed(Omml(head, RELEASE, 0, 0));
        EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down", "move 510,610", "up"}));
        EXPECT_TRUE(Dual().empty());
        TearDown();
    }
}

TEST_F(OmmlBoard, OmReleaseMovesToItsOwnPoint)
{
    Start(0);
    Feed(Om(0x51, 3000, 2000));
    Feed(Om(0x61, 3500, 2500));
    // On OM the release first lifts at the touch point, then moves to its own point: 3500 / 10 =
    // 350 and 2500 / 10 = 250.
    EXPECT_EQ(mouse->log(), (Log{"move 300,200", "down", "up", "move 350,250"}));
    // OM has no pen 2 codes: 0x81 is a key code and does nothing.
    mouse->clear();
    Feed(Frame(PEN2, TOUCH, 0, 0, 0, 0));
    EXPECT_TRUE(mouse->log().empty());
}

TEST_F(OmmlBoard, PenTwoOnTheDualLinkInBothDualModes)
{
    for (int mode : {START_DUAL, START_DUAL_SPLIT})
    {
        SCOPED_TRACE(mode);
        Start(1);
        // The command's argument is the port passed to CreateDualSock.
        ASSERT_TRUE(board->OnCommand(mode, 7000));
        EXPECT_EQ(rec.callsOf("CreateDualSock").at(0).args[0], 7000);
        Feed(Omml(PEN2, TOUCH, 12000, 6000));
        Feed(Omml(PEN1, TOUCH, 5000, 6000));
        // Pen 2's release point (12100, 6100) appears nowhere in the dual entries that follow.
        Feed(Omml(PEN2, RELEASE, 12100, 6100));
        Feed(Omml(PEN1, RELEASE, 0, 0));
        EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down", "up"}));
        // The dual pointer lets go where it last was.
        EXPECT_EQ(Dual(), (std::vector<std::string>{"1 1200,600", "0 1200,600", "2 1200,600"}));
        TearDown();
    }
}

// Once the dual mode has stopped, pen 2 is pen 1 again.
TEST_F(OmmlBoard, PenTwoIsPenOneAgainOnceTheDualModeStops)
{
    Start(1);
    ASSERT_TRUE(board->OnCommand(START_DUAL, 7000));
    Feed(Omml(PEN2, TOUCH, 12000, 6000));
    // STOP_DUAL is posted to the work thread, and Pass runs it before pen 2's next report is read.
    ASSERT_TRUE(board->OnCommand(STOP_DUAL, 0));
    Pass();
    Feed(Omml(PEN2, TOUCH, 5000, 6000));
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down"}));
}

struct WordRow
{
    const char* penSet;
    const char* front;   // words after Init
    const char* back;
    const char* sentOnFront;   // what one front key sends, after its window
};

// With Is_Default 1 the words are fixed, whatever FRONT and BACK say. Out-of-range indexes, or an
// Is_Default of 2, leave both words empty, and the front key then sends "elfc".
TEST_F(OmmlBoard, PenKeyWordsFromTheFile)
{
    const WordRow rows[] = {
        {"Is_Default=\"1\" FRONT=\"3\" BACK=\"4\"", "elfc", "elbc", "elfc"},
        {"Is_Default=\"0\" FRONT=\"3\" BACK=\"6\"", "next", "earh", "next"},
        {"Is_Default=\"0\" FRONT=\"10\" BACK=\"7\"", "pend", "pend", "pend"},
        {"Is_Default=\"0\" FRONT=\"11\" BACK=\"2\"", "", "", "elfc"},
        {"Is_Default=\"0\" FRONT=\"2\" BACK=\"-1\"", "", "", "elfc"},
        {"Is_Default=\"2\" FRONT=\"1\" BACK=\"1\"", "", "", "elfc"},
        {"", "anew", "anew", "anew"},   // no element: FRONT and BACK 0
    };
    for (const WordRow& row : rows)
    {
        SCOPED_TRACE(row.penSet);
        PenSettings s;
        s.penSet = row.penSet;
        Start(1, s);
        EXPECT_EQ(Board().m_strFront, row.front);
        EXPECT_EQ(Board().m_strBack, row.back);
        // Start captures the board's stdout into startOutput, and the word pair is printed there
        // on load.
        EXPECT_NE(startOutput.find(std::string("front:") + row.front + " back:" + row.back + "\n"), std::string::npos)
            << startOutput;
        Feed(Omml(PEN1, FRONT, 5000, 6000));
        // The side-key processor sends its word only once the key window's timer fires.
        board->OnTimerEvent(CBoardServices::TIMER_SIDEKEY);   // the key window ends
        ASSERT_FALSE(Words().empty());
        EXPECT_EQ(Words().front(), row.sentOnFront);
        ExpectFourByteWords();
        TearDown();
    }
}

TEST_F(OmmlBoard, ReloadWithoutAValidWordKeepsThePreviousWords)
{
    Start(1);
    // The default PenSettings use FRONT 1 and BACK 2, which give "save" and "prev".
    ASSERT_EQ(Board().m_strFront, "save");
    PenSettings s;
    s.penSet = "Is_Default=\"0\" FRONT=\"11\" BACK=\"1\"";
    m_folder->write(PenConfigText("KVBoardWorkOMML", s));
    // The reload is posted, so the capture has to begin before the Pass that runs it.
    ASSERT_TRUE(board->Command(RELOAD_PENSET, 0));
    testing::internal::CaptureStdout();
    Pass();
    // FRONT 11 is out of range, so both previous words are kept, and not only the front one.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("front:save back:prev\n"), std::string::npos);
    s.penSet = "Is_Default=\"0\" FRONT=\"4\" BACK=\"5\"";
    m_folder->write(PenConfigText("KVBoardWorkOMML", s));
    ASSERT_TRUE(board->Command(RELOAD_PENSET, 0));
    testing::internal::CaptureStdout();
    Pass();
    // This ends the second capture; gtest allows only one capture of stdout at a time.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Board().m_strFront, "moue");
    EXPECT_EQ(Board().m_strBack, "pend");
}

struct FrontRow
{
    const char* name;
    bool started;
    bool answers;   // the application says "InBoardFrm" while the board waits
    Log log;
    std::vector<std::string> words;
};

// Once the application has started, the key sends "bard", sleeps 20 ms, and clicks only if
// g_bInBoardFrame was set during that sleep.
TEST_F(OmmlBoard, FrontKeyAndTheBoardFrameExchange)
{
    const FrontRow rows[] = {
        {"not started: click at once", false, false, {"down", "up"}, {}},
        {"started, no answer: click", true, false, {"down", "up"}, {"bard"}},
        {"started, InBoardFrm within 20 ms: no click", true, true, {}, {"bard"}},
    };
    for (const FrontRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        Start(1);
        g_bSoftStarted = row.started;
        // The key must clear this flag before waiting. Otherwise the stale true would suppress the
        // click in the "no answer" row.
        g_bInBoardFrame = true;   // from an earlier answer: the key clears it
        clock.ClearSleeps();
        // The hook stands in for the application answering during the 20 ms wait.
        clock.onSleep = [&](int ms) {
            if (ms == 20 && row.answers)
                g_bInBoardFrame = true;
        };
        Feed(Omml(PEN1, FRONT, 5000, 6000));
        EXPECT_EQ(mouse->log(), row.log);
        EXPECT_EQ(Words(), row.words);
        EXPECT_EQ(clock.Sleeps(), row.started ? std::vector<int>{20} : std::vector<int>{});
        EXPECT_EQ(board->m_pSidekey->Pending(), "front") << "the front-key action";
        // The front key moves to its own point: 5000 / 10 = 500.
        EXPECT_EQ(board->m_iScreenX, 500);
        // Once per touch: the latch holds until pen 1 lifts.
        mouse->clear();
        rec.clear();
        Feed(Omml(PEN1, FRONT, 5000, 6000));
        EXPECT_TRUE(mouse->log().empty());
        EXPECT_TRUE(Words().empty());
        // The hook captures row by reference, so it is dropped before row goes out of scope.
        clock.onSleep = nullptr;
        TearDown();
    }
}

TEST_F(OmmlBoard, PenKeysOnlyFromPenOne)
{
    Start(1);
    Feed(Omml(PEN2, FRONT, 5000, 6000));
    Feed(Omml(PEN2, BACK, 5000, 6000));
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_EQ(board->m_pSidekey->Pending(), "");
    Feed(Omml(PEN1, BACK, 5000, 6000));
    EXPECT_TRUE(mouse->log().empty()) << "the back key does not click";
    EXPECT_EQ(board->m_pSidekey->Pending(), "back");
    board->OnTimerEvent(CBoardServices::TIMER_SIDEKEY);
    EXPECT_EQ(Words(), (std::vector<std::string>{"prev"}));
    // Only a pen 1 release clears the key latch, so the next BACK is acted on.
    Feed(Omml(PEN1, RELEASE, 0, 0));
    g_bSoftStarted = true;
    rec.clear();
    Feed(Omml(PEN1, BACK, 5000, 6000));
    board->OnTimerEvent(CBoardServices::TIMER_SIDEKEY);
    // "bard" is sent at the press, after the 20 ms sleep; "prev" (BACK 2) is sent when the window
    // ends.
    EXPECT_EQ(Words(), (std::vector<std::string>{"bard", "prev"}));
    EXPECT_EQ(clock.Sleeps().back(), 20);
}

TEST_F(OmmlBoard, HardKeyCodesOnlyOnBoardsWithHardKeys)
{
    for (bool hard : {true, false})
    {
        SCOPED_TRACE(hard);
        Start(1, PenSettings(), hard);
        Feed(Frame(PEN1, 0xD8, 0, 0, 0, 0));
        // Without hard keys, key codes are ignored entirely, even ones that are in the map.
        EXPECT_EQ(board->m_pSidekey->Pending(), hard ? "orient" : "");
        Feed(Frame(PEN1, 0xF9, 0, 0, 0, 0));
        EXPECT_EQ(board->m_pSidekey->Pending(), hard ? "board" : "");
        // A code outside the map.
        rec.clear();
        Feed(Frame(PEN1, 0xE0, 0, 0, 0, 0));
        EXPECT_TRUE(rec.calls().empty());
        EXPECT_TRUE(mouse->log().empty());
        TearDown();
    }
}

TEST_F(OmmlBoard, KeyCodeMapHoldsBothColumns)
{
    Start(1);
    // The map holds 28 codes. Two codes can share an action, as 0xFA and 0xDA both give "anew".
    EXPECT_EQ(board->m_mapKeyCode.size(), 28u);
    EXPECT_EQ(board->m_mapKeyCode.at(0xFA), "anew");
    EXPECT_EQ(board->m_mapKeyCode.at(0xDA), "anew");
    EXPECT_EQ(board->m_mapKeyCode.at(0xF2), "rpen");
    EXPECT_EQ(board->m_mapKeyCode.at(0xD8), "orient");
}

// Zones: 0 to 13 on raw x 300, 14 to 27 on raw x 16000, y 1900 + 2200 i.
TEST_F(OmmlBoard, SoftKeyZonesInDualFullBelongToTheirPen)
{
    PenSettings s;
    s.board.softKeys = 1;
    Start(1, s);
    ASSERT_TRUE(board->OnCommand(START_DUAL, 7000));
    // y 15100 = 1900 + 2200 * 6, in the second column, so this is zone 14 + 6 = 20. In the dual
    // full mode that zone belongs to pen 2, so pen 1's touch there does nothing at all.
    Feed(Omml(PEN1, TOUCH, 16000, 15100));   // zone 20
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_EQ(board->m_pSidekey->Pending(), "");
    EXPECT_TRUE(Dual().empty());
    Feed(Omml(PEN2, TOUCH, 16000, 15100));   // pen 2 presses it
    EXPECT_NE(board->m_pSidekey->Pending(), "");
    EXPECT_TRUE(Dual().empty());
    // The latch is per pen, and pen 2's release clears only its own latch.
    EXPECT_EQ(board->m_bKeyLatch2, 1);
    Feed(Omml(PEN2, RELEASE, 16000, 15100));
    EXPECT_EQ(board->m_bKeyLatch2, 0);
    // Zone 5 is pen 1's.
    Feed(Omml(PEN2, TOUCH, 300, 12900));
    EXPECT_EQ(board->m_bKeyLatch1, 0);
    Feed(Omml(PEN1, TOUCH, 300, 12900));
    EXPECT_EQ(board->m_bKeyLatch1, 1);
}

// Outside the dual full mode either pen's key is user 1's.
TEST_F(OmmlBoard, SoftKeyOutsideDualFullIsUserOnesForEitherPen)
{
    PenSettings s;
    s.board.softKeys = 1;
    Start(1, s);
    Feed(Omml(PEN2, TOUCH, 300, 12900));   // zone 5: "bpen"
    // Outside the dual full mode, the key press is credited to latch 1 even though pen 2 made it.
    EXPECT_EQ(board->m_bKeyLatch1, 1);
    EXPECT_EQ(board->m_bKeyLatch2, 0);
}

// In the split mode pen 2's key is its own touch: its release lets the key
// work again, and it keeps pen 1's front key free.
TEST_F(OmmlBoard, SoftKeyInTheSplitModeIsLatchedForThePenThatPressedIt)
{
    PenSettings s;
    s.board.softKeys = 1;
    Start(1, s);
    ASSERT_TRUE(board->OnCommand(START_DUAL_SPLIT, 7000));
    // The count is of posted commands, one for each key action that is opened.
    auto presses = [&] { return rec.callsOf("PostCommand").size(); };   // each press opens a key window
    Feed(Omml(PEN2, TOUCH, 300, 12900));   // zone 5
    Feed(Omml(PEN2, TOUCH, 300, 12900));
    EXPECT_EQ(presses(), 1u) << "once per touch";
    EXPECT_EQ(board->m_pSidekey->Pending(), "bpen");
    board->OnTimerEvent(CBoardServices::TIMER_SIDEKEY);
    // Pen 1's front key while pen 2 still rests on the key.
    Feed(Omml(PEN1, FRONT, 5000, 6000));
    // Pen 2's latch is separate, so pen 1's front key still acts and clicks.
    EXPECT_EQ(mouse->log(), (Log{"down", "up"})) << "the front key clicks";
    EXPECT_EQ(board->m_pSidekey->Pending(), "front");
    board->OnTimerEvent(CBoardServices::TIMER_SIDEKEY);
    Feed(Omml(PEN1, RELEASE, 5000, 6000));
    Feed(Omml(PEN2, RELEASE, 300, 12900));
    Feed(Omml(PEN2, TOUCH, 300, 12900));
    // The three commands are bpen, front, and then bpen again after pen 2's release.
    EXPECT_EQ(presses(), 3u) << "pen 2 lifted: the key works again";
    EXPECT_EQ(board->m_pSidekey->Pending(), "bpen");
    EXPECT_TRUE(Dual().empty()) << "the key took pen 2's touches";
}

}
