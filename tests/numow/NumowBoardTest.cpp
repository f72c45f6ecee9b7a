#include "MultiTouchFixture.h"

#include "KVBoardWorkNUMOW.h"
#include "SidekeyProcess.h"
#include "WorkCommand.h"

namespace mt
{
namespace
{
void KeyPen(CKVBoardWorkMultiTouch& b) { b.m_bKeyPen = 1; }

// In the multi-touch layout a contact's x lies at bytes 3-4 and y at 5-6.
Bytes Slot(int status, int x, int y)
{
    return Bytes{1, static_cast<unsigned char>(status), 0, static_cast<unsigned char>(x & 0xFF),
                 static_cast<unsigned char>(x >> 8), static_cast<unsigned char>(y & 0xFF),
                 static_cast<unsigned char>(y >> 8)};
}
Bytes Long(int status, int x, int y)
{
    Bytes b = Short(status, x, y);
    b.resize(64, 0);
    return b;
}
}

using NumowTable = Table;
TEST_P(NumowTable, Numow) { Run(CKVBoardWorkNUMOW::BOARD_TYPE); }
INSTANTIATE_TEST_SUITE_P(
    Cases, NumowTable,
    ::testing::Values(
        Case{"StatusOneMovesStatusZeroReleases", {}, nullptr, {Short(1, 5000, 6000), Short(0, 5000, 6000)},
             {"move 500,600", "down", "up"}, {}, {}},
        Case{"SixtyFourByteReadIsDropped", {}, nullptr, {Long(1, 5000, 6000)}, {}, {}, {}},
        Case{"StatusSevenIsNoTouchInTheCommonMode", {}, nullptr, {Short(7, 5000, 6000)}, {}, {}, {}},
        Case{"FourthTrayKeyIsTheBluePen", {}, nullptr, {Short(0x0D, 0, 0)}, {}, {"lpen"}, {}},
        Case{"FourthTrayKeyIsTheEraserByKeyPen", {}, KeyPen, {Short(0x0D, 0, 0)}, {}, {"eare"}, {}},
        // Its reports carry no size, so the class is a pen (0 x 8 < 40).
        Case{"GestureHoldsTwoPointsAndDecidesOnTheThird", Gesture(40, 100), nullptr,
             {Short(1, 5000, 6000), Short(1, 5100, 6000), Short(1, 5200, 6000)},
             {"move 500,600", "down", "move 510,600", "move 520,600"}, {"pend"}, {}},
        Case{"DualFullPointerFromTheFirstSlot", {}, DualFull, {Slot(7, 5000, 3000), Slot(0, 0, 0)},
             {"move 500,300", "down", "up"}, {}, {}},
        Case{"OffTheScreenIsNeverTracked", {}, DualFull, {Slot(7, 30000, 3000), Slot(7, 5000, 30000), Slot(0, 0, 0)}, {},
             {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

using NumowBoard = Board;

// Status 1 in a soft side-key zone is taken by the side-key test without a
// key; status 7 there fires the key once.
TEST_F(NumowBoard, SideKeyFiresOnStatusSevenOnly)
{
    th::BoardSettings s;
    s.softKeys = 1;
    Start(CKVBoardWorkNUMOW::BOARD_TYPE, s);
    Feed(Short(1, 300, 12900));
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_EQ(board->m_pSidekey->Pending(), "");
    Feed(Short(7, 300, 12900));
    Feed(Short(7, 300, 12900));
    EXPECT_EQ(board->m_pSidekey->Pending(), "bpen");
    EXPECT_EQ(rec.callsOf("PostCommand").size(), 1u);
    EXPECT_TRUE(mouse->log().empty());
}

// In the dual full mode the side-key test reads the contact where that
// mode does (the record layout): a stroke onto a zone lets go of the button
// there, the key fires once, and the next touch presses the pointer again.
TEST_F(NumowBoard, DualFullSideKeyTakesTheStrokeOnIt)
{
    th::BoardSettings s;
    s.softKeys = 1;
    Start(CKVBoardWorkNUMOW::BOARD_TYPE, s);
    DualFull(*board);
    for (const Bytes& r : {Slot(7, 2000, 10700), Slot(7, 1950, 10700), Slot(7, 300, 10700), Slot(7, 300, 10700),
                           Slot(0, 300, 10700)})
        Feed(r);
    EXPECT_EQ(mouse->log(), (Log{"move 200,1070", "down", "move 196,1070", "up"}));
    EXPECT_EQ(board->m_pSidekey->Pending(), "mous");   // zone 4
    EXPECT_EQ(rec.callsOf("PostCommand").size(), 1u);
    mouse->clear();
    rec.clear();
    Feed(Slot(7, 8000, 8000));
    EXPECT_EQ(mouse->log(), (Log{"move 800,800", "down"}));
    EXPECT_TRUE(Pens().empty());
}

TEST_F(NumowBoard, EntryLineComesBeforeTheStartReport)
{
    Start(CKVBoardWorkNUMOW::BOARD_TYPE);
    EXPECT_NE(startOutput.find("**Tarvoquen**KVBoardWorkNUMOW::Entry()\n"), std::string::npos) << startOutput;
    const auto writes = dev->writes();
    ASSERT_FALSE(writes.empty());
    Bytes expected(64, 0);
    expected[0] = 0x06;
    expected[1] = 0x01;
    expected[2] = 0x01;
    expected[3] = 0x1F;
    EXPECT_EQ(writes.back(), expected);
}
}
