/*
 * Holds the slider's geometry as pure functions. They map scale values to pixel x and back, clamp
 * a dragged thumb against the other thumb and the track ends, and place the mouse word. All of it
 * is integer arithmetic, so divisions truncate.
 */
#include "SliderRules.h"

namespace SliderRules
{
Geometry MakeGeometry(int width, int height)
{
    Geometry g;
    g.width = width;
    g.height = height;
    g.trackEnd = width - kTrackStart;
    // The track keeps a kTrackStart margin at both ends.
    g.trackLen = width - 2 * kTrackStart;
    g.thumbY = height / 2 - kThumbW;
    return g;
}

int LeftXOf(int low, int trackLen) { return low * trackLen / kScaleMax + kLeftOrigin; }

int RightXOf(int high, int trackLen) { return high * trackLen / kScaleMax + kTrackStart; }

Moved DragLeft(int c, int rightX, int trackLen)
{
    // The left thumb's right edge may not pass the right thumb's left edge.
    if (c + kThumbW >= rightX)
        c = rightX - kThumbW;
    Moved m;
    // At or left of the origin, or with no track, the thumb snaps to the origin with value 0.
    // trackLen > 0 also keeps the division defined.
    if (c > kLeftOrigin && trackLen > 0)
        m.value = (c * kScaleMax - kLeftOrigin * kScaleMax) / trackLen;
    else
    {
        c = kLeftOrigin;
        m.value = 0;
    }
    m.x = c;
    return m;
}

Moved DragRight(int c, int leftX, int low, const Geometry& g)
{
    bool onLeft = false;
    // Resting against the left thumb is marked, so that the value can be held at no less than low.
    if (c <= leftX + kThumbW)
    {
        c = leftX + kThumbW;
        onLeft = true;
    }
    // The track end takes priority over the left-thumb stop, and there the value comes from the
    // end's x alone.
    if (c >= g.trackEnd)
    {
        c = g.trackEnd;
        onLeft = false;
    }
    Moved m;
    m.x = c;
    m.value = g.trackLen > 0 ? (c - kTrackStart) * kScaleMax / g.trackLen : 0;
    if (onLeft && m.value < low)
        m.value = low;
    return m;
}

int MiddleLabelCentre(int leftX, int rightX, int middleW) { return (leftX + rightX) / 2 - middleW / 2; }

int MiddleLabelX(int leftX, int rightX, int middleW, int penW, int eraserW, const Geometry& g)
{
    const int b = MiddleLabelCentre(leftX, rightX, middleW);
    // The word is accepted only when it clears half the pen word past the track start and half the
    // eraser word before the track end.
    if (b - penW / 2 > kTrackStart && b + middleW < g.trackEnd - eraserW / 2)
        return b;
    return -1;
}

int TickX(int k, int trackLen) { return kTrackStart + k * trackLen / (kTicks - 1); }

int SavedHigh(int low, int high) { return high < low ? low : high; }
}

// Both edges are excluded: with x 0 and w 10, px 1 to 9 are inside, while 0 and 10 are not.
bool StrictlyInside(int px, int py, int x, int y, int w, int h)
{
    const int dx = px - x;
    const int dy = py - y;
    return dx >= 1 && dx <= w - 1 && dy >= 1 && dy <= h - 1;
}
