/*
 * Table-driven tests of the NUC family boards (NUC, NUC16, NUCB and NUCF), each selected by its
 * BoardType through the shared Table fixture. Each Case starts a board with its settings and runs
 * an optional setup command. It then feeds the Case's reports and compares the pointer log, the
 * words, the pen lines, the client lines and the count of posted commands. The plain board tests
 * cover the rest: splitting a frame over two reports, the contact-count clamp, each type's start
 * report and entry line, NUCB's hex echo of every report, and NUC's thresholds when there is no
 * configuration.
 */
#include "MultiTouchFixture.h"

#include "KVBoardWorkNUC.h"
#include "WorkCommand.h"

namespace mt
{
namespace
{
// The default count leaves contact slots 41 and 51 unread, giving pens 1 to 3. Raising the count
// to six before the dual full mode reads every slot, so pens 1 to 5 appear.
void SixAndDual(CKVBoardWorkMultiTouch& b)
{
    b.SetContactCount(6);
    DualFull(b);
}
// Sets the whiteboard-started flag without the dual link, which is the common mode.
// Board::TearDown clears the flag again after each case.
void Started(CKVBoardWorkMultiTouch&) { g_bSoftStarted = true; }
void StartedDual(CKVBoardWorkMultiTouch& b)
{
    g_bSoftStarted = true;
    DualFull(b);
}

// One touching contact (status 7) in slot 0 with an optional size. For example, Contact1(5000,
// 5000, 11, 11) lands at screen 500,500 with size 11.
Bytes Contact1(int x, int y, int w = 0, int h = 0, int count = 1) { return Report().slot(0, 7, x, y, w, h).count(count).bytes; }
// All zeros: no slot touches and the frame count is 0, so every contact lifts.
const Bytes kLift = Report().bytes;
// A at (100,200), B at (500,500), C at (900,900) on the screen.
const Bytes kAB = Report().slot(0, 7, 1000, 2000).slot(1, 7, 5000, 5000).count(2).bytes;
// A has lifted and B now sits in slot 0. B is matched by position, so it keeps pen slot 1 and only
// moves.
const Bytes kB = Report().slot(0, 7, 5000, 5000).count(1).bytes;
// C arrives in slot 1 beside B. It is a new contact, and in the NUC rows it takes the pointer that
// A freed.
const Bytes kBC = Report().slot(0, 7, 5000, 5000).slot(1, 7, 9000, 9000).count(2).bytes;

// Expected pen-down lines ("slot 0 x,y") for the contacts that Report().many places. Contact k
// lies at raw (1000 + 1000 k, 2000 + 500 k), which is screen (100 + 100 k, 200 + 50 k); k = 2
// gives "2 0 300,300". Contact 0 is the pointer, so pens start at 1.
Log PensDown(int first, int last)
{
    Log out;
    for (int k = first; k <= last; ++k)
        out.push_back(std::to_string(k) + " 0 " + std::to_string(100 + 100 * k) + "," + std::to_string(200 + 50 * k));
    return out;
}
// Contact 0 of Report().many, at raw 1000,2000, taking the pointer.
const Log kPointerDown = {"move 100,200", "down"};
// Three reports at one point with recognition on: nothing until the third,
// then the two held points and the third.
const Log kReplayed = {"move 500,500", "down", "move 500,500", "move 500,500"};
}

using NucTable = Table;
TEST_P(NucTable, Nuc) { Run(CKVBoardWorkNUC::BOARD_TYPE); }
INSTANTIATE_TEST_SUITE_P(
    Cases, NucTable,
    ::testing::Values(
        Case{"FourContactsIgnoreTheSlotsAt41And51", {}, DualFull, {Report().many(6).count(6).bytes}, kPointerDown, {},
             PensDown(1, 3)},
        Case{"SixContactsUseFivePens", {}, SixAndDual, {Report().many(6).count(6).bytes}, kPointerDown, {},
             PensDown(1, 5)},
        Case{"PointerLiftSendsSsupAndTheNextFreeContactTakesIt", {}, DualFull, {kAB, kB, kBC},
             {"move 100,200", "down", "up", "move 900,900", "down"}, {"ssup"},
             {"1 0 500,500", "1 1 500,500", "1 1 500,500"}},
        Case{"SizeDecidedOncePerTouch", Gesture(40, 100), DualFull,
             {Contact1(1000, 2000, 10, 10), Contact1(1000, 2000, 2, 2), kLift, Contact1(1000, 2000, 2, 2),
              Contact1(1000, 2000, 10, 10)},
             {"move 100,200", "down", "move 100,200", "up", "move 100,200", "down", "move 100,200"},
             {"moue", "ssup", "pend"}, {}},
        Case{"EdgesOfTheScreenMoveNothing", {}, nullptr, {Contact1(0, 5000), Contact1(19200, 5000), Contact1(5000, 5000)},
             {"move 500,500", "down"}, {}, {}},
        Case{"EraserBeforeTheWhiteboardStartsOnlyPosts", Gesture(40, 100), nullptr,
             {Contact1(5000, 5000, 11, 11), Contact1(5000, 5000, 11, 11), Contact1(5000, 5000, 11, 11)},
             kReplayed, {}, {}, {}, 1},
        Case{"SmallContactBeforeTheWhiteboardStartsSendsNothing", Gesture(40, 100), nullptr,
             {Contact1(5000, 5000, 2, 2), Contact1(5000, 5000, 2, 2), Contact1(5000, 5000, 2, 2)},
             kReplayed, {}, {}},
        // The same contact, size 11: x 10 = 110 is an eraser in the common
        // mode, x 8 = 88 a mouse in the dual full mode.
        Case{"CommonModeComparesSizeTimesTen", Gesture(40, 100), Started,
             {Contact1(5000, 5000, 11, 11), Contact1(5000, 5000, 11, 11), Contact1(5000, 5000, 11, 11)},
             kReplayed, {"earh"}, {}},
        Case{"DualFullComparesSizeTimesEight", Gesture(40, 100), StartedDual, {Contact1(5000, 5000, 11, 11)},
             {"move 500,500", "down"}, {"moue"}, {}},
        Case{"SizeTestSendsTheSizeToTheTool", {}, [](CKVBoardWorkMultiTouch& b) {
                 // SIZE_TEST is sent before the dual full mode. Two reports of width 11 and height
                 // 13 then give the tool a single line, "12".
                 b.OnCommand(SIZE_TEST, 1);
                 DualFull(b);
             },
             {Contact1(5000, 5000, 11, 13), Contact1(5000, 5000, 11, 13)}, {"move 500,500", "down", "move 500,500"}, {},
             {}, {"12"}}),
    [](const auto& info) { return std::string(info.param.name); });

using Nuc16Table = Table;
// NUC16 gathers up to sixteen contacts per frame over two 64-byte reports, each of which repeats
// the frame's count.
TEST_P(Nuc16Table, Nuc16) { Run(CKVBoardWorkNUC16::BOARD_TYPE); }
INSTANTIATE_TEST_SUITE_P(
    Cases, Nuc16Table,
    ::testing::Values(
        Case{"NineContactsOverTwoReports", {}, DualFull, {Report().many(6).count(9).bytes, Report().many(3, 6).count(9).bytes},
             kPointerDown, {}, PensDown(1, 8)},
        Case{"TwelveContactsOverTwoReports", {}, DualFull,
             {Report().many(6).count(12).bytes, Report().many(6, 6).count(12).bytes}, kPointerDown, {}, PensDown(1, 11)},
        Case{"FrameCountAboveSixteenDropsTheFrame", {}, DualFull,
             {Report().many(6).count(9).bytes, Report().many(3, 6).count(17).bytes, Report().many(6).count(200).bytes,
              Report().many(2).count(2).bytes},
             kPointerDown, {}, PensDown(1, 1)},
        Case{"ShortFrameDropsTheFrameInProgress", {}, DualFull,
             {Report().many(6).count(9).bytes, Report().many(2).count(2).bytes, Report().many(3, 6).count(9).bytes},
             kPointerDown, {}, PensDown(1, 1)},
        Case{"PointerOnlyFromTheFirstContact", {}, DualFull, {kAB, kB, kBC}, {"move 100,200", "down", "up"}, {"ssup"},
             {"1 0 500,500", "1 1 500,500", "1 1 500,500", "2 0 900,900"}},
        Case{"PenTrayCode", {}, nullptr, {Report().byte(1, 0x0B).bytes}, {}, {"rpen"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

using NucbTable = Table;
TEST_P(NucbTable, Nucb) { Run(CKVBoardWorkNUCB::BOARD_TYPE); }
INSTANTIATE_TEST_SUITE_P(
    Cases, NucbTable,
    ::testing::Values(
        // 150 x 0.07 = 10.5 is not below 10, 150 x 0.1 = 15 not above 30.
        Case{"MouseBetweenTheTwoFactors", Gesture(10, 30), DualFull, {Contact1(5000, 5000, 150, 150)},
             {"move 500,500", "down"}, {"moue"}, {}},
        Case{"PenBelowValue1", Gesture(10, 30), DualFull, {Contact1(5000, 5000, 100, 100)}, {"move 500,500", "down"},
             {"pend"}, {}},
        Case{"EraserAboveValue2", Gesture(10, 30), DualFull, {Contact1(5000, 5000, 400, 400)}, {"move 500,500", "down"},
             {"earh"}, {}, {}, 1},
        Case{"FrameOverTwoReports", {}, DualFull, {Report().many(6).count(9).bytes, Report().many(3, 6).count(9).bytes},
             kPointerDown, {}, PensDown(1, 8)}),
    [](const auto& info) { return std::string(info.param.name); });

using NucfTable = Table;
TEST_P(NucfTable, Nucf) { Run(CKVBoardWorkNUCF::BOARD_TYPE); }
INSTANTIATE_TEST_SUITE_P(
    Cases, NucfTable,
    ::testing::Values(Case{"SixFixedSlotsWhateverTheCount", {}, DualFull, {Report().many(6).count(16).bytes}, kPointerDown,
                           {}, PensDown(1, 5)},
                      Case{"PointerOnlyFromTheFirstContact", {}, DualFull, {kAB, kB, kBC}, {"move 100,200", "down", "up"},
                           {"ssup"}, {"1 0 500,500", "1 1 500,500", "1 1 500,500", "2 0 900,900"}}),
    [](const auto& info) { return std::string(info.param.name); });

using NucBoard = Board;

// The first report of a frame over two moves nothing; the second completes it.
TEST_F(NucBoard, FirstReportOfAFrameMovesNothing)
{
    // The port given with START_DUAL here is only a number; no link is connected.
    Start(CKVBoardWorkNUC16::BOARD_TYPE);
    board->OnCommand(START_DUAL, 7000);
    rec.clear();
    Feed(Report().many(6).count(9));
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_TRUE(Pens().empty());
    // One more report is owed to complete the nine-contact frame.
    EXPECT_EQ(board->m_iChunksLeft, 1);
    Feed(Report().many(3, 6).count(9));
    // -1 means no frame is in progress after the second report completes it.
    EXPECT_EQ(board->m_iChunksLeft, -1);
    EXPECT_EQ(mouse->log(), kPointerDown);
    // Pens 1 to 8 cover contacts 1 to 8; contact 0 drives the pointer.
    EXPECT_EQ(Pens().size(), 8u);
}

TEST_F(NucBoard, ContactCountStaysWithinOneToSix)
{
    Start(CKVBoardWorkNUC::BOARD_TYPE);
    // Pairs of (count given, count kept): values below 1 become 1, values above 6 become 6.
    const std::pair<int, int> rows[] = {{4, 4}, {6, 6}, {0, 1}, {-5, 1}, {7, 6}, {1000, 6}};
    for (const auto& [given, kept] : rows)
    {
        board->SetContactCount(given);
        EXPECT_EQ(board->m_iContactCount.load(), kept) << given;
    }
    // With one contact there are no pens: the pointer only.
    board->SetContactCount(0);
    board->OnCommand(START_DUAL, 7000);
    rec.clear();
    Feed(Report().many(6).count(6));
    EXPECT_EQ(mouse->log(), kPointerDown);
    EXPECT_TRUE(Pens().empty());
}

TEST_F(NucBoard, StartReportsAndEntryLines)
{
    struct Row
    {
        int type;
        Bytes head;
        const char* line;
    };
    // Types 12, 13, 14 and 15 with the first bytes of the last report each one writes at start;
    // the rest of the 64 bytes are zero. Only the types given a line are checked for an entry line
    // in startOutput.
    const Row rows[] = {{12, {0x06, 0x01, 0x01, 0x1F}, "**Tarvoquen**KVBoardWorkNUC::Entry()\n"},
                        {13, {0x07, 0x01, 0x01, 0x1F}, nullptr},
                        {14, {0x05, 0x0B, 0x01, 0x1F}, "nucb entry\n"},
                        {15, {0x06, 0x01, 0x01, 0x1F}, nullptr}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        Start(row.type);
        const auto writes = dev->writes();
        ASSERT_FALSE(writes.empty());
        Bytes expected(64, 0);
        std::copy(row.head.begin(), row.head.end(), expected.begin());
        EXPECT_EQ(writes.back(), expected);
        if (row.line)
        {
            EXPECT_NE(startOutput.find(row.line), std::string::npos) << startOutput;
        }
        // Destroys each board, whose teardown writes the file, before the next type starts on the
        // same fixture.
        board.reset();
    }
}

TEST_F(NucBoard, NucbPrintsEveryReportAsHex)
{
    Start(CKVBoardWorkNUCB::BOARD_TYPE);
    Bytes r(64, 0);
    r[0] = 0xAB;
    r[63] = 0x0C;
    testing::internal::CaptureStdout();
    Feed(r);
    // A read of 63 bytes is not a NUCB report, so it is neither decoded nor echoed.
    Feed(r, 63);   // dropped, not printed
    const std::string out = testing::internal::GetCapturedStdout();
    // The echo is each byte as two upper-case hex digits followed by a space, then a newline: "AB
    // ", 62 times "00 ", "0C ".
    std::string line = "AB ";
    for (int i = 1; i < 63; ++i)
        line += "00 ";
    line += "0C \n";
    EXPECT_EQ(out.find(line), 0u) << out;
    // No second match, so the report was printed exactly once.
    EXPECT_EQ(out.find(line, 1), std::string::npos);
}

// Without a readable file NUC keeps the thresholds 31 and 93.
TEST_F(NucBoard, NucWithoutConfigUsesItsFallbackThresholds)
{
    Start(CKVBoardWorkNUC::BOARD_TYPE);
    // An empty file leaves LoadConfig nothing to read, so it keeps NUC's own values.
    m_folder->write("");
    testing::internal::CaptureStdout();
    board->LoadConfig();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(board->m_iValue1.load(), 31);
    EXPECT_EQ(board->m_iValue2.load(), 93);
    // The printed line also shows that the gesture flag stays 0 without a configuration.
    EXPECT_EQ(out, "**Tarvoquen**VALUE1>>31 VALUE2>>93 m_bGesture>>0\n");
}
}
