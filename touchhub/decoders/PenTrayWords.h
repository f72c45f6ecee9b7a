#pragma once

// Pen-tray keys reported in byte 1 of a multi-touch report.
enum
{
    PENTRAY_BLUE = 0x0A,
    PENTRAY_RED = 0x0B,
    PENTRAY_GREEN = 0x0C,
    PENTRAY_FOURTH = 0x0D,   // blue pen or eraser, by the bKeyPen setting
};

// The word of a pen-tray code: "bpen", "rpen", "gpen", and for the fourth key
// "eare" when keyPen is non-zero, else "lpen". nullptr for any other code.
const char* PenTrayWord(int code, int keyPen);

// A code PenTrayWord has a word for (whatever keyPen is).
inline bool IsPenTrayCode(int code) { return code >= PENTRAY_BLUE && code <= PENTRAY_FOURTH; }
