#pragma once

#include "BoardFrame.h"

// The 8-byte report of the OM family's serial pen boards: head (0xEE pen 1,
// 0xAA pen 2), byte 2 a code, bytes 3-6 the point, byte 7 the XOR of bytes
// 0 to 6. OMML packs 7-bit groups counted down from 16384; OM packs 6-bit
// groups counted up.
enum OmPacking
{
    OM_PACKING_OMML,
    OM_PACKING_OM,
};

enum
{
    OM_REPORT_LEN = 8,
    OM_HEAD_PEN1 = 0xEE,
    OM_HEAD_PEN2 = 0xAA,
    OM_FRONT_KEY = 0x85,
    OM_BACK_KEY = 0x87,
    OMML_TOUCH = 0x81,
    OMML_RELEASE = 0x83,
    OM_TOUCH = 0x51,
    OM_RELEASE = 0x61,
};

// Report kind (a BoardReportKind: touch, release, the two pen keys, else a
// key code) of a decoded frame. OM has no pen 2: either head touches and
// releases as pen 1.
int OmReportKind(OmPacking packing, const BoardFrame& frame);
// The report's check: length 8, the head one of the two, the check byte matching.
bool OmReportPasses(const unsigned char* bytes, int length);
// Pure, of a report that passed its check: contacts[0] holds the raw point
// and the pen (id 1 for head 0xEE, 2 for 0xAA); it counts, down or up, only
// in a touch or release report. code is byte 2.
void ParseOmReport(const unsigned char* bytes, OmPacking packing, BoardFrame& frame);
// The check, then the parse: false (frame untouched) when the check fails.
bool DecodeOmReport(const unsigned char* bytes, int length, OmPacking packing, BoardFrame& frame);
