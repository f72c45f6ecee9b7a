#pragma once

// The GAN board's dual split mode: user 1 (left of the middle) drives the
// local pointer, user 2 (right) the second pen. Which user each contact drove
// in the previous report decides which touch is released first.
enum GanSplitStep
{
    GAN_SPLIT_RELEASE_T,     // the local pointer lets go
    GAN_SPLIT_RELEASE_S,     // the second pen lets go
    GAN_SPLIT_POINTER_P1,
    GAN_SPLIT_POINTER_P2,
    GAN_SPLIT_POINTER_MID,   // both contacts on the left: their midpoint
    GAN_SPLIT_PEN_P1,
    GAN_SPLIT_PEN_P2,
    GAN_SPLIT_PEN_MID,
};

enum
{
    GAN_SIDE_NONE = 0,
    GAN_SIDE_LEFT = 1,    // drove the local pointer
    GAN_SIDE_RIGHT = 2,   // drove the second pen
    GAN_SPLIT_BAND = 3,   // pixels left of the middle that count for neither side
};

struct GanSplitPlan
{
    int count = 0;
    GanSplitStep steps[4] = {};
    bool setsSides = false;   // false: the sides stay as they were
    int side1 = GAN_SIDE_NONE;
    int side2 = GAN_SIDE_NONE;
    void Add(GanSplitStep s) { steps[count++] = s; }
    void Sides(int a, int b)
    {
        setsSides = true;
        side1 = a;
        side2 = b;
    }
};

// s1, s2: status bytes (7 down, 0 up); x1, x2: screen x of the contacts (read
// only where that contact is down); mid: the middle in pixels; side1, side2:
// the sides of the previous report.
GanSplitPlan RouteGanSplit(int s1, int s2, int x1, int x2, int mid, int side1, int side2);
