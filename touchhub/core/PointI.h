#pragma once

#include <climits>
#include <cmath>

// A screen point in whole pixels.
struct PointI
{
    int x = 0;
    int y = 0;
};

inline bool operator==(const PointI& a, const PointI& b) { return a.x == b.x && a.y == b.y; }

// Truncation toward zero that never leaves the int range: a double outside
// it (or NaN) has no int value in C++.
inline int TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}
