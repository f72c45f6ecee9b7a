/*
 * Maps the four pen-tray codes to words; only the fourth depends on keyPen.
 */
#include "PenTrayWords.h"

const char* PenTrayWord(int code, int keyPen)
{
    switch (code)
    {
    case PENTRAY_BLUE: return "bpen";
    case PENTRAY_RED: return "rpen";
    case PENTRAY_GREEN: return "gpen";
    case PENTRAY_FOURTH: return keyPen ? "eare" : "lpen";
    default: return nullptr;
    }
}
