// GANC and GANCWZ through their loop step.
#include "GanFixture.h"

#include "BoardServices.h"
#include "WorkCommand.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

namespace gan
{
namespace
{
using Strings = std::vector<std::string>;

TEST_F(GanTest, GancCommonModeContactsAndMidpoint)
{
    Start(22);
    Feed(Report(0x01).c(0, 7, 5000, 6000));
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down"}));
    Feed(Report(0x01).c(0, 7, 5000, 6000).c(1, 7, 7001, 8001));
    EXPECT_EQ(Last(), "move 600,700") << "integer midpoint (6000, 7000)";
    Feed(Report(0x01).c(0, 7, 5000, 6000).c(1, 3, 7000, 8000));
    EXPECT_EQ(Last(), "up") << "contact 2 in another status releases";
    // Contacts 3 and 4 are not the single pointer's.
    mouse->clear();
    Feed(Report(0x01).c(2, 7, 5000, 6000).c(3, 7, 5000, 6000));
    EXPECT_TRUE(mouse->log().empty());
}

TEST_F(GanTest, GancwzCommonModeTakesOnlyALoneContact)
{
    Start(23);
    Feed(Report(0x0A).c(0, 1, 5000, 6000).byte(53, 1));
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down"}));
    Feed(Report(0x12).c(0, 1, 5100, 6000).byte(53, 1));
    EXPECT_EQ(Last(), "move 510,600");
    Feed(Report(0x0A).c(0, 1, 5100, 6000).c(1, 1, 9000, 6000).byte(53, 2));
    EXPECT_EQ(Last(), "up") << "two down contacts release";
    mouse->clear();
    Feed(Report(0x0A).c(0, 7, 5100, 6000).byte(53, 1));
    EXPECT_TRUE(mouse->log().empty()) << "7 is not down on this board";
}

// Three contacts in a dual mode: the first tracked one drives the pointer,
// the others take pens 1 and 2; lifting the pointer's contact releases it
// and sends "ssup"; the next first tracked contact takes over unless a pen
// holds it.
TEST_F(GanTest, GancDualModeThreeContacts)
{
    Start(22);
    ASSERT_TRUE(board->OnCommand(START_DUAL_SPLIT, 5000));
    const auto three = [](int s1) {
        return Report(0x01).c(0, s1, 2000, 2000).c(1, 7, 6000, 4000).c(2, 7, 10000, 6000);
    };
    Feed(three(7));
    Feed(three(7));
    EXPECT_EQ(mouse->log(), (Log{"move 200,200", "down", "move 200,200"}));
    EXPECT_EQ(Pens(), (Strings{"1 0 600,400", "2 0 1000,600", "1 1 600,400", "2 1 1000,600"}));
    rec.clear();
    Feed(Report(0x01).c(1, 7, 6000, 4000).c(2, 7, 10000, 6000));
    EXPECT_EQ(Last(), "up");
    EXPECT_EQ(Words(), (Strings{"ssup"}));
    // The pens keep their slots and do not take the pointer.
    Feed(Report(0x01).c(1, 7, 6000, 4000).c(2, 7, 10000, 6000));
    EXPECT_EQ(Last(), "up");
    // A new contact that comes first takes it.
    Feed(Report(0x01).c(0, 7, 15000, 9000).c(1, 7, 6000, 4000).c(2, 7, 10000, 6000));
    EXPECT_EQ(Last(), "down");
    EXPECT_EQ(LastPen(), "2 1 1000,600");
    EXPECT_EQ(rec.callsOf("SendDualValues").size(), 6u);
}

TEST_F(GanTest, GancDualModeFourContactsTakeThreePens)
{
    Start(22);
    ASSERT_TRUE(board->OnCommand(START_DUAL, 5000));
    Feed(Report(0x01).c(0, 7, 2000, 2000).c(1, 7, 6000, 2000).c(2, 7, 10000, 2000).c(3, 7, 14000, 2000));
    EXPECT_EQ(mouse->log(), (Log{"move 200,200", "down"}));
    EXPECT_EQ(Pens(), (Strings{"1 0 600,200", "2 0 1000,200", "3 0 1400,200"}));
    // Off the screen: not tracked.
    rec.clear();
    Feed(Report(0x01).c(0, 7, 2000, 2000).c(1, 7, 6000, 2000).c(2, 7, 10000, 2000).c(3, 7, 32000, 2000));
    EXPECT_EQ(Pens(), (Strings{"1 1 600,200", "2 1 1000,200", "3 2 1400,200"}));
}

// (300 + 500) / 2 / 10 = 40: "moue", once per touch of contact 1.
TEST_F(GanTest, GancMultiTouchSizeClass)
{
    BoardSettings s;
    s.gesture = 1;
    Start(22, s);
    ASSERT_TRUE(board->OnCommand(START_DUAL, 5000));
    Feed(Report(0x01).c(0, 7, 2000, 2000, 300, 500));
    Feed(Report(0x01).c(0, 7, 2000, 2000, 1000, 1020));
    EXPECT_EQ(Words(), (Strings{"moue"}));
    Feed(Report(0x01).c(0, 0, 2000, 2000));
    Feed(Report(0x01).c(0, 7, 2000, 2000, 1000, 1020));
    EXPECT_EQ(Words(), (Strings{"moue", "ssup", "earh"}));
    EXPECT_EQ(Posts(CBoardServices::CMD_START_WHITEBOARD), 1);
}

Report Frame(int count, int first, int n)
{
    Report r(0x0A);
    for (int i = 0; i < n; ++i)
        r.c(i, 1, 2000 + 2000 * (first + i), 5000);
    return r.byte(53, count);
}

// Seven contacts: five in the first report, which handles nothing yet, two
// in the continuation, when the tracker takes all seven at once.
TEST_F(GanTest, GancwzFrameOfSevenOverTwoReports)
{
    BoardSettings s;
    s.gesture = 1;
    Start(23, s);
    ASSERT_TRUE(board->OnCommand(START_DUAL, 5000));
    Feed(Frame(7, 0, 5));
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_TRUE(Pens().empty());
    Feed(Frame(0, 5, 2));
    EXPECT_EQ(mouse->log(), (Log{"move 200,500", "down"}));
    EXPECT_EQ(Pens(), (Strings{"1 0 400,500", "2 0 600,500", "3 0 800,500", "4 0 1000,500", "5 0 1200,500",
                               "6 0 1400,500"}));
    EXPECT_TRUE(Words().empty()) << "a two-report frame makes no size decision";
    // A frame of one: its own report is the whole frame.
    rec.clear();
    Feed(Frame(1, 0, 1));
    EXPECT_EQ(Pens().size(), 6u) << "the six pens are lifted";
    for (const std::string& p : Pens())
        EXPECT_EQ(p.substr(1, 3), " 2 ");
    EXPECT_EQ(Words(), (Strings{"pend"})) << "(0 + 0) / 2 / 10 = 0";
    // A continuation after a frame of five or fewer scans nothing: all lifted.
    Feed(Frame(0, 0, 0));
    EXPECT_EQ(Last(), "up");
}

TEST_F(GanTest, GancwzContinuationBeforeAnyFrameAndWildCountsTrackNothing)
{
    Start(23);
    ASSERT_TRUE(board->OnCommand(START_DUAL, 5000));
    Feed(Frame(0, 0, 5));
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_TRUE(Pens().empty());
    // A count above ten is no frame of this board: it and its continuation are dropped.
    for (int count : {11, 200, 255})
    {
        SCOPED_TRACE(count);
        Feed(Frame(count, 0, 5));
        Feed(Frame(0, 5, 5));
        EXPECT_TRUE(mouse->log().empty());
        EXPECT_TRUE(Pens().empty());
    }
    // A frame of ten is taken.
    Feed(Frame(10, 0, 5));
    Feed(Frame(0, 5, 5));
    EXPECT_EQ(Pens().size(), 9u);
    EXPECT_EQ(mouse->log(), (Log{"move 200,500", "down"}));
}

Report Key(int id, int state, int x, int y)
{
    return Report(id, 16).byte(1, 0).byte(2, state).byte(3, x & 0xFF).byte(4, x >> 8).byte(5, y & 0xFF).byte(6, y >> 8);
}

TEST_F(GanTest, GancwzKeyReports)
{
    BoardSettings s;
    s.softKeys = 1;
    Start(23, s);
    Feed(Key(0x0A, 0xFF, 300, 1900));
    Feed(Key(0x12, 0xFF, 300, 1900));
    EXPECT_EQ(Presses(), (Strings{"anew"}));
    Feed(Key(0x0A, 0x00, 300, 1900));
    Feed(Key(0x0A, 0xFF, 300, 1900));
    EXPECT_EQ(Presses(), (Strings{"anew"})) << "released, then pressed again";
    Feed(Key(0x0A, 0x00, 300, 1900));
    Feed(Key(0x0A, 0xFF, 9000, 9000));
    EXPECT_TRUE(Presses().empty()) << "off the zones";
    EXPECT_TRUE(mouse->log().empty()) << "a key report never moves the pointer";
    // Split: zones 14 to 27 are user 2's, with a latch of their own.
    ASSERT_TRUE(board->OnCommand(START_DUAL_SPLIT, 5000));
    FireKey();
    Feed(Key(0x0A, 0xFF, 32467, 15100));
    Feed(Key(0x0A, 0xFF, 300, 1900));
    Feed(Key(0x0A, 0xFF, 32467, 15100));
    EXPECT_EQ(Presses(), (Strings{"rpen", "anew"}));
    // 16-byte reads are the only short ones taken.
    Feed(Key(0x0A, 0x00, 300, 1900).bytes, 15);
    Feed(Key(0x0A, 0xFF, 300, 1900));
    EXPECT_TRUE(Presses().empty()) << "the 15-byte release was dropped";
}

// Samples come from touch reports in a screen calibration and from key
// reports in a side-key calibration. A touch report's byte 2 is its contact
// id and a key report's byte 1 is unused: neither tells a lift.
TEST_F(GanTest, GancwzCalibrationTakesItsReportSize)
{
    Start(23);
    ASSERT_TRUE(board->OnCommand(START_ORIENT, 4));
    for (int i = 0; i < 12; ++i)
    {
        Feed(Report(0x0A).c(0, 1, 5000, 6000, 0, 0, 0).byte(53, 1));
        Feed(Key(0x0A, 0x00, 5000, 6000));   // ignored: no lift in between
    }
    EXPECT_EQ(rec.callsOf("SendToClient").size(), 1u) << "one point taken";
    Feed(Report(0x0A).c(0, 0, 5000, 6000).byte(53, 1));
    EXPECT_TRUE(mouse->log().empty());
    ASSERT_TRUE(board->OnCommand(END_ORIENT, 0));

    rec.clear();
    ASSERT_TRUE(board->OnCommand(START_KEY_ORIENT, 4));
    for (int i = 0; i < 12; ++i)
    {
        Feed(Key(0x12, 0xFF, 300, 1900));
        Feed(Report(0x0A).c(0, 0, 5000, 6000).byte(53, 1));   // ignored
    }
    EXPECT_EQ(rec.callsOf("SendToClient").size(), 1u) << "one key point taken";
    Feed(Key(0x0A, 0x00, 300, 1900));
    for (int i = 0; i < 12; ++i)
        Feed(Key(0x0A, 0xFF, 400, 1900));
    EXPECT_EQ(rec.callsOf("SendToClient").size(), 2u) << "the key lift let the next point start";
    EXPECT_TRUE(mouse->log().empty());
}
}

// A side-key calibration that completes while its key is still pressed: the
// rest of that press, up to its release, fires no key, and the next screen
// touch and the next key press are taken as usual.
TEST_F(GanTest, GancwzKeyReportsLeftOfASideKeyCalibrationAreDropped)
{
    BoardSettings s;
    s.softKeys = 1;
    Start(23, s);
    ASSERT_TRUE(board->OnCommand(START_KEY_ORIENT, 4));
    for (int point = 0; point < 4 && board->m_state.load() != CKVBoardWorkBase::STATE_NORMAL; ++point)
    {
        for (int i = 0; i < 12 && board->m_state.load() != CKVBoardWorkBase::STATE_NORMAL; ++i)
            Feed(Key(0x0A, 0xFF, 300, 1900));
        if (board->m_state.load() != CKVBoardWorkBase::STATE_NORMAL)
            Feed(Key(0x0A, 0x00, 300, 1900));
    }
    ASSERT_EQ(board->m_state.load(), CKVBoardWorkBase::STATE_NORMAL) << "the calibration completed";
    Presses();
    mouse->clear();
    // Back to the test's zones: the calibration's points were all one.
    m_folder->write(th::BoardConfigText("KVBoardWorkGANC", s));
    board->m_pSidekey->Load();
    for (int i = 0; i < 5; ++i)
        Feed(Key(0x0A, 0xFF, 300, 1900));   // zone 0, the same press
    Feed(Key(0x0A, 0x00, 300, 1900));
    EXPECT_TRUE(Presses().empty()) << "the calibrating press fired a key";
    Feed({Down(23, 5000, 6000), Up(23, 5000, 6000)});
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down", "up"})) << "the next touch was swallowed";
    Feed(Key(0x0A, 0xFF, 300, 1900));
    EXPECT_EQ(Presses(), (Strings{"anew"}));
}

// A frame announced before the dual mode ends and restarts is not continued
// after it: the continuation finds no frame, and the next frame's contacts
// are all new.
TEST_F(GanTest, GancwzFrameBeforeADualRestartIsNotContinued)
{
    Start(23);
    ASSERT_TRUE(board->OnCommand(START_DUAL, 5000));
    Feed(Frame(7, 0, 5));
    ASSERT_TRUE(board->OnCommand(STOP_DUAL, 0));
    ASSERT_TRUE(board->OnCommand(START_DUAL, 5000));
    Feed(Frame(0, 5, 2));
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_TRUE(Pens().empty());
    Feed(Frame(1, 0, 1));
    EXPECT_EQ(mouse->log(), (Log{"move 200,500", "down"}));
    EXPECT_TRUE(Pens().empty());
}

// Of the pen records, per slot: "downs moves ups" in the order they came.
std::map<int, std::string> PenLives(const std::vector<std::string>& pens)
{
    std::map<int, std::array<int, 3>> n;
    std::map<int, std::string> out;
    for (const std::string& p : pens)
    {
        const int slot = std::stoi(p);
        const int record = std::stoi(p.substr(p.find(' ') + 1));
        ++n[slot].at(static_cast<size_t>(record));
        // A record after the pen's up would be a second life.
        if (n[slot][2] > 0 && record != 2)
            out[slot] = "record after up";
    }
    for (const auto& [slot, c] : n)
        if (!out.count(slot))
            out[slot] = std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
    return out;
}

// A recorded touch of four fingers (x 2000 to 14000 raw, moving down from y
// 2000 to 3200 over five reports, then all lifted). Common mode: one press
// at the midpoint of the first two, one release. Dual mode: the first
// finger is the local pointer, the others pens 1 to 3 of the link, each
// down once, moved, up once.
TEST_F(GanTest, GancFourFingerRecording)
{
    const auto reports = th::ReadSequence("ganc/four.bin", 64);
    ASSERT_EQ(reports.size(), 6u);
    for (bool dual : {false, true})
    {
        SCOPED_TRACE(dual ? "dual" : "common");
        Start(22);
        if (dual)
        {
            ASSERT_TRUE(board->OnCommand(START_DUAL, 5000));
        }
        for (const Bytes& r : reports)
            Feed(r, 64);
        const Log log = mouse->log();
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[0], dual ? "move 200,200" : "move 400,200");
        EXPECT_EQ(log[1], "down");
        EXPECT_EQ(std::count(log.begin(), log.end(), "down"), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "up"), 1);
        EXPECT_EQ(log.back(), "up");
        if (dual)
        {
            EXPECT_EQ(PenLives(Pens()), (std::map<int, std::string>{{1, "1 4 1"}, {2, "1 4 1"}, {3, "1 4 1"}}));
            EXPECT_EQ(Pens().front(), "1 0 600,200");
        }
        else
            EXPECT_TRUE(Pens().empty());
        board.reset();
    }
}

// A recorded frame of seven fingers at y 5000 (x 2000 to 14000 raw), sent
// twice over two reports each, then lifted in a frame of one. Dual mode:
// the first finger is the pointer, the other six pens 1 to 6, each down and
// up once. Common mode takes a lone contact only: nothing is pressed.
TEST_F(GanTest, GancwzSevenFingerRecording)
{
    const auto reports = th::ReadSequence("gancwz/frame7.bin", 64);
    ASSERT_EQ(reports.size(), 5u);
    for (bool dual : {false, true})
    {
        SCOPED_TRACE(dual ? "dual" : "common");
        Start(23);
        if (dual)
        {
            ASSERT_TRUE(board->OnCommand(START_DUAL, 5000));
        }
        for (const Bytes& r : reports)
            Feed(r, 64);
        const Log log = mouse->log();
        if (!dual)
        {
            EXPECT_EQ(std::count(log.begin(), log.end(), "down"), 0);
            EXPECT_TRUE(Pens().empty());
            continue;
        }
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[0], "move 200,500");
        EXPECT_EQ(log[1], "down");
        EXPECT_EQ(std::count(log.begin(), log.end(), "down"), 1);
        EXPECT_EQ(log.back(), "up");
        EXPECT_EQ(PenLives(Pens()), (std::map<int, std::string>{{1, "1 1 1"}, {2, "1 1 1"}, {3, "1 1 1"},
                                                               {4, "1 1 1"}, {5, "1 1 1"}, {6, "1 1 1"}}));
        board.reset();
    }
}

// Recorded key reports of zone 0 (raw 300, 1900) under both report ids:
// pressed twice, released, pressed, released. With soft keys on its key
// fires once per press; without, never; the pointer never moves.
TEST_F(GanTest, GancwzKeyRecording)
{
    const auto reports = th::ReadSequence("gancwz/keys16.bin", 16);
    ASSERT_EQ(reports.size(), 5u);
    for (int softKeys : {1, 0})
    {
        SCOPED_TRACE(softKeys);
        BoardSettings s;
        s.softKeys = softKeys;
        Start(23, s);
        Presses();
        for (size_t i = 0; i < reports.size(); ++i)
        {
            Feed(reports[i], 16);
            if (i == 2 && softKeys)
                FireKey();   // the first press's window ends before the second
        }
        if (softKeys)
            EXPECT_EQ(Presses(), (Strings{"anew", "anew"}));
        else
            EXPECT_TRUE(Presses().empty());
        EXPECT_TRUE(mouse->log().empty());
        board.reset();
    }
}
}
