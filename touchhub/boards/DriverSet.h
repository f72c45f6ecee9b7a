#pragma once

#include <wx/string.h>

// The size thresholds and the recognition switch of a work type's DriverSet
// element.
struct DriverSetValues
{
    int value1 = 0;    // VALUE1_T
    int value2 = 0;    // VALUE2_T
    int gesture = 0;   // GESTURE_T
    bool loaded = false;
};

// An attribute missing from the element keeps its value from start; without
// the file or the element all three are 0 (recognition off).
DriverSetValues ReadDriverSet(const wxString& workType, DriverSetValues start = {});
