/*
 * Checks, decodes and classifies the OM and OMML 8-byte pen reports. ParseOmReport fills in the
 * code, pen and point, then asks OmReportKind what kind the frame is and sets the contact's status
 * and the count from that kind.
 */
#include "OmDecoder.h"

#include "BoardReportKind.h"
#include "ReportChecks.h"

namespace
{
// Only 0xAA is pen 2; any other head is pen 1.
int OmPen(unsigned char head) { return head == OM_HEAD_PEN2 ? 2 : 1; }

// OMML packs 7-bit groups counted down from 16384, OM 6-bit groups counted up.
void OmRawPoint(OmPacking packing, const unsigned char* bytes, int& x, int& y)
{
    if (packing == OM_PACKING_OM)
    {
        // OM: two 6-bit groups per axis, giving 0 to 4095.
        x = (bytes[3] & 0x3F) * 64 + (bytes[4] & 0x3F);
        y = (bytes[5] & 0x3F) * 64 + (bytes[6] & 0x3F);
        return;
    }
    // OMML: a 7-bit pair of 0 to 16383 taken from 16384; bytes 3 = 0x01 and 4 = 0x00 give x =
    // 16384 - 128 = 16256.
    x = 16384 - ((bytes[3] & 0x7F) * 128 + (bytes[4] & 0x7F));
    y = 16384 - ((bytes[5] & 0x7F) * 128 + (bytes[6] & 0x7F));
}
}

int OmReportKind(OmPacking packing, const BoardFrame& frame)
{
    const int code = frame.code;
    // The two pen keys are recognized first, for both packings.
    if (code == OM_FRONT_KEY)
        return REPORT_FRONT_KEY;
    if (code == OM_BACK_KEY)
        return REPORT_BACK_KEY;
    const bool om = packing == OM_PACKING_OM;
    // Only OMML tells the pens apart; pen 2 shifts touch to REPORT_TOUCH_S and release to
    // REPORT_RELEASE_S.
    const int pen2 = !om && frame.contacts[0].id == 2 ? 1 : 0;
    if (code == (om ? OM_TOUCH : OMML_TOUCH))
        return REPORT_TOUCH_T + pen2;
    if (code == (om ? OM_RELEASE : OMML_RELEASE))
        return REPORT_RELEASE_T + pen2;
    return REPORT_OWN_LOOP;
}

bool OmReportPasses(const unsigned char* bytes, int length)
{
    // Exactly 8 bytes here, while HeadXor8Passes alone also accepts longer input.
    return length == OM_REPORT_LEN && HeadXor8Passes(bytes, length);
}

bool DecodeOmReport(const unsigned char* bytes, int length, OmPacking packing, BoardFrame& frame)
{
    if (!OmReportPasses(bytes, length))
        return false;
    ParseOmReport(bytes, packing, frame);
    return true;
}

void ParseOmReport(const unsigned char* bytes, OmPacking packing, BoardFrame& frame)
{
    BoardFrame f;
    f.code = bytes[2];
    Contact& c = f.contacts[0];
    c.id = OmPen(bytes[0]);
    OmRawPoint(packing, bytes, c.x, c.y);
    // Code and pen have to be set before this call, because the kind depends on both.
    const int kind = OmReportKind(packing, f);
    const bool touch = kind == REPORT_TOUCH_T || kind == REPORT_TOUCH_S;
    const bool release = kind == REPORT_RELEASE_T || kind == REPORT_RELEASE_S;
    c.status = touch ? CONTACT_DOWN : CONTACT_UP;
    // Key codes and unknown codes leave count 0 and the status up.
    f.count = touch || release ? 1 : 0;
    frame = f;
}
