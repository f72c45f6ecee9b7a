#pragma once

// Routing the two contacts of a report in the dual split mode: user 1 on the
// left half drives the local pointer, user 2 on the right half the second pen.
enum SplitAction
{
    SPLIT_POINTER_AT_P1,
    SPLIT_POINTER_AT_P2,
    SPLIT_PEN2_AT_P1,
    SPLIT_PEN2_AT_P2,
    SPLIT_POINTER_RELEASE,
    SPLIT_PEN2_RELEASE,
};

struct SplitPlan
{
    int count = 0;
    SplitAction actions[2] = {SPLIT_POINTER_RELEASE, SPLIT_POINTER_RELEASE};
    void Add(SplitAction a) { actions[count++] = a; }
};

// Pixels each side of the middle in which a lone contact 1 does nothing.
constexpr int SPLIT_DEAD_BAND = 9;

// The middle in screen pixels: the set value, or half the width when it is below 1.
int SplitMiddle(int splitMid, int screenWidth);

// s1, s2: the contacts' status bytes; x1, x2: screen x of P1 and P2, where a
// contact that is not down stands at raw (0, 0). A point is left when x <= mid.
SplitPlan RouteSplit(int s1, int s2, int x1, int x2, int mid);
