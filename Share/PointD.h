#pragma once

// A point of doubles: raw board coordinates, screen targets, zone centres.
struct PointD
{
    double x = 0.0;
    double y = 0.0;
};
