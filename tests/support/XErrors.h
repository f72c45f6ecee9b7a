#pragma once

namespace th
{
// A window that a test found (a tool's, the window manager's frame) may be
// gone by the time the test asks about it, and the X server says so with
// whichever error the request meets: BadWindow, BadDrawable (the geometry
// part of XGetWindowAttributes), BadMatch (the focus or an image of a window
// no longer viewable). Those make the request fail, as for a window that is
// not there; any other error still ends the program as Xlib's own handler
// does. The handler is the process's: installed once, however often called.
void TolerateVanishedWindows();
}
