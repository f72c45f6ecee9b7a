// What the three tools tell a person and the keys a person presses, on a
// desktop with a window manager in Chinese and in English: the titles of
// their boxes, a save refused for want of the settings file's lock, the
// start of the settings tool without a board, and Enter and Esc in their
// dialogs.
#include "AlignerFixture.h"
#include "ConfigLock.h"
#include "DesktopSession.h"
#include "PentunerView.h"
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

// The settings file's lock held by another program for as long as it lives,
// taken the way the programs take it.
class HeldLock
{
public:
    explicit HeldLock(const std::string& folder) : m_fd(LockConfig((folder + "/Config/config.xml").c_str())) {}
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool held() const { return m_fd >= 0; }
    void Release()
    {
        if (m_fd >= 0)
            UnlockConfig(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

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

// A save that another program's hold on the settings file refuses: the
// tool says so in its titled box, nothing goes to the service, the file
// stays as it was and the dialog stays open. Once the file is free again,
// OK stores and announces.
TEST_P(WordsAndKeys, ASaveRefusedForWantOfTheLockIsToldAndTheDialogStays)
{
    {
        SCOPED_TRACE("quickbar");
        FakeServer server;
        tools::ToolFolder folder(ToolConfig(server.port()));
        const std::string before = FileText();
        Process& tool = StartTool(QUICKBAR_PROGRAM);
        const unsigned long dialog = Window(tool, GetParam().quickbar);
        ASSERT_NE(dialog, 0UL);
        HeldLock lock(folder.path());
        ASSERT_TRUE(lock.held());
        // The keys off (the check box has the focus), then OK.
        m_x.Key("space");
        m_x.Key("Tab");
        m_x.Key("space");
        const unsigned long box = Window(tool, GetParam().message, {dialog});
        ASSERT_NE(box, 0UL);
        EXPECT_EQ(FileText(), before);
        EXPECT_TRUE(Answer(box));
        EXPECT_TRUE(tool.Running());
        EXPECT_EQ(m_x.Find(tool.pid(), GetParam().quickbar), dialog);
        EXPECT_EQ(server.Requests(), Lines{});

        lock.Release();
        ASSERT_TRUE(m_x.Focus(dialog));
        m_x.Key("space");   // the focus stayed on OK
        EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
        EXPECT_NE(FileText().find("Enable_Soft_Sidekey=\"0\""), std::string::npos) << FileText();
        EXPECT_EQ(server.Requests(), (Lines{"start -1", "stop -1"}));
    }
    {
        SCOPED_TRACE("pentuner");
        FakeServer server;
        tools::ToolFolder folder(ToolConfig(server.port()));
        const std::string before = FileText();
        Process& tool = StartTool(PENTUNER_PROGRAM);
        const unsigned long dialog = Window(tool, GetParam().pentuner);
        ASSERT_NE(dialog, 0UL);
        ASSERT_TRUE(server.WaitFor("start data"));
        const pentuner_view::Layout l = pentuner_view::FindLayout(m_x, dialog);
        ASSERT_TRUE(l.ok);
        const auto ok = pentuner_view::ButtonAt(l, pentuner_view::OK);
        HeldLock lock(folder.path());
        ASSERT_TRUE(lock.held());
        pentuner_view::Click(m_x, ok.first, ok.second);
        const unsigned long box = Window(tool, GetParam().message, {dialog});
        ASSERT_NE(box, 0UL);
        EXPECT_EQ(FileText(), before);
        EXPECT_TRUE(Answer(box));
        EXPECT_TRUE(tool.Running());
        EXPECT_EQ(m_x.Find(tool.pid(), GetParam().pentuner), dialog);
        EXPECT_EQ(server.Requests(), Lines{"start data"});

        lock.Release();
        pentuner_view::Click(m_x, ok.first, ok.second);
        EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
        EXPECT_EQ(server.Requests(), (Lines{"start data", "stop data", "start save"}));
    }
}

// The settings tool without a board it serves decides before any
// conversation: a service that listens on its port gets the "no touch
// settings" box, none the no-hardware box, as a failed connection would.
TEST_P(WordsAndKeys, PentunerWithoutItsBoardTellsWhetherTheServiceRuns)
{
    struct Case
    {
        const char* type;
        bool listening;
        std::string title;
    };
    const std::vector<Case> cases = {{"", true, GetParam().message},
                                     {"KVBoardWorkNU", true, GetParam().message},
                                     {"", false, GetParam().warning},
                                     {"KVBoardWorkNU", false, GetParam().warning}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + (c.listening ? ", listening" : ", nothing listens"));
        FakeServer server;
        tools::ToolFolder folder(ToolConfig(c.listening ? server.port() : e2e::FreeTcpPort(), c.type));
        Process& tool = StartTool(PENTUNER_PROGRAM);
        const unsigned long box = Window(tool, c.title);
        ASSERT_NE(box, 0UL);
        EXPECT_TRUE(Answer(box));
        EXPECT_NE(tool.WaitExit(kLongWaitMs), -1) << tool.Output();
        EXPECT_EQ(server.Lines(), Lines{});
    }
}

// ---- Keys ----------------------------------------------------------------

// Enter is OK and Esc is Cancel in each tool's dialog, with the focus where
// the tool puts it at start: on OK, on a mode (Enter there is OK too), on
// the soft-key check box (Enter there is OK and does not toggle it), on the
// test area.
TEST_P(WordsAndKeys, EnterIsOkAndEscIsCancelInEachDialog)
{
    struct Case
    {
        const char* name;
        const char* program;
        std::string title;
        std::vector<std::string> keys;   // "S-" holds Shift
        Lines requests;                  // all the tool sends
        bool ends;                       // the dialog ends the tool
        const char* stored;              // a text the file then holds; null: unchanged, "": not looked at
    };
    const Language& l = GetParam();
    const std::vector<Case> cases = {
        {"aligner, Enter", ALIGNER_PROGRAM, kDialogTitle, {"Return"}, {"start 9"}, false, nullptr},
        // From the selected mode (Shift+Tab twice from OK) to the top one.
        {"aligner, Enter on a mode", ALIGNER_PROGRAM, kDialogTitle, {"S-Tab", "S-Tab", "Up", "Up", "Up", "Return"},
         {"start 4"}, false, nullptr},
        {"aligner, Esc", ALIGNER_PROGRAM, kDialogTitle, {"Escape"}, {}, true, nullptr},
        // The keys switched off with Space, then Enter: OK stores them off
        // (Enter toggling the box would leave them on).
        {"quickbar, Enter", QUICKBAR_PROGRAM, l.quickbar, {"space", "Return"}, {"start -1", "stop -1"}, true,
         "Enable_Soft_Sidekey=\"0\""},
        {"quickbar, Esc", QUICKBAR_PROGRAM, l.quickbar, {"space", "Escape"}, {}, true, nullptr},
        // The values as they were: the save is seen on the wire.
        {"pentuner, Enter", PENTUNER_PROGRAM, l.pentuner, {"Return"}, {"start data", "stop data", "start save"}, true,
         ""},
        {"pentuner, Esc", PENTUNER_PROGRAM, l.pentuner, {"Escape"}, {"start data", "stop data"}, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeServer server;
        tools::ToolFolder folder(ToolConfig(server.port()));
        const std::string before = FileText();
        Process& tool = StartTool(c.program);
        ASSERT_NE(Window(tool, c.title), 0UL);
        // The settings tool's size test is on before a key is pressed.
        if (c.program == std::string(PENTUNER_PROGRAM))
        {
            ASSERT_TRUE(server.WaitFor("start data"));
        }
        for (const std::string& k : c.keys)
            if (k.rfind("S-", 0) == 0)
                m_x.Key(k.substr(2), {"Shift_L"});
            else
                m_x.Key(k);
        if (c.ends)
        {
            EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
        }
        else
        {
            EXPECT_TRUE(server.WaitFor(c.requests.back())) << tool.Output();
        }
        EXPECT_EQ(server.Requests(), c.requests);
        if (!c.stored)
        {
            EXPECT_EQ(FileText(), before);
        }
        else if (*c.stored)
        {
            EXPECT_NE(FileText().find(c.stored), std::string::npos) << FileText();
        }
        EndTools();
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, WordsAndKeys, ::testing::Values(kChinese, kEnglish),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return std::string(info.param.lang).substr(0, 2);
                         });
}
