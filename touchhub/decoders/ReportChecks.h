#pragma once

// The checks that tell a board's report from other bytes, each written once:
// the boards' CheckReport and the serial bridge's framing both use them.

// XOR of the first n bytes.
unsigned char ReportXor(const unsigned char* bytes, int n);

// 8 bytes or more: byte 0 is 0xEE or 0xAA and byte 7 the XOR of bytes 0 to 6
// (the serial pen boards).
bool HeadXor8Passes(const unsigned char* bytes, int length);

// 16 bytes or more: byte 15 is the XOR of bytes 0 to 14 (the infrared frame).
bool Xor16Passes(const unsigned char* bytes, int length);
