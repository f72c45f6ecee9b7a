#include "QuadContains.h"

bool QuadContains(const int qx[4], const int qy[4], int x, int y)
{
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        if ((qy[i] > y) == (qy[j] > y))
            continue;
        // x < the edge's x at y, multiplied out in integers so that no
        // rounding can put a shared edge's point in both cells or neither.
        const __int128 dy = static_cast<__int128>(qy[j]) - qy[i];
        const __int128 lhs = (static_cast<__int128>(x) - qx[i]) * dy;
        const __int128 rhs = (static_cast<__int128>(qx[j]) - qx[i]) * (static_cast<__int128>(y) - qy[i]);
        if (dy > 0 ? lhs < rhs : lhs > rhs)
            inside = !inside;
    }
    return inside;
}
