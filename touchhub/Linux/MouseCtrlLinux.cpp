/*
 * Injects pointer events into the X server through XTest. The constructor opens the default
 * display and the destructor closes it. Every call takes m_mutex, and does nothing when no display
 * is open. InitXThreads runs XInitThreads once, before the first display is opened.
 */
#include "MouseCtrlLinux.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>

namespace
{
std::once_flag s_xThreads;
}

void InitXThreads()
{
    // call_once keeps XInitThreads to a single run, however many objects or threads reach it.
    std::call_once(s_xThreads, [] { XInitThreads(); });
}

CMouseCtrlLinux::CMouseCtrlLinux(const wxString& workType) : CMouseCtrlBase(workType) { OpenDisplay(); }

CMouseCtrlLinux::~CMouseCtrlLinux() { CloseDisplay(); }

void CMouseCtrlLinux::OpenDisplay()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pDisplay)
        return;
    InitXThreads();
    m_pDisplay = XOpenDisplay(nullptr);
    if (!m_pDisplay)
        std::printf(".....ZUBoard Server must be run under in X Window!\n");
}

void CMouseCtrlLinux::CloseDisplay()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::printf("In CloseDisplay()\n");
    if (m_pDisplay)
    {
        XCloseDisplay(m_pDisplay);
        m_pDisplay = nullptr;
        std::printf("[Server]........display closed!\n");
    }
}

void CMouseCtrlLinux::Button(unsigned int button, bool pressed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pDisplay)
        return;
    // X button 1 is the left button and 3 the right. XFlush sends the event at once instead of
    // leaving it in Xlib's queue.
    XTestFakeButtonEvent(m_pDisplay, button, pressed ? True : False, 0);
    XFlush(m_pDisplay);
}

void CMouseCtrlLinux::LeftDown() { Button(1, true); }
void CMouseCtrlLinux::RightDown() { Button(3, true); }
void CMouseCtrlLinux::LeftUp() { Button(1, false); }
void CMouseCtrlLinux::RightUp() { Button(3, false); }
// Presses the left button, the same as LeftDown.
void CMouseCtrlLinux::LeftDownAlt() { Button(1, true); }

void CMouseCtrlLinux::MoveTo(int x, int y)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pDisplay)
        return;
    XTestFakeMotionEvent(m_pDisplay, DefaultScreen(m_pDisplay), x, y, 0);
    XFlush(m_pDisplay);
}

CMouseCtrlBase* CreateMouseCtrl(const wxString& workType) { return new CMouseCtrlLinux(workType); }
