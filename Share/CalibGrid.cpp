/*
 * Chooses a grid for a calibration point count and spreads its targets evenly from 4 % to 96 % of
 * each screen side.
 */
#include "CalibGrid.h"

namespace CalibGrid
{
void Size(int n, int& cols, int& rows)
{
    switch (n)
    {
    case 4: cols = 2; rows = 2; break;
    case 12: cols = 4; rows = 3; break;
    case 20: cols = 5; rows = 4; break;
    case 25: cols = 5; rows = 5; break;
    default: cols = 3; rows = 3; break;
    }
}

PointD Target(int cols, int rows, int i, int j, int w, int h)
{
    const double W = w;
    const double H = h;
    // For example, a 2 x 2 grid on a 1000-wide screen puts column 1 at 40 + 1 * 920 = 960.
    return {0.04 * W + i * (0.92 * W / (cols - 1)), 0.04 * H + j * (0.92 * H / (rows - 1))};
}

PointD TargetOf(int n, int k, int w, int h)
{
    int cols, rows;
    Size(n, cols, rows);
    return Target(cols, rows, k / rows, k % rows, w, h);
}
}
