// The side-key tool as a person sees it: the real program in a second
// process under the suite's Xvfb, keys typed through XTest, the screen read
// back, and a recording IPC server in place of the service.
#include "E2EHarness.h"
#include "SidekeyArt.h"
#include "SideKeyLayout.h"
#include "TestSupport.h"
#include "ToolFixture.h"
#include "ToolHarness.h"
#include "ToolLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

// After gtest: Xlib defines None and Bool.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using e2e::Process;
using Lines = std::vector<std::string>;

namespace
{
using Clock = std::chrono::steady_clock;

std::uint32_t Packed(const SidekeyArt::Rgb& c) { return (unsigned(c.r) << 16) | (unsigned(c.g) << 8) | c.b; }
std::uint32_t Frame(int state) { return Packed(SidekeyArt::StateFrame(state)); }

// Removes one attribute of the key element of a section (tests of missing values).
std::string DropAttribute(const std::string& xml, const std::string& section, const std::string& key,
                          const std::string& attr)
{
    const size_t s = xml.find("<" + section + ">");
    const size_t k = xml.find("<" + key + " ", s);
    const size_t close = xml.find('>', k);
    const size_t a = xml.find(" " + attr + "=\"", k);
    if (s == std::string::npos || k == std::string::npos || a == std::string::npos || a > close)
        return xml;
    const size_t q = xml.find('"', xml.find('"', a) + 1);
    return xml.substr(0, a) + xml.substr(q + 1);
}

// A display connection, tried again when Xvfb refuses one for a moment.
Display* OpenDisplay()
{
    Display* d = nullptr;
    for (int i = 0; i < 50 && !(d = XOpenDisplay(nullptr)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return d;
}

// Holds a key down until done() is true: the tool reads the key state at idle.
bool HoldKeyUntil(const char* keysym, const std::function<bool()>& done, int ms = 20000)
{
    Display* d = OpenDisplay();
    if (!d)
        return false;
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym));
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XSync(d, False);
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    bool ok = false;
    while (!(ok = done()) && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
    return ok;
}

class Quickbar : public tools::ToolTest
{
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        if (IsSkipped())
            return;
        if (::access("/usr/share/Morvane/NUK", F_OK) == 0)
            GTEST_SKIP() << "an installed service folder would be used instead of the test folder";
        if (const pid_t other = qb::WaitLockFree("/tmp/quickbar"))
            GTEST_SKIP() << "another copy (pid " << other << ") holds /tmp/quickbar";
        OpenScreen();
        ASSERT_TRUE(m_x->ok());
        ASSERT_GT(m_server.port(), 0);
        ASSERT_EQ(m_x->Width(), 1920);
        ASSERT_EQ(m_x->Height(), 1080);
    }
    void TearDown() override
    {
        EndTools();
        m_folder.reset();
    }

    std::string Config(const std::string& type, int enable, int keyPen = 0, int hand = 0)
    {
        std::string xml = e2e::ShippedConfig();
        xml = e2e::SetAttribute(xml, "Global", "port", "num", std::to_string(m_server.port()));
        xml = e2e::SetAttribute(xml, "Global", "CurrentRun", "TYPE", type);
        if (!type.empty())
        {
            xml = e2e::SetAttribute(xml, type, "Flag", "Enable_Soft_Sidekey", std::to_string(enable));
            xml = e2e::SetAttribute(xml, type, "Flag", "bKeyPen", std::to_string(keyPen));
            xml = e2e::SetAttribute(xml, type, "Flag", "Is_Had_Hand", std::to_string(hand));
        }
        return xml;
    }
    void Folder(const std::string& xml)
    {
        m_folder.reset();
        m_folder = std::make_unique<tools::ToolFolder>(xml);
    }
    Process& Start() { return StartTool(QUICKBAR_PROGRAM); }
    std::string FileBytes() const { return th::ReadFile("Config/config.xml"); }

    // The settings dialog of tool, focused; 0 when it did not come.
    XID Dialog(Process& tool)
    {
        const XID w = m_x->WaitFor(tool.pid(), "Soft shortcut setup");
        if (w)
            m_x->Focus(w);
        m_dialog = w;
        return w;
    }
    // A box (any window but the dialog) of tool answered with Return.
    bool AnswerBox(Process& tool, XID besides = 0)
    {
        const XID w = m_x->WaitFor(tool.pid(), "", 0, 20000, {besides});
        if (!w)
            return false;
        m_x->Focus(w);
        // A freshly mapped box may drop the first key: press until it goes.
        for (int i = 0; i < 5; ++i)
        {
            m_x->Key("Return");
            if (m_x->WaitGone(w, 3000))
                return true;
        }
        return false;
    }
    void Press(const std::string& k)
    {
        if (k.rfind("S-", 0) == 0)
            m_x->Key(k.substr(2), {"Shift_L"});
        else
            m_x->Key(k);
    }
    // Types keys into the dialog, each seen to change what the dialog shows
    // (the focus moves, a box toggles, the dialog goes): a key that the
    // window dropped while it was taking the focus is pressed again.
    void Keys(const std::vector<std::string>& keys)
    {
        XWindowAttributes a{};
        Display* d = OpenDisplay();
        const bool known = d && m_dialog && XGetWindowAttributes(d, m_dialog, &a);
        if (d)
            XCloseDisplay(d);
        for (const std::string& k : keys)
        {
            if (!known)
            {
                Press(k);
                continue;
            }
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                const std::vector<std::uint32_t> before = m_x->Grab(a.x, a.y, a.width, a.height).px;
                Press(k);
                const auto end = Clock::now() + std::chrono::seconds(3);
                bool changed = false;
                while (!changed && Clock::now() < end)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    changed = m_x->Grab(a.x, a.y, a.width, a.height).px != before;
                }
                if (changed)
                    break;
            }
        }
    }
    // Set through the keys (the check box has the focus at start; Tab goes
    // OK, Cancel, Set) and the matching window that it opens.
    XID PressSet(Process& tool, bool check)
    {
        if (!Dialog(tool))
            return 0;
        if (check)
            Keys({"space"});
        Keys({"Tab", "Tab", "Tab", "space"});
        // Its border may stick out of the screen by a pixel.
        const XID w = m_x->WaitFor(tool.pid(), "", m_x->Width());
        if (w)
            m_x->Focus(w);
        return w;
    }
    bool Ends(Process& tool, int* code = nullptr)
    {
        const int rc = tool.WaitExit();
        if (code)
            *code = rc;
        return rc != -1;
    }
    void ExpectNoAssert(Process& tool) { EXPECT_EQ(tool.Count("wx assertion failed"), 0) << tool.Output(); }

    // The icons' top-left corners on this screen.
    SideKeyLayout::Corner CornerOf(int icon)
    {
        SideKeyLayout::Centre c[SideKeyLayout::kIcons];
        SideKeyLayout::Centres(m_x->Width(), m_x->Height(), c);
        return SideKeyLayout::IconCorner(c[icon]);
    }
    // Frame colour at each icon's corner pixel, 0 to 27.
    std::vector<std::uint32_t> IconFrames()
    {
        const tools::Screen::Image img = m_x->Grab(0, 0, m_x->Width(), m_x->Height());
        std::vector<std::uint32_t> out;
        for (int i = 0; i < SideKeyLayout::kIcons; ++i)
        {
            const SideKeyLayout::Corner c = CornerOf(i);
            out.push_back(img.At(c.x, c.y));
        }
        return out;
    }
    // Waits until the icons show the states given (1 pending, 2 current, 3 done).
    bool WaitIcons(const std::vector<int>& states, std::string* seen)
    {
        const auto end = Clock::now() + std::chrono::seconds(10);
        std::vector<std::uint32_t> want;
        for (int s : states)
            want.push_back(Frame(s));
        std::vector<std::uint32_t> got;
        do
        {
            got = IconFrames();
            if (got == want)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        } while (Clock::now() < end);
        seen->clear();
        for (size_t i = 0; i < got.size(); ++i)
        {
            int s = 0;
            for (int k = 1; k <= 3; ++k)
                if (got[i] == Frame(k))
                    s = k;
            *seen += std::to_string(s);
        }
        return false;
    }

    // A connection to the display; Xvfb now and then refuses one while
    // a tool's connections go away, so a refused one is tried again.
    void OpenScreen()
    {
        for (int i = 0; i < 50 && !(m_x && m_x->ok()); ++i)
        {
            if (m_x)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            m_x = std::make_unique<tools::Screen>();
        }
    }

    std::unique_ptr<tools::Screen> m_x;
    XID m_dialog = 0;
    tools::FakeServer m_server;
    std::unique_ptr<tools::ToolFolder> m_folder;
};

std::vector<int> States(const std::string& digits)
{
    std::vector<int> out;
    for (char c : digits)
        out.push_back(c - '0');
    return out;
}

// ---- start-up --------------------------------------------------------------

TEST_F(Quickbar, NoServerPrintsItsTriesAndEndsAfterTheBox)
{
    std::string xml = Config("KVBoardWorkNUK", 1);
    xml = e2e::SetAttribute(xml, "Global", "port", "num", std::to_string(e2e::FreeTcpPort()));
    Folder(xml);
    Process& tool = Start();
    ASSERT_TRUE(tool.WaitFor("aa\nFailed to make connection to server\n")) << tool.Output();
    ASSERT_TRUE(AnswerBox(tool)) << tool.Output();
    EXPECT_TRUE(Ends(tool));
    EXPECT_EQ(tool.Count("workType:"), 0);
    ExpectNoAssert(tool);
}

TEST_F(Quickbar, SecondInstanceShowsTheBoxWithoutConnecting)
{
    Folder(Config("KVBoardWorkNUK", 1));
    Process& first = Start();
    ASSERT_TRUE(Dialog(first)) << first.Output();
    Process& second = Start();
    ASSERT_TRUE(AnswerBox(second)) << second.Output();
    EXPECT_TRUE(Ends(second));
    EXPECT_EQ(second.Count("aa\n"), 0) << second.Output();
    EXPECT_EQ(m_server.Count("connect SideKey"), 1);
    EXPECT_EQ(m_server.Count("dropped"), 0);
    EXPECT_TRUE(first.Running());
    ExpectNoAssert(second);
}

// Cases that end before connecting, so they never end another tool's conversation.
TEST_F(Quickbar, NoBoardOrNoSoftKeysEndsBeforeConnecting)
{
    struct Case
    {
        const char* name;
        std::string xml;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"empty TYPE", Config("", 0), "workType:\n"},
        {"Is_Had_Hand 1 with the keys on", Config("KVBoardWorkNUK", 1, 0, 1), "workType:KVBoardWorkNUK\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Folder(c.xml);
        const std::string before = FileBytes();
        Process& tool = Start();
        ASSERT_TRUE(tool.WaitFor(c.line)) << tool.Output();
        ASSERT_TRUE(AnswerBox(tool)) << tool.Output();
        EXPECT_TRUE(Ends(tool));
        EXPECT_EQ(tool.Count("aa\n"), 0) << tool.Output();
        EXPECT_EQ(FileBytes(), before);
        ExpectNoAssert(tool);
    }
    EXPECT_EQ(m_server.Lines(), Lines{});
}

TEST_F(Quickbar, FlagWithoutIsHadHandLetsItRun)
{
    Folder(DropAttribute(Config("KVBoardWorkNUK", 0), "KVBoardWorkNUK", "Flag", "Is_Had_Hand"));
    Process& tool = Start();
    ASSERT_TRUE(Dialog(tool)) << tool.Output();
    EXPECT_TRUE(tool.WaitFor("aa\n"));
    EXPECT_TRUE(tool.WaitFor("workType:KVBoardWorkNUK\n"));
    EXPECT_EQ(m_server.Lines(), Lines{"connect SideKey"});
    ExpectNoAssert(tool);
}

// ---- the settings dialog ---------------------------------------------------

TEST_F(Quickbar, OkWithoutChangeWritesAndSendsNothing)
{
    Folder(Config("KVBoardWorkNUK", 1, 1));
    const std::string before = FileBytes();
    Process& tool = Start();
    ASSERT_TRUE(Dialog(tool)) << tool.Output();
    Keys({"Tab", "space"});
    int code = -1;
    ASSERT_TRUE(Ends(tool, &code)) << tool.Output();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(m_server.Requests(), Lines{});
    ExpectNoAssert(tool);
}

TEST_F(Quickbar, UncheckAndOkStoresBothFlagsThenAnnounces)
{
    // bKeyPen missing reads 0; OK writes it with the enable flag.
    Folder(DropAttribute(Config("KVBoardWorkNUK", 1), "KVBoardWorkNUK", "Flag", "bKeyPen"));
    Process& tool = Start();
    ASSERT_TRUE(Dialog(tool)) << tool.Output();
    Keys({"space", "Tab", "space"});
    ASSERT_TRUE(Ends(tool)) << tool.Output();
    const std::string xml = FileBytes();
    EXPECT_NE(xml.find("<Flag Is_Had_Hand=\"0\" Enable_Soft_Sidekey=\"0\" bKeyPen=\"0\" />"), std::string::npos) << xml;
    EXPECT_EQ(m_server.Requests(), (Lines{"start -1", "stop -1"}));
    ExpectNoAssert(tool);
}

TEST_F(Quickbar, EraserAloneOnNukStoresKeyPen)
{
    Folder(Config("KVBoardWorkNUK", 1, 0));
    Process& tool = Start();
    ASSERT_TRUE(Dialog(tool)) << tool.Output();
    // Tab: OK, Cancel, Set, the blue pen; Right selects the eraser; back to OK.
    Keys({"Tab", "Tab", "Tab", "Tab", "Right", "S-Tab", "S-Tab", "S-Tab", "space"});
    ASSERT_TRUE(Ends(tool)) << tool.Output();
    const std::string xml = FileBytes();
    EXPECT_NE(xml.find("<Flag Is_Had_Hand=\"0\" Enable_Soft_Sidekey=\"1\" bKeyPen=\"1\" />"), std::string::npos) << xml;
    EXPECT_EQ(m_server.Requests(), (Lines{"start -1", "stop -1"}));
    ExpectNoAssert(tool);
}

TEST_F(Quickbar, OtherBoardsHaveNoPenTrayGroupAndKeepKeyPen)
{
    // The NUK dialog, for its height.
    Folder(Config("KVBoardWorkNUK", 1));
    Process& nuk = Start();
    const XID nukWin = Dialog(nuk);
    ASSERT_TRUE(nukWin) << nuk.Output();
    XWindowAttributes a{};
    Display* d = OpenDisplay();
    ASSERT_TRUE(d);
    XGetWindowAttributes(d, nukWin, &a);
    const int withGroup = a.height;
    ASSERT_TRUE(HoldKeyUntil("Escape", [&] { return !nuk.Running(); })) << nuk.Output();

    // A NUC board stores bKeyPen too, but this tool leaves it to others.
    Folder(Config("KVBoardWorkNUC", 1, 1));
    Process& tool = Start();
    const XID win = Dialog(tool);
    ASSERT_TRUE(win) << tool.Output();
    XGetWindowAttributes(d, win, &a);
    XCloseDisplay(d);
    EXPECT_LT(a.height, withGroup);
    Keys({"space", "Tab", "space"});
    ASSERT_TRUE(Ends(tool)) << tool.Output();
    const std::string xml = FileBytes();
    EXPECT_NE(xml.find("<Flag Is_Had_Hand=\"0\" Enable_Soft_Sidekey=\"0\" bKeyPen=\"1\" />"), std::string::npos) << xml;
    EXPECT_EQ(m_server.Requests(), (Lines{"start -1", "stop -1"}));
    ExpectNoAssert(tool);
}

TEST_F(Quickbar, SetIsOutOfReachWhileUnchecked)
{
    // Unchecked: Tab goes OK, Cancel and back to the check box, past Set.
    Folder(Config("KVBoardWorkNU", 0));
    const std::string before = FileBytes();
    Process& tool = Start();
    ASSERT_TRUE(Dialog(tool)) << tool.Output();
    Keys({"Tab", "Tab", "Tab", "Tab", "space"});   // ends on OK: nothing changed
    ASSERT_TRUE(Ends(tool)) << tool.Output();
    EXPECT_EQ(tool.Count("Onset"), 0) << tool.Output();
    EXPECT_EQ(m_server.Requests(), Lines{});
    EXPECT_EQ(FileBytes(), before);
    ExpectNoAssert(tool);
}

TEST_F(Quickbar, SetWithUnchangedFlagOnlyStartsTheMatching)
{
    Folder(Config("KVBoardWorkNU", 1));
    const std::string before = FileBytes();
    Process& tool = Start();
    ASSERT_TRUE(PressSet(tool, false)) << tool.Output();
    ASSERT_TRUE(m_server.WaitFor("start 4"));
    EXPECT_EQ(m_server.Requests(), Lines{"start 4"});
    EXPECT_TRUE(tool.WaitFor("Onset\n"));
    ASSERT_TRUE(HoldKeyUntil("Escape", [&] { return !tool.Running(); })) << tool.Output();
    EXPECT_EQ(FileBytes(), before);
    ExpectNoAssert(tool);
}

TEST_F(Quickbar, SetWithChangedFlagStoresAnnouncesThenStarts)
{
    Folder(Config("KVBoardWorkNUK", 0, 1));
    Process& tool = Start();
    ASSERT_TRUE(PressSet(tool, true)) << tool.Output();
    ASSERT_TRUE(m_server.WaitFor("start 4"));
    EXPECT_EQ(m_server.Requests(), (Lines{"start -1", "stop -1", "start 4"}));
    const std::string xml = FileBytes();
    // Set stores the enable flag only.
    EXPECT_NE(xml.find("<Flag Is_Had_Hand=\"0\" Enable_Soft_Sidekey=\"1\" bKeyPen=\"1\" />"), std::string::npos) << xml;
    ASSERT_TRUE(HoldKeyUntil("Escape", [&] { return !tool.Running(); })) << tool.Output();
    ExpectNoAssert(tool);
}

TEST_F(Quickbar, FailedSaveIsToldAndNotAnnounced)
{
    Folder(Config("KVBoardWorkNUK", 1));
    const std::string before = FileBytes();
    // The tool may write no file larger than 1 kB: its save fails.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small{1024, old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    Process& tool = Start();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    const XID dialog = Dialog(tool);
    ASSERT_TRUE(dialog) << tool.Output();
    Keys({"space", "Tab", "space"});
    ASSERT_TRUE(tool.WaitFor("config save failed")) << tool.Output();
    ASSERT_TRUE(AnswerBox(tool, dialog)) << tool.Output();
    // The dialog stays for another try or Cancel.
    EXPECT_TRUE(tool.Running());
    EXPECT_EQ(m_server.Requests(), Lines{});
    EXPECT_EQ(FileBytes(), before);
    // The box gone, the key must reach the dialog again to wake its loop.
    m_x->Focus(dialog);
    ASSERT_TRUE(HoldKeyUntil("Escape", [&] { return !tool.Running(); })) << tool.Output();
    ExpectNoAssert(tool);
}

TEST_F(Quickbar, ButtonsWiderThanTheTopRowLayOutWithoutAnAssertion)
{
    Folder(Config("KVBoardWorkNUK", 1));
    std::filesystem::remove("LANG");
    std::filesystem::create_directory_symlink(WIDE_LANG, "LANG");
    Process& tool = Start();
    ASSERT_TRUE(Dialog(tool)) << tool.Output();
    ASSERT_TRUE(tool.WaitFor("width ")) << tool.Output();
    // The computed spacer is printed as it is, negative here.
    const std::string out = tool.Output();
    const size_t p = out.find(" p ", out.find("width "));
    ASSERT_NE(p, std::string::npos) << out;
    EXPECT_LT(std::atoi(out.c_str() + p + 3), 0) << out;
    ASSERT_TRUE(HoldKeyUntil("Escape", [&] { return !tool.Running(); })) << tool.Output();
    ExpectNoAssert(tool);
}

TEST_F(Quickbar, CtrlAltIShowsTheAboutBoxOthersDoNot)
{
    Folder(Config("KVBoardWorkNUK", 1));
    Process& tool = Start();
    const XID dialog = Dialog(tool);
    ASSERT_TRUE(dialog) << tool.Output();
    m_x->Key("i", {"Control_L"});
    m_x->Key("i", {"Control_L", "Alt_L", "Shift_L"});
    m_x->Key("i", {"Control_L", "Alt_L"});
    ASSERT_TRUE(AnswerBox(tool, dialog)) << tool.Output();
    // Only one box came, and the dialog is still there to be left alone.
    m_x->Focus(dialog);
    Keys({"Tab", "Tab", "space"});   // Cancel
    int code = -1;
    ASSERT_TRUE(Ends(tool, &code)) << tool.Output();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m_server.Requests(), Lines{});
    ExpectNoAssert(tool);
}

TEST_F(Quickbar, DisconnectRightAfterCancelEndsCleanly)
{
    Folder(Config("KVBoardWorkNUK", 1));
    Process& tool = Start();
    ASSERT_TRUE(Dialog(tool)) << tool.Output();
    Keys({"Tab", "Tab", "space"});   // Cancel: the dialog destroys itself
    m_server.DropClient();           // and the disconnect finds no dialog
    int code = -1;
    ASSERT_TRUE(Ends(tool, &code)) << tool.Output();
    EXPECT_EQ(code, 0) << tool.Output();
    EXPECT_EQ(tool.Count("ERROR: AddressSanitizer"), 0) << tool.Output();
    ExpectNoAssert(tool);
}

// ---- the matching window ---------------------------------------------------

TEST_F(Quickbar, MatchingWindowStepsWithTheAdvisesAndEndsOnTheFourth)
{
    Folder(Config("KVBoardWorkNUK", 1));
    const std::string before = FileBytes();
    Process& tool = Start();
    ASSERT_TRUE(PressSet(tool, false)) << tool.Output();
    ASSERT_TRUE(m_server.WaitFor("start 4"));

    // The corners of icons 0 and 27 as the screen shows them.
    EXPECT_EQ(CornerOf(0).x, 561);
    EXPECT_EQ(CornerOf(0).y, 75);
    EXPECT_EQ(CornerOf(27).x, 1293);
    EXPECT_EQ(CornerOf(27).y, 939);
    std::string seen;
    ASSERT_TRUE(WaitIcons(States("2111111111111111111111111111"), &seen)) << seen;
    const tools::Screen::Image img = m_x->Grab(0, 0, m_x->Width(), m_x->Height());
    for (const auto& [x, y] : {std::pair{561, 75}, std::pair{1293, 939}})
    {
        EXPECT_NE(img.At(x - 1, y), img.At(x, y)) << x << "," << y;
        EXPECT_NE(img.At(x, y - 1), img.At(x, y)) << x << "," << y;
        // The far corner of the 35 x 35 icon.
        EXPECT_EQ(img.At(x + 34, y + 34), img.At(x, y)) << x << "," << y;
        EXPECT_NE(img.At(x + 35, y + 35), img.At(x, y)) << x << "," << y;
    }

    // Left top matched: the left column but 12 and 13 done, 13 current.
    ASSERT_TRUE(m_server.Advise("fin"));
    ASSERT_TRUE(WaitIcons(States("3333333333331211111111111111"), &seen)) << seen;
    ASSERT_TRUE(m_server.Advise("fin"));
    ASSERT_TRUE(WaitIcons(States("3333333333331321111111111111"), &seen)) << seen;
    ASSERT_TRUE(m_server.Advise("fin"));
    ASSERT_TRUE(WaitIcons(States("3333333333331333333333333312"), &seen)) << seen;
    ASSERT_TRUE(m_server.Advise("fin"));
    int code = -1;
    ASSERT_TRUE(Ends(tool, &code)) << tool.Output();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(tool.Count("Onadvise"), 4);
    const std::string out = tool.Output();
    EXPECT_LT(out.find("04\n"), out.find("34\n")) << out;
    EXPECT_EQ(FileBytes(), before);
    ExpectNoAssert(tool);
}

TEST_F(Quickbar, WyBoardWaitsAfterTheFourthAdviseUntilTheDisconnect)
{
    Folder(Config("KVBoardWorkWY", 1));
    Process& tool = Start();
    ASSERT_TRUE(PressSet(tool, false)) << tool.Output();
    ASSERT_TRUE(m_server.WaitFor("start 4"));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(m_server.Advise("fin"));
    std::string seen;
    ASSERT_TRUE(WaitIcons(States("3333333333331333333333333313"), &seen)) << seen;
    EXPECT_TRUE(tool.WaitFor("314\n")) << tool.Output();
    EXPECT_TRUE(tool.Running());
    m_server.DropClient();
    ASSERT_TRUE(tool.WaitFor("oNDisconnect()")) << tool.Output();
    EXPECT_TRUE(Ends(tool)) << tool.Output();
    ExpectNoAssert(tool);
}

TEST_F(Quickbar, EscDuringTheMatchingEndsWithoutSaving)
{
    Folder(Config("KVBoardWorkNUK", 0));
    Process& tool = Start();
    ASSERT_TRUE(PressSet(tool, true)) << tool.Output();
    ASSERT_TRUE(m_server.WaitFor("start 4"));
    const std::string after = FileBytes();
    ASSERT_TRUE(m_server.Advise("fin"));
    ASSERT_TRUE(tool.WaitFor("Onadvise")) << tool.Output();
    // Other keys change nothing.
    for (const char* k : {"a", "Return", "space"})
        m_x->Key(k);
    std::string seen;
    ASSERT_TRUE(WaitIcons(States("3333333333331211111111111111"), &seen)) << seen;
    EXPECT_TRUE(tool.Running());
    ASSERT_TRUE(HoldKeyUntil("Escape", [&] { return !tool.Running(); })) << tool.Output();
    EXPECT_EQ(FileBytes(), after);
    EXPECT_EQ(m_server.Requests(), (Lines{"start -1", "stop -1", "start 4"}));
    ExpectNoAssert(tool);
}

TEST_F(Quickbar, AnotherToolTakingTheConversationEndsTheDialog)
{
    Folder(Config("KVBoardWorkNUK", 1));
    const std::string before = FileBytes();
    Process& tool = Start();
    ASSERT_TRUE(Dialog(tool)) << tool.Output();
    Keys({"space"});   // a change that must not be saved
    m_server.DropClient();
    ASSERT_TRUE(tool.WaitFor("oNDisconnect()")) << tool.Output();
    EXPECT_TRUE(Ends(tool)) << tool.Output();
    EXPECT_EQ(FileBytes(), before);
    ExpectNoAssert(tool);
}
}
