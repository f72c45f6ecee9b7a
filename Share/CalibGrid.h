#pragma once

#include "PointD.h"

// The calibration target grid that the service averages its samples on and
// the calibration tool shows: target k = i * rows + j lies in column i (left
// to right) and row j (top to bottom), 4 % inside the screen edges.
namespace CalibGrid
{
// 4 -> 2 x 2, 12 -> 4 x 3, 20 -> 5 x 4, 25 -> 5 x 5, any other count 3 x 3.
void Size(int n, int& cols, int& rows);
// Centre of the target in column i, row j of a cols x rows grid on a w x h
// screen, not rounded.
PointD Target(int cols, int rows, int i, int j, int w, int h);
// Centre of target k of an n-point calibration.
PointD TargetOf(int n, int k, int w, int h);
}
