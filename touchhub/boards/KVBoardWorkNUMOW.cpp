#include "KVBoardWorkNUMOW.h"

const MultiTouchRow CKVBoardWorkNUMOW::s_row = {
    .penTray = true,
    .calibrationLine = false,
    .releaseLines = false,
    .commonDown = 1,
    .touchOpenBounds = false,
    .touchSizeContact2 = true,
    .touchPreScale = 1.0,
    .testDivisor = 1,
    .printTestSize = false,
    .touchGate = SIZE_GATE_ALWAYS,
    .slotSource = MultiTouchRow::FIXED,
    .closedBounds = true,
    .pens = PenSlotsRow{3, PointerRule::FIRST_FREE},
    .liftSendsSsup = false,
    .multiSize = false,
    .penFactor = 0,
    .eraserFactor = 0,
    .fallback1 = 0,
    .fallback2 = 0,
    .configLine = MultiTouchRow::LINE_ARROWS,
};
