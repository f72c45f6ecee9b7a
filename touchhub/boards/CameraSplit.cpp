/*
 * Turns a camera record's pen flags and x positions into SplitPlan steps; two pens down go through
 * the shared touch-board router.
 */
#include "CameraSplit.h"

#include "Contact.h"

SplitPlan RouteCameraSplit(bool down1, bool down2, int xa, int xb, int mid)
{
    if (down1 && down2)
        return RouteSplit(CONTACT_DOWN, CONTACT_DOWN, xa, xb, mid);
    SplitPlan plan;
    if (!down1 && !down2)
    {
        plan.Add(SPLIT_POINTER_RELEASE);
        plan.Add(SPLIT_PEN2_RELEASE);
        return plan;
    }
    const long long x = down1 ? xa : xb;
    const long long m = mid;   // widened so that a middle near the int limits cannot wrap
    // A lone pen left of the dead band drives the pointer and releases the second pen, right of it
    // the reverse; within the band the plan stays empty.
    if (x < m - SPLIT_DEAD_BAND)
    {
        plan.Add(down1 ? SPLIT_POINTER_AT_P1 : SPLIT_POINTER_AT_P2);
        plan.Add(SPLIT_PEN2_RELEASE);
    }
    else if (x > m + SPLIT_DEAD_BAND)
    {
        plan.Add(SPLIT_POINTER_RELEASE);
        plan.Add(down1 ? SPLIT_PEN2_AT_P1 : SPLIT_PEN2_AT_P2);
    }
    return plan;
}
