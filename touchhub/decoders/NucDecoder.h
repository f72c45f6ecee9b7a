#pragma once

#include "BoardFrame.h"

enum
{
    NUC_REPORT_LEN = 64,
    NUC_FRAME_COUNT_BYTE = 61,
    NUMOW_REPORT_LEN = 7,
};

// The NUC boards' 64-byte report: contact records at bytes 1, 11, ... 51 (six
// slots), contacts 1 and 2 as on NUK, a pen-tray code in byte 1 and the
// frame's contact count in byte 61. Byte 0 is not tested. Pure: false (frame
// untouched) unless length is 64.
bool DecodeNucReport(const unsigned char* bytes, int length, BoardFrame& frame);

// The NUMOW board's 7-byte report: status in byte 1 (1 down, 0 up, or a
// pen-tray code), x at bytes 2-3, y at 4-5. Its multi-touch paths read the
// 10-byte record layout from byte 1 (x at 3-4, y at 5-6); the rest of that
// layout lies past the report and reads as 0. Pure: false unless length is 7.
bool DecodeNumowReport(const unsigned char* bytes, int length, BoardFrame& frame);
