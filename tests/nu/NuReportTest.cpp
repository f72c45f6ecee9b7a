// The infrared frame report by report through the base loop's step:
// validation, the raw point, size classes, size test and averaging,
// 0xB2 handling, release, side keys and commands.
#include "NuFixture.h"

#include "ConfigXML.h"
#include "OrientProcess.h"
#include "SidekeyProcess.h"
#include "WorkCommand.h"

using namespace nu;

namespace
{
std::vector<std::string> ClientTexts(const th::RecordingServices& rec)
{
    std::vector<std::string> out;
    for (const auto& c : rec.callsOf("SendToClient"))
        out.push_back(c.text);
    return out;
}

// ---- validation -------------------------------------------------------

struct DropCase
{
    const char* name;
    int flip;     // byte whose bit 0x01 is flipped after sealing (-1: none)
    int result;   // what the read returns
    bool used;
};

class NuDrop : public Board, public ::testing::WithParamInterface<DropCase>
{
};

TEST_P(NuDrop, OnlyFullFramesWithTheirCheckByteAreUsed)
{
    const DropCase& c = GetParam();
    Start();
    Bytes f = At(0xB1, 5000, 6000);
    if (c.flip >= 0)
        f[static_cast<size_t>(c.flip)] ^= 0x01;
    Feed(f, c.result);
    if (c.used)
        EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down"}));
    else
        EXPECT_TRUE(mouse->log().empty());
    EXPECT_TRUE(rec.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Frames, NuDrop,
    ::testing::Values(DropCase{"valid", -1, 16, true},
                      DropCase{"byte0_flipped", 0, 16, false},
                      DropCase{"status_flipped", 2, 16, false},
                      DropCase{"weight_flipped", 14, 16, false},
                      DropCase{"check_flipped", 15, 16, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the raw point through the loop -----------------------------------

struct PointCase
{
    const char* name;
    Bytes frame;
    double rawX, rawY;
};

class NuPoint : public Board, public ::testing::WithParamInterface<PointCase>
{
};

TEST_P(NuPoint, RawPointReachesThePointer)
{
    const PointCase& c = GetParam();
    Start();
    Feed(c.frame);
    EXPECT_EQ(board->m_dRawX, c.rawX);
    EXPECT_EQ(board->m_dRawY, c.rawY);
    const std::string move = "move " + std::to_string(static_cast<int>(c.rawX / 10)) + "," +
                             std::to_string(static_cast<int>(c.rawY / 10));
    EXPECT_EQ(mouse->log(), (Log{move, "down"}));
}

INSTANTIATE_TEST_SUITE_P(Edges, NuPoint,
    ::testing::Values(
        PointCase{"odd_x", Frame(0xB1, 100, 128, 103, 128, 100, 128, 104, 128), 101 * 256 + 127, 102 * 256 + 127},
        PointCase{"even_x", Frame(0xB1, 100, 128, 104, 128, 100, 128, 104, 128), 101 * 256 + 253, 102 * 256 + 127},
        PointCase{"zero_weights", Frame(0xB1, 100, 0, 103, 0, 100, 0, 104, 0), 101 * 256, 102 * 256}),
    [](const auto& info) { return std::string(info.param.name); });

// A release frame is parsed too, but the pointer lets go where it last was.
TEST_F(Board, ReleaseLetsGoAtTheLastTouch)
{
    Start();
    Feed({At(0xB1, 5000, 6000), At(0xB1, 5200, 6100)});
    mouse->clear();
    Feed(Release());
    EXPECT_EQ(mouse->log(), (Log{"up"}));
    EXPECT_EQ(board->m_iScreenX, 520);
    EXPECT_EQ(board->m_dRawX, 0.0);
}

// However a still touch ended (its release, or the board's loss), the next
// stroke is filtered as on a fresh board, not in the still mode the last
// touch ended in.
TEST_F(Board, AStrokeAfterAStillTouchIsFilteredAfresh)
{
    // What the pointer does with a stroke to the right.
    auto stroke = [this] {
        mouse->clear();
        for (int i = 0; i < 16; ++i)
            Feed(At(0xB1, 5000 + 300 * i, 6000));
        Feed(Release());
        return mouse->log();
    };
    Start();
    const Log fresh = stroke();
    for (const char* ending : {"release", "board lost"})
    {
        SCOPED_TRACE(ending);
        Start();
        for (int i = 0; i < 14; ++i)
            Feed(At(0xB1, 5000, 6000));
        if (std::string(ending) == "release")
            Feed(Release());
        else
        {
            for (int i = 0; i < 3 * CKVBoardWorkBase::MissLimit(); ++i)
                Feed(Bytes(16, 0), 0);
            // The first frame back, then the exchange that greets it.
            dev->script(Release());
            ScriptShortExchange(*dev);
            testing::internal::CaptureStdout();
            board->ReadStep();
            testing::internal::GetCapturedStdout();
        }
        EXPECT_EQ(stroke(), fresh);
    }
}

// A status outside 0xB0..0xBF and 0xAA has no slot.
TEST_F(Board, OtherStatusesDoNothing)
{
    Start();
    for (int status : {0xA0, 0xC0, 0xF8, 0x00, 0xAB})
        Feed(At(status, 5000, 6000));
    EXPECT_TRUE(mouse->log().empty());
    EXPECT_TRUE(rec.calls().empty());
}

// ---- size classes ---------------------------------------------------------

struct SizeCase
{
    const char* name;
    int gesture;
    int firstStatus;
    int diameter;
    std::vector<std::string> calls;   // "OnSend word" and "PostCommand n", in order
};

class NuSize : public Board, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(NuSize, FirstReportOfATouchIsSorted)
{
    const SizeCase& c = GetParam();
    Settings s;
    s.gesture = c.gesture;
    s.value1 = 40;
    s.value2 = 90;
    Start(s);
    // Two touches: each decides once, on its first report.
    for (int touch = 0; touch < 2; ++touch)
    {
        rec.clear();
        Feed({Sized(c.firstStatus, c.diameter), Sized(0xB1, c.diameter), Sized(0xB1, 40)});
        std::vector<std::string> calls;
        for (const auto& call : rec.calls())
        {
            if (call.what == "OnSend")
                calls.push_back("OnSend " + call.text);
            else if (call.what == "PostCommand")
                calls.push_back("PostCommand " + std::to_string(call.args[0]));
            else
                calls.push_back(call.what);
        }
        EXPECT_EQ(calls, c.calls) << "touch " << touch;
        Feed(Release());
    }
}

INSTANTIATE_TEST_SUITE_P(Thresholds, NuSize,
    ::testing::Values(SizeCase{"d8_pen", 1, 0xB1, 8, {"OnSend pend"}},
                      SizeCase{"d18_mouse", 1, 0xB1, 18, {"OnSend moue"}},
                      SizeCase{"d19_eraser", 1, 0xB1, 19, {"PostCommand 0", "OnSend earh"}},
                      SizeCase{"d7_pen", 1, 0xB1, 7, {"OnSend pend"}},
                      SizeCase{"gesture_off", 0, 0xB1, 19, {}},
                      SizeCase{"first_b2", 1, 0xB2, 8, {}},
                      SizeCase{"first_b3", 1, 0xB3, 8, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Board, SizeTestAdvisesEachNewTouchsDiameter)
{
    Settings s;
    s.gesture = 1;
    Start(s);
    ASSERT_TRUE(board->OnCommand(SIZE_TEST, 1));
    Feed({Sized(0xB1, 18), Sized(0xB1, 30), Release(), Sized(0xB1, 7)});
    EXPECT_EQ(ClientTexts(rec), (std::vector<std::string>{"18", "7"}));
    EXPECT_TRUE(rec.sentWords().empty()) << "no size class in the test mode";
    ASSERT_TRUE(board->OnCommand(SIZE_TEST, 0));
    rec.clear();
    Feed({Release(), Sized(0xB1, 8)});
    EXPECT_EQ(rec.sentWords(), (std::vector<std::string>{"pend"}));
    EXPECT_FALSE(board->OnCommand(SIZE_TEST, 2));
}

// ---- averaging ----------------------------------------------------------

// Mode 2 collects diameters 3 to 20 of one held touch; the 0xB1 after the
// thirtieth sends their average and ends the mode.
TEST_F(Board, AveragingCollectsThirtyHeldDiametersInItsWindow)
{
    Start();
    ASSERT_TRUE(board->OnCommand(SIZE_AUTO, 2));
    int sum = 0;
    for (int i = 0; i < 30; ++i)
    {
        const int d = 3 + (i * 7) % 18;   // 3..20
        sum += d;
        // Before the sample: any 0xB1 after the thirtieth sends the average.
        Feed(Sized(0xB1, i % 2 ? 2 : 21));   // outside the window: skipped
        Feed(Sized(0xB2, 10));               // not a held report
        Feed(Sized(0xB1, d));
    }
    EXPECT_TRUE(ClientTexts(rec).empty()) << ::testing::PrintToString(ClientTexts(rec));
    Feed(Sized(0xB1, 50));
    EXPECT_EQ(ClientTexts(rec), (std::vector<std::string>{std::to_string(sum / 30)}));
    EXPECT_EQ(board->m_iAutoMode.load(), 0);
    Feed(Sized(0xB1, 10));
    EXPECT_EQ(ClientTexts(rec).size(), 1u) << "one average per arming";
    EXPECT_TRUE(rec.sentWords().empty());
}

TEST_F(Board, ReleaseBeforeThirtyRestartsTheCount)
{
    Start();
    ASSERT_TRUE(board->OnCommand(SIZE_AUTO, 1));
    for (int i = 0; i < 29; ++i)
        Feed(Sized(0xB1, 4));
    Feed(Release());
    for (int i = 0; i < 30; ++i)
        Feed(Sized(0xB1, 8));
    EXPECT_TRUE(ClientTexts(rec).empty());
    Feed(Sized(0xB1, 8));
    EXPECT_EQ(ClientTexts(rec), (std::vector<std::string>{"8"})) << "only the second touch's samples";
}

struct AutoCase
{
    int value;
    bool accepted;
    int min, max;
};

class NuAuto : public Board, public ::testing::WithParamInterface<AutoCase>
{
};

TEST_P(NuAuto, WindowOfEachMode)
{
    const AutoCase& c = GetParam();
    Start();
    ASSERT_TRUE(board->OnCommand(SIZE_AUTO, 3));
    Feed(Sized(0xB1, 40));   // one sample held, then the new arming
    EXPECT_EQ(board->OnCommand(SIZE_AUTO, c.value), c.accepted);
    Feed(Bytes(16, 0), 0);   // the work thread's next pass
    if (!c.accepted)
    {
        EXPECT_EQ(board->m_iAutoMode.load(), 3);
        EXPECT_EQ(board->m_iAutoCount.load(), 1);
        return;
    }
    EXPECT_EQ(board->m_iAutoMode.load(), c.value);
    EXPECT_EQ(board->m_iAutoMin.load(), c.min);
    EXPECT_EQ(board->m_iAutoMax.load(), c.max);
    EXPECT_EQ(board->m_iAutoCount.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, NuAuto,
    ::testing::Values(AutoCase{0, true, 0, 0}, AutoCase{1, true, 0, 10}, AutoCase{2, true, 3, 20},
                      AutoCase{3, true, 10, 80}, AutoCase{4, false, 0, 0}, AutoCase{-1, false, 0, 0}),
    [](const auto& info) { return "value_" + std::to_string(info.param.value + 1); });

// ---- 0xB2 -------------------------------------------------------------------

// The first 0xB2 after a standing report, a release or the start is
// dropped; once moving, each moves. The count is not reset between touches,
// so a touch that ended after exactly one 0xB2 lets the next touch's first
// 0xB2 through.
TEST_F(Board, FirstMoveReportAfterAStandingOneIsDropped)
{
    Start();
    Feed(At(0xB2, 5000, 6000));
    EXPECT_TRUE(mouse->log().empty()) << "the first 0xB2 is dropped";
    Feed(At(0xB2, 5100, 6000));
    EXPECT_EQ(mouse->log(), (Log{"move 510,600", "down"}));
    Feed({At(0xB2, 5200, 6000), Release()});
    mouse->clear();
    Feed({At(0xB1, 7000, 6000), At(0xB2, 7100, 6000), Release()});
    EXPECT_EQ(mouse->log(), (Log{"move 700,600", "down", "up"})) << "the 0xB2 after a standing report is dropped";
    mouse->clear();
    Feed(At(0xB2, 9000, 6000));
    EXPECT_EQ(mouse->log(), (Log{"move 900,600", "down"})) << "the count stood at 1 from the last touch";
}

// ---- side keys ----------------------------------------------------------

// The frame's raw x reaches 65535 at its right edge; zones there are stored
// and hit without the wrap that other boards apply above 60000.
TEST_F(Board, SideKeysInTheRightColumnFire)
{
    Settings s;
    s.softKeys = 1;
    Start(s);
    {
        CConfigXML config;
        ASSERT_TRUE(config.Load(m_folder->configPath().c_str()));
        std::vector<PointD> zones(28);
        ASSERT_TRUE(config.GetDoublePairs("KVBoardWorkNU", "HOTKEY", "key", 28, zones.data()));
        for (int i = 14; i < 28; ++i)
            zones[static_cast<size_t>(i)].x = 65000;
        ASSERT_TRUE(config.SetDoublePairs("KVBoardWorkNU", "HOTKEY", "key", 28, zones.data()));
        ASSERT_TRUE(config.Save());
    }
    board->m_pSidekey->Load();
    Feed(At(0xB1, 65000, 1900 + 2200 * 2));   // zone 16
    EXPECT_EQ(board->m_pSidekey->Pending(), "prev");
    EXPECT_TRUE(mouse->log().empty());
}

// A side-key calibration on this board stores the right column's x as read.
TEST_F(Board, SideKeyCalibrationStoresTheRightColumnUnwrapped)
{
    Settings s;
    s.softKeys = 1;
    s.recvSize = 3;
    Start(s);
    ASSERT_TRUE(board->OnCommand(START_KEY_ORIENT, 4));
    const int points[4][2] = {{300, 3000}, {300, 30000}, {65000, 3000}, {65000, 30000}};
    for (const auto& p : points)
    {
        for (int i = 0; i < 12 + 3 + 1; ++i)
            Feed(At(0xB1, p[0], p[1]));
        Feed(Release());
    }
    EXPECT_EQ(board->m_state.load(), 0) << "calibration finished";
    const std::string xml = m_folder->read();
    EXPECT_NE(xml.find("(65000.000000,"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("(-535"), std::string::npos) << xml;
}

// A screen calibration takes only 0xB1 reports, skipping 12 per point; the
// completing touch is not input, and the next touch is sorted as usual.
TEST_F(Board, ScreenCalibrationThenTheNextTouchIsSorted)
{
    Settings s;
    s.gesture = 1;
    s.recvSize = 3;
    Start(s);
    ASSERT_TRUE(board->OnCommand(START_ORIENT, 4));
    const int points[4][2] = {{2000, 2000}, {2000, 30000}, {30000, 2000}, {30000, 30000}};
    for (const auto& p : points)
    {
        Feed(At(0xB2, p[0], p[1]));   // not a held report: not a sample
        for (int i = 0; i < 12 + 3 + 1; ++i)
            Feed(At(0xB1, p[0], p[1]));
        Feed(At(0xB1, p[0], p[1]));
        Feed(Release());
    }
    EXPECT_EQ(board->m_state.load(), 0);
    EXPECT_EQ(ClientTexts(rec), (std::vector<std::string>(4, "fin")));
    EXPECT_EQ(mouse->log(), (Log{"move 3000,3000"})) << "only the move to the last point";
    EXPECT_TRUE(rec.sentWords().empty());
    Feed(Sized(0xB1, 8));
    EXPECT_EQ(rec.sentWords(), (std::vector<std::string>{"pend"}));
}

// ---- commands -----------------------------------------------------------

// A reload reads the file and tells the frame the switch, from the work
// thread's next pass; the next touch is sorted by the new thresholds.
TEST_F(Board, ReloadTakesEffectOnTheNextTouch)
{
    Settings s;
    s.gesture = 0;
    Start(s);
    s.gesture = 1;
    s.value1 = 100;
    m_folder->write(th::BoardConfigText("KVBoardWorkNU", s));
    ASSERT_TRUE(board->Command(RELOAD_DRIVERSET, 0));
    EXPECT_TRUE(NewWrites().empty()) << "nothing written from the caller's thread";
    Feed(Sized(0xB1, 19));
    EXPECT_EQ(NewWrites(), (std::vector<Bytes>{Command(0xAB)}));
    EXPECT_EQ(rec.sentWords(), (std::vector<std::string>{"pend"}));
    EXPECT_EQ(board->m_iValue1.load(), 100);
}

// The switch is sent at start: gesture-off unless GESTURE_T is 1.
TEST_F(Board, StartTellsTheFrameTheSwitch)
{
    for (int gesture : {0, 1, 2})
    {
        SCOPED_TRACE(gesture);
        Settings s;
        s.gesture = gesture;
        board.reset();
        Start(s);
        const auto all = dev->writes();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all[0], Command(gesture == 1 ? 0xAB : 0xAC));
        EXPECT_NE(startOutput.find("*****VALUE1=40 VALUE2=100 m_bGesture=" + std::to_string(gesture)),
                  std::string::npos) << startOutput;
    }
}
}
