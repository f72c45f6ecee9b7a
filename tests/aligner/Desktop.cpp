#include "Desktop.h"

#include "TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tools
{
namespace
{
using Clock = std::chrono::steady_clock;

void Quiet()
{
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
}

void StopChild(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (::waitpid(pid, &status, WNOHANG) == 0)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    pid = -1;
}

// The manager's check window on the root, which it sets once it runs.
bool ManagerThere(Display* d)
{
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    const bool there = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &n, &after, &data) == Success &&
                       data && n == 1;
    if (data)
        XFree(data);
    return there;
}
}

Desktop::~Desktop() { Stop(); }

bool Desktop::Start()
{
    int pid = -1;
    m_display = th::StartXvfb(1920, 1080, &pid);
    m_server = pid;
    if (m_display.empty())
    {
        std::fprintf(stderr, "no X server of the test's own (Xvfb)\n");
        return false;
    }
    ::setenv("DISPLAY", m_display.c_str(), 1);

    // A manager that is not up in time, or ends first (seen once in a loaded
    // run), is started once more before the desktop counts as failed.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        m_manager = ::fork();
        if (m_manager == 0)
        {
            Quiet();
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        Display* d = XOpenDisplay(m_display.c_str());
        bool ready = false;
        int status = 0;
        bool ended = false;
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (d && !(ready = ManagerThere(d)) && Clock::now() < end &&
               !(ended = ::waitpid(m_manager, &status, WNOHANG) == m_manager))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (d)
            XCloseDisplay(d);
        if (ready)
            return true;
        if (ended)
        {
            std::fprintf(stderr, "openbox ended before it was up on %s (status %d)\n", m_display.c_str(), status);
            m_manager = -1;
        }
        else
        {
            std::fprintf(stderr, "openbox did not come up on %s\n", m_display.c_str());
            StopChild(m_manager);
        }
    }
    return false;
}

void Desktop::Stop()
{
    StopChild(m_manager);
    StopChild(m_server);
}

bool CloseFromManager(unsigned long window)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
    XSync(d, False);
    XCloseDisplay(d);
    return sent;
}
}
