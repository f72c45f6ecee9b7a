#pragma once

// The settings tool's dialog as the screen shows it: where its slider and
// test area are, where the thumbs stand, which cursor the pointer shows.
// Every wait polls for a state, bounded.
#include "ToolHarness.h"

// gtest before Xlib: Xlib's None and Bool macros break gtest's own names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

namespace pentuner_view
{
using Clock = std::chrono::steady_clock;
const char* const kTitle = "Touch recognition settings";
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kWaitMs = 30000;

inline void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// Polls done() until it holds or ms have passed.
template <class Done>
bool Until(Done done, int ms = kWaitMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;)
    {
        if (done())
            return true;
        if (Clock::now() >= end)
            return false;
        Pause();
    }
}

// The toolkit may hold the last motion event back until another event
// comes: a second motion one pixel lower lets it through, and whenever that
// one is seen it gives the same x.
inline void MoveTo(tools::Screen& x, int px, int py)
{
    x.MoveTo(px, py);
    x.MoveTo(px, py + 1);
}

// Moves to (px, py) until done() holds. The first motion after a press can
// go unseen, so it is sent again (alternately one pixel lower, the same x)
// while the state is not there.
template <class Done>
bool MoveUntil(tools::Screen& x, int px, int py, Done done)
{
    for (int i = 0; i < 60; ++i)
    {
        x.MoveTo(px, py + (i % 2));
        x.MoveTo(px, py + 1 - (i % 2));
        if (Until(done, 500))
            return true;
    }
    return false;
}

inline void Click(tools::Screen& x, int px, int py)
{
    x.MoveTo(px, py);
    x.Button(true);
    x.Button(false);
}

// Where the windows of the dialog are, found in its pixels: the slider by
// its black track line (x 45 to 355 of the slider), the test area as the
// large pure white box.
struct Layout
{
    int dx = 0, dy = 0, dw = 0, dh = 0;   // the dialog
    int sx = 0, sy = 0;                   // the slider's origin
    int ax = 0, ay = 0, aw = 0, ah = 0;   // the test area's white inside
    bool ok = false;
};

inline bool FindOnce(tools::Screen& x, Layout& l)
{
    const tools::Screen::Image img = x.Grab(l.dx, l.dy, l.dw, l.dh);
    if (img.px.size() != static_cast<size_t>(l.dw) * static_cast<size_t>(l.dh))
        return false;
    auto at = [&](int px, int py) { return img.px[static_cast<size_t>(py * l.dw + px)]; };
    int bestRow = -1, bestCount = 0;
    for (int y = 0; y < l.dh; ++y)
    {
        int n = 0;
        for (int px = 0; px < l.dw; ++px)
            n += at(px, y) == kBlack;
        if (n > bestCount)
            bestCount = n, bestRow = y;
    }
    // The first row with 120 white pixels in a row starts the area; it goes
    // on as long as those columns stay white.
    auto white = [&](int px, int py) { return at(px, py) == kWhite; };
    int top = -1, left = 0;
    for (int y = 0; y < l.dh && top < 0; ++y)
        for (int px = 0, run = 0; px < l.dw && top < 0; ++px)
        {
            run = white(px, y) ? run + 1 : 0;
            if (run == 120)
                top = y, left = px - 119;
        }
    if (bestCount <= 250 || top < 0 || bestRow < 12)
        return false;
    int bottom = top;
    auto rowWhite = [&](int y) {
        for (int px = left; px < left + 120; ++px)
            if (!white(px, y))
                return false;
        return true;
    };
    while (bottom + 1 < l.dh && rowWhite(bottom + 1))
        ++bottom;
    int right = left;
    while (right + 1 < l.dw && white(right + 1, top + 1))
        ++right;
    // The first tick (slider x 55) stands above the track, crisp.
    int first = 0;
    const int tickRow = bestRow - 12;
    while (first < l.dw && at(first, tickRow) != kBlack)
        ++first;
    l.sx = l.dx + first - 55;
    l.sy = l.dy + bestRow - 40;
    l.ax = l.dx + left;
    l.ay = l.dy + top;
    l.aw = right - left + 1;
    l.ah = bottom - top + 1;
    return l.aw >= 120 && l.ah >= 120;
}

// The layout of the dialog window, once it is drawn.
inline Layout FindLayout(tools::Screen& x, XID window)
{
    Layout l;
    if (!x.Geometry(window, l.dx, l.dy, l.dw, l.dh))
        return l;
    l.ok = Until([&] { return FindOnce(x, l); });
    std::printf("dialog %d,%d %dx%d slider %d,%d area %d,%d %dx%d\n", l.dx, l.dy, l.dw, l.dh, l.sx, l.sy, l.ax, l.ay,
                l.aw, l.ah);
    return l;
}

// The left edges of the blue left thumb and the red right thumb, from the pixels.
inline std::pair<int, int> Thumbs(tools::Screen& x, const Layout& l)
{
    const tools::Screen::Image img = x.Grab(l.sx, l.sy + 35, 420, 1);
    int blue = -1000, red = -1000;
    for (int px = static_cast<int>(img.px.size()) - 1; px >= 0; --px)
    {
        if (img.px[static_cast<size_t>(px)] == 0x1E50C8)
            blue = px - 1;
        if (img.px[static_cast<size_t>(px)] == 0xDC0000)
            red = px - 1;
    }
    return {blue, red};
}

inline bool WaitThumbs(tools::Screen& x, const Layout& l, std::pair<int, int> want, std::pair<int, int>* seen)
{
    return Until([&] { return (*seen = Thumbs(x, l)) == want; });
}

// The class the pointer's cursor shows, from its image: red is the pen,
// pink the eraser, black and white only the mouse arrow.
inline std::string CursorClass()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return "no display";
    std::string what = "none";
    if (XFixesCursorImage* c = XFixesGetCursorImage(d))
    {
        int red = 0, pink = 0, other = 0;
        for (int i = 0; i < c->width * c->height; ++i)
        {
            const unsigned long p = c->pixels[i];
            if (((p >> 24) & 0xFF) < 128)
                continue;
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 200 && g < 40 && b < 40)
                ++red;
            else if (r > 200 && g > 150 && g < 230 && b > 150 && b < 240)
                ++pink;
            else if (!((r < 40 && g < 40 && b < 40) || (r > 215 && g > 215 && b > 215)))
                ++other;
        }
        what = red > 20 ? "pen" : pink > 20 ? "eraser" : other == 0 ? "mouse" : "other";
        XFree(c);
    }
    XCloseDisplay(d);
    return what;
}

inline bool WaitCursor(const std::string& want, std::string* seen)
{
    return Until([&] { return (*seen = CursorClass()) == want; });
}

// The caption row above the test area (caption and result label), as a hash.
inline std::size_t ResultRow(tools::Screen& x, const Layout& l)
{
    const tools::Screen::Image img = x.Grab(l.ax - 5, l.ay - 30, l.aw + 80, 22);
    std::size_t h = 0;
    for (std::uint32_t p : img.px)
        h = h * 1000003u ^ p;
    return h;
}

// The buttons by their place in the button row: Restore defaults, OK, Cancel, Apply.
enum Button
{
    RESTORE = 0,
    OK = 1,
    CANCEL = 2,
    APPLY = 3,
};
inline std::pair<int, int> ButtonAt(const Layout& l, Button b)
{
    static const int xs[] = {95, 218, 322, 418};
    return {l.dx + xs[b], l.dy + l.dh - 24};
}

// Drags a thumb from slider x from to slider x to, until the thumbs stand at want.
inline bool DragThumb(tools::Screen& x, const Layout& l, int from, int to, std::pair<int, int> want,
                      std::pair<int, int>* seen)
{
    x.MoveTo(l.sx + from, l.sy + 40);
    x.Button(true);
    const bool done = MoveUntil(x, l.sx + to, l.sy + 40, [&] { return (*seen = Thumbs(x, l)) == want; });
    x.Button(false);
    return done;
}
}
