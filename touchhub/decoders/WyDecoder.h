#pragma once

#include "BoardFrame.h"

// The WY pen board's 8-byte report: byte 0 is 3, bytes 1-2 A and bytes 3-4
// B + 16384 (both little-endian), byte 5 anything but 0xA0, byte 6 a code,
// byte 7 the value q of the jump filter. (A, B) are axes turned by about
// 45 degrees against the raw point's.
enum
{
    WY_REPORT_LEN = 8,
    WY_HEAD = 3,
    WY_INVALID_MARK = 0xA0,
    WY_TOUCH = 0x60,
    WY_RELEASE = 0x61,
    WY_BACK_KEY = 0x65,
    WY_FRONT_KEY = 0x69,
    WY_KIND_NONE = 10,
};

// The report's check: length 8, byte 0 is 3 and byte 5 is not 0xA0.
bool WyReportPasses(const unsigned char* bytes, int length);
// Pure, of a report that passed its check: axisA, axisB, jumpQ and code;
// contacts[0] is the pen (id 1), counted, down or up, only in a touch or
// release report.
void ParseWyReport(const unsigned char* bytes, BoardFrame& frame);
// The check, then the parse: false (frame untouched) when the check fails.
bool DecodeWyReport(const unsigned char* bytes, int length, BoardFrame& frame);
int WyReportKind(unsigned char code);
// Drops implausible jumps of B; speed-first lets every report with A < 2200 through.
bool WyPassesJumpFilter(double a, double b, double prevB, int q, bool speedFirst);
// The raw point of (A, B); false when A and B are both 0 (no angle).
bool WyRawPoint(double a, double b, double& x, double& y);
// Smoothing weight of the new position for B: 0.4 at B = 0, 0.1 at
// |B| = 9500, falling on to 0 at |B| = 12666 and kept there beyond.
float WySmoothingWeight(double b);
