// The calibration collector: skipping, averaging, completion, storage.
#include "OrientConfig.h"
#include "OrientProcess.h"

#include "ConfigXML.h"
#include "HookClock.h"
#include "RecordingServices.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

using orienttest::ConfigXml;

namespace
{

// Keeps the settings file as it was when each "fin" went out.
class FinSnapshots : public th::RecordingServices
{
public:
    // Holds the settings-file path that each SendToClient call reads back.
    explicit FinSnapshots(std::string path) : m_path(std::move(path)) {}
    // Reads the file before passing the call on to the recorder, so each entry in filesAtFin is
    // the file as it stood when that message went out.
    void SendToClient(const wxString& text) override
    {
        filesAtFin.push_back(th::ReadFile(m_path));
        th::RecordingServices::SendToClient(text);
    }
    std::vector<std::string> filesAtFin;

private:
    std::string m_path;
};

// Fixture for most tests here: each test starts with a zero load pause and a hooked clock starting
// at 1000.
class OrientTest : public ::testing::Test
{
protected:
    void SetUp() override { CConfigXML::SetLoadPause(0); }

    // One touch of n reports at (x, y), then the pen-up.
    static int Touch(COrientProcess& p, int n, int x, int y, bool* finished = nullptr)
    {
        // Counts the AddSample calls that return true. In these tests only the report that
        // completes the last point of a whole calibration returns true, so a touch yields 0 or 1.
        int trueCount = 0;
        for (int i = 0; i < n; ++i)
            trueCount += p.AddSample(x, y) ? 1 : 0;
        // The pen-up lets the next touch record a new point; without it, reports after a finished
        // point are ignored.
        p.ResetTouch();
        if (finished)
            *finished = trueCount > 0;
        return trueCount;
    }

    th::HookClock m_clock{1000};
};

// Every SendToClient call counts as one fin; the tests that check the text expect "fin" each time.
int FinCount(const th::RecordingServices& rec) { return static_cast<int>(rec.callsOf("SendToClient").size()); }

// ---- skipping and the report that completes a point ----

struct SkipCase
{
    const char* workType;
    // Reports at the start of each touch that are not recorded; it differs per board type.
    int skip;
};

// Lets gtest name the case by its board in failure output.
void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.workType; }

class OrientSkipTest : public OrientTest, public ::testing::WithParamInterface<SkipCase>
{
};

TEST_P(OrientSkipTest, RecordsReportsAfterTheSkipAndCompletesOnTheNextOne)
{
    const SkipCase& c = GetParam();
    th::ConfigFolder folder(ConfigXml(c.workType, 20));
    th::RecordingServices rec;
    COrientProcess p(c.workType);
    // The skip count comes from the board type given to the constructor, before Start.
    EXPECT_EQ(p.SkipCount(), c.skip);
    p.Start(4, 1);
    ASSERT_EQ(p.RecvSize(), 20);

    // skip + 20 reports: nothing completes, and the next touch starts again.
    for (int i = 1; i <= c.skip + 20; ++i)
        EXPECT_FALSE(p.AddSample(i, 5 * i));
    // Completion needs report skip + 21, so skip + 20 reports on their own send nothing.
    EXPECT_EQ(FinCount(rec), 0);
    p.ResetTouch();
    // The pen-up throws away the unfinished point, so no point is done.
    EXPECT_EQ(p.DoneCount(), 0);

    // Report k carries x = k. Skipped reports and the completing one are far
    // off, so any of them in the average would show.
    for (int k = 1; k <= c.skip + 21; ++k)
    {
        // For skip 8, reports 9..28 are recorded. Dropping 9 and 28 leaves 10..27, whose mean is
        // 18.5, which is skip + 10.5.
        const bool recorded = k > c.skip && k <= c.skip + 20;
        const int x = recorded ? k : 90000;
        EXPECT_FALSE(p.AddSample(x, recorded ? 2 * k : 90000)) << k;
        // The fin goes out on the completing report itself, and not before.
        EXPECT_EQ(FinCount(rec), k == c.skip + 21 ? 1 : 0) << k;
    }
    // Recorded skip+1 .. skip+20; the extremes dropped: mean of skip+2 .. skip+19.
    EXPECT_DOUBLE_EQ(p.Result(0).x, c.skip + 10.5);
    EXPECT_DOUBLE_EQ(p.Result(0).y, 2 * (c.skip + 10.5));
    EXPECT_EQ(p.DoneCount(), 1);
}

// NUK and GAN skip 8 reports, NU skips 12.
INSTANTIATE_TEST_SUITE_P(Boards, OrientSkipTest,
    ::testing::Values(SkipCase{"KVBoardWorkNUK", 8}, SkipCase{"KVBoardWorkGAN", 8}, SkipCase{"KVBoardWorkNU", 12}),
    [](const auto& info) { return std::string(info.param.workType); });

// ---- averaging ----

struct AverageCase
{
    const char* name;
    // The five recorded x values; y is derived from them in reverse order.
    int x[5];
    double expectX;
};

void PrintTo(const AverageCase& c, std::ostream* os) { *os << c.name; }

class OrientAverageTest : public OrientTest, public ::testing::WithParamInterface<AverageCase>
{
};

TEST_P(OrientAverageTest, DropsOneLargestAndOneSmallestPerCoordinate)
{
    const AverageCase& c = GetParam();
    th::ConfigFolder folder(ConfigXml("KVBoardWorkNUK", 5));
    th::RecordingServices rec;
    COrientProcess p("KVBoardWorkNUK");
    // With size 5, a point takes 8 skipped, 5 recorded and 1 completing report.
    p.Start(4, 1);
    for (int i = 0; i < 8; ++i)
        p.AddSample(0, 0);
    // y runs the other way round, so the two coordinates are judged apart.
    for (int i = 0; i < 5; ++i)
        p.AddSample(c.x[i], c.x[4 - i] + 1000);
    // The completing report is not part of the average, so its (0, 0) does not pull the result.
    p.AddSample(0, 0);
    ASSERT_EQ(p.DoneCount(), 1);
    // Spread drops 100 and 140, leaving 101, 102 and 103, mean 102. DuplicateExtremes drops only
    // one 100 and one 140, leaving 100, 102 and 140.
    EXPECT_DOUBLE_EQ(p.Result(0).x, c.expectX);
    // The reversed y list holds the same values plus 1000, so after the same drops its mean is
    // expectX + 1000.
    EXPECT_DOUBLE_EQ(p.Result(0).y, c.expectX + 1000);
}

INSTANTIATE_TEST_SUITE_P(Samples, OrientAverageTest,
    ::testing::Values(AverageCase{"Spread", {100, 101, 102, 103, 140}, 102.0},
                      AverageCase{"Unordered", {140, 102, 100, 103, 101}, 102.0},
                      AverageCase{"DuplicateExtremes", {100, 100, 102, 140, 140}, (100 + 102 + 140) / 3.0},
                      AverageCase{"AllEqual", {7, 7, 7, 7, 7}, 7.0},
                      AverageCase{"Negative", {-10, -20, -30, -40, -50}, -30.0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- one point per touch, completion, storage ----

TEST_F(OrientTest, ReportsAfterAFinishedPointAreIgnoredUntilThePenUp)
{
    th::ConfigFolder folder(ConfigXml("KVBoardWorkNUK", 20));
    th::RecordingServices rec;
    COrientProcess p("KVBoardWorkNUK");
    p.Start(4, 1);
    // 29 = 8 skipped + 20 recorded + 1 completing. The other 200 reports come after the point is
    // done and before any pen-up, and add nothing.
    for (int i = 0; i < 29 + 200; ++i)
        EXPECT_FALSE(p.AddSample(500, 600));
    EXPECT_EQ(FinCount(rec), 1);
    EXPECT_EQ(p.DoneCount(), 1);
    p.ResetTouch();
    // The second touch completes point 1, and its mean of 700 shows none of the first touch's
    // reports carried over.
    Touch(p, 29, 700, 800);
    EXPECT_EQ(FinCount(rec), 2);
    EXPECT_DOUBLE_EQ(p.Result(1).x, 700.0);
}

TEST_F(OrientTest, ScreenCalibrationSavesFinsFirstAndKeepsHigherDots)
{
    th::ConfigFolder folder(ConfigXml("KVBoardWorkNUK", 5));
    FinSnapshots rec(folder.configPath());
    const std::string before = folder.read();
    COrientProcess p("KVBoardWorkNUK");
    p.Start(4, 1);

    // For point p, the recorded x values are 100+p .. 103+p and 140+p. Dropping 100+p and 140+p
    // leaves a mean of 102+p, so dot0 is 102 and dot3 is 105.
    const int xs[4] = {100, 101, 102, 103};
    int trues = 0;
    for (int point = 0; point < 4; ++point)
    {
        // 8 skipped, 5 recorded: 100, 101, 102, 103, 140 (+ point), 1 completing.
        for (int i = 0; i < 8; ++i)
            trues += p.AddSample(9, 9);
        for (int x : xs)
            trues += p.AddSample(x + point, 2000 + 10 * point);
        trues += p.AddSample(140 + point, 2000 + 10 * point);
        trues += p.AddSample(9, 9);
        // trues is cumulative, so it stays 0 until the completing report of the fourth point.
        EXPECT_EQ(trues, point == 3 ? 1 : 0) << point;
        p.ResetTouch();
    }
    EXPECT_FALSE(p.IsCollecting());
    EXPECT_FALSE(p.AddSample(1, 1));   // complete: idle

    // One "fin" per point, the last before the file changed.
    ASSERT_EQ(rec.filesAtFin.size(), 4u);
    // The fourth fin saw the unchanged file, so every fin goes out before the settings are
    // written.
    EXPECT_EQ(rec.filesAtFin[3], before);
    const auto calls = rec.calls();
    ASSERT_FALSE(calls.empty());
    // The conversion reload is the last call of all and happens once, after the write.
    EXPECT_EQ(calls.back().what, "ReloadConversion");
    EXPECT_EQ(rec.callsOf("ReloadConversion").size(), 1u);
    for (const auto& fin : rec.callsOf("SendToClient"))
        EXPECT_EQ(fin.text, "fin");

    CConfigXML config;
    ASSERT_TRUE(config.Load("Config/config.xml"));
    int dotNum = 0;
    config.GetInt("KVBoardWorkNUK", "coordinate", "dotNum", dotNum, 0);
    // dotNum becomes the new count, 4, while dot4..dot19 of the stored 20-point calibration stay.
    EXPECT_EQ(dotNum, 4);
    TiXmlElement* e = config.FindElement("KVBoardWorkNUK", "coordinate");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->Attribute("dot0"), "(102.000000,2000.000000)");
    EXPECT_STREQ(e->Attribute("dot1"), "(103.000000,2010.000000)");
    EXPECT_STREQ(e->Attribute("dot3"), "(105.000000,2030.000000)");
    // Dots of the older, larger calibration are left alone.
    EXPECT_STREQ(e->Attribute("dot4"), "(1004.000000,2004.000000)");
    EXPECT_STREQ(e->Attribute("dot19"), "(1019.000000,2019.000000)");
}

TEST_F(OrientTest, SideKeyCalibrationStoresTheTwentyEightZones)
{
    th::ConfigFolder folder(ConfigXml("KVBoardWorkNUK", 20));
    th::RecordingServices rec;
    COrientProcess p("KVBoardWorkNUK");
    // Mode 2 takes four corner touches and stores 28 key zones instead of screen dots.
    p.Start(4, 2);
    const int corners[4][2] = {{100, 200}, {100, 1500}, {3000, 210}, {3000, 1510}};
    int trues = 0;
    for (const auto& c : corners)
        trues += Touch(p, 29, c[0], c[1]);
    // Only the fourth corner's completing report returns true.
    EXPECT_EQ(trues, 1);
    EXPECT_EQ(FinCount(rec), 4);
    EXPECT_EQ(rec.callsOf("ReloadConversion").size(), 1u);

    // After storing, Result(1) holds zone 1 rather than the second corner: (1500 - 200) / 13 = 100
    // per zone, so 200 + 100 = 300.
    EXPECT_DOUBLE_EQ(p.Result(1).y, 300.0);
    CConfigXML config;
    ASSERT_TRUE(config.Load("Config/config.xml"));
    TiXmlElement* e = config.FindElement("KVBoardWorkNUK", "HOTKEY");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->Attribute("key0"), "(100.000000,200.000000)");
    EXPECT_STREQ(e->Attribute("key1"), "(100.000000,300.000000)");
    EXPECT_STREQ(e->Attribute("key13"), "(100.000000,1500.000000)");
    EXPECT_STREQ(e->Attribute("key14"), "(3000.000000,210.000000)");
    // The right column runs from 210 at key14 in steps of (1510 - 210) / 13 = 100, so key20 = 210
    // + 6 * 100 = 810.
    EXPECT_STREQ(e->Attribute("key20"), "(3000.000000,810.000000)");
    EXPECT_STREQ(e->Attribute("key27"), "(3000.000000,1510.000000)");
    // 14 zones per side give keys 0..27 only.
    EXPECT_EQ(e->Attribute("key28"), nullptr);
    // The screen calibration is not touched.
    int dotNum = 0;
    config.GetInt("KVBoardWorkNUK", "coordinate", "dotNum", dotNum, 0);
    // A side-key run leaves the coordinate element's dotNum at the stored 20.
    EXPECT_EQ(dotNum, 20);
}

TEST_F(OrientTest, SideKeySamplesUseTheWrappedRawX)
{
    th::ConfigFolder folder(ConfigXml("KVBoardWorkNUK", 20));
    th::RecordingServices rec;
    COrientProcess p("KVBoardWorkNUK");
    p.Start(4, 2);
    // Left of the board's zero the raw x wraps to just below 65535; a touch
    // there may mix wrapped and unwrapped reports.
    for (int i = 0; i < 8; ++i)
        p.AddSample(65530, 200);
    // Even i report 0 and odd i report 65530, so ten reports of each are recorded.
    for (int i = 0; i < 20; ++i)
        p.AddSample(i % 2 ? 65530 : 0, 200);
    // The completing report; the pen-up that follows starts the next corner.
    p.AddSample(65530, 200);
    p.ResetTouch();
    EXPECT_DOUBLE_EQ(p.Result(0).x, -2.5);   // nine -5, nine 0 after dropping one of each
    Touch(p, 29, 65530, 1500);
    Touch(p, 29, 3000, 210);
    Touch(p, 29, 3000, 1510);
    // The second left corner at raw 65530 becomes zone 13's x of -5.
    EXPECT_DOUBLE_EQ(p.Result(13).x, -5.0);
    EXPECT_DOUBLE_EQ(p.Result(0).x, -2.5);
}

TEST_F(OrientTest, ScreenCalibrationKeepsRawXAsReported)
{
    th::ConfigFolder folder(ConfigXml("KVBoardWorkNUK", 20));
    th::RecordingServices rec;
    COrientProcess p("KVBoardWorkNUK");
    p.Start(4, 1);
    // In screen mode, 65530 is averaged as it is, with no wrapping.
    Touch(p, 29, 65530, 100);
    EXPECT_DOUBLE_EQ(p.Result(0).x, 65530.0);
}

struct MissingElementCase
{
    const char* name;
    int mode;
    bool withCoordinate;
    // Leaves out the element that the mode in this case would write.
    bool withHotkey;
};

void PrintTo(const MissingElementCase& c, std::ostream* os) { *os << c.name; }

class OrientMissingElementTest : public OrientTest, public ::testing::WithParamInterface<MissingElementCase>
{
};

TEST_P(OrientMissingElementTest, LeavesTheFileByteIdentical)
{
    const MissingElementCase& c = GetParam();
    th::ConfigFolder folder(ConfigXml("KVBoardWorkNUK", 20, c.withCoordinate, c.withHotkey));
    // Odd spacing that a rewrite would normalise.
    const std::string before = folder.read() + "<!--  keep   -->\n";
    folder.write(before);
    th::RecordingServices rec;
    COrientProcess p("KVBoardWorkNUK");
    // NoCoordinate runs the screen mode with no coordinate element, NoHotkey runs the side-key
    // mode with no HOTKEY element.
    p.Start(4, c.mode);
    int trues = 0;
    for (int i = 0; i < 4; ++i)
        trues += Touch(p, 29, 100 * i, 200);
    EXPECT_EQ(trues, 1);
    EXPECT_EQ(folder.read(), before);
    // Even when nothing is stored, the conversion is still reloaded once.
    EXPECT_EQ(rec.callsOf("ReloadConversion").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Elements, OrientMissingElementTest,
    ::testing::Values(MissingElementCase{"NoCoordinate", 1, false, true},
                      MissingElementCase{"NoHotkey", 2, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrientTest, NoSettingsFileCollectsWithTheDefaultSizeAndSavesNothing)
{
    th::TempDir dir;
    // An empty working directory, so there is no Config/config.xml to read.
    th::ScopedCwd cwd(dir.path());
    th::RecordingServices rec;
    COrientProcess p("KVBoardWorkNUK");
    testing::internal::CaptureStdout();
    p.Start(4, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    // With no file, the stored size reads as 0 and falls back to 20.
    EXPECT_NE(out.find("ORIENT_RECV_DATA_SIZE 0 is not in 3..200, using 20"), std::string::npos) << out;
    int trues = 0;
    for (int i = 0; i < 4; ++i)
        trues += Touch(p, 29, 100, 200);
    EXPECT_EQ(trues, 1);
    // Collecting still completes, but no settings file is created.
    EXPECT_FALSE(th::FileExists(dir.file("Config/config.xml")));
}

// ---- settings and requests it cannot use ----

struct RecvSizeCase
{
    const char* name;
    // 0 and above are written as the attribute value.
    int stored;   // -1: attribute missing
    int used;
    bool warned;
};

void PrintTo(const RecvSizeCase& c, std::ostream* os) { *os << c.name; }

class OrientRecvSizeTest : public OrientTest, public ::testing::WithParamInterface<RecvSizeCase>
{
};

TEST_P(OrientRecvSizeTest, SizesOutsideThreeToTwoHundredUseTwenty)
{
    const RecvSizeCase& c = GetParam();
    th::ConfigFolder folder(ConfigXml("KVBoardWorkNUK", c.stored));
    th::RecordingServices rec;
    COrientProcess p("KVBoardWorkNUK");
    testing::internal::CaptureStdout();
    p.Start(4, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(p.RecvSize(), c.used);
    // The warning carries the **KVLog** prefix and is printed only when the fallback is used.
    EXPECT_EQ(out.find("**KVLog**ORIENT_RECV_DATA_SIZE") != std::string::npos, c.warned) << out;
    // A point needs exactly 8 + size + 1 reports.
    for (int i = 0; i < 8 + c.used; ++i)
        p.AddSample(50, 60);
    EXPECT_EQ(FinCount(rec), 0);
    // Report 8 + used + 1 completes the point. All reports are (50, 60), so whatever is dropped,
    // the mean is 50.
    p.AddSample(50, 60);
    EXPECT_EQ(FinCount(rec), 1);
    EXPECT_DOUBLE_EQ(p.Result(0).x, 50.0);
}

// 3 and 200 are the inclusive bounds; 2 and 201 fall back to 20.
INSTANTIATE_TEST_SUITE_P(Sizes, OrientRecvSizeTest,
    ::testing::Values(RecvSizeCase{"Missing", -1, 20, true}, RecvSizeCase{"Zero", 0, 20, true},
                      RecvSizeCase{"Two", 2, 20, true}, RecvSizeCase{"FiveHundred", 500, 20, true},
                      RecvSizeCase{"Three", 3, 3, false}, RecvSizeCase{"TwoHundred", 200, 200, false},
                      RecvSizeCase{"TwoHundredOne", 201, 20, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct CountCase
{
    int points;
    int mode;
    // Whether Start accepts this count and mode.
    bool usable;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.points << " points, mode " << c.mode; }

class OrientCountTest : public OrientTest, public ::testing::WithParamInterface<CountCase>
{
};

// Mode 1 accepts 4, 9, 12 and 20 points and mode 2 only 4; everything else prints "cannot be
// stored, not started".
TEST_P(OrientCountTest, OnlyCountsTheConversionHoldsStart)
{
    const CountCase& c = GetParam();
    th::ConfigFolder folder(ConfigXml("KVBoardWorkNUK", 5));
    const std::string before = folder.read();
    th::RecordingServices rec;
    COrientProcess p("KVBoardWorkNUK");
    testing::internal::CaptureStdout();
    p.Start(c.points, c.mode);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(p.IsCollecting(), c.usable);
    EXPECT_EQ(out.find("cannot be stored, not started") == std::string::npos, c.usable) << out;
    int trues = 0;
    // Each 14-report touch completes one point at size 5. Thirty touches cover the largest count,
    // 20, and touches after completion add nothing.
    for (int i = 0; i < 30; ++i)
        trues += Touch(p, 14, 100 + i, 200 + i);
    EXPECT_EQ(trues, c.usable ? 1 : 0);
    // One fin per requested point, or none when Start refused.
    EXPECT_EQ(FinCount(rec), c.usable ? c.points : 0);
    if (!c.usable)
    {
        EXPECT_EQ(folder.read(), before);
        // A refused Start neither writes the file nor reloads the conversion.
        EXPECT_TRUE(rec.callsOf("ReloadConversion").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, OrientCountTest,
    ::testing::Values(CountCase{4, 1, true}, CountCase{9, 1, true}, CountCase{12, 1, true},
                      CountCase{20, 1, true}, CountCase{4, 2, true}, CountCase{0, 1, false},
                      CountCase{-4, 1, false}, CountCase{5, 1, false}, CountCase{25, 1, false},
                      CountCase{31, 1, false}, CountCase{9, 2, false}, CountCase{28, 2, false},
                      CountCase{4, 0, false}, CountCase{4, 3, false}));

TEST_F(OrientTest, AnUnusableStartEndsARunningCalibration)
{
    th::ConfigFolder folder(ConfigXml("KVBoardWorkNUK", 5));
    const std::string before = folder.read();
    th::RecordingServices rec;
    COrientProcess p("KVBoardWorkNUK");
    p.Start(4, 1);
    for (int i = 0; i < 3; ++i)
        Touch(p, 14, 100, 200);
    // 7 points cannot be stored; this Start ends the running 4-point calibration instead of
    // leaving it running.
    p.Start(7, 1);
    EXPECT_EQ(Touch(p, 14, 100, 200), 0);
    // Only the three fins from before the refused Start remain, and the file is unchanged.
    EXPECT_EQ(FinCount(rec), 3);
    EXPECT_EQ(folder.read(), before);
}

TEST_F(OrientTest, StartBeginsAfreshMidTouch)
{
    th::ConfigFolder folder(ConfigXml("KVBoardWorkNUK", 5));
    th::RecordingServices rec;
    COrientProcess p("KVBoardWorkNUK");
    p.Start(4, 1);
    Touch(p, 14, 100, 200);   // point 0 of the abandoned calibration
    // 13 of the 14 reports that point 1 needs at size 5.
    for (int i = 0; i < 13; ++i)
        p.AddSample(900, 900);   // one report short of point 1
    p.Start(4, 1);
    EXPECT_EQ(p.DoneCount(), 0);
    // The next report is report 1 of the new calibration, not the old point's end.
    EXPECT_FALSE(p.AddSample(100, 200));
    // The one fin is from the abandoned point 0, because Start does not undo fins already sent.
    EXPECT_EQ(FinCount(rec), 1);
    for (int i = 0; i < 13; ++i)
        p.AddSample(300, 400);
    EXPECT_EQ(FinCount(rec), 2);
    EXPECT_DOUBLE_EQ(p.Result(0).x, 300.0);
}
}
