/*
 * Maps the two contacts of a dual-split report to presses and releases of the local pointer and
 * the second pen. RouteSplit sorts each contact into down or not, left or right of the middle, and
 * returns at most two actions in the order they are listed.
 */
#include "SplitRouter.h"

#include "Contact.h"

// A value of 0 or below means half the width: 1920 gives 960.
int SplitMiddle(int splitMid, int screenWidth) { return splitMid < 1 ? screenWidth / 2 : splitMid; }

SplitPlan RouteSplit(int s1, int s2, int x1, int x2, int mid)
{
    SplitPlan plan;
    const bool down1 = s1 == CONTACT_DOWN;
    const bool down2 = s2 == CONTACT_DOWN;
    const bool left1 = x1 <= mid;
    const bool left2 = x2 <= mid;
    if (down1 && down2)
    {
        // Both down on the same side press nothing: both left releases the pointer, both right the
        // second pen.
        if (left1 && !left2)
        {
            plan.Add(SPLIT_POINTER_AT_P1);
            plan.Add(SPLIT_PEN2_AT_P2);
        }
        else if (!left1 && left2)
        {
            plan.Add(SPLIT_POINTER_AT_P2);
            plan.Add(SPLIT_PEN2_AT_P1);
        }
        else if (left1)
            plan.Add(SPLIT_POINTER_RELEASE);
        else
            plan.Add(SPLIT_PEN2_RELEASE);
    }
    else if (down1)
    {
        // Widened in int64 so that a middle near INT_MIN/INT_MAX cannot wrap.
        const long long m = mid;
        // Only a lone contact 1 has the dead band: with mid 960, x1 from 951 to 969 adds no
        // action.
        if (x1 < m - SPLIT_DEAD_BAND)
        {
            plan.Add(SPLIT_POINTER_AT_P1);
            if (s2 == CONTACT_UP)
                plan.Add(SPLIT_PEN2_RELEASE);
        }
        else if (x1 > m + SPLIT_DEAD_BAND)
        {
            if (s2 == CONTACT_UP)
                plan.Add(SPLIT_POINTER_RELEASE);
            plan.Add(SPLIT_PEN2_AT_P1);
        }
    }
    else if (down2)
    {
        if (left2)
        {
            plan.Add(SPLIT_POINTER_AT_P2);
            if (s1 == CONTACT_UP)
                plan.Add(SPLIT_PEN2_RELEASE);
        }
        else
        {
            if (s1 == CONTACT_UP)
                plan.Add(SPLIT_POINTER_RELEASE);
            plan.Add(SPLIT_PEN2_AT_P2);
        }
    }
    else if (left2)
    {
        if (s2 == CONTACT_UP)
            plan.Add(SPLIT_POINTER_RELEASE);
        if (s1 == CONTACT_UP)
            plan.Add(SPLIT_PEN2_RELEASE);
    }
    else
    {
        if (s1 == CONTACT_UP)
            plan.Add(SPLIT_POINTER_RELEASE);
        if (s2 == CONTACT_UP)
            plan.Add(SPLIT_PEN2_RELEASE);
    }
    return plan;
}
