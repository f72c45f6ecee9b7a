#pragma once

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
    OM_KIND_KEY_CODE = 10,   // any other code: looked up in the key-code map
};

struct OmReport
{
    unsigned char head = 0;
    unsigned char code = 0;
    double rawX = 0;
    double rawY = 0;
    int kind = OM_KIND_KEY_CODE;
};

// Report kind of a head and code (touch 0/1, release 2/3, keys 4/5, else 10).
int OmReportKind(OmPacking packing, unsigned char head, unsigned char code);
// The raw point of a report's bytes 3 to 6.
void OmRawPoint(OmPacking packing, const unsigned char* bytes, double& x, double& y);
// Pure: false (report untouched) unless length is 8, the head is one of the
// two and the check byte matches.
bool DecodeOmReport(const unsigned char* bytes, int length, OmPacking packing, OmReport& report);
