/*
 * Checks the FA report decoder against a table of 8-byte reports. Each report is decoded twice:
 * once with the size in byte 4 (FA) and once with the size in bytes 4 and 5 (FAL). Each frame is
 * then classified with FaReportKind for both families. Also checks that a short or null input is
 * refused without touching the frame, and that the two families' key-code maps have their expected
 * sizes and shared names.
 */
#include "FaDecoder.h"
#include "FaReports.h"
#include "KVBoardWorkBase.h"

#include <gtest/gtest.h>

namespace
{
struct DecodeCase
{
    const char* name;
    fa::Bytes bytes;
    // Contact 0's point, pen, status and the count are expected alike from both decodes; only size
    // and kind differ per family.
    int x, y, pen, status, count, sizeFa, sizeFal, kindFa, kindFal;
};

TEST(FaDecoder, Table)
{
    // Short names keep each table row on one line.
    const int D = CONTACT_DOWN, U = CONTACT_UP, K = REPORT_OWN_LOOP;
    // In the first row, bytes 3 to 6 are 6-bit groups, Y high, Y low, X high, X low, so y = 1 * 64
    // + 2 = 66 and x = 63 * 64 + 63 = 4095. FA's size is byte 4 (2) and FAL's is bytes 4 and 5
    // (0x023F). The second row shows bits above the sixth dropped from the point but kept in the
    // size.
    const DecodeCase cases[] = {
        {"groups of six bits, Y first", fa::Raw(0xAA, 0x51, 0x01, 0x02, 0x3F, 0x3F), 4095, 66, 1, D, 1, 2, 0x023F, 0, 0},
        {"high bits of each group ignored", fa::Raw(0xAA, 0x51, 0xC1, 0xC2, 0xFF, 0x7F), 4095, 66, 1, D, 1, 0xC2, 0xC2FF, 0, 0},
        {"pen 2 touch", fa::At(0xEE, 0x51, 300, 200), 300, 200, 2, D, 1, 200 & 0x3F, ((200 & 0x3F) << 8) | (300 >> 6), 0, 1},
        {"pen 1 release", fa::At(0xAA, 0x61, 10, 20), 10, 20, 1, U, 1, 20, (20 << 8), 2, 2},
        {"pen 2 release", fa::At(0xEE, 0x61, 10, 20), 10, 20, 2, U, 1, 20, (20 << 8), 2, 3},
        {"size report, pen 1", fa::SizeFal(0xAA, 0x0128), 0x28 * 64, 0x01, 1, U, 0, 0x01, 0x0128, 6, 6},
        {"size report, pen 2", fa::SizeFal(0xEE, 91), (91 & 0x3F) * 64, 0, 2, U, 0, 0, 91, 6, 7},
        {"FA size in byte 4", fa::SizeFa(91), 0, 91 & 0x3F, 1, U, 0, 91, 91 << 8, 6, 6},
        {"timed touch, pen 1", fa::At(0xAA, 0x62, 5, 6), 5, 6, 1, D, 1, 6, 6 << 8, K, 8},
        {"timed touch, pen 2", fa::At(0xEE, 0x62, 5, 6), 5, 6, 2, D, 1, 6, 6 << 8, K, 9},
        {"key code", fa::Raw(0xAA, 0xA9, 0, 0, 0, 0), 0, 0, 1, U, 0, 0, 0, K, K},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BoardFrame fa, fal;
        // Length 8 is a whole report, so every row must decode in both modes.
        ASSERT_TRUE(DecodeFaReport(c.bytes.data(), 8, FA_SIZE_BYTE4, fa));
        ASSERT_TRUE(DecodeFaReport(c.bytes.data(), 8, FA_SIZE_BYTES45, fal));
        EXPECT_EQ(fa.contacts[0].x, c.x);
        EXPECT_EQ(fa.contacts[0].y, c.y);
        EXPECT_EQ(fa.contacts[0].id, c.pen);
        EXPECT_EQ(fa.contacts[0].status, c.status);
        EXPECT_EQ(fa.count, c.count);
        // The frame's code is byte 2 of the report, unchanged, in every row.
        EXPECT_EQ(fa.code, c.bytes[2]);
        EXPECT_EQ(fa.size, c.sizeFa);
        EXPECT_EQ(fal.size, c.sizeFal);
        EXPECT_EQ(FaReportKind(fa, false), c.kindFa);
        EXPECT_EQ(FaReportKind(fal, true), c.kindFal);
    }
}

TEST(FaDecoder, ShortInputLeavesTheFrame)
{
    const fa::Bytes r = fa::At(0xAA, 0x51, 7, 8);
    BoardFrame frame;
    frame.size = 123;
    // The size set above surviving both refused decodes shows that a failed decode leaves the
    // frame as it was.
    EXPECT_FALSE(DecodeFaReport(r.data(), 7, FA_SIZE_BYTE4, frame));
    EXPECT_FALSE(DecodeFaReport(nullptr, 8, FA_SIZE_BYTE4, frame));
    EXPECT_EQ(frame.size, 123);
}

TEST(FaDecoder, KeyCodes)
{
    std::map<unsigned char, wxString> fa, fal;
    FillFaKeyCodes(fa, false);
    FillFaKeyCodes(fal, true);
    // FAL's map holds twice as many codes as FA's. The same name sits at 0xA2 for FA and at 0xB2
    // for FAL, and 0xB9 is absent from FA's map.
    EXPECT_EQ(fa.size(), 14u);
    EXPECT_EQ(fal.size(), 28u);
    EXPECT_EQ(fa[0xA2], "orient");
    EXPECT_EQ(fal[0xB2], "orient");
    EXPECT_EQ(fal[0xE2], "eare");
    EXPECT_EQ(fa.count(0xB9), 0u);
}
}
