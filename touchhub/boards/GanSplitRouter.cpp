/*
 * Builds the GAN split plan from both contacts' status and x and the sides they drove last report.
 * Release steps come before the steps that drive a touch, and a plan that matches no branch sets
 * no sides.
 */
#include "GanSplitRouter.h"

#include "Contact.h"

GanSplitPlan RouteGanSplit(int s1, int s2, int x1, int x2, int mid, int side1, int side2)
{
    GanSplitPlan plan;
    // Widened so that a middle near the int limits cannot wrap.
    const long long m = mid;
    // With both down, right is any x past the middle but left needs x below mid minus 3; with mid
    // 960, a contact at 958 is neither, so no branch runs and the sides are kept.
    const auto left = [m](int x) { return x < m - GAN_SPLIT_BAND; };
    const auto right = [m](int x) { return x > m; };
    const auto loneRight = [m](int x) { return x > m + GAN_SPLIT_BAND; };
    const bool down1 = s1 == CONTACT_DOWN;
    const bool down2 = s2 == CONTACT_DOWN;
    if (down1 && down2)
    {
        if (right(x1) && right(x2))
        {
            // Both on the right share the second pen at their midpoint, after the pointer lets go
            // if either drove it last report.
            if (side1 == GAN_SIDE_LEFT || side2 == GAN_SIDE_LEFT)
                plan.Add(GAN_SPLIT_RELEASE_T);
            plan.Add(GAN_SPLIT_PEN_MID);
            plan.Sides(GAN_SIDE_RIGHT, GAN_SIDE_RIGHT);
        }
        else if (left(x1) && left(x2))
        {
            if (side1 == GAN_SIDE_RIGHT || side2 == GAN_SIDE_RIGHT)
                plan.Add(GAN_SPLIT_RELEASE_S);
            plan.Add(GAN_SPLIT_POINTER_MID);
            plan.Sides(GAN_SIDE_LEFT, GAN_SIDE_LEFT);
        }
        else if (left(x1) && right(x2))
        {
            // A contact that drove the other side last report releases that touch first.
            if (side1 == GAN_SIDE_RIGHT)
                plan.Add(GAN_SPLIT_RELEASE_S);
            if (side2 == GAN_SIDE_LEFT)
                plan.Add(GAN_SPLIT_RELEASE_T);
            plan.Add(GAN_SPLIT_POINTER_P1);
            plan.Add(GAN_SPLIT_PEN_P2);
            plan.Sides(GAN_SIDE_LEFT, GAN_SIDE_RIGHT);
        }
        else if (right(x1) && left(x2))
        {
            if (side1 == GAN_SIDE_LEFT)
                plan.Add(GAN_SPLIT_RELEASE_T);
            if (side2 == GAN_SIDE_RIGHT)
                plan.Add(GAN_SPLIT_RELEASE_S);
            plan.Add(GAN_SPLIT_PEN_P1);
            plan.Add(GAN_SPLIT_POINTER_P2);
            plan.Sides(GAN_SIDE_RIGHT, GAN_SIDE_LEFT);
        }
        return plan;
    }
    if (down1 && s2 == CONTACT_UP)
    {
        if (left(x1))
        {
            // A lone left contact always frees the second pen, and frees the pointer if the raised
            // contact held it, before taking the pointer.
            plan.Add(GAN_SPLIT_RELEASE_S);
            if (side2 == GAN_SIDE_LEFT)
                plan.Add(GAN_SPLIT_RELEASE_T);
            plan.Add(GAN_SPLIT_POINTER_P1);
            plan.Sides(GAN_SIDE_LEFT, GAN_SIDE_NONE);
        }
        else if (loneRight(x1))
        {
            plan.Add(GAN_SPLIT_RELEASE_T);
            if (side2 == GAN_SIDE_RIGHT)
                plan.Add(GAN_SPLIT_RELEASE_S);
            plan.Add(GAN_SPLIT_PEN_P1);
            plan.Sides(GAN_SIDE_RIGHT, GAN_SIDE_NONE);
        }
        return plan;
    }
    if (s1 == CONTACT_UP && down2)
    {
        if (left(x2))
        {
            plan.Add(GAN_SPLIT_RELEASE_S);
            if (side1 == GAN_SIDE_LEFT)
                plan.Add(GAN_SPLIT_RELEASE_T);
            plan.Add(GAN_SPLIT_POINTER_P2);
            plan.Sides(GAN_SIDE_NONE, GAN_SIDE_LEFT);
        }
        else if (loneRight(x2))
        {
            plan.Add(GAN_SPLIT_RELEASE_T);
            if (side1 == GAN_SIDE_RIGHT)
                plan.Add(GAN_SPLIT_RELEASE_S);
            plan.Add(GAN_SPLIT_PEN_P2);
            plan.Sides(GAN_SIDE_NONE, GAN_SIDE_RIGHT);
        }
        return plan;
    }
    // Both up, or any other status pair: both touches let go and the sides clear.
    plan.Add(GAN_SPLIT_RELEASE_T);
    plan.Add(GAN_SPLIT_RELEASE_S);
    plan.Sides(GAN_SIDE_NONE, GAN_SIDE_NONE);
    return plan;
}
