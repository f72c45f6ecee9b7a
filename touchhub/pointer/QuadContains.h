#pragma once

// Whether the whole-pixel point (x, y) lies in the quadrilateral q (corners
// in order), by the even-odd rule. Exact: a point on an edge that two
// neighbouring quadrilaterals share belongs to exactly one of them (left and
// top edges are inside, right and bottom edges outside).
bool QuadContains(const int qx[4], const int qy[4], int x, int y);
