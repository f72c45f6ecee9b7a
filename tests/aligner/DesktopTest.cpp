// The three tools on a desktop as users have it: openbox on an X server of
// the test's own. A close from the window manager, the About box when the
// conversation ends, placement and size under decorations, and the
// full-screen panels painted under the XIM input method.
#include "AlignerFixture.h"
#include "Desktop.h"
#include "TestSupport.h"
#include "ToolLock.h"

#include <csignal>
#include <cstdint>

namespace
{
using namespace aligner_test;
using e2e::Process;

std::string ToolConfig(const std::string& type, int port)
{
    std::string xml = Config(type, port);
    // Soft keys on, so that the side-key tool's Set is open.
    return e2e::SetAttribute(xml, type, "Flag", "Enable_Soft_Sidekey", "1");
}

// The pixels of a rectangle that are not white.
int NotWhite(Screen& x, int left, int top, int w, int h)
{
    const Screen::Image img = x.Grab(left, top, w, h);
    if (img.px.empty())
        return w * h;
    int n = 0;
    for (std::uint32_t p : img.px)
        n += p != 0xFFFFFF;
    return n;
}

// Waits until the rectangle is white all over; the count of other pixels then.
int WaitWhite(Screen& x, int left, int top, int w, int h)
{
    int n = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongWaitMs / 4);
    while ((n = NotWhite(x, left, top, w, h)) != 0 && std::chrono::steady_clock::now() < end)
        usleep(20000);
    return n;
}

class ToolsOnADesktop : public Aligner
{
protected:
    void TearDown() override
    {
        Aligner::TearDown();
        ::unsetenv("GTK_IM_MODULE");
    }

    // The key-matching window of the side-key tool, opened with Set (the
    // check box has the focus at start; Tab goes OK, Cancel, Set).
    unsigned long MatchingWindow(Process& tool, FakeServer& server)
    {
        const unsigned long dialog = m_x.WaitFor(tool.pid(), "", 100, kLongWaitMs);
        EXPECT_NE(dialog, 0UL) << tool.Output();
        if (!dialog || !m_x.Focus(dialog))
            return 0;
        for (const char* k : {"Tab", "Tab", "Tab", "space"})
            m_x.Key(k);
        const bool started = server.WaitFor("start 4");
        EXPECT_TRUE(started) << tool.Output();
        const unsigned long w = started ? m_x.WaitFor(tool.pid(), "", m_x.Width(), kLongWaitMs) : 0;
        EXPECT_NE(w, 0UL) << tool.Output();
        return w;
    }

    // The About box of the calibration tool, opened from its mode dialog
    // (from OK, Shift+Tab reaches About); 0 when a step failed.
    unsigned long OpenAbout(Process& tool)
    {
        const unsigned long dialog = Dialog(tool);
        if (!dialog)
            return 0;
        m_x.Key("Tab", {"Shift_L"});
        m_x.Key("space");
        return m_x.WaitFor(tool.pid(), "", 0, kLongWaitMs, {dialog});
    }

    // The tool's top-level windows' client rectangle is centred on the screen.
    void ExpectCentred(unsigned long window)
    {
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(m_x.Geometry(window, x, y, w, h));
        // The title bar above the client moves its centre down by its half.
        EXPECT_NEAR(x + w / 2, m_x.Width() / 2, 2) << x << "," << y << " " << w << "x" << h;
        EXPECT_NEAR(y + h / 2, m_x.Height() / 2, 20) << x << "," << y << " " << w << "x" << h;
    }
};

// ---- The calibration tool ----------------------------------------------------

TEST_F(ToolsOnADesktop, TheModeDialogIsCentredAndHoldsItsModesUnclipped)
{
    for (const char* type : {"KVBoardWorkNUK", "KVBoardWorkKE", "KVBoardWorkFAL"})
    {
        FakeServer server;
        tools::ToolFolder folder(Config(type, server.port()));
        Process& tool = Start();
        const unsigned long dialog = Dialog(tool);
        ASSERT_NE(dialog, 0UL);
        ExpectCentred(dialog);
        // The close box ends the tool; GTK has told a box squeezed below
        // its contents on the console by then.
        ASSERT_TRUE(tools::CloseFromManager(dialog));
        EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
        EXPECT_EQ(tool.Output().find("size >= 0"), std::string::npos) << type << ": " << tool.Output();
        EXPECT_EQ(tool.Output().find("Gtk-CRITICAL"), std::string::npos) << type << ": " << tool.Output();
    }
}

TEST_F(ToolsOnADesktop, TheAboutBoxKeepsItsTextInsideItsMargins)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    Process& tool = Start();
    const unsigned long about = OpenAbout(tool);
    ASSERT_NE(about, 0UL) << tool.Output();
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(m_x.Geometry(about, x, y, w, h));
    ExpectCentred(about);
    // The text lines lie below the logo; no text pixel in the margins (a
    // line too long for the box runs into the right one and is cut there).
    const int textTop = y + 66, textHeight = h - 66 - 45;
    ASSERT_GT(textHeight, 40) << w << "x" << h;
    // The lines are black on the dialog's grey: the middle of the box has some.
    const auto dark = [&](int left, int width) {
        const Screen::Image img = m_x.Grab(left, textTop, width, textHeight);
        int n = 0;
        for (std::uint32_t p : img.px)
            n += ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96;
        return n;
    };
    // Drawn: its last corner shows the light background, no longer the
    // black of the bare root window, and the text is there.
    const auto drawn = [&] {
        const std::uint32_t p = m_x.Grab(x + w - 2, y + h - 2, 1, 1).px.at(0);
        return (p >> 16) > 0xE0 && ((p >> 8) & 0xFF) > 0xE0 && (p & 0xFF) > 0xE0 && dark(x, w) > 0;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongWaitMs / 4);
    while (!drawn() && std::chrono::steady_clock::now() < end)
        usleep(20000);
    ASSERT_TRUE(drawn());
    EXPECT_GT(dark(x, w / 2), 0);
    // Margins on both sides.
    EXPECT_EQ(dark(x, 6), 0) << w << "x" << h;
    EXPECT_EQ(dark(x + w - 6, 6), 0) << w << "x" << h;
    EXPECT_EQ(tool.Output().find("Gtk-CRITICAL"), std::string::npos) << tool.Output();
}

TEST_F(ToolsOnADesktop, TheConversationEndingWhileTheAboutBoxIsOpenEndsTheToolCleanly)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    Process& tool = Start();
    ASSERT_NE(OpenAbout(tool), 0UL) << tool.Output();
    // Another tool takes the conversation over.
    Process other({CLIENT_PROBE, std::to_string(server.port()), "SideKey"});
    EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
    EXPECT_TRUE(server.WaitFor("dropped"));
    EXPECT_EQ(other.WaitExit(kLongWaitMs), 0);
}

TEST_F(ToolsOnADesktop, TheWindowManagerClosingTheTargetsEndsTheToolAsEscDoes)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    Process& tool = Start();
    const unsigned long win = FourTargets(tool, server);
    ASSERT_NE(win, 0UL);
    std::string seen;
    ASSERT_TRUE(WaitShown(4, "rGGG", &seen)) << seen;
    ASSERT_TRUE(tools::CloseFromManager(win));
    EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
    EXPECT_TRUE(server.WaitFor("gone"));
    EXPECT_EQ(server.Lines(), (std::vector<std::string>{"connect Orient", "start 4", "disconnect", "gone"}));
    // The lock went with the tool: the next start opens the dialog.
    Process& next = Start();
    EXPECT_NE(Dialog(next), 0UL);
}

TEST_F(ToolsOnADesktop, TheTargetWindowIsPaintedWhiteUnderTheXimInputMethod)
{
    ::setenv("GTK_IM_MODULE", "xim", 1);
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    Process& tool = Start();
    ASSERT_NE(FourTargets(tool, server), 0UL);
    std::string seen;
    ASSERT_TRUE(WaitShown(4, "rGGG", &seen)) << seen;
    // Between the targets, and at the left edge between two of them.
    EXPECT_EQ(WaitWhite(m_x, 660, 340, 600, 400), 0);
    EXPECT_EQ(NotWhite(m_x, 40, 120, 70, 70), 0);
}

// ---- The side-key tool --------------------------------------------------------

TEST_F(ToolsOnADesktop, TheWindowManagerClosingTheMatchingEndsTheToolAsEscDoes)
{
    FakeServer server;
    tools::ToolFolder folder(ToolConfig("KVBoardWorkNUK", server.port()));
    const std::string before = th::ReadFile("Config/config.xml");
    Process& tool = StartTool(QUICKBAR_PROGRAM);
    const unsigned long win = MatchingWindow(tool, server);
    ASSERT_NE(win, 0UL);
    ASSERT_TRUE(tools::CloseFromManager(win));
    EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
    EXPECT_TRUE(server.WaitFor("gone"));
    EXPECT_EQ(th::ReadFile("Config/config.xml"), before);
}

TEST_F(ToolsOnADesktop, EscInTheMatchingIsAKeyEvenWhenTheToolWasBusy)
{
    FakeServer server;
    tools::ToolFolder folder(ToolConfig("KVBoardWorkNUK", server.port()));
    Process& tool = StartTool(QUICKBAR_PROGRAM);
    const unsigned long win = MatchingWindow(tool, server);
    ASSERT_NE(win, 0UL);
    ASSERT_TRUE(m_x.Focus(win));
    // Pressed and released before the tool looks: only the key event tells.
    ASSERT_EQ(::kill(tool.pid(), SIGSTOP), 0);
    m_x.Key("Escape");
    ASSERT_EQ(::kill(tool.pid(), SIGCONT), 0);
    EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
}

TEST_F(ToolsOnADesktop, TheMatchingWindowIsPaintedWhiteUnderTheXimInputMethod)
{
    ::setenv("GTK_IM_MODULE", "xim", 1);
    FakeServer server;
    tools::ToolFolder folder(ToolConfig("KVBoardWorkNUK", server.port()));
    Process& tool = StartTool(QUICKBAR_PROGRAM);
    ASSERT_NE(MatchingWindow(tool, server), 0UL);
    // Between the two columns of icons.
    EXPECT_EQ(WaitWhite(m_x, 700, 300, 500, 400), 0);
}

TEST_F(ToolsOnADesktop, TheKeyFourLabelSitsInsideItsBoxOnTheRadioButtonsLine)
{
    FakeServer server;
    tools::ToolFolder folder(ToolConfig("KVBoardWorkNUK", server.port()));
    Process& tool = StartTool(QUICKBAR_PROGRAM);
    const unsigned long dialog = m_x.WaitFor(tool.pid(), "", 100, kLongWaitMs);
    ASSERT_NE(dialog, 0UL) << tool.Output();
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(m_x.Geometry(dialog, x, y, w, h));
    // The selected radio button (Blue pen) is the lowest blue of the dialog
    // (the ticked check box above it is blue too).
    Screen::Image img;
    int left = w, top = h, bottom = -1;
    const auto blue = [&](int i, int j) {
        const std::uint32_t p = img.At(x + i, y + j);
        return (p & 0xFF) > 180 && (p >> 16) < 120;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongWaitMs / 4);
    while (bottom < 0 && std::chrono::steady_clock::now() < end)
    {
        usleep(20000);
        img = m_x.Grab(x, y, w, h);
        for (int j = h - 1; j >= 0 && !img.px.empty() && top == h; --j)
        {
            bool any = false;
            for (int i = 0; i < w; ++i)
                if (blue(i, j))
                    any = true, left = std::min(left, i);
            if (any && bottom < 0)
                bottom = j;
            else if (!any && bottom >= 0)
                top = j + 1;
        }
    }
    ASSERT_GE(bottom, 0) << "no selected radio button";
    const int middle = (top + bottom) / 2;
    // The box's left border, on the radio button's line.
    int border = left;
    while (border > 0 && img.At(x + border, y + middle) != 0xCDC7C2)
        --border;
    ASSERT_GT(border, 0);
    // The label's text: dark pixels between the border and the radio button.
    int first = w, textTop = h, textBottom = -1;
    for (int j = middle - 14; j <= middle + 14; ++j)
        for (int i = border + 1; i < left - 4; ++i)
        {
            const std::uint32_t p = img.At(x + i, y + j);
            if ((p >> 16) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100)
                first = std::min(first, i), textTop = std::min(textTop, j), textBottom = std::max(textBottom, j);
        }
    ASSERT_GE(textBottom, 0) << "no label left of the radio buttons";
    EXPECT_GE(first - border, 5) << "the label touches the box's border";
    EXPECT_NEAR((textTop + textBottom) / 2.0, middle, 2.0) << "label rows " << textTop << "-" << textBottom
                                                           << ", radio rows " << top << "-" << bottom;
}

// ---- The settings tool ---------------------------------------------------------

TEST_F(ToolsOnADesktop, TheSettingsToolEndsWithItsWindowSoThatItStartsAgainAtOnce)
{
    FakeServer server;
    tools::ToolFolder folder(Config("KVBoardWorkNUK", server.port()));
    Process& tool = StartTool(PENTUNER_PROGRAM);
    const unsigned long dialog = m_x.WaitFor(tool.pid(), "", 100, kLongWaitMs);
    ASSERT_NE(dialog, 0UL) << tool.Output();
    ASSERT_TRUE(server.WaitFor("start data"));
    ExpectCentred(dialog);
    ASSERT_TRUE(tools::CloseFromManager(dialog));
    ASSERT_TRUE(m_x.WaitGone(dialog, kLongWaitMs));
    // Once the window is gone the copy holds neither the lock nor the
    // conversation: started again at once, it opens its dialog.
    EXPECT_EQ(qb::LockHolder("/tmp/pentuner"), 0);
    EXPECT_TRUE(server.WaitFor("gone"));
    Process& again = StartTool(PENTUNER_PROGRAM);
    const unsigned long next = m_x.WaitFor(again.pid(), "", 100, kLongWaitMs);
    ASSERT_NE(next, 0UL) << again.Output();
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(m_x.Geometry(next, x, y, w, h));
    // Not the box that says another copy runs.
    EXPECT_GT(h, 300) << again.Output();
    EXPECT_EQ(tool.WaitExit(kLongWaitMs), 0) << tool.Output();
}
}
