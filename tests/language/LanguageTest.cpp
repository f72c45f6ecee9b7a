// The three tools on a Chinese and on an English desktop: each shows its
// texts in the desktop's language, read back from its windows' titles.
#include "DesktopSession.h"
#include "E2EHarness.h"
#include "ToolFixture.h"
#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using tools::FakeServer;
using tools::Screen;

constexpr int kWaitMs = 60000;

struct Desktop
{
    const char* lang;        // the session's LANG
    const char* warning;     // caption of the no-hardware box
    const char* quickbar;    // quickbar's dialog
    const char* pentuner;    // pentuner's dialog
    const char* about;       // aligner's about box
    const char* notice;      // title of the message boxes (pentuner's "no touch settings")
};

void PrintTo(const Desktop& d, std::ostream* os) { *os << d.lang; }

const Desktop kChinese{"zh_CN.UTF-8", "警告", "软快捷设置程序", "触摸识别设置", "关于我们", "提示"};
const Desktop kEnglish{"en_US.UTF-8", "Warning", "Soft shortcut setup", "Touch recognition settings",
                       "About aligner", "Message"};
// A language without a catalog of its own reads English.
const Desktop kGerman{"de_DE.UTF-8", "Warning", "Soft shortcut setup", "Touch recognition settings",
                      "About aligner", "Message"};

std::string Config(int port, const std::string& type)
{
    std::string xml = e2e::ShippedConfig();
    xml = e2e::SetAttribute(xml, "Global", "port", "num", std::to_string(port));
    return e2e::SetAttribute(xml, "Global", "CurrentRun", "TYPE", type);
}

class Language : public tools::ToolTest, public ::testing::WithParamInterface<Desktop>
{
protected:
    void SetUp() override
    {
        tools::ToolTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_x.ok());
        m_session = std::make_unique<tools::DesktopSession>(GetParam().lang);
    }
    void TearDown() override
    {
        tools::ToolTest::TearDown();
        m_session.reset();
    }

    e2e::Process& Start(const char* program) { return StartTool(program); }

    // Waits for a window of tool titled title; reports what the tool said when none comes.
    unsigned long Window(e2e::Process& tool, const std::string& title)
    {
        const unsigned long w = m_x.WaitFor(tool.pid(), title, 0, kWaitMs);
        EXPECT_NE(w, 0UL) << "no window \"" << title << "\"\n" << tool.Output();
        return w;
    }

    Screen m_x;
    std::unique_ptr<tools::DesktopSession> m_session;
};

const char* const kPrograms[] = {ALIGNER_PROGRAM, QUICKBAR_PROGRAM, PENTUNER_PROGRAM};

// No board runs while the service does: the calibration and side-key tools
// show their no-hardware box, the settings tool its "no touch settings"
// one, and none connects, so a running tool keeps its conversation.
TEST_P(Language, NoBoardShowsEachToolsBox)
{
    for (const char* program : kPrograms)
    {
        FakeServer server;
        tools::ToolFolder folder(Config(server.port(), ""));
        e2e::Process& tool = Start(program);
        const bool pentuner = std::string(program) == PENTUNER_PROGRAM;
        EXPECT_NE(Window(tool, pentuner ? GetParam().notice : GetParam().warning), 0UL) << program;
        tool.Terminate();
        EXPECT_TRUE(server.Lines().empty()) << program;
    }
}

// The board's type is set but the service is gone.
TEST_P(Language, NoServiceShowsEachToolsNoHardwareBox)
{
    for (const char* program : kPrograms)
    {
        tools::ToolFolder folder(Config(e2e::FreeTcpPort(), "KVBoardWorkNUK"));
        e2e::Process& tool = Start(program);
        EXPECT_NE(Window(tool, GetParam().warning), 0UL) << program;
        EXPECT_TRUE(tool.WaitFor("Failed to make connection to server")) << program << tool.Output();
        tool.Terminate();
    }
}

// A running board without size settings: pentuner's own box, with a title,
// decided before connecting.
TEST_P(Language, PentunerTellsABoardWithoutTouchSettings)
{
    FakeServer server;
    tools::ToolFolder folder(Config(server.port(), "KVBoardWorkNU"));
    e2e::Process& tool = Start(PENTUNER_PROGRAM);
    EXPECT_NE(Window(tool, GetParam().notice), 0UL);
    tool.Terminate();
    EXPECT_TRUE(server.Lines().empty());
}

// A running board: each tool's first window in the desktop's language.
TEST_P(Language, FirstWindowsOfARunningBoard)
{
    for (const auto& [program, title] : {std::pair{QUICKBAR_PROGRAM, GetParam().quickbar},
                                         std::pair{PENTUNER_PROGRAM, GetParam().pentuner}})
    {
        FakeServer server;
        tools::ToolFolder folder(Config(server.port(), "KVBoardWorkNUK"));
        e2e::Process& tool = Start(program);
        EXPECT_NE(Window(tool, title), 0UL) << program;
        tool.Terminate();
    }
    {
        // aligner's own title is a name in every language: its about box,
        // from the About button next to OK, which has the focus.
        FakeServer server;
        tools::ToolFolder folder(Config(server.port(), "KVBoardWorkNUK"));
        e2e::Process& tool = Start(ALIGNER_PROGRAM);
        const unsigned long dialog = Window(tool, "ZUBoard OM FA Drivers");
        ASSERT_NE(dialog, 0UL);
        ASSERT_TRUE(m_x.Focus(dialog));
        m_x.Key("Tab", {"Shift_L"});
        m_x.Key("Return");
        EXPECT_NE(Window(tool, GetParam().about), 0UL);
        tool.Terminate();
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, Language, ::testing::Values(kChinese, kEnglish, kGerman),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
                             return std::string(info.param.lang).substr(0, 2);
                         });
}
