// The console lines of the four classes: what each prints at its start, per
// report and per command, read back from standard output.
#include "GanFixture.h"

#include "WorkCommand.h"

#include <algorithm>
#include <functional>
#include <regex>
#include <sstream>

namespace gan
{
namespace
{
// The printed lines without the report dumps, the blank lines after them
// and the calibration collector's samples.
Log TextLines(const std::string& printed)
{
    // Matched against the whole line: a line made only of two-digit uppercase hex groups, each
    // followed by a space, is a report dump.
    static const std::regex dump("([0-9A-F]{2} )+");
    // regex_match needs the whole line, so only lines that open with '(' and close with ')' are
    // dropped as samples.
    static const std::regex sample("\\(.*\\)");
    Log lines;
    std::istringstream in(printed);
    // Empty lines are dropped too, so the blank line after each dump never reaches a comparison.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && !std::regex_match(line, dump) && !std::regex_match(line, sample))
            lines.push_back(line);
    return lines;
}

// want stands in lines in this order, maybe among others.
bool InOrder(const Log& lines, const Log& want)
{
    auto at = lines.begin();
    for (const std::string& w : want)
    {
        // Each search starts just past the previous match, so a line wanted twice needs two
        // occurrences, and lines found out of order fail.
        at = std::find(at, lines.end(), w);
        if (at == lines.end())
            return false;
        ++at;
    }
    return true;
}

// The settings line that classes 20 and 21 print at their start and on a reload of the driver
// settings.
const char* const kTarvoquen = "**Tarvoquen**VALUE1>>40  VALUE2>>100  m_bGesture>>0";

struct StartRow
{
    int type;
    Log lines;
};

// Among the lines of the helpers that Init makes (conversion, pointer).
TEST_F(GanTest, LinesAtTheStart)
{
    // Per class, these lines must appear in this order. Classes 20 and 21 print the settings line,
    // and 21 adds one line of its own. Classes 22 and 23 print the same sequence: the file path,
    // the section and the settings values.
    const StartRow rows[] = {
        {20, {"CreateWorkThread", kTarvoquen, "---------------------m_strWorkType: KVBoardWorkGAN"}},
        {21, {"CreateWorkThread", kTarvoquen, "---------------------m_strWorkType: KVBoardWorkGAN", "GAN B Entry"}},
        {22, {"CreateWorkThread", "Config/config.xml", "KVBoardWorkGANC", "VALUE1=40 VALUE2=100 m_bGesture=0",
              "---------------------m_strWorkType: KVBoardWorkGANC", "ggg:3"}},
        {23, {"CreateWorkThread", "Config/config.xml", "KVBoardWorkGANC", "VALUE1=40 VALUE2=100 m_bGesture=0",
              "---------------------m_strWorkType: KVBoardWorkGANC", "ggg:3"}},
    };
    for (const StartRow& r : rows)
    {
        SCOPED_TRACE(r.type);
        Start(r.type);
        // lastPrinted holds only what the start itself printed, since Start sets it from the
        // bench's start output.
        const Log lines = TextLines(lastPrinted);
        EXPECT_TRUE(InOrder(lines, r.lines)) << testing::PrintToString(lines);
        // That line must not appear for any of the four classes.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "**KVLog**WorkBase::Entry()>>3"), 0);
        // Destroyed before the next row, so that each row starts from a fresh board.
        board.reset();
    }
}

// Each accepted-length read is dumped as "%02X " per byte: GAN never, GANB
// with one line end, GANC and GANCWZ with two; a GANCWZ key report dumps the
// whole cleared buffer and then the contact it found before this report.
TEST_F(GanTest, ReportDumps)
{
    const Report touch = Down(21, 5000, 6000);
    Start(20);
    Feed(Down(20, 5000, 6000));
    // Class 20 prints nothing, not even a dump, for an accepted report.
    EXPECT_EQ(lastPrinted, "");
    Start(21);
    Feed(touch);
    EXPECT_EQ(lastPrinted, th::HexBytes(touch.bytes) + "\n");
    Report wrong = touch;
    // Only the id byte changes, so the report fails the id check but is still dumped.
    wrong.byte(0, 0x01);
    Feed(wrong);
    EXPECT_EQ(lastPrinted, th::HexBytes(wrong.bytes) + "\n") << "dumped before the check";
    // One byte short of 64: no dump at all.
    Feed(touch.bytes, 63);
    EXPECT_EQ(lastPrinted, "") << "a short read is not";
    Start(22);
    const Report ganc = Down(22, 5000, 6000);
    Feed(ganc);
    EXPECT_EQ(lastPrinted, th::HexBytes(ganc.bytes) + "\n\n" + "oncommon................\n");
    Start(23);
    Feed(Down(23, 5000, 6000));
    // A 16-byte key report under the touch id. Fed after a touch at 5000,6000, it prints that
    // earlier touch's position, not its own.
    const Report key = Report(0x0A, 16).c(0, 1, 300, 1900).byte(2, 0xFF);
    Feed(key);
    Bytes cleared = key.bytes;
    // The dump covers 64 bytes: the key report's 16 followed by zeros.
    cleared.resize(64, 0);
    EXPECT_EQ(lastPrinted, th::HexBytes(cleared) + "\n\n" + "x=5000,y=6000\n");
}

// Makes the fixture's protected helpers public, so the row lambdas, which take a GanLines&, can
// call them.
class GanLines : public GanTest
{
public:
    using GanTest::Feed;
    using GanTest::Miss;
    using GanTest::Start;
    CKVBoardWorkGanFamily& Board() { return *board; }
    // One calibration point per pass: twelve down reports at (x, y), then a lift.
    void Points(int points, int x, int y)
    {
        for (int p = 0; p < points; ++p)
        {
            for (int i = 0; i < 12; ++i)
                Feed(Down(m_type, x, y));
            Feed(Up(m_type));
        }
    }
    void Command(int code, int value)
    {
        // What OnCommand prints is appended to printed, so command lines and report lines stay in
        // the order they happened.
        testing::internal::CaptureStdout();
        const bool ok = Board().OnCommand(code, value);
        printed += testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ok);
    }
};

// One scripted case: a class, the commands and reports it runs, and the text lines expected
// afterwards.
struct LineRow
{
    const char* name;
    int type;
    std::function<void(GanLines&)> act;
    Log lines;
    bool tail = false;   // only the last lines are compared
};

TEST_F(GanLines, LinesPerReportAndCommand)
{
    using T = GanLines;
    // Two contacts at fixed points under the given id, both with status s; a status of 0 lifts
    // both.
    const auto two = [](int id, int s) { return Report(id).c(0, s, 2000, 2000).c(1, s, 12000, 8000); };
    // An empty list means the action may print no text line at all, only dumps or samples.
    const LineRow rows[] = {
        {"GAN common", 20, [](T& t) { t.Feed({Down(20, 5000, 6000), Up(20)}); }, {}},
        {"GAN dual full", 20,
         [&](T& t) {
             t.Command(START_DUAL, 5000);
             t.Feed(two(0x01, 7));
         },
         {"OnDualFull"}},
        {"GAN dual split", 20,
         [&](T& t) {
             t.Command(START_DUAL_SPLIT, 5000);
             t.Feed(two(0x01, 7));
         },
         {"OnDualSplit"}},
        {"GAN split middle", 20, [](T& t) { t.Command(SET_SPLIT_MID, 500); }, {"mid = 500"}},
        {"GAN silent board", 20,
         [](T& t) {
             // Twelve empty reads in a row still print no text line on class 20.
             for (int i = 0; i < 12; ++i)
                 t.Miss();
         },
         {}},
        {"GAN calibration", 20,
         [](T& t) {
             t.Command(START_ORIENT, 4);
             t.Points(4, 5000, 6000);
         },
         {"....return true"}},
        {"GAN settings reloaded", 20, [](T& t) { t.Command(RELOAD_DRIVERSET, 0); }, {kTarvoquen}},
        {"GANB common", 21, [](T& t) { t.Feed({Down(21, 5000, 6000), Up(21)}); }, {}},
        {"GANB dual", 21,
         [&](T& t) {
             t.Command(START_DUAL, 5000);
             // Two down reports and a lift; the printed position is the second contact's raw
             // 12000,8000 through the fixture's divide-by-10 conversion, and st goes 0, 1, 2.
             t.Feed({two(0x0B, 7), two(0x0B, 7), two(0x0B, 0)});
         },
         {"mouseid: -1-----1", "*******ID: 1  st: 0  x: 1200  y: 800", "mouseid: 0----1",
          "*******ID: 1  st: 1  x: 1200  y: 800", "mouseid: 0----1", "*******ID: 1  st: 2  x: 1200  y: 800"}},
        {"GANB calibration", 21,
         [](T& t) {
             t.Command(START_ORIENT, 4);
             t.Points(4, 5000, 6000);
         },
         {}},
        {"GANC common", 22, [](T& t) { t.Feed({Down(22, 5000, 6000), Up(22)}); },
         {"oncommon................", "oncommon................"}},
        {"GANC dual", 22,
         [&](T& t) {
             t.Command(START_DUAL_SPLIT, 5000);
             t.Feed({two(0x01, 7), two(0x01, 0)});
         },
         {"onfull................", "onfull................"}},
        {"GANC calibration touch", 22,
         [](T& t) {
             t.Command(START_ORIENT, 4);
             // The lift carries 300,400, and its line shows that position with status 0.
             t.Feed({Down(22, 5000, 6000), Up(22, 300, 400)});
         },
         {"ONORIENT", "x=5000,y=6000,s=7", "orient ing...", "x=5000,y=6000", "ONORIENT", "x=300,y=400,s=0",
          "m_is[0] == 0x00..."}},
        {"GANC calibration completes", 22,
         [](T& t) {
             t.Command(START_ORIENT, 4);
             // Four full points print many more lines than the row lists, so this row compares
             // only its last ones.
             t.Points(4, 5000, 6000);
         },
         {"ONORIENT", "x=5000,y=6000,s=7", "orient ing...", "x=5000,y=6000", "m_state ==1....return true"},
         true},
        {"GANC split middle", 22, [](T& t) { t.Command(SET_SPLIT_MID, 700); }, {"mid = 700"}},
        {"GANC settings reloaded", 22, [](T& t) { t.Command(RELOAD_DRIVERSET, 0); },
         {"Config/config.xml", "KVBoardWorkGANC", "VALUE1=40 VALUE2=100 m_bGesture=0"}},
        {"GANCWZ common", 23, [](T& t) { t.Feed({Down(23, 5000, 6000), Up(23)}); }, {}},
        {"GANCWZ dual", 23,
         [](T& t) {
             t.Command(START_DUAL, 5000);
             // Even in dual mode, GANCWZ prints onfull per report, with the T release line between
             // the down and the lift.
             t.Feed({Down(23, 5000, 6000), Up(23)});
         },
         {"onfull................", "OnReleaseT();----------------------------------------",
          "onfull................"}},
        {"GANCWZ key report", 23, [](T& t) { t.Feed(Report(0x12, 16).c(0, 1, 300, 1900).byte(2, 0xFF)); },
         {"x=0,y=0"}},
        {"GANCWZ side-key calibration", 23,
         [](T& t) {
             t.Command(START_KEY_ORIENT, 4);
             // A touch, then a key press and a key release at one position, during key
             // calibration.
             t.Feed({Down(23, 5000, 6000), Report(0x0A, 16).c(0, 1, 300, 1900).byte(2, 0xFF),
                     Report(0x0A, 16).c(0, 1, 300, 1900).byte(2, 0x00)});
         },
         {"x=5000,y=6000", "ONORIENT", "x=300,y=1900,s=1", "orient ing...", "x=300,y=1900", "x=300,y=1900",
          "ONORIENT", "x=300,y=1900,s=1", "m_is[0] == 0x00..."}},
    };
    for (const LineRow& r : rows)
    {
        SCOPED_TRACE(r.name);
        Start(r.type);
        r.act(*this);
        // Start clears printed, so it holds only this row's output.
        Log lines = TextLines(printed);
        if (r.tail && lines.size() > r.lines.size())
            lines.erase(lines.begin(), lines.end() - static_cast<long>(r.lines.size()));
        EXPECT_EQ(lines, r.lines);
        board.reset();
    }
}

// Recognition on: the multi-touch size class prints its name with the word.
TEST_F(GanLines, MultiTouchSizeClassLines)
{
    BoardSettings s;
    // With recognition on, class 21 prints a size-class line after the mouse id.
    s.gesture = 1;
    const struct
    {
        int w, h;
        const char* line;
    } rows[] = {{20, 20, "****pen****"}, {27, 27, "****mouse****"}, {100, 100, "earh"}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.line);
        // A fresh board per row, put into dual mode, so each row's report is the first contact the
        // board sees.
        Start(21, s);
        Command(START_DUAL, 5000);
        Feed(Report(0x0B).c(0, 7, 5000, 5000, r.w, r.h));
        EXPECT_EQ(TextLines(printed), (Log{"mouseid: -1-----1", r.line}));
        board.reset();
    }
}
}
}
