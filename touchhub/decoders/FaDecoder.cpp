/*
 * Decodes the FA and FAL 8-byte serial reports into a BoardFrame, maps a decoded frame to the
 * report kind the read loops dispatch on, and fills the side-key code map. The kind reads code and
 * contacts[0].id exactly as the decoder sets them.
 */
#include "FaDecoder.h"

#include "BoardReportKind.h"

namespace
{
// Two 6-bit groups, high first, give 0 to 4095; for example 0x41 and 0x02 give 1 * 64 + 2 = 66.
int SixBitPair(unsigned char high, unsigned char low) { return (high & 0x3F) * 64 + (low & 0x3F); }
}

bool DecodeFaReport(const unsigned char* bytes, int length, FaSizeField field, BoardFrame& frame)
{
    if (!bytes || length < FA_REPORT_LEN)
        return false;
    // Built in a fresh frame, so fields the report does not carry go back to their defaults.
    BoardFrame f;
    f.code = bytes[2];
    // Bytes 4 and 5 also hold point groups, so in a touch report size holds point bits.
    f.size = field == FA_SIZE_BYTES45 ? (bytes[4] << 8) | bytes[5] : bytes[4];
    Contact& c = f.contacts[0];
    // Any head other than 0xEE counts as pen 1.
    c.id = bytes[0] == FA_HEAD_PEN2 ? 2 : 1;
    c.y = SixBitPair(bytes[3], bytes[4]);
    c.x = SixBitPair(bytes[5], bytes[6]);
    c.status = f.code == FA_CODE_TOUCH || f.code == FA_CODE_TIMED ? CONTACT_DOWN : CONTACT_UP;
    // A size report or key report carries no contact: count 0.
    f.count = f.code == FA_CODE_TOUCH || f.code == FA_CODE_TIMED || f.code == FA_CODE_RELEASE ? 1 : 0;
    frame = f;
    return true;
}

int FaReportKind(const BoardFrame& frame, bool twoPens)
{
    // Pen 2 adds one, turning each pen-1 kind into its pen-2 neighbour: touch 0 to 1, release 2 to
    // 3, size 6 to 7, timed 8 to 9.
    const int pen2 = twoPens && frame.contacts[0].id == 2 ? 1 : 0;
    switch (frame.code)
    {
    case FA_CODE_TOUCH: return REPORT_TOUCH_T + pen2;
    case FA_CODE_RELEASE: return REPORT_RELEASE_T + pen2;
    case FA_CODE_SIZE: return REPORT_SIZE + pen2;
    // Without twoPens, a timed code takes the key-code path like any unknown code.
    case FA_CODE_TIMED: return twoPens ? REPORT_KIND8 + pen2 : REPORT_OWN_LOOP;
    default: return REPORT_OWN_LOOP;
    }
}

void FillFaKeyCodes(std::map<unsigned char, wxString>& map, bool twoPens)
{
    static const struct
    {
        unsigned char pen1, pen2;
        const char* word;
    } keys[] = {
        {0xA9, 0xB9, "anew"}, {0xAA, 0xBA, "save"}, {0xAB, 0xBB, "prev"},   {0xAC, 0xBC, "next"},
        {0xC1, 0xE1, "mous"}, {0xC6, 0xE6, "bpen"}, {0xC5, 0xE5, "rpen"},   {0xC4, 0xE4, "lpen"},
        {0xC3, 0xE3, "gpen"}, {0xC2, 0xE2, "eare"}, {0xAD, 0xBD, "cust"},   {0xAE, 0xBE, "cusp"},
        {0xA2, 0xB2, "orient"}, {0xA1, 0xB1, "board"},
    };
    // Cleared first, so a call with twoPens false also drops pen-2 codes left by an earlier call.
    map.clear();
    for (const auto& k : keys)
    {
        map[k.pen1] = k.word;
        if (twoPens)
            map[k.pen2] = k.word;
    }
}
