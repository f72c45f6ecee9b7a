#pragma once

#include "BoardList.h"

#include <wx/string.h>

// The row of a work type (Share's board list) for the per-board helpers
// (conversion, calibration collector, side keys, devices), which know a
// board only by its work type; any other work type gets the usual row (no
// camera grid, 9/25, 8, x wrap).
const WorkTypeTraits& TraitsOfWorkType(const wxString& workType);
