#pragma once

#include "BoardFrame.h"

#include <map>

#include <wx/string.h>

// The FA family's 8-byte serial report: head (0xAA pen 1, 0xEE pen 2), a
// byte not used, the code, Y and X in two 6-bit groups each (high first),
// then the XOR of bytes 0 to 6 (checked by the read loop).
enum
{
    FA_REPORT_LEN = 8,
    FA_HEAD_PEN1 = 0xAA,
    FA_HEAD_PEN2 = 0xEE,
    FA_CODE_TOUCH = 0x51,
    FA_CODE_RELEASE = 0x61,
    FA_CODE_SIZE = 0x50,
    FA_CODE_TIMED = 0x62,   // a touch whose board sends no release report
    FA_BOARD_TYPE = 2,
    FAL_BOARD_TYPE = 4,
};

// Where a size report carries its size.
enum FaSizeField
{
    FA_SIZE_BYTE4 = 0,     // FA: byte 4, 0 to 255
    FA_SIZE_BYTES45 = 1,   // FAL: bytes 4 and 5, big-endian
};

// Pure: fills frame from any 8 bytes (false, frame untouched, when fewer).
// contacts[0] holds the point and the pen (id 1 or 2); its status is down for
// the touch codes and up for a release; code and size are set.
bool DecodeFaReport(const unsigned char* bytes, int length, FaSizeField field, BoardFrame& frame);

// Report kinds of the loops (BoardReportKind values; 10 is a key code).
// twoPens: the FAL board, whose heads tell the pens apart and which also
// sends FA_CODE_TIMED.
int FaReportKind(const BoardFrame& frame, bool twoPens);

// The hard side-key codes: the 14 of the first pen's keys, and with twoPens
// the second pen's 14 besides.
void FillFaKeyCodes(std::map<unsigned char, wxString>& map, bool twoPens);
