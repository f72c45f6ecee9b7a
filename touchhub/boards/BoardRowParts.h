#pragma once

#include "PenSlots.h"
#include "SizeClassifier.h"

// Sections of a board's row (BoardFactory.h) that only one family reads.

// The boards of the NUK design: NUK, NUMOW and the NUC family.
struct NukFamilyRow
{
    // Reports
    bool penTray = true;           // byte 1 may carry a pen-tray code
    bool sideKeyContact2 = true;   // the side-key test also tries contact 2
    bool releaseLines = true;      // the releases print their names

    // The rest is read by the multi-touch boards (NUMOW, the NUC family).
    // Common mode: a lone contact 1 with this status touches; 0: NUK's
    // midpoint of two down contacts.
    int commonDown = 0;

    // Touch and its size decision on the third report (common and split
    // modes); the factor is the row's sizeFactor, the gate its touchGate.
    bool touchOpenBounds = false;    // only inside the open screen rectangle
    bool touchSizeContact2 = false;  // contact 2's width and height count while it is down
    double touchPreScale = 1.0;      // size = (sum / 2) x this, truncated
    int testDivisor = 1;             // the size test sends size / this
    bool printTestSize = false;      // the size test also prints the size

    // Multi-touch routine (dual full mode); its pens are the row's pens.
    // FIXED: the row's contactSlots per report
    enum Slots { FIXED, CONTACT_COUNT, FRAME_COUNT } slotSource = FIXED;
    bool closedBounds = false;     // 0 <= x <= width (else 1 <= x < width), y alike
    bool multiSize = false;        // the once-per-touch size decision runs
    double penFactor = 0;          // size x this below VALUE1_T: pen
    double eraserFactor = 0;       // size x this above VALUE2_T: eraser

    // Configuration
    int fallback1 = 0, fallback2 = 0;   // thresholds without a readable file
    enum ConfigLine { LINE_NONE, LINE_ARROWS, LINE_EQUALS } configLine = LINE_NONE;
};

enum GanCommonRule
{
    GAN_COMMON_CONTACT1,   // contact 1 down drives the pointer, anything else releases
    GAN_COMMON_MIDPOINT,   // as that, two down contacts at their midpoint
    GAN_COMMON_LONE,       // only contact 1 down with contact 2 up drives the pointer
};

// The GAN-family boards (GAN, GANB, GANC, GANCWZ).
struct GanFamilyRow
{
    int reportId = 0;         // byte 0 of a report (GANCWZ decodes its own two)
    int downStatus = 0;       // status byte of a down contact
    int commonRule = GAN_COMMON_CONTACT1;   // how the single-touch mode reads the contacts
    int touchSizeDivisor = 10;   // single-touch size: ((width + height) / 2) / divisor
    double multiFactor = 0.1;    // multi-touch size: (width + height) / 2 x factor, cut
    bool touchBounds = false;    // single touches off the screen (x or y 0 or the full size) are dropped
    bool multiBounds = false;    // multi-touch contacts off the screen (inclusive) are not tracked
    bool sideKeysFirst = false;  // every report on a side-key zone goes to the key, not the touch
    // Console lines besides the dump and the row's returnLine.
    bool traceLines = false;   // "ONORIENT", "onfull...", the calibration's trace, the plain settings lines
    bool commonLine = false;   // "oncommon..." after each common-mode report
    bool idLines = false;      // "mouseid:" per multi-touch report and "*******ID:" per pen record
    bool liftLine = false;     // "OnReleaseT();---..." when the pointer contact lifts
};
