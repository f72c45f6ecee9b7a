#include "Desktop.h"

#include "TestSupport.h"
#include "XErrors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tools
{
namespace
{
using Clock = std::chrono::steady_clock;

// Ends a child (and, for a group leader, what it started): SIGTERM, then
// SIGKILL if it is still there after 5 s.
void StopChild(pid_t& pid, bool group)
{
    if (pid <= 0)
        return;
    const pid_t target = group ? -pid : pid;
    ::kill(target, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (::waitpid(pid, &status, WNOHANG) == 0)
    {
        ::kill(target, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    else if (group)
        ::kill(target, SIGKILL);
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

// The manager sets its check window a moment before it takes windows, and a
// window mapped in between stays unmapped for good: it is up once it has
// taken a window of ours into a frame. Mapped again now and then until then.
class Probe
{
public:
    explicit Probe(Display* d) : m_d(d), m_w(XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)) {}
    ~Probe()
    {
        XDestroyWindow(m_d, m_w);
        XSync(m_d, False);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    bool Taken()
    {
        Window root, parent, *children = nullptr;
        unsigned int n = 0;
        const bool framed = XQueryTree(m_d, m_w, &root, &parent, &children, &n) && parent != root;
        if (children)
            XFree(children);
        if (!framed && Clock::now() - m_mapped > std::chrono::milliseconds(200))
        {
            XMapWindow(m_d, m_w);
            XSync(m_d, False);
            m_mapped = Clock::now();
        }
        return framed;
    }

private:
    Display* m_d;
    Window m_w;
    Clock::time_point m_mapped{};
};
}

Desktop::~Desktop() { Stop(); }

bool Desktop::Start()
{
    th::TolerateVanishedWindows();
    int pid = -1;
    m_display = th::StartXvfb(1920, 1080, &pid);
    m_server = pid;
    if (m_display.empty())
    {
        std::fprintf(stderr, "no X server of the test's own (Xvfb)\n");
        return false;
    }
    ::setenv("DISPLAY", m_display.c_str(), 1);

    // The manager's own words, for the line that says why it did not come.
    const th::TempDir logDir;
    const std::string log = logDir.file("openbox.log");
    // A manager that is not up in time, or ends first, is started once more
    // before the desktop counts as failed.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        m_manager = th::SpawnDesktopProgram({"openbox", "--sm-disable"}, log, true);
        if (m_manager < 0)
        {
            std::fprintf(stderr, "openbox could not be started\n");
            return false;
        }
        Display* d = XOpenDisplay(m_display.c_str());
        bool ready = false;
        int status = 0;
        bool ended = false;
        if (d)
        {
            Probe probe(d);
            const auto end = Clock::now() + std::chrono::seconds(60);
            while (!(ready = ManagerThere(d) && probe.Taken()) && Clock::now() < end &&
                   !(ended = ::waitpid(m_manager, &status, WNOHANG) == m_manager))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (d)
            XCloseDisplay(d);
        if (ready)
            return true;
        if (ended)
        {
            std::fprintf(stderr, "openbox ended before it was up on %s (status %d)\n", m_display.c_str(), status);
            ::kill(-m_manager, SIGKILL);
            m_manager = -1;
        }
        else
        {
            std::fprintf(stderr, "openbox did not come up on %s\n", m_display.c_str());
            StopChild(m_manager, true);
        }
        std::fprintf(stderr, "openbox said: %s\n", th::ReadFile(log).c_str());
    }
    return false;
}

void Desktop::Stop()
{
    StopChild(m_manager, true);
    StopChild(m_server, false);
}

bool CloseFromManager(unsigned long window)
{
    // The window may be gone already: the message then goes nowhere.
    th::TolerateVanishedWindows();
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
