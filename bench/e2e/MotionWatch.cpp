/*
 * Opens a private X connection that listens for pointer motion on the root window, then either
 * discards queued events or reads them until a motion lands exactly on a given root position or a
 * deadline passes. Drain and WaitFor use the connection without checking it, so ok() must be true
 * first.
 */
#include "MotionWatch.h"

#include <X11/Xlib.h>

#include <poll.h>

namespace bench
{
CMotionWatch::CMotionWatch()
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return;
    XSelectInput(m_display, DefaultRootWindow(m_display), PointerMotionMask);
    // Without this round trip the selection may not reach the server before the constructor
    // returns, and the first motions would not be reported.
    XSync(m_display, False);
}

CMotionWatch::~CMotionWatch()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void CMotionWatch::Drain()
{
    XEvent e;
    while (XPending(m_display))
        XNextEvent(m_display, &e);
}

bool CMotionWatch::WaitFor(PointI p, Clock::time_point deadline, Clock::time_point& at)
{
    for (;;)
    {
        // XPending reads what the socket holds without blocking.
        while (XPending(m_display))
        {
            XEvent e;
            XNextEvent(m_display, &e);
            if (e.type == MotionNotify && e.xmotion.x_root == p.x && e.xmotion.y_root == p.y)
            {
                at = Clock::now();
                return true;
            }
        }
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
        // The cast truncates, so 0.4 ms left becomes 0 and poll would return at once in a busy
        // loop; adding 1 makes it 1 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        poll(&fd, 1, static_cast<int>(left));
    }
}
}
