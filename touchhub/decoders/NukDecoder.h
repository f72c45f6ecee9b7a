#pragma once

#include "BoardFrame.h"

// The NUK board's 64-byte input report: id 0x05, then two contact records
// at bytes 1 and 11; a pen-tray code may stand in contact 1's status byte.
// The report's check: 64 bytes with the id.
bool NukReportPasses(const unsigned char* bytes, int length);
// Pure, of a report that passed its check.
void ParseNukReport(const unsigned char* bytes, BoardFrame& frame);
// The check, then the parse: false (frame untouched) when the check fails.
bool DecodeNukReport(const unsigned char* bytes, int length, BoardFrame& frame);

enum
{
    NUK_REPORT_LEN = 64,
    NUK_REPORT_ID = 0x05,
    NUK_BOARD_TYPE = 10,   // its first row in the board table
};
