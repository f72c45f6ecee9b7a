// What the three tools tell a person and the keys a person presses, on a
// desktop with a window manager in Chinese and in English: the titles of
// their boxes, a save refused for want of the settings file's lock, the
// start of the settings tool without a board, and Enter and Esc in their
// dialogs.
#include "AlignerFixture.h"
#include "DesktopSession.h"
#include "TestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace aligner_test;
using e2e::Process;
using Lines = std::vector<std::string>;

struct Language
{
    const char* lang;       // the session's LANG
    const char* message;    // title of the message boxes
    const char* warning;    // title of the no-hardware box
    const char* quickbar;   // quickbar's dialog
    const char* pentuner;   // pentuner's dialog
};

void PrintTo(const Language& l, std::ostream* os) { *os << l.lang; }

const Language kChinese{"zh_CN.UTF-8", "提示", "警告", "软快捷设置程序", "触摸识别设置"};
const Language kEnglish{"en_US.UTF-8", "Message", "Warning", "Soft shortcut setup", "Touch recognition settings"};

// The shipped settings with the port, the running board and its soft keys on.
std::string ToolConfig(int port, const std::string& type = "KVBoardWorkNUK")
{
    std::string xml = Config(type, port);
    if (type.empty())
        return xml;
    return e2e::SetAttribute(xml, type, "Flag", "Enable_Soft_Sidekey", "1");
}

class WordsAndKeys : public Aligner, public ::testing::WithParamInterface<Language>
{
protected:
    void SetUp() override
    {
        Aligner::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_session = std::make_unique<tools::DesktopSession>(GetParam().lang);
    }
    void TearDown() override
    {
        Aligner::TearDown();
        m_session.reset();
    }

    // The first window of a tool titled title, focused.
    unsigned long Window(Process& tool, const std::string& title, const std::vector<unsigned long>& skip = {})
    {
        const unsigned long w = m_x.WaitFor(tool.pid(), title, 0, kLongWaitMs, skip);
        EXPECT_NE(w, 0UL) << "no window \"" << title << "\"\n" << tool.Output();
        if (w)
        {
            EXPECT_TRUE(m_x.Focus(w));
        }
        return w;
    }

    // A box answered with Return: a freshly mapped one may drop the first key.
    bool Answer(unsigned long box)
    {
        for (int i = 0; i < 5; ++i)
        {
            m_x.Key("Return");
            if (m_x.WaitGone(box, 3000))
                return true;
        }
        return false;
    }

    std::string FileText() const { return th::ReadFile("Config/config.xml"); }

    std::unique_ptr<tools::DesktopSession> m_session;
};

struct Tool
{
    const char* program;
    std::string title;   // of its first window
    const char* topic;
};

std::vector<Tool> Tools(const Language& l)
{
    return {{ALIGNER_PROGRAM, kDialogTitle, "Orient"},
            {QUICKBAR_PROGRAM, l.quickbar, "SideKey"},
            {PENTUNER_PROGRAM, l.pentuner, "DriversSet"}};
}

// ---- Boxes ---------------------------------------------------------------

// The about box of Ctrl+Alt+I and the box of a second copy carry the title
// of a message box in the desktop's language, in each tool.
TEST_P(WordsAndKeys, TheAboutKeyAndTheSecondCopyShowTitledBoxes)
{
    for (const Tool& t : Tools(GetParam()))
    {
        SCOPED_TRACE(t.program);
        FakeServer server;
        tools::ToolFolder folder(ToolConfig(server.port()));
        Process& tool = StartTool(t.program);
        const unsigned long dialog = Window(tool, t.title);
        ASSERT_NE(dialog, 0UL);
        m_x.Key("i", {"Control_L", "Alt_L"});
        const unsigned long about = Window(tool, GetParam().message, {dialog});
        ASSERT_NE(about, 0UL);
        EXPECT_TRUE(Answer(about));

        Process& second = StartTool(t.program);
        const unsigned long box = Window(second, GetParam().message);
        ASSERT_NE(box, 0UL);
        EXPECT_TRUE(Answer(box));
        EXPECT_NE(second.WaitExit(kLongWaitMs), -1) << second.Output();
        EXPECT_EQ(server.Count(std::string("connect ") + t.topic), 1);
        EXPECT_TRUE(tool.Running());
        EndTools();
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, WordsAndKeys, ::testing::Values(kChinese, kEnglish),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return std::string(info.param.lang).substr(0, 2);
                         });
}
