// The desktop tests' own harness against the X server's errors: a window
// that goes between two questions about it.
#include "Desktop.h"
#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

namespace
{
constexpr int kWaitMs = 60000;

// A window found and then gone (or unmapped) before the next question about
// it, as when a tool ends or a box closes: each question fails as for no
// window, whatever error the server answers with, and the test goes on. (A
// window that goes between the two halves of XGetWindowAttributes gives
// BadDrawable: a race of the server's, not made here.)
TEST(TheDesktopHarness, AskingAboutAWindowThatWentFailsAndTheTestGoesOn)
{
    tools::Screen x;
    ASSERT_TRUE(x.ok());
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    auto window = [d](bool mapped) {
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 200, 100, 0, 0, 0xFFFFFF);
        const unsigned long pid = static_cast<unsigned long>(::getpid());
        XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        if (mapped)
            XMapWindow(d, w);
        XSync(d, False);
        return w;
    };
    const Window gone = window(true);
    ASSERT_EQ(x.WaitFor(::getpid(), "", 200, kWaitMs), gone);
    XDestroyWindow(d, gone);
    XSync(d, False);
    int left = 0, top = 0, w = 0, h = 0;
    EXPECT_FALSE(x.Geometry(gone, left, top, w, h));   // BadWindow
    EXPECT_TRUE(x.WaitGone(gone, kWaitMs));
    EXPECT_FALSE(x.Focus(gone, 200));
    EXPECT_EQ(x.Find(::getpid(), ""), 0UL);
    tools::CloseFromManager(gone);

    const Window unmapped = window(false);
    EXPECT_FALSE(x.Focus(unmapped, 200));   // BadMatch
    XDestroyWindow(d, unmapped);
    XCloseDisplay(d);
    x.Sync();
}
}
