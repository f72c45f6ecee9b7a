#pragma once

#include "BoardFrame.h"

// The NUK board's 64-byte input report: id 0x05, then two contact records
// at bytes 1 and 11; a pen-tray code may stand in contact 1's status byte.
// Pure: false (frame untouched) unless the report is one of these.
bool DecodeNukReport(const unsigned char* bytes, int length, BoardFrame& frame);

enum
{
    NUK_REPORT_LEN = 64,
    NUK_REPORT_ID = 0x05,
    NUK_BOARD_TYPE = 10,   // its first row in the board table
};
