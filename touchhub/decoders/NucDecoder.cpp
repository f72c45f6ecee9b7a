#include "NucDecoder.h"

#include "PenTrayWords.h"

bool DecodeNucReport(const unsigned char* bytes, int length, BoardFrame& frame)
{
    if (!bytes || length != NUC_REPORT_LEN)
        return false;
    // Every field written once, as a fresh frame filled from the report has
    // it (clearing the whole frame first wrote the slots twice).
    for (int k = 0; k < BoardFrame::MAX_SLOTS; ++k)
        frame.slots[k] = ReadContact(bytes + 1 + CONTACT_RECORD_SIZE * k);
    frame.slotCount = BoardFrame::MAX_SLOTS;
    frame.contacts[0] = frame.slots[0];
    frame.contacts[1] = frame.slots[1];
    for (int i = 2; i < BoardFrame::MAX_CONTACTS; ++i)
        frame.contacts[i] = Contact{};
    frame.count = 2;
    frame.tray = IsPenTrayCode(bytes[1]) ? bytes[1] : 0;
    frame.code = 0;
    frame.size = 0;
    frame.frameCount = bytes[NUC_FRAME_COUNT_BYTE];
    frame.keyState = -1;
    frame.axisA = 0;
    frame.axisB = 0;
    frame.jumpQ = 0;
    return true;
}

bool DecodeNumowReport(const unsigned char* bytes, int length, BoardFrame& frame)
{
    if (!bytes || length != NUMOW_REPORT_LEN)
        return false;
    frame = BoardFrame{};
    frame.count = 1;
    Contact& c = frame.contacts[0];
    c.id = bytes[0];
    c.status = bytes[1];
    c.x = ReadLe16(bytes + 2);
    c.y = ReadLe16(bytes + 4);
    // Four record slots at bytes 1, 11, 21, 31; only the first lies in the report.
    frame.slotCount = 4;
    Contact& s = frame.slots[0];
    s.status = bytes[1];
    s.id = bytes[2];
    s.x = ReadLe16(bytes + 3);
    s.y = ReadLe16(bytes + 5);
    if (PenTrayWord(bytes[1], 0))
        frame.tray = bytes[1];
    return true;
}
