#pragma once

// The framing of the HID bridge: a framed report carries two bytes (report
// id and count) in front of its data.
namespace HidFraming
{
constexpr int MAX_DATA = 48;              // data bytes of one framed transfer
constexpr int BUFFER_SIZE = MAX_DATA + 2;

// got: what the library returned for a read of length + 2 bytes into frame.
// Short or failed reads pass through; a full one gives length data bytes.
int Unframe(const unsigned char* frame, int got, unsigned char* out, int length);

// Header then data into frame (BUFFER_SIZE bytes); the frame length, or -1
// when the data does not fit.
int Frame(const unsigned char header[2], const unsigned char* data, int length, unsigned char* frame);

// The write header of a BoardType (the board list's; 00 00 for a type it does not know).
void HeaderFor(int boardType, unsigned char header[2]);
}
