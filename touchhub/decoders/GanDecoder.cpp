#include "GanDecoder.h"

namespace
{
void ReadRecords(const unsigned char* bytes, int n, BoardFrame& frame)
{
    frame = BoardFrame{};
    frame.count = n;
    for (int i = 0; i < n; ++i)
        frame.contacts[i] = ReadContact(bytes + 1 + CONTACT_RECORD_SIZE * i);
}
}

bool DecodeGanReport(const unsigned char* bytes, int length, int reportId, int contacts, BoardFrame& frame)
{
    if (!bytes || length != GAN_REPORT_LEN || bytes[0] != reportId || contacts < 1 ||
        contacts > BoardFrame::MAX_CONTACTS)
        return false;
    ReadRecords(bytes, contacts, frame);
    return true;
}

bool DecodeGancwzReport(const unsigned char* bytes, int length, BoardFrame& frame)
{
    if (!bytes || (length != GAN_REPORT_LEN && length != GANCWZ_KEY_REPORT_LEN) || (bytes[0] != 0x0A && bytes[0] != 0x12))
        return false;
    if (length == GANCWZ_KEY_REPORT_LEN)
    {
        ReadRecords(bytes, 1, frame);
        frame.keyState = bytes[2];
        return true;
    }
    ReadRecords(bytes, GANCWZ_TOUCH_RECORDS, frame);
    frame.frameCount = bytes[GANCWZ_FRAME_COUNT_AT];
    return true;
}
