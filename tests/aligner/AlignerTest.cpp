// The calibration tool as a person uses it: the real program in a second
// process on the suite's X display, keys through XTest, the screen read
// back, and a recording server (or the real service) on the IPC port.
#include "E2EHarness.h"
#include "ToolHarness.h"

#include "CalibGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using tools::FakeServer;
using tools::Screen;

const char* const kDialogTitle = "ZUBoard OM FA Drivers";

std::string Config(const std::string& type, int port)
{
    std::string xml = e2e::ShippedConfig();
    xml = e2e::SetAttribute(xml, "Global", "port", "num", std::to_string(port));
    return e2e::SetAttribute(xml, "Global", "CurrentRun", "TYPE", type);
}

class Aligner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(m_x.ok());
        // Every wx assertion in the tool ends it with a line we look for.
        ::setenv("LD_PRELOAD", ASSERT_TRAP, 1);
        std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        ::setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(), 1);
        m_oldAsan = asan;
    }
    void TearDown() override
    {
        for (auto& p : m_tools)
            if (p->Running())
                p->Terminate();
        for (auto& p : m_tools)
        {
            const std::string out = p->Output();
            EXPECT_EQ(out.find("wx assertion failed"), std::string::npos) << out;
            EXPECT_EQ(out.find("ERROR: AddressSanitizer"), std::string::npos) << out;
            EXPECT_EQ(out.find("runtime error:"), std::string::npos) << out;
        }
        m_tools.clear();
        ::unsetenv("LD_PRELOAD");
        ::setenv("ASAN_OPTIONS", m_oldAsan.c_str(), 1);
    }

    e2e::Process& Start()
    {
        m_tools.push_back(std::make_unique<e2e::Process>(std::vector<std::string>{ALIGNER_PROGRAM}));
        return *m_tools.back();
    }

    // The mode dialog of tool, focused as a window manager would.
    unsigned long Dialog(e2e::Process& tool)
    {
        const unsigned long w = m_x.WaitFor(tool.pid(), kDialogTitle);
        EXPECT_NE(w, 0UL) << tool.Output();
        if (w)
        {
            EXPECT_TRUE(m_x.Focus(w));
        }
        return w;
    }

    // Selects the k-th mode of the column (from the top) with the keyboard
    // and presses OK: Shift+Tab twice reaches the selected radio button.
    void ChooseMode(int k)
    {
        m_x.Key("Tab", {"Shift_L"});
        m_x.Key("Tab", {"Shift_L"});
        for (int i = 0; i < 3; ++i)
            m_x.Key("Up");
        for (int i = 0; i < k; ++i)
            m_x.Key("Down");
        m_x.Key("Tab");
        m_x.Key("Tab");
        m_x.Key("Return");
    }

    // The point count that OK starts after choosing the k-th mode.
    int StartedCount(const std::string& type, int k)
    {
        FakeServer server;
        tools::ToolFolder folder(Config(type, server.port()));
        e2e::Process& tool = Start();
        if (!Dialog(tool))
            return -1;
        if (k >= 0)
            ChooseMode(k);
        else
            m_x.Key("Return");
        int count = -1;
        for (int i = 0; i < 1000 && count < 0; ++i)
        {
            for (const std::string& line : server.Lines())
                if (line.rfind("start ", 0) == 0)
                    count = std::atoi(line.c_str() + 6);
            if (count < 0)
                usleep(10000);
        }
        tool.Terminate();
        return count;
    }

    // The target window (full screen) of tool.
    unsigned long Targets(e2e::Process& tool)
    {
        const unsigned long w = m_x.WaitFor(tool.pid(), "", m_x.Width());
        EXPECT_NE(w, 0UL) << tool.Output();
        return w;
    }

    // Which target picture covers the 30 x 30 square at corner: 'r', 'g', 'G'
    // (grey), '-' nothing, '?' a mixture or a square not fully covered.
    char TargetAt(int x, int y)
    {
        const Screen::Image img = m_x.Grab(x, y, 30, 30);
        if (img.px.empty())
            return '?';
        int red = 0, green = 0, grey = 0, minX = 99, minY = 99, maxX = -1, maxY = -1;
        for (int j = 0; j < 30; ++j)
            for (int i = 0; i < 30; ++i)
            {
                const std::uint32_t p = img.px[static_cast<size_t>(j * 30 + i)];
                int* c = p == 0xDC0000 ? &red : p == 0x00A000 ? &green : p == 0x808080 ? &grey : nullptr;
                if (!c)
                    continue;
                ++*c;
                minX = std::min(minX, i), minY = std::min(minY, j), maxX = std::max(maxX, i), maxY = std::max(maxY, j);
            }
        if (red + green + grey == 0)
            return '-';
        // The cross hair spans the picture: it lies exactly on the square.
        if (minX != 0 || minY != 0 || maxX != 29 || maxY != 29)
            return '?';
        if (red && !green && !grey)
            return 'r';
        if (green && !red && !grey)
            return 'g';
        if (grey && !red && !green)
            return 'G';
        return '?';
    }

    // The colours of all n targets, in grid order, as the screen shows them.
    std::string Shown(int n)
    {
        std::string out;
        for (int k = 0; k < n; ++k)
        {
            const PointD c = CalibGrid::TargetOf(n, k, m_x.Width(), m_x.Height());
            out += TargetAt(static_cast<int>(c.x - 15), static_cast<int>(c.y - 15));
        }
        return out;
    }

    bool WaitShown(int n, const std::string& want, std::string* seen = nullptr)
    {
        std::string got;
        for (int i = 0; i < 500; ++i)
        {
            got = Shown(n);
            if (got == want)
                break;
            usleep(20000);
        }
        if (seen)
            *seen = got;
        return got == want;
    }

    Screen m_x;
    std::string m_oldAsan;
    std::vector<std::unique_ptr<e2e::Process>> m_tools;
};


// ---- Start-up ------------------------------------------------------------

struct ModeCase
{
    const char* type;
    int initial;                  // started by OK alone
    std::vector<int> column;      // the modes offered, top to bottom
};

class AlignerModes : public Aligner, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(AlignerModes, TheDialogOffersTheModesOfTheBoardType)
{
    const ModeCase& c = GetParam();
    EXPECT_EQ(StartedCount(c.type, -1), c.initial);
    std::vector<int> seen;
    for (int k = 0; k < 4; ++k)
    {
        const int n = StartedCount(c.type, k);
        if (!seen.empty() && n == seen.back())
            break;   // past the last mode
        seen.push_back(n);
    }
    EXPECT_EQ(seen, c.column);
}

INSTANTIATE_TEST_SUITE_P(Types, AlignerModes,
                         ::testing::Values(ModeCase{"KVBoardWorkKE", 9, {9, 20}},
                                           ModeCase{"KVBoardWorkFAL", 4, {4, 12}},
                                           ModeCase{"KVBoardWorkWY", 9, {4, 9}},
                                           ModeCase{"KVBoardWorkNUK", 9, {4, 9, 20}},
                                           // exact and case-sensitive
                                           ModeCase{"KVBoardWorkKEX", 9, {4, 9, 20}},
                                           ModeCase{"kvboardworkke", 9, {4, 9, 20}}));

struct FailCase
{
    const char* name;
    std::string (*xml)(int serverPort);
    const char* console;          // what the console shows
    bool connects;                // whether the server saw a connection
};

std::string NoServer(int) { return Config("KVBoardWorkNUK", 1); }
std::string PortWithoutNum(int)
{
    std::string xml = Config("KVBoardWorkNUK", 1);
    const size_t at = xml.find("<port num=\"1\" />");
    return xml.replace(at, std::string("<port num=\"1\" />").size(), "<port />");
}
std::string EmptyType(int port) { return Config("", port); }
std::string MissingType(int port)
{
    std::string xml = Config("", port);
    const size_t at = xml.find("<CurrentRun TYPE=\"\" />");
    return xml.replace(at, std::string("<CurrentRun TYPE=\"\" />").size(), "<CurrentRun />");
}

class AlignerStartFails : public Aligner, public ::testing::WithParamInterface<FailCase>
{
};

TEST_P(AlignerStartFails, TheNoHardwareBoxAndTheEnd)
{
    const FailCase& c = GetParam();
    FakeServer server;
    tools::ToolFolder folder(c.xml(server.port()));
    e2e::Process& tool = Start();
    // The box reads in English: the catalog was loaded.
    const unsigned long box = m_x.WaitFor(tool.pid(), "Warning");
    ASSERT_NE(box, 0UL) << tool.Output();
    EXPECT_TRUE(tool.WaitFor(c.console)) << tool.Output();
    ASSERT_TRUE(m_x.Focus(box));
    m_x.Key("Return");
    EXPECT_NE(tool.WaitExit(), -1) << tool.Output();
    EXPECT_EQ(m_x.Find(tool.pid(), kDialogTitle), 0UL);
    EXPECT_EQ(server.Count("connect Orient"), c.connects ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AlignerStartFails,
                         ::testing::Values(FailCase{"NoServer", NoServer, "port 1Failed to make connection to server\n", false},
                                           FailCase{"PortWithoutNum", PortWithoutNum,
                                                    "port 0Failed to make connection to server\n", false},
                                           // Decided before connecting: a running tool keeps its conversation.
                                           FailCase{"EmptyType", EmptyType, "workType:\n", false},
                                           FailCase{"MissingType", MissingType, "workType:\n", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Aligner, ALongWorkTypeIsCutTo29Characters)
{
    FakeServer server;
    const std::string type = "KVBoardWorkNUK0123456789ABCDEF";
    ASSERT_EQ(type.size(), 30u);
    tools::ToolFolder folder(Config(type, server.port()));
    e2e::Process& tool = Start();
    ASSERT_NE(Dialog(tool), 0UL);
    EXPECT_TRUE(tool.WaitFor("workType:" + type.substr(0, 29) + "\n")) << tool.Output();
    EXPECT_TRUE(server.WaitFor("connect Orient"));
}

TEST_F(Aligner, ASecondCopySaysSoAndDoesNotConnect)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& first = Start();
    ASSERT_NE(Dialog(first), 0UL);
    e2e::Process& second = Start();
    // GTK leaves a box with wx's default caption "Message" untitled.
    const unsigned long box = m_x.WaitFor(second.pid(), "", 100);
    ASSERT_NE(box, 0UL) << second.Output();
    ASSERT_TRUE(m_x.Focus(box));
    m_x.Key("Return");
    EXPECT_NE(second.WaitExit(), -1) << second.Output();
    EXPECT_EQ(second.Count("port "), 0) << second.Output();
    EXPECT_EQ(server.Count("connect Orient"), 1);
    EXPECT_TRUE(first.Running());
}

TEST_F(Aligner, CtrlAltIShowsTheAboutLineAndOtherChordsDoNot)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& tool = Start();
    const unsigned long dialog = Dialog(tool);
    ASSERT_NE(dialog, 0UL);
    m_x.Key("i", {"Control_L"});
    m_x.Key("i", {"Control_L", "Alt_L", "Shift_L"});
    m_x.Key("i", {"Control_L", "Alt_L"});
    const unsigned long box = m_x.WaitFor(tool.pid(), "", 100, 20000, {dialog});
    ASSERT_NE(box, 0UL) << tool.Output();
    ASSERT_TRUE(m_x.Focus(box));
    m_x.Key("Return");
    ASSERT_TRUE(m_x.WaitGone(box));
    // Had one of the other chords shown the box, the next would follow now.
    EXPECT_EQ(m_x.WaitFor(tool.pid(), "", 100, 1500, {dialog}), 0UL);
    EXPECT_TRUE(tool.Running());
    EXPECT_EQ(server.Count("start 9"), 0);
}

TEST_F(Aligner, CancelSendsNothingAndEnds)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& tool = Start();
    ASSERT_NE(Dialog(tool), 0UL);
    m_x.Key("Tab");   // OK -> Cancel
    m_x.Key("Return");
    EXPECT_EQ(tool.WaitExit(), 0) << tool.Output();
    EXPECT_TRUE(server.WaitFor("gone"));
    EXPECT_EQ(server.Count("start 9") + server.Count("start 4") + server.Count("start 20"), 0);
}

// ---- The target window ------------------------------------------------------

TEST_F(Aligner, FourPointsRedGreyThenGreenAndTheFourthAdviseEnds)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& tool = Start();
    ASSERT_NE(Dialog(tool), 0UL);
    ChooseMode(0);
    ASSERT_TRUE(server.WaitFor("start 4")) << tool.Output();
    ASSERT_NE(Targets(tool), 0UL);
    ASSERT_EQ(m_x.Width(), 1920);
    ASSERT_EQ(m_x.Height(), 1080);
    std::string seen;
    ASSERT_TRUE(WaitShown(4, "rGGG", &seen)) << seen;
    // The first image corner of each target, as the service's grid puts them.
    EXPECT_EQ(TargetAt(61, 28), 'r');
    EXPECT_EQ(TargetAt(61, 1021), 'G');
    EXPECT_EQ(TargetAt(1828, 28), 'G');
    EXPECT_EQ(TargetAt(1828, 1021), 'G');
    // One pixel off is not where the picture is.
    EXPECT_EQ(TargetAt(62, 28), '?');

    for (const char* want : {"grGG", "ggrG", "gggr"})
    {
        ASSERT_TRUE(server.Advise("fin"));
        EXPECT_TRUE(WaitShown(4, want, &seen)) << "want " << want << " saw " << seen;
    }
    ASSERT_TRUE(server.Advise("fin"));
    EXPECT_EQ(tool.WaitExit(), 0) << tool.Output();
    EXPECT_EQ(tool.Count("in OrientPanel ChangeImage"), 4);
    EXPECT_TRUE(server.WaitFor("gone"));
    EXPECT_EQ(server.Lines(), (std::vector<std::string>{"connect Orient", "start 4", "gone"}));
}

TEST_F(Aligner, NinePointsWalkDownTheLeftColumnFirst)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& tool = Start();
    ASSERT_NE(Dialog(tool), 0UL);
    m_x.Key("Return");
    ASSERT_TRUE(server.WaitFor("start 9"));
    ASSERT_NE(Targets(tool), 0UL);
    std::string seen;
    EXPECT_TRUE(WaitShown(9, "rGGGGGGGG", &seen)) << seen;
    for (const char* want : {"grGGGGGGG", "ggrGGGGGG", "gggrGGGGG"})
    {
        ASSERT_TRUE(server.Advise("fin"));
        EXPECT_TRUE(WaitShown(9, want, &seen)) << "want " << want << " saw " << seen;
    }
}

TEST_F(Aligner, TwentyPointsOnFiveColumnsAndFourRows)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& tool = Start();
    ASSERT_NE(Dialog(tool), 0UL);
    ChooseMode(2);
    ASSERT_TRUE(server.WaitFor("start 20"));
    ASSERT_NE(Targets(tool), 0UL);
    std::string seen;
    EXPECT_TRUE(WaitShown(20, "r" + std::string(19, 'G'), &seen)) << seen;
}

TEST_F(Aligner, EscEndsBeforeAnyAdviseAndOtherKeysDoNothing)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& tool = Start();
    ASSERT_NE(Dialog(tool), 0UL);
    ChooseMode(0);
    ASSERT_TRUE(server.WaitFor("start 4"));
    const unsigned long win = Targets(tool);
    ASSERT_NE(win, 0UL);
    ASSERT_TRUE(m_x.Focus(win));
    std::string seen;
    ASSERT_TRUE(WaitShown(4, "rGGG", &seen)) << seen;
    for (const char* key : {"a", "q", "Left", "Down", "Return", "space", "F1"})
        m_x.Key(key);
    // Keys are handled in order: after Escape's effect the others were seen.
    EXPECT_TRUE(tool.Running());
    EXPECT_EQ(Shown(4), "rGGG");
    m_x.Key("Escape");
    EXPECT_EQ(tool.WaitExit(), 0) << tool.Output();
    EXPECT_TRUE(server.WaitFor("gone"));
    EXPECT_EQ(server.Lines(), (std::vector<std::string>{"connect Orient", "start 4", "gone"}));
}

TEST_F(Aligner, MissingPicturesLeaveTheirPlacesEmptyWithoutABox)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    std::filesystem::remove(folder.path() + "/Res");
    e2e::Process& tool = Start();
    ASSERT_NE(Dialog(tool), 0UL);
    ChooseMode(0);
    ASSERT_TRUE(server.WaitFor("start 4"));
    ASSERT_NE(Targets(tool), 0UL);
    EXPECT_EQ(Shown(4), "----");
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(server.Advise("fin"));
    EXPECT_EQ(tool.WaitExit(), 0) << tool.Output();
    EXPECT_EQ(tool.Count("in OrientPanel ChangeImage"), 4);
}

// ---- The end of the conversation --------------------------------------------

TEST_F(Aligner, ASecondClientEndsTheToolInTheDialogAndInTheTargets)
{
    for (bool started : {false, true})
    {
        FakeServer server;
        tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
        e2e::Process& tool = Start();
        ASSERT_NE(Dialog(tool), 0UL);
        if (started)
        {
            ChooseMode(0);
            ASSERT_TRUE(server.WaitFor("start 4"));
            ASSERT_NE(Targets(tool), 0UL);
        }
        // Another tool connects: the server drops the calibration tool's conversation.
        e2e::Process other({CLIENT_PROBE, std::to_string(server.port()), "SideKey"});
        EXPECT_EQ(tool.WaitExit(), 0) << tool.Output();
        EXPECT_TRUE(server.WaitFor("dropped"));
        EXPECT_EQ(other.WaitExit(), 0);
        // Advises after the end find nobody.
        EXPECT_FALSE(server.Advise("fin") && tool.Running());
    }
}

TEST_F(Aligner, AnAdviseBeforeTheStartAnswerDoesNotHangTheTool)
{
    FakeServer::Options o;
    o.adviseBeforeAnswer = true;
    FakeServer server(o);
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    e2e::Process& tool = Start();
    ASSERT_NE(Dialog(tool), 0UL);
    ChooseMode(0);
    ASSERT_TRUE(server.WaitFor("start 4"));
    ASSERT_NE(Targets(tool), 0UL);
    // The advise that came first is counted once the window is there.
    std::string seen;
    EXPECT_TRUE(WaitShown(4, "grGG", &seen)) << seen;
    ASSERT_TRUE(server.Advise("fin"));
    EXPECT_TRUE(WaitShown(4, "ggrG", &seen)) << seen;
}
}
