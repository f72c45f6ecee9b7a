#pragma once

#include <wx/string.h>

// The size thresholds and the recognition switch of a work type's DriverSet
// element. Missing values, or a file that does not load, read as 0.
struct DriverSetValues
{
    int value1 = 0;    // VALUE1_T
    int value2 = 0;    // VALUE2_T
    int gesture = 0;   // GESTURE_T
};

DriverSetValues ReadDriverSet(const wxString& workType);
