#include "NukDecoder.h"

#include "PenTrayWords.h"

bool DecodeNukReport(const unsigned char* bytes, int length, BoardFrame& frame)
{
    if (!bytes || length != NUK_REPORT_LEN || bytes[0] != NUK_REPORT_ID)
        return false;
    frame = BoardFrame{};
    frame.count = 2;
    frame.contacts[0] = ReadContact(bytes + 1);
    frame.contacts[1] = ReadContact(bytes + 11);
    // The tray word does not depend on the key-4 choice being known here.
    if (PenTrayWord(bytes[1], 0))
        frame.tray = bytes[1];
    return true;
}
