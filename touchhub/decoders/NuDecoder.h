#pragma once

#include "BoardFrame.h"

// The infrared frame's 16-byte report: a status byte (2), two edges with a
// weight per axis (bytes 3 to 14, big-endian) and an XOR check byte (15).
enum
{
    NU_REPORT_LEN = 16,
    NU_BOARD_TYPE = 7,
    NU_STATUS_RELEASE = 0xAA,
};

// Opcodes (byte 2) of the commands to the frame.
enum : unsigned char
{
    NU_OP_INIT = 0x40,
    NU_OP_GESTURE_ON = 0xAB,
    NU_OP_GESTURE_OFF = 0xAC,
    NU_OP_ANSWER = 0xEB,
    NU_OP_START = 0xF0,
    NU_OP_PARAMETERS = 0xF5,
};

// A 16-byte command: EE CC opcode b3 b4, zeros, XOR check byte.
void BuildNuCommand(unsigned char* out, unsigned char opcode, unsigned char b3 = 0, unsigned char b4 = 0);

// XOR of the first n bytes.
unsigned char NuXor(const unsigned char* bytes, int n);
// Byte 15 is the XOR of bytes 0 to 14 (and there are 16 bytes).
bool NuCheckByte(const unsigned char* bytes, int length);

// One axis from its two edges and their weights, in 1/256 of a board unit.
// The X rule moves the point of an even-width touch half a unit back; Y has
// no such correction.
int NuRawX(int x1, int w1, int x2, int w2);
int NuRawY(int y1, int w1, int y2, int w2);

// Pure, of a report that passed NuCheckByte: one contact, status = byte 2, x
// and y the raw point, width and height the touch box (|x2 - x1|, |y2 - y1|).
void ParseNuReport(const unsigned char* bytes, BoardFrame& frame);
// The check, then the parse: false (frame untouched) when the check fails.
bool DecodeNuReport(const unsigned char* bytes, int length, BoardFrame& frame);

// The diagonal of a contact's touch box, cut to an integer: the touch's size.
int NuDiameter(const Contact& c);
