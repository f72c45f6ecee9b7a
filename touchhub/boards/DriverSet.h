#pragma once

#include <wx/string.h>

// The size settings of a work type's DriverSet element. An attribute missing
// from the element leaves its value as it was; without the file or the
// element all three are 0 (recognition off).
void ReadDriverSet(const wxString& workType, int& value1, int& value2, int& gesture);
