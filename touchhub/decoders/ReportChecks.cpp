/*
 * Computes the XOR check byte and the two report checks built on it; each check rejects null or
 * short input before reading any byte.
 */
#include "ReportChecks.h"

unsigned char ReportXor(const unsigned char* bytes, int n)
{
    unsigned char x = 0;
    // With n of 0 or less the result is 0.
    for (int i = 0; i < n; ++i)
        x ^= bytes[i];
    return x;
}

bool HeadXor8Passes(const unsigned char* bytes, int length)
{
    if (!bytes || length < 8 || (bytes[0] != 0xEE && bytes[0] != 0xAA))
        return false;
    return bytes[7] == ReportXor(bytes, 7);
}

bool Xor16Passes(const unsigned char* bytes, int length)
{
    return bytes && length >= 16 && bytes[15] == ReportXor(bytes, 15);
}
