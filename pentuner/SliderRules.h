#pragma once

// The two-thumb slider's arithmetic, in pixels of the slider's own window.
// Integer throughout: each product is formed before its division, and every
// division truncates toward zero.
namespace SliderRules
{
constexpr int kScaleMax = 160;
constexpr int kTrackStart = 55;
constexpr int kThumbW = 10;
constexpr int kThumbH = 20;
// The left thumb's left edge at value 0: its right edge marks the value.
constexpr int kLeftOrigin = kTrackStart - kThumbW;

struct Geometry
{
    int width = 0;
    int height = 0;
    int trackEnd = 0;
    int trackLen = 0;
    int thumbY = 0;
};
Geometry MakeGeometry(int width, int height);

// Where a thumb's left edge sits for a value (no clamping: values from the
// file outside 0..160 are placed by the same formula).
int LeftXOf(int low, int trackLen);
int RightXOf(int high, int trackLen);

struct Moved
{
    int x = 0;
    int value = 0;
};
// c is the candidate left edge (pointer x minus the grab offset).
Moved DragLeft(int c, int rightX, int trackLen);
// On the clamp against the left thumb the high value becomes the low one:
// the position alone would give one less (left at 50 gives 49), and crossed
// thresholds would make the service's size classes overlap.
Moved DragRight(int c, int leftX, int low, const Geometry& g);

// The mouse word's new x between the thumbs, or -1 when it would run onto
// the pen word at the track start or the eraser word at the track end.
int MiddleLabelX(int leftX, int rightX, int middleW, int penW, int eraserW, const Geometry& g);
// The mouse word's x at construction, without the clearance test.
int MiddleLabelCentre(int leftX, int rightX, int middleW);

// Tick k of 26 (0..25): from the track start to the track end.
constexpr int kTicks = 26;
int TickX(int k, int trackLen);

// What gets saved: never a high value below the low one.
int SavedHigh(int low, int high);
}

// 1 <= px - x <= w - 1 and 1 <= py - y <= h - 1: the first column and row of
// a window count as outside (the tools' test for "the pointer is over it").
bool StrictlyInside(int px, int py, int x, int y, int w, int h);
