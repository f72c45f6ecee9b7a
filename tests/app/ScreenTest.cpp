// The screen size the boards convert to, on an X server of the test's own
// whose screen changes size after start, with a monitor that covers only
// part of it.
#include "AppHarness.h"

#include "BoardServices.h"
#include "Conversion.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/settings.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>

using app::App;

// What the toolkit and the X libraries keep from their start-up is not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus\nleak:libglib\nleak:libgobject\nleak:libgio\nleak:libgtk\nleak:libgdk\n"
           "leak:libfontconfig\nleak:libX11\nleak:libXrandr\n";
}

namespace
{
pid_t s_xserver = -1;
std::string s_display;

bool StartX(int width, int height)
{
    int pid = -1;
    s_display = th::StartXvfb(width, height, &pid);
    s_xserver = pid;
    return !s_display.empty();
}

void StopX()
{
    if (s_xserver > 0)
    {
        ::kill(s_xserver, SIGTERM);
        ::waitpid(s_xserver, nullptr, 0);
    }
}

// Sets the root window to width x height (its outputs switched off, as a
// virtual screen), and, when monitorWidth > 0, one primary monitor at its
// left of that width.
bool SetScreen(int width, int height, int monitorWidth)
{
    Display* d = XOpenDisplay(s_display.c_str());
    if (!d)
        return false;
    const Window root = DefaultRootWindow(d);

    if (XRRScreenResources* res = XRRGetScreenResources(d, root))
    {
        for (int i = 0; i < res->ncrtc; ++i)
            XRRSetCrtcConfig(d, res, res->crtcs[i], CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
        XRRFreeScreenResources(res);
    }
    XRRSetScreenSize(d, root, width, height, width / 4, height / 4);

    if (monitorWidth > 0)
    {
        XRRMonitorInfo* m = XRRAllocateMonitor(d, 0);
        m->name = XInternAtom(d, "left", False);
        m->primary = True;
        m->automatic = False;
        m->x = 0;
        m->y = 0;
        m->width = monitorWidth;
        m->height = height;
        m->mwidth = monitorWidth / 4;
        m->mheight = height / 4;
        XRRSetMonitor(d, root, m);
        XRRFreeMonitors(m);
    }

    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

std::pair<int, int> Metric()
{
    return {wxSystemSettings::GetMetric(wxSYS_SCREEN_X), wxSystemSettings::GetMetric(wxSYS_SCREEN_Y)};
}

// The size the running board's conversion maps to, read on the work thread.
std::pair<int, int> BoardScreen()
{
    auto* work = App().m_pWork;
    // Shared, so that a probe that runs late has something to write to.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto size = std::make_shared<std::pair<int, int>>(-1, -1);
    work->PostToWork([work, done, size] {
        if (work->m_pConversion)
            *size = {work->m_pConversion->GetScreenW(), work->m_pConversion->GetScreenH()};
        *done = true;
    });
    for (int i = 0; i < 5000 && !*done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return *done ? *size : std::make_pair(-2, -2);
}

CKVBoardWorkBase* MakeBoard(int) { return new spine::TestBoard; }

// The calibration is saved while the screen has grown since start, and a
// monitor covers only its left half: the reload maps onto the whole screen.
TEST(AppScreen, ConversionTakesTheWholeScreenAtEachReload)
{
    // The server's own start-up size is not what its clients are told
    // afterwards: change it once, and wait until the toolkit has seen it.
    ASSERT_TRUE(SetScreen(1920, 1080, 0));
    ASSERT_TRUE(app::PumpUntil([] { return Metric() == std::make_pair(1920, 1080); }))
        << Metric().first << "x" << Metric().second;
    th::ConfigFolder folder{spine::ConfigXml()};
    app::ScopedHooks hooks(MakeBoard, nullptr, nullptr);
    auto* dev = new th::FakeDevice;
    const DeviceInfo info = dev->m_info;
    testing::internal::CaptureStdout();
    const bool runs = App().CreateWorkThread(11, dev);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(runs);
    EXPECT_TRUE(app::PumpUntil([] { return BoardScreen() == std::make_pair(1920, 1080); }))
        << BoardScreen().first << "x" << BoardScreen().second << " metric " << Metric().first << "x" << Metric().second;

    ASSERT_TRUE(SetScreen(3000, 1000, 1500));
    ASSERT_TRUE(app::PumpUntil([] { return Metric() == std::make_pair(3000, 1000); }))
        << Metric().first << "x" << Metric().second;
    // As the calibration collector does, from the work thread.
    auto* work = App().m_pWork;
    work->PostToWork([] { BoardServices().ReloadConversion(); });
    EXPECT_TRUE(app::PumpUntil([] { return BoardScreen() == std::make_pair(3000, 1000); }));
    int w = 0, h = 0;
    App().GetScreenSize(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(3000, 1000));

    testing::internal::CaptureStdout();
    EXPECT_TRUE(App().DestoryWorkThread(info));
    app::ProcessPending();
    testing::internal::GetCapturedStdout();
}
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // Room to grow: the screen is made smaller than the server's largest.
    if (!StartX(3840, 1200))
    {
        std::fprintf(stderr, "no X server of our own (Xvfb)\n");
        StopX();
        return 2;
    }
    setenv("DISPLAY", s_display.c_str(), 1);
    th::TempDir lockDir;
    CKVBoardApp::SetLockFolder(lockDir.path());
    wxApp::SetInstance(new CKVBoardApp);
    int rc = 2;
    if (wxEntryStart(argc, argv))
    {
        rc = RUN_ALL_TESTS();
        wxEntryCleanup();
    }
    StopX();
    return rc;
}
