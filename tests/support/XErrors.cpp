/*
 * Installs, once per process, an Xlib error handler that ignores the errors of vanished windows
 * and hands every other error to the handler it replaced.
 */
#include "XErrors.h"

#include <X11/Xlib.h>

#include <mutex>

namespace th
{
namespace
{
XErrorHandler g_xlibErrors = nullptr;

int IgnoreVanishedWindows(Display* d, XErrorEvent* e)
{
    switch (e->error_code)
    {
    case BadWindow:
    case BadDrawable:
    case BadMatch:
        return 0;
    default:
        return g_xlibErrors ? g_xlibErrors(d, e) : 0;
    }
}
}

void TolerateVanishedWindows()
{
    static std::once_flag once;
    std::call_once(once, [] { g_xlibErrors = XSetErrorHandler(IgnoreVanishedWindows); });
}
}
