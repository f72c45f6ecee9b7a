#pragma once

#include <wx/string.h>

#include <cstdint>

// What the per-board helpers (conversion, calibration collector, side keys,
// devices) must know of a work type. They only know the work type, so the
// facts are kept by it, one row each; the rest of a board is its board row.
struct WorkTypeTraits
{
    const char* workType;
    bool cameraGrid;          // camera board: the conversion builds the camera grid and maps by perspective cells
    int sideKeyTolX;          // side-key x tolerance, in 25ths of the key size
    int calibrationSkip;      // reports of a calibration touch the collector skips
    // Raw x just below the 16-bit wrap stands left of the board's zero (side
    // keys and their calibration); a board whose raw x really reaches 65535 has none.
    bool wrapsRawX = true;
    // How the board's reports stand out in a serial byte stream (values of
    // ReportCheck: 0 none, 1 head and XOR of 8 bytes, 2 XOR of 16 bytes).
    std::uint8_t serialCheck = 0;
};

// The row of a work type; a work type without one gets the usual behaviour
// (no camera grid, 9/25, 8, x wrap).
const WorkTypeTraits& TraitsOfWorkType(const wxString& workType);
// Every row, for tests.
const WorkTypeTraits* WorkTypeTable(int& count);
