/*
 * Checks a NUK report (64 bytes, id 0x05) and parses its two contact records, taking byte 1 as the
 * tray code only when it is one of the four pen-tray codes.
 */
#include "NukDecoder.h"

#include "PenTrayWords.h"

bool NukReportPasses(const unsigned char* bytes, int length)
{
    return bytes && length == NUK_REPORT_LEN && bytes[0] == NUK_REPORT_ID;
}

bool DecodeNukReport(const unsigned char* bytes, int length, BoardFrame& frame)
{
    if (!NukReportPasses(bytes, length))
        return false;
    ParseNukReport(bytes, frame);
    return true;
}

void ParseNukReport(const unsigned char* bytes, BoardFrame& frame)
{
    // Reset, so tray stays 0 unless it is set below.
    frame = BoardFrame{};
    frame.count = 2;
    frame.contacts[0] = ReadContact(bytes + 1);
    frame.contacts[1] = ReadContact(bytes + 11);
    // The tray word does not depend on the key-4 choice being known here.
    if (PenTrayWord(bytes[1], 0))
        frame.tray = bytes[1];
}
