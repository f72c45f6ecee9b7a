#pragma once

#include "BoardFrame.h"

// The GAN family's HID reports. Pure: false (frame untouched) unless the
// bytes are a report of the kind asked for.
enum
{
    GAN_REPORT_LEN = 64,
    GANCWZ_KEY_REPORT_LEN = 16,
    GANCWZ_TOUCH_RECORDS = 5,     // contact records in one touch report
    GANCWZ_FRAME_COUNT_AT = 53,   // byte of the frame's contact count
    GANCWZ_MAX_FRAME = 10,        // the most contacts the board reports in a frame
};

// A 64-byte report with the given id and `contacts` records at bytes 1 + 10 i
// (2 on GAN and GANB, 4 on GANC). Its check (length and id), its parse (false
// for a count of records a frame cannot hold), and both.
bool GanReportPasses(const unsigned char* bytes, int length, int reportId);
bool ParseGanReport(const unsigned char* bytes, int contacts, BoardFrame& frame);
bool DecodeGanReport(const unsigned char* bytes, int length, int reportId, int contacts, BoardFrame& frame);

// GANCWZ, id 0x0A or 0x12: a 64-byte touch report (five records and the
// frame count at byte 53) or a 16-byte key report (key state at byte 2, the
// key's x and y at bytes 3-6, read as contact 1's record). The check, the
// parse of a report that passed it, and both.
bool GancwzReportPasses(const unsigned char* bytes, int length);
void ParseGancwzReport(const unsigned char* bytes, int length, BoardFrame& frame);
bool DecodeGancwzReport(const unsigned char* bytes, int length, BoardFrame& frame);
