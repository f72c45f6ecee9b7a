/*
 * Drives CMouseCtrlLinux against a live X server and checks each effect through a second display
 * connection, PointerProbe, which polls XQueryPointer until the pointer position or button mask
 * matches or five seconds pass. The fixture requires DISPLAY and a working probe, builds the
 * control with fixed limit and RC fields, and releases both buttons in TearDown. Tests cover
 * absolute moves, pressing and releasing buttons 1 and 3, touch events, two threads sharing one
 * control, the behaviour and printed text with no display, and the factory.
 */
#include "MouseCtrlLinux.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace
{
// A second connection to the same server that reads the pointer back.
class PointerProbe
{
public:
    // XOpenDisplay(nullptr) takes the server from DISPLAY; on failure m_display stays null, ok()
    // reports it, and SetUp asserts it before any Query runs.
    PointerProbe() : m_display(XOpenDisplay(nullptr)) {}
    ~PointerProbe()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool ok() const { return m_display != nullptr; }

    // Gives root-window coordinates and the button/modifier mask; the child window and
    // window-relative coordinates are discarded.
    void Query(int& x, int& y, unsigned& mask)
    {
        Window root, child;
        int wx, wy;
        XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &x, &y, &wx, &wy, &mask);
    }

    // The server handles the other connection's requests in its own time:
    // wait (boundedly) until the pointer shows what is expected.
    template <class Pred>
    bool WaitFor(Pred pred)
    {
        // The do-while queries at least once; with a 2 ms sleep the five-second deadline allows
        // roughly 2500 polls.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int x = 0, y = 0;
        unsigned mask = 0;
        do
        {
            Query(x, y, mask);
            if (pred(x, y, mask))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    bool WaitAt(int ex, int ey)
    {
        return WaitFor([&](int x, int y, unsigned) { return x == ex && y == ey; });
    }
    bool WaitButtons(unsigned want)
    {
        // Only buttons 1 and 3 are compared, so a held modifier or another button does not change
        // the result; want 0 means both are released.
        return WaitFor([&](int, int, unsigned mask) { return (mask & (Button1Mask | Button3Mask)) == want; });
    }

private:
    Display* m_display;
};

class PointerX11Test : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr);
        ASSERT_TRUE(m_probe.ok());
        m_mouse = std::make_unique<CMouseCtrlLinux>("KVBoardWorkNUK");
        ASSERT_TRUE(m_mouse->HasDisplay());
        // These public fields get the same fixed values before every test, and the touch test's
        // expected positions are checked under them.
        m_mouse->m_iLimitCount = 120;
        m_mouse->m_iLimitMove = 3;
        m_mouse->m_fRC1 = 0.4f;
        m_mouse->m_fRC2 = 0.6f;
    }
    void TearDown() override
    {
        // CloseDisplaySaysSo resets m_mouse in its body, so it may be null here; otherwise both
        // buttons are released so a test that fails mid-press leaves none held on the shared
        // server.
        if (m_mouse)
        {
            m_mouse->LeftUp();
            m_mouse->RightUp();
        }
    }

    PointerProbe m_probe;
    std::unique_ptr<CMouseCtrlLinux> m_mouse;
};
}

TEST_F(PointerX11Test, MoveToPlacesThePointer)
{
    // Includes both corners of a 1920x1080 root window, so the run assumes a screen at least that
    // large.
    const int points[][2] = {{100, 200}, {1919, 1079}, {0, 0}, {960, 540}};
    for (const auto& p : points)
    {
        m_mouse->MoveTo(p[0], p[1]);
        EXPECT_TRUE(m_probe.WaitAt(p[0], p[1])) << p[0] << "," << p[1];
    }
}

TEST_F(PointerX11Test, ButtonsOneAndThreePressAndRelease)
{
    m_mouse->MoveTo(300, 300);
    ASSERT_TRUE(m_probe.WaitAt(300, 300));
    // Starting from a known released state keeps the first WaitButtons(Button1Mask) from passing
    // on a button left down.
    ASSERT_TRUE(m_probe.WaitButtons(0));
    m_mouse->LeftDown();
    EXPECT_TRUE(m_probe.WaitButtons(Button1Mask));
    m_mouse->LeftUp();
    EXPECT_TRUE(m_probe.WaitButtons(0));
    m_mouse->RightDown();
    EXPECT_TRUE(m_probe.WaitButtons(Button3Mask));
    m_mouse->RightUp();
    EXPECT_TRUE(m_probe.WaitButtons(0));
    // The alternate press must give the same Button1Mask as LeftDown, and plain LeftUp must
    // release it.
    m_mouse->LeftDownAlt();
    EXPECT_TRUE(m_probe.WaitButtons(Button1Mask));
    m_mouse->LeftUp();
    EXPECT_TRUE(m_probe.WaitButtons(0));
}

TEST_F(PointerX11Test, TouchDragsWithTheLeftButtonAndReleases)
{
    m_mouse->MouseEvent(100, 100, 1);
    EXPECT_TRUE(m_probe.WaitFor([](int x, int y, unsigned mask) { return x == 100 && y == 100 && (mask & Button1Mask); }));
    m_mouse->MouseEvent(110, 100, 1);
    // Ten units to the right with code 1 is expected to land at 104, not 110; this pins the
    // shortened step under the fixture's settings.
    EXPECT_TRUE(m_probe.WaitAt(104, 100));
    m_mouse->MouseEvent(110, 100, 0);
    EXPECT_TRUE(m_probe.WaitButtons(0));
}

// The work thread moves while the main thread fires a deferred right click.
TEST_F(PointerX11Test, TwoThreadsShareTheConnection)
{
    std::atomic<bool> stop{false};
    std::thread work([&] {
        // The worker cycles x through 200..249 with code 4 until stop; after the join, a plain
        // MoveTo and a released mask show the connection still works and no click stayed pressed.
        for (int i = 0; !stop; ++i)
            m_mouse->MouseEvent(200 + i % 50, 200, 4);
    });
    for (int i = 0; i < 50; ++i)
        m_mouse->MouseEvent(0, 0, 2);
    stop = true;
    work.join();
    m_mouse->MoveTo(640, 480);
    EXPECT_TRUE(m_probe.WaitAt(640, 480));
    EXPECT_TRUE(m_probe.WaitButtons(0));
}

TEST_F(PointerX11Test, WithoutADisplayNothingIsInjected)
{
    m_mouse->MoveTo(50, 60);
    ASSERT_TRUE(m_probe.WaitAt(50, 60));

    // Copied into a std::string because the pointer getenv returned may not stay valid after
    // unsetenv.
    const std::string display = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    testing::internal::CaptureStdout();
    auto blind = std::make_unique<CMouseCtrlLinux>("KVBoardWorkNUK");
    const std::string opened = testing::internal::GetCapturedStdout();
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(opened, ".....ZUBoard Server must be run under in X Window!\n");
    EXPECT_FALSE(blind->HasDisplay());

    blind->MoveTo(700, 700);
    blind->LeftDown();
    blind->MouseEvent(800, 800, 1);
    blind->MouseEvent(800, 800, 2);
    // Give anything sent the time to arrive, then look: nothing moved or pressed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int x = 0, y = 0;
    unsigned mask = 0;
    // A single Query rather than WaitFor, since the expected result is that nothing changed from
    // MoveTo(50, 60).
    m_probe.Query(x, y, mask);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    EXPECT_EQ(mask & (Button1Mask | Button3Mask), 0u);

    testing::internal::CaptureStdout();
    // Without a display only the first line is printed; CloseDisplaySaysSo shows that the second
    // line follows when a display was open.
    blind.reset();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "In CloseDisplay()\n");
}

TEST_F(PointerX11Test, CloseDisplaySaysSo)
{
    testing::internal::CaptureStdout();
    m_mouse.reset();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "In CloseDisplay()\n[Server]........display closed!\n");
}

TEST_F(PointerX11Test, FactoryGivesTheXTestControl)
{
    // The factory returns the base type; dynamic_cast confirms the concrete type is
    // CMouseCtrlLinux.
    std::unique_ptr<CMouseCtrlBase> m(CreateMouseCtrl("KVBoardWorkNUK"));
    ASSERT_NE(dynamic_cast<CMouseCtrlLinux*>(m.get()), nullptr);
    m->MoveTo(12, 34);
    EXPECT_TRUE(m_probe.WaitAt(12, 34));
}
