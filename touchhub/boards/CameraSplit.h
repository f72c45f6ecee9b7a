#pragma once

#include "SplitRouter.h"

// Routing the two pens of a camera record in the dual split mode. Both pens
// down: as the touch boards (a pen at x = mid is on the left). One pen down:
// it belongs to the side it is on, and within SPLIT_DEAD_BAND of the middle
// nothing happens. No pen down: both users are released.
SplitPlan RouteCameraSplit(bool down1, bool down2, int xa, int xb, int mid);
