// The settings tool as a person uses it: the real program in a second
// process on the suite's X display, pointer and keys through XTest, the
// screen read back, and a recording server (or the real service) on the
// IPC port.
#include "E2EHarness.h"
#include "PentunerView.h"
#include "ToolFixture.h"
#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using tools::FakeServer;
using tools::Screen;
using namespace pentuner_view;

std::string Config(int port, const std::string& type = "KVBoardWorkNUK")
{
    std::string xml = e2e::ShippedConfig();
    xml = e2e::SetAttribute(xml, "Global", "port", "num", std::to_string(port));
    return e2e::SetAttribute(xml, "Global", "CurrentRun", "TYPE", type);
}

std::string Driver(std::string xml, const std::string& attr, int value)
{
    return e2e::SetAttribute(xml, "KVBoardWorkNUK", "DriverSet", attr, std::to_string(value));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A move of the pointer to slider x, and where the thumbs stand after it.
struct Step
{
    int x;
    int left, right;
};

class Pentuner : public tools::ToolTest
{
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_x.ok());
    }

    e2e::Process& Start() { return StartTool(PENTUNER_PROGRAM); }

    // The dialog of tool, focused, with its layout found.
    Layout Dialog(e2e::Process& tool)
    {
        const unsigned long w = m_x.WaitFor(tool.pid(), kTitle);
        EXPECT_NE(w, 0UL) << tool.Output();
        if (!w || !m_x.Focus(w))
            return {};
        m_window = w;
        // The slider reports once while it is built: its labels are there
        // once the thumb image was read.
        EXPECT_TRUE(tool.WaitFor("ok\n")) << tool.Output();
        const Layout l = FindLayout(m_x, w);
        EXPECT_TRUE(l.ok) << "slider or test area not found";
        return l;
    }

    // A press at slider x from, the moves in turn (each seen before the
    // next goes), a release.
    void Drag(const Layout& l, int from, const std::vector<Step>& to, bool release = true)
    {
        const int y = l.sy + 40;
        m_x.MoveTo(l.sx + from, y);
        m_x.Button(true);
        for (const Step& s : to)
        {
            std::pair<int, int> seen;
            EXPECT_TRUE(MoveUntil(m_x, l.sx + s.x, y, [&] { return (seen = Thumbs(m_x, l)) == std::make_pair(s.left, s.right); }))
                << "after the move to " << s.x << ": " << seen.first << "," << seen.second;
        }
        if (release)
            m_x.Button(false);
    }
    void Click(int x, int y)
    {
        m_x.MoveTo(x, y);
        m_x.Button(true);
        m_x.Button(false);
    }
    void PressButton(const Layout& l, int index)
    {
        const auto at = ButtonAt(l, static_cast<Button>(index));
        Click(at.first, at.second);
    }
    void PointerAt(int x, int y) { MoveTo(m_x, x, y); }
    // The tool has handled what it was sent: its processor time stands
    // still over five looks 100 ms apart.
    static bool WaitIdle(e2e::Process& tool)
    {
        long last = -1;
        int still = 0;
        return Until([&] {
            const long now = tool.CpuTicks();
            still = now == last ? still + 1 : 0;
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return still >= 5;
        });
    }

    // A size report, seen through to the dialog's handler.
    void Report(FakeServer& server, e2e::Process& tool, const std::string& bytes)
    {
        const int before = tool.Count("in SetDialog::ChangeCursor");
        ASSERT_TRUE(server.AdviseBytes(bytes));
        ASSERT_TRUE(tool.WaitFor("in SetDialog::ChangeCursor", before + 1)) << tool.Output();
    }
    static std::string Payload(int value)
    {
        std::string bytes = std::to_string(value);
        bytes.resize(4, '\0');
        return bytes;
    }
    // A report that changes nothing (a negative size), handled after the
    // ones before it: what they did is on the screen once it is through.
    void Barrier(FakeServer& server, e2e::Process& tool)
    {
        const int before = tool.Count("data:-1\n");
        ASSERT_TRUE(server.AdviseBytes(Payload(-1)));
        ASSERT_TRUE(tool.WaitFor("data:-1\n", before + 1)) << tool.Output();
    }

    // Reports value while the pointer rests inside the area and waits for
    // the cursor of class want; the cursor and the label row then.
    struct Shown
    {
        std::string cursor;
        std::size_t label;
    };
    Shown ReportSize(FakeServer& server, e2e::Process& tool, const Layout& l, int value, const std::string& want)
    {
        Report(server, tool, Payload(value));
        Shown s;
        EXPECT_TRUE(WaitCursor(want, &s.cursor)) << value << ": " << s.cursor;
        s.label = ResultRow(m_x, l);
        return s;
    }
    // The label row once it is other than before.
    std::size_t LabelOtherThan(const Layout& l, std::size_t before)
    {
        std::size_t now = before;
        EXPECT_TRUE(Until([&] { return (now = ResultRow(m_x, l)) != before; }));
        return now;
    }
    bool LabelIs(const Layout& l, std::size_t want)
    {
        return Until([&] { return ResultRow(m_x, l) == want; });
    }

    Screen m_x;
    unsigned long m_window = 0;
};

// Polls until the thumbs stand at left and right.
#define EXPECT_THUMBS(l, left, right)                                               \
    do                                                                              \
    {                                                                               \
        std::pair<int, int> t_;                                                     \
        EXPECT_TRUE(WaitThumbs(m_x, l, std::make_pair(left, right), &t_))           \
            << t_.first << "," << t_.second;                                        \
    } while (0)

// What a tool sent, without the disconnect that its client may send as it
// leaves (it comes last, before the socket closes).
std::vector<std::string> Sent(std::vector<std::string> lines)
{
    if (lines.size() >= 2 && lines[lines.size() - 2] == "disconnect" && lines.back() == "gone")
        lines.erase(lines.end() - 2);
    return lines;
}

int Attr(const std::string& xml, const std::string& attr)
{
    const size_t at = xml.find("<KVBoardWorkNUK>");
    const size_t key = xml.find("<DriverSet", at);
    const size_t a = xml.find(" " + attr + "=\"", key);
    if (at == std::string::npos || key == std::string::npos || a == std::string::npos)
        return -1000;
    return std::atoi(xml.c_str() + a + attr.size() + 3);
}

std::string SliderConfig(int port, int low, int high, int gesture = 1)
{
    std::string xml = Driver(Driver(Config(port), "VALUE1_T", low), "VALUE2_T", high);
    xml = Driver(xml, "OLD_VALUE1_T", 31);
    return Driver(Driver(xml, "GESTURE_T", gesture), "OLD_VALUE2_T", 93);
}

struct SliderCase
{
    const char* name;
    int low, high;                 // in the file
    int from;                      // press at this slider x
    std::vector<Step> to;     // moves, and the thumbs after each
    int leftX, rightX;             // thumbs after the release, from the pixels
    int savedLow, savedHigh;       // the file after OK
};

void PrintTo(const SliderCase& c, std::ostream* os) { *os << c.name; }

class PentunerSlider : public Pentuner, public ::testing::WithParamInterface<SliderCase>
{
};

// Width 400: the track runs from 55 to 345 (L = 290), grab offset 5 in each thumb.
const SliderCase kSliderCases[] = {
    {"PressAndReturnLeft50", 50, 120, 140, {{141, 136, 272}, {140, 135, 272}}, 135, 272, 49, 120},
    {"PressAndReturnRight120", 50, 120, 277, {{278, 135, 273}, {277, 135, 272}}, 135, 272, 50, 119},
    {"PressAndReturnLeft0", 0, 160, 50, {{51, 46, 345}, {50, 45, 345}}, 45, 345, 0, 160},
    {"PressAndReturnRight160", 0, 160, 350, {{349, 45, 344}, {350, 45, 345}}, 45, 345, 0, 160},
    {"PressAndReturnLeft80", 80, 120, 195, {{196, 191, 272}, {195, 190, 272}}, 190, 272, 80, 120},
    {"LeftStopsAtTheRightThumb", 50, 120, 140, {{200, 195, 272}, {300, 262, 272}, {390, 262, 272}}, 262, 272, 119, 120},
    {"RightStopsAtTheLeftThumbNotCrossed", 50, 120, 277, {{200, 135, 195}, {100, 135, 145}, {20, 135, 145}}, 135, 145,
     50, 50},
    {"LeftToTheStartGivesZero", 50, 120, 140, {{100, 95, 272}, {40, 45, 272}, {3, 45, 272}}, 45, 272, 0, 120},
    {"RightToTheEndGives160", 50, 120, 277, {{300, 135, 295}, {360, 135, 345}, {397, 135, 345}}, 135, 345, 50, 160},
    {"MotionOverTheOtherThumbDoesNotMove", 50, 120, 140, {{180, 175, 272}, {277, 175, 272}, {278, 175, 272}}, 175,
     272, 71, 120},
};

TEST_P(PentunerSlider, DragThenOK)
{
    const SliderCase& c = GetParam();
    FakeServer server;
    tools::ToolFolder folder(SliderConfig(server.port(), c.low, c.high));
    e2e::Process& tool = Start();
    const Layout l = Dialog(tool);
    ASSERT_TRUE(l.ok);
    EXPECT_THUMBS(l, c.low * 290 / 160 + 45, c.high * 290 / 160 + 55);
    Drag(l, c.from, c.to);
    EXPECT_THUMBS(l, c.leftX, c.rightX);
    PressButton(l, 1);
    EXPECT_EQ(tool.WaitExit(), 0) << tool.Output();
    const std::string xml = ReadFile(folder.path() + "/Config/config.xml");
    EXPECT_EQ(Attr(xml, "VALUE1_T"), c.savedLow);
    EXPECT_EQ(Attr(xml, "VALUE2_T"), c.savedHigh);
    EXPECT_LE(Attr(xml, "VALUE1_T"), Attr(xml, "VALUE2_T"));
}

INSTANTIATE_TEST_SUITE_P(Table, PentunerSlider, ::testing::ValuesIn(kSliderCases),
                         [](const ::testing::TestParamInfo<SliderCase>& i) { return std::string(i.param.name); });

// A drag that leaves the slider's window ends there: coming back with the
// button still held moves nothing, and the value is the last one inside.
TEST_F(Pentuner, DragEndsAtTheLeave)
{
    FakeServer server;
    tools::ToolFolder folder(SliderConfig(server.port(), 50, 120));
    e2e::Process& tool = Start();
    const Layout l = Dialog(tool);
    ASSERT_TRUE(l.ok);
    Drag(l, 140, {{120, 115, 272}, {105, 100, 272}}, false);
    // Above the slider, inside the dialog. The leave is judged by where the
    // pointer is when the tool handles it: the pointer comes back only once
    // the tool has gone idle out there.
    PointerAt(l.sx + 105, l.sy - 30);
    ASSERT_TRUE(WaitIdle(tool));
    PointerAt(l.sx + 200, l.sy + 40);
    PointerAt(l.sx + 210, l.sy + 40);
    ASSERT_TRUE(WaitIdle(tool));
    m_x.Button(false);
    EXPECT_THUMBS(l, 100, 272);
    PressButton(l, 1);
    EXPECT_EQ(tool.WaitExit(), 0) << tool.Output();
    const std::string xml = ReadFile(folder.path() + "/Config/config.xml");
    EXPECT_EQ(Attr(xml, "VALUE1_T"), 30);   // (100 - 45) * 160 / 290
    EXPECT_EQ(Attr(xml, "VALUE2_T"), 120);
}

// Restore defaults puts back OLD_VALUE1_T/OLD_VALUE2_T (31/93 here).
TEST_F(Pentuner, RestoreDefaults)
{
    FakeServer server;
    tools::ToolFolder folder(
        Driver(Driver(SliderConfig(server.port(), 20, 150), "OLD_VALUE1_T", 50), "OLD_VALUE2_T", 120));
    e2e::Process& tool = Start();
    const Layout l = Dialog(tool);
    ASSERT_TRUE(l.ok);
    EXPECT_THUMBS(l, 81, 326);
    PressButton(l, 0);
    EXPECT_THUMBS(l, 135, 272);
    PressButton(l, 1);
    EXPECT_EQ(tool.WaitExit(), 0) << tool.Output();
    const std::string xml = ReadFile(folder.path() + "/Config/config.xml");
    EXPECT_EQ(Attr(xml, "VALUE1_T"), 50);
    EXPECT_EQ(Attr(xml, "VALUE2_T"), 120);
}
}

namespace
{
class PentunerDialog : public Pentuner
{
protected:
    void Open(int low, int high, int gesture = 1, FakeServer::Options options = {})
    {
        // Each advise request is noted with the file's bytes as they are then.
        options.onRequest = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_seenMutex);
            if (!m_path.empty())
                m_seen.emplace_back(line, ReadFile(m_path));
        };
        m_serverPtr = std::make_unique<FakeServer>(options);
        m_folder = std::make_unique<tools::ToolFolder>(SliderConfig(Server().port(), low, high, gesture));
        {
            std::lock_guard<std::mutex> lock(m_seenMutex);
            m_path = m_folder->path() + "/Config/config.xml";
        }
        m_tool = &Start();
        m_l = Dialog(*m_tool);
        ASSERT_TRUE(m_l.ok);
        ASSERT_TRUE(Server().WaitFor("start data")) << m_tool->Output();
        m_original = FileText();
    }
    std::string FileText() { return ReadFile(m_folder->path() + "/Config/config.xml"); }
    void PointerInArea() { PointerAt(m_l.ax + m_l.aw / 2, m_l.ay + m_l.ah / 2); }

    std::vector<std::pair<std::string, std::string>> Seen()
    {
        std::lock_guard<std::mutex> lock(m_seenMutex);
        return m_seen;
    }

    FakeServer& Server() { return *m_serverPtr; }

    std::unique_ptr<FakeServer> m_serverPtr;
    std::unique_ptr<tools::ToolFolder> m_folder;
    std::mutex m_seenMutex;
    std::string m_path;
    std::vector<std::pair<std::string, std::string>> m_seen;
    e2e::Process* m_tool = nullptr;
    Layout m_l;
    std::string m_original;
};

// Test thresholds 40/100, the pointer over the area: 7, 8, 19, 20 and -1
// give pen, mouse, mouse, eraser and nothing; outside nothing changes.
TEST_F(PentunerDialog, SizeReportsPickTheToolUnderTheTestThresholds)
{
    Open(40, 100);
    PointerInArea();
    std::string cursor;
    EXPECT_TRUE(WaitCursor("mouse", &cursor)) << cursor;
    const std::size_t empty = ResultRow(m_x, m_l);
    Shown pen = ReportSize(Server(), *m_tool, m_l, 7, "pen");
    pen.label = LabelOtherThan(m_l, empty);
    Shown mouse = ReportSize(Server(), *m_tool, m_l, 8, "mouse");
    mouse.label = LabelOtherThan(m_l, pen.label);
    ReportSize(Server(), *m_tool, m_l, 19, "mouse");
    EXPECT_TRUE(LabelIs(m_l, mouse.label));
    Shown eraser = ReportSize(Server(), *m_tool, m_l, 20, "eraser");
    eraser.label = LabelOtherThan(m_l, mouse.label);
    EXPECT_NE(eraser.label, pen.label);
    Report(Server(), *m_tool, Payload(-1));
    Barrier(Server(), *m_tool);
    EXPECT_EQ(CursorClass(), "eraser");
    EXPECT_EQ(ResultRow(m_x, m_l), eraser.label);

    // Beside the area and further off in the dialog.
    for (const auto& [x, y] : {std::pair{m_l.ax - 25, m_l.ay + 20}, std::pair{m_l.ax - 120, m_l.ay + 50}})
    {
        PointerAt(x, y);
        for (int v : {7, 8})
        {
            Report(Server(), *m_tool, Payload(v));
            Barrier(Server(), *m_tool);
            EXPECT_EQ(ResultRow(m_x, m_l), eraser.label) << v;
        }
    }
    // The area's cursor stayed the eraser.
    PointerInArea();
    EXPECT_TRUE(WaitCursor("eraser", &cursor)) << cursor;
    EXPECT_EQ(ResultRow(m_x, m_l), eraser.label);
    PressButton(m_l, 2);
    EXPECT_EQ(m_tool->WaitExit(), 0) << m_tool->Output();
}

// The payload rules: NUL padding, four digits unterminated, a sign, and
// nothing read past the fourth byte.
TEST_F(PentunerDialog, PayloadRules)
{
    Open(40, 100);
    for (const std::string& bytes : {std::string("12\0\0", 4), std::string("1234"), std::string("-5\0\0", 4),
                                     std::string("123456"), std::string("ab\0\0", 4)})
        Report(Server(), *m_tool, bytes);
    const std::string out = m_tool->Output();
    const size_t a = out.find("data:12\n"), b = out.find("data:1234\n"), c = out.find("data:-5\n"),
                 d = out.find("data:1234\n", b + 1), e = out.find("data:0\n");
    EXPECT_NE(a, std::string::npos) << out;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_NE(d, std::string::npos) << out;   // "123456" reads as 1234
    EXPECT_LT(c, d);
    EXPECT_LT(d, e);
    PressButton(m_l, 2);
    EXPECT_EQ(m_tool->WaitExit(), 0);
}

// Apply at 60/130 changes the classes without writing; Cancel leaves the
// file's bytes as they were and sends StopAdvise("data").
TEST_F(PentunerDialog, ApplyThenCancel)
{
    Open(40, 100);
    Drag(m_l, 122, {{159, 154, 236}});   // left thumb (at 117) to 154: 60
    Drag(m_l, 241, {{296, 154, 291}});   // right thumb (at 236) to 291: 130
    EXPECT_THUMBS(m_l, 154, 291);
    PointerInArea();
    // 35 and 45 under 40/100: the drags alone change no class.
    ReportSize(Server(), *m_tool, m_l, 7, "pen");
    ReportSize(Server(), *m_tool, m_l, 9, "mouse");
    PressButton(m_l, 3);
    PointerInArea();
    // Apply and the report come on two channels: the report goes again
    // until Apply has been seen.
    std::string cursor;
    EXPECT_TRUE(Until([&] {
        Report(Server(), *m_tool, Payload(9));
        return Until([&] { return (cursor = CursorClass()) == "pen"; }, 500);
    })) << cursor;                                                      // 45 under 60/130
    ReportSize(Server(), *m_tool, m_l, 20, "mouse");   // 100
    ReportSize(Server(), *m_tool, m_l, 26, "eraser");  // 130
    ReportSize(Server(), *m_tool, m_l, 12, "mouse");   // 60
    EXPECT_EQ(FileText(), m_original);
    PressButton(m_l, 2);
    EXPECT_EQ(m_tool->WaitExit(), 0) << m_tool->Output();
    EXPECT_EQ(FileText(), m_original);
    const std::vector<std::string> expect = {"connect DriversSet", "start data", "stop data", "gone"};
    EXPECT_TRUE(Server().WaitFor("gone"));
    EXPECT_EQ(Sent(Server().Lines()), expect);
}
}

namespace
{
// OK with the switch turned off: StopAdvise("data") before the file is
// written, StartAdvise("save") after, in that order on the wire; GESTURE_T 0
// and the slider's values saved. The slider, switched off, takes no drag.
TEST_F(PentunerDialog, OKOrderOnTheWireAndWhatIsSaved)
{
    // GESTURE_T 2 checks the box; a click on its label clears it.
    Open(50, 120, 2);
    Click(m_l.dx + 100, m_l.dy + 20);
    Drag(m_l, 140, {{200, 135, 272}});
    PressButton(m_l, 1);
    EXPECT_EQ(m_tool->WaitExit(), 0) << m_tool->Output();

    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, "start data");
    EXPECT_EQ(seen[1].first, "stop data");
    EXPECT_EQ(seen[1].second, m_original);
    EXPECT_EQ(seen[2].first, "start save");
    const std::string saved = FileText();
    EXPECT_EQ(seen[2].second, saved);
    EXPECT_EQ(Attr(saved, "GESTURE_T"), 0);
    EXPECT_EQ(Attr(saved, "VALUE1_T"), 50);
    EXPECT_EQ(Attr(saved, "VALUE2_T"), 120);
    const std::vector<std::string> expect = {"connect DriversSet", "start data", "stop data", "start save", "gone"};
    EXPECT_TRUE(Server().WaitFor("gone"));
    EXPECT_EQ(Sent(Server().Lines()), expect);
}

// With the switch on (GESTURE_T 0 in the file, box clicked on) OK writes 1.
TEST_F(PentunerDialog, SwitchOnIsSavedAsOne)
{
    Open(50, 120, 0);
    Click(m_l.dx + 100, m_l.dy + 20);
    Drag(m_l, 140, {{200, 195, 272}});
    PressButton(m_l, 1);
    EXPECT_EQ(m_tool->WaitExit(), 0) << m_tool->Output();
    const std::string saved = FileText();
    EXPECT_EQ(Attr(saved, "GESTURE_T"), 1);
    EXPECT_EQ(Attr(saved, "VALUE1_T"), 82);   // (195 - 45) * 160 / 290
}

// The service ends the conversation: the dialog closes, nothing is sent or saved.
TEST_F(PentunerDialog, DisconnectEndsWithoutSaving)
{
    Open(50, 120);
    Drag(m_l, 140, {{200, 195, 272}});
    Server().DropClient();
    EXPECT_EQ(m_tool->WaitExit(), 0) << m_tool->Output();
    EXPECT_TRUE(m_tool->WaitFor("oNDisconnect()\n"));
    EXPECT_EQ(FileText(), m_original);
    const std::vector<std::string> expect = {"connect DriversSet", "start data", "gone"};
    EXPECT_TRUE(Server().WaitFor("gone"));
    EXPECT_EQ(Sent(Server().Lines()), expect);
}

// A size report sent just before the answer to StopAdvise, while Cancel ends
// the dialog, is delivered as a report and reaches no freed dialog.
TEST_F(PentunerDialog, ReportDuringTheEnd)
{
    FakeServer::Options options;
    options.adviseBeforeAnswer = true;
    Open(50, 120, 1, options);
    PressButton(m_l, 2);
    EXPECT_EQ(m_tool->WaitExit(), 0) << m_tool->Output();
    EXPECT_TRUE(Server().WaitFor("stop data"));
    EXPECT_GE(m_tool->Count("data:0\n"), 1) << m_tool->Output();
}
}

namespace
{
constexpr std::uint32_t kRedPen = 0xFF0000;

class PentunerDrawing : public PentunerDialog
{
protected:
    // A press, moves of 10 pixels and a release. Where a move leaves a
    // trace, drawn(x) tells when it is there, and the next move waits for it.
    void Stroke(int y, int x0, int x1, const std::function<bool(int)>& drawn = nullptr)
    {
        m_x.MoveTo(m_l.ax + x0, m_l.ay + y);
        m_x.Button(true);
        for (int x = x0 + 10; x <= x1; x += 10)
        {
            if (drawn)
                EXPECT_TRUE(MoveUntil(m_x, m_l.ax + x, m_l.ay + y, [&] { return drawn(x); })) << "at " << x;
            else
                m_x.MoveTo(m_l.ax + x, m_l.ay + y);
        }
        m_x.Button(false);
    }
    // A red line 2 wide along row y from x0 to x.
    std::function<bool(int)> RedLine(int y, int x0)
    {
        return [this, y, x0](int x) { return CountRow(y, x0 + 2, x - 2, kRedPen) >= (x - x0 - 4) * 9 / 10; };
    }
    // Pixels of colour in the area.
    int Count(std::uint32_t colour)
    {
        const Screen::Image img = m_x.Grab(m_l.ax, m_l.ay, m_l.aw, m_l.ah);
        int n = 0;
        for (std::uint32_t p : img.px)
            n += p == colour;
        return n;
    }
    int CountRow(int y, int x0, int x1, std::uint32_t colour)
    {
        const Screen::Image img = m_x.Grab(m_l.ax + x0, m_l.ay + y, x1 - x0, 1);
        int n = 0;
        for (std::uint32_t p : img.px)
            n += p == colour;
        return n;
    }
    // The tool takes X input in order, but a size report may overtake input
    // that GTK still holds: a stroke that leaves nothing is through once a
    // later hover over a button shows.
    void SeenThrough()
    {
        const auto [bx, by] = ButtonAt(m_l, RESTORE);
        auto look = [&] { return m_x.Grab(bx - 20, by - 6, 40, 12).px; };
        const auto before = look();
        EXPECT_TRUE(MoveUntil(m_x, bx, by, [&] { return look() != before; }));
    }
    // The tool of value, once the area's cursor and the result label show
    // it (each call here changes the tool). The new label may repaint the
    // area, which wipes what was drawn before: a stroke begins after it.
    void Tool(int value, const std::string& cursor)
    {
        PointerInArea();
        const std::size_t before = ResultRow(m_x, m_l);
        ReportSize(Server(), *m_tool, m_l, value, cursor);
        LabelOtherThan(m_l, before);
    }
};

constexpr std::uint32_t kRed = kRedPen;

TEST_F(PentunerDrawing, PenRedEraserWhiteMouseNothing)
{
    Open(40, 100);
    // The frame's rounded corners reach a few pixels into the box.
    const int all = Count(kWhite);
    EXPECT_GE(all, m_l.aw * m_l.ah - 16);
    PointerInArea();
    Stroke(40, 20, 180);   // the mouse draws nothing
    SeenThrough();

    Tool(1, "pen");   // 5: the pen
    Stroke(60, 20, 180, RedLine(60, 20));
    // More than the one row: a line 2 wide (the rest of it may show after row 60 does).
    EXPECT_TRUE(Until([&] { return CountRow(60, 25, 175, kRed) >= 140 && Count(kRed) >= 200; }));
    // The mouse's stroke came first: it is through, and left nothing.
    EXPECT_EQ(CountRow(40, 0, m_l.aw, kWhite), m_l.aw);
    const int red = Count(kRed);
    EXPECT_GE(red, 200);

    Tool(30, "eraser");   // 150: the eraser, across the middle of the red line
    Stroke(60, 60, 120, [this](int x) { return CountRow(60, 63, x - 3, kWhite) == x - 66; });
    EXPECT_TRUE(Until([&] { return CountRow(60, 65, 115, kWhite) == 50; }));
    EXPECT_GE(CountRow(60, 25, 55, kRed), 25);
    EXPECT_LT(Count(kRed), red);

    // Clear empties the area.
    Click(m_l.ax + m_l.aw - 30, m_l.ay + m_l.ah + 22);
    EXPECT_TRUE(Until([&] { return Count(kRed) == 0; }));
    EXPECT_GE(Count(kWhite), all);

    // Drawn again, then covered by another window and uncovered: empty.
    Tool(1, "pen");
    Stroke(100, 20, 180, RedLine(100, 20));
    EXPECT_GE(Count(kRed), 140);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = BlackPixel(d, DefaultScreen(d));
    const Window cover = XCreateWindow(d, DefaultRootWindow(d), m_l.ax - 10, m_l.ay - 10,
                                       static_cast<unsigned>(m_l.aw + 20), static_cast<unsigned>(m_l.ah + 20), 0,
                                       CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(d, cover);
    XSync(d, False);
    EXPECT_TRUE(Until([&] { return Count(kBlack) >= m_l.aw * m_l.ah; }));
    XDestroyWindow(d, cover);
    XSync(d, False);
    XCloseDisplay(d);
    int white = 0;
    EXPECT_TRUE(Until([&] { return (white = Count(kWhite)) >= all; })) << white;
    EXPECT_EQ(Count(kRed), 0);
    PressButton(m_l, 2);
    EXPECT_EQ(m_tool->WaitExit(), 0) << m_tool->Output();
}
}

namespace
{
// The boxes of a start that fails (their titles: WordsAndKeys): the program
// ends by itself once one is answered.
// A board without size settings, or none, ends the tool before it connects:
// another tool's conversation stays.
TEST_F(Pentuner, UnsupportedBoardDecidedBeforeConnecting)
{
    for (const std::string type : {"KVBoardWorkNU", "", "KVBoardWorkNUKX", "kvboardworknuk"})
    {
        FakeServer server;
        tools::ToolFolder folder(Config(server.port(), type));
        e2e::Process& tool = Start();
        const unsigned long box = m_x.WaitFor(tool.pid(), "");
        ASSERT_NE(box, 0UL) << type << tool.Output();
        ASSERT_TRUE(m_x.Focus(box));
        m_x.Key("Return");
        EXPECT_NE(tool.WaitExit(), -1) << type;
        EXPECT_TRUE(server.Lines().empty()) << type;
        EXPECT_EQ(tool.Output().find("aa\n"), std::string::npos) << type;
    }
}

TEST_F(Pentuner, NoServer)
{
    tools::ToolFolder folder(Config(e2e::FreeTcpPort()));
    e2e::Process& tool = Start();
    const unsigned long box = m_x.WaitFor(tool.pid(), "Warning");
    ASSERT_NE(box, 0UL) << tool.Output();
    EXPECT_NE(tool.Output().find("aa\nFailed to make connection to server\n"), std::string::npos) << tool.Output();
    ASSERT_TRUE(m_x.Focus(box));
    m_x.Key("Return");
    EXPECT_NE(tool.WaitExit(), -1);
}

TEST_F(Pentuner, SecondInstance)
{
    FakeServer server;
    tools::ToolFolder folder(Config(server.port()));
    e2e::Process& first = Start();
    ASSERT_NE(m_x.WaitFor(first.pid(), kTitle), 0UL) << first.Output();
    e2e::Process& second = Start();
    const unsigned long box = m_x.WaitFor(second.pid(), "");
    ASSERT_NE(box, 0UL) << second.Output();
    ASSERT_TRUE(m_x.Focus(box));
    m_x.Key("Return");
    EXPECT_NE(second.WaitExit(), -1);
    EXPECT_EQ(server.Count("connect DriversSet"), 1);
    EXPECT_TRUE(first.Running());
}
}

namespace
{
// Without its pictures the tool still works: empty thumbs, no icon, the
// standard arrow over the test area for every class, and no box.
TEST_F(Pentuner, MissingPicturesLeaveUsableDefaults)
{
    FakeServer server;
    tools::ToolFolder folder(SliderConfig(server.port(), 40, 100));
    std::filesystem::remove(folder.path() + "/Res");
    std::filesystem::create_directory(folder.path() + "/Res");
    e2e::Process& tool = Start();
    ASSERT_NE(m_x.WaitFor(tool.pid(), kTitle), 0UL) << tool.Output();
    EXPECT_TRUE(tool.WaitFor("It seems not ok.\n")) << tool.Output();
    ASSERT_TRUE(server.WaitFor("start data"));
    EXPECT_TRUE(server.AdviseBytes(std::string("1\0\0\0", 4)));
    EXPECT_TRUE(tool.WaitFor("in SetDialog::ChangeCursor")) << tool.Output();
    server.DropClient();
    EXPECT_EQ(tool.WaitExit(), 0) << tool.Output();
}
}
