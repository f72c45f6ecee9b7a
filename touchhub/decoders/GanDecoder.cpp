/*
 * Checks and parses the GAN family's HID reports into BoardFrame contacts. Each Decode function
 * runs its check before its parse, and the parse functions expect bytes that have already passed.
 */
#include "GanDecoder.h"

namespace
{
void ReadRecords(const unsigned char* bytes, int n, BoardFrame& frame)
{
    // Reset so contacts past n and all other fields are defaults; record i starts at byte 1 + 10
    // i, so five records end at byte 50.
    frame = BoardFrame{};
    frame.count = n;
    for (int i = 0; i < n; ++i)
        frame.contacts[i] = ReadContact(bytes + 1 + CONTACT_RECORD_SIZE * i);
}
}

bool GanReportPasses(const unsigned char* bytes, int length, int reportId)
{
    return bytes && length == GAN_REPORT_LEN && bytes[0] == reportId;
}

bool ParseGanReport(const unsigned char* bytes, int contacts, BoardFrame& frame)
{
    // Five is the most contacts a frame holds; a count of 0 or 6 returns false and leaves the
    // frame untouched.
    if (contacts < 1 || contacts > BoardFrame::MAX_CONTACTS)
        return false;
    ReadRecords(bytes, contacts, frame);
    return true;
}

bool DecodeGanReport(const unsigned char* bytes, int length, int reportId, int contacts, BoardFrame& frame)
{
    return GanReportPasses(bytes, length, reportId) && ParseGanReport(bytes, contacts, frame);
}

bool GancwzReportPasses(const unsigned char* bytes, int length)
{
    return bytes && (length == GAN_REPORT_LEN || length == GANCWZ_KEY_REPORT_LEN) && (bytes[0] == 0x0A || bytes[0] == 0x12);
}

void ParseGancwzReport(const unsigned char* bytes, int length, BoardFrame& frame)
{
    // Key report: only one record fits in 16 bytes (bytes 1 to 10), and its id byte is also the
    // key state.
    if (length == GANCWZ_KEY_REPORT_LEN)
    {
        ReadRecords(bytes, 1, frame);
        frame.keyState = bytes[2];
        return;
    }
    ReadRecords(bytes, GANCWZ_TOUCH_RECORDS, frame);
    // frameCount comes from past the five records, so a frame of up to ten contacts can span two
    // reports.
    frame.frameCount = bytes[GANCWZ_FRAME_COUNT_AT];
}

bool DecodeGancwzReport(const unsigned char* bytes, int length, BoardFrame& frame)
{
    if (!GancwzReportPasses(bytes, length))
        return false;
    ParseGancwzReport(bytes, length, frame);
    return true;
}
