// The pure decoders of the serial pen boards, as tables.
#include "OmDecoder.h"
#include "OmReports.h"
#include "WyDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using om::Bytes;

// pen is contacts[0].id; state 'd' a counted contact down, 'u' one up, '-'
// none counted (a key or a key code).
struct OmRow
{
    // One decoder row: the packing, the report bytes, whether it decodes, the first contact's
    // expected x and y, the OmReportKind result, the pen id and the state.
    const char* name;
    OmPacking packing;
    Bytes bytes;
    bool valid;
    int x, y;
    int kind;
    int pen;
    char state;
};

TEST(OmDecoder, Table)
{
    // Flipping one bit of check byte 7 leaves a frame that differs from a valid one only in its
    // XOR.
    Bytes badXor = om::Frame(0xEE, 0x81, 1, 2, 3, 4);
    badXor[7] ^= 1;
    // OMML x and y are 16384 minus a 14-bit value built from two 7-bit bytes: 7F 7F is 16383 and
    // gives 1, 0 0 gives 16384, and high bits are masked off. OM builds 12 bits from two 6-bit
    // bytes: 3F 3F is 63 x 64 + 63 = 4095, and 01 02 is 64 + 2 = 66. Head 0xEE gives pen 1 and
    // 0xAA gives pen 2. Codes a packing does not know decode as kind 10 with no contact counted.
    const OmRow rows[] = {
        {"OMML 7F x4 is (1, 1)", OM_PACKING_OMML, om::Frame(0xEE, 0x81, 0x7F, 0x7F, 0x7F, 0x7F), true, 1, 1, 0, 1, 'd'},
        {"OMML zeros are (16384, 16384)", OM_PACKING_OMML, om::Frame(0xEE, 0x81, 0, 0, 0, 0), true, 16384, 16384, 0, 1, 'd'},
        {"OMML high bits ignored", OM_PACKING_OMML, om::Frame(0xEE, 0x81, 0xFF, 0xFF, 0x80, 0x80), true, 1, 16384, 0, 1, 'd'},
        {"OMML pen 2 touch", OM_PACKING_OMML, om::Frame(0xAA, 0x81, 0, 1, 0, 2), true, 16383, 16382, 1, 2, 'd'},
        {"OMML pen 1 release", OM_PACKING_OMML, om::Frame(0xEE, 0x83, 0, 0, 0, 0), true, 16384, 16384, 2, 1, 'u'},
        {"OMML pen 2 release", OM_PACKING_OMML, om::Frame(0xAA, 0x83, 0, 0, 0, 0), true, 16384, 16384, 3, 2, 'u'},
        {"OMML front key", OM_PACKING_OMML, om::Frame(0xAA, 0x85, 0, 0, 0, 0), true, 16384, 16384, 4, 2, '-'},
        {"OMML back key", OM_PACKING_OMML, om::Frame(0xEE, 0x87, 0, 0, 0, 0), true, 16384, 16384, 5, 1, '-'},
        {"OMML key code", OM_PACKING_OMML, om::Frame(0xEE, 0xD8, 0, 0, 0, 0), true, 16384, 16384, 10, 1, '-'},
        {"OMML OM touch code is a key code", OM_PACKING_OMML, om::Frame(0xEE, 0x51, 0, 0, 0, 0), true, 16384, 16384, 10, 1, '-'},
        {"OM 3F 3F 01 02 is (4095, 66)", OM_PACKING_OM, om::Frame(0xEE, 0x51, 0x3F, 0x3F, 0x01, 0x02), true, 4095, 66, 0, 1, 'd'},
        {"OM high bits ignored", OM_PACKING_OM, om::Frame(0xEE, 0x51, 0xC0, 0xC1, 0x40, 0x40), true, 1, 0, 0, 1, 'd'},
        {"OM release", OM_PACKING_OM, om::Frame(0xAA, 0x61, 0, 0, 0, 0), true, 0, 0, 2, 2, 'u'},
        {"OM pen 2 head touches as pen 1", OM_PACKING_OM, om::Frame(0xAA, 0x51, 0, 0, 0, 0), true, 0, 0, 0, 2, 'd'},
        {"OM has no OMML codes", OM_PACKING_OM, om::Frame(0xEE, 0x81, 0, 0, 0, 0), true, 0, 0, 10, 1, '-'},
        {"wrong check byte", OM_PACKING_OMML, badXor, false, 0, 0, 0, 0, '-'},
        {"wrong head", OM_PACKING_OMML, Bytes{0x12, 0, 0x81, 0, 0, 0, 0, 0x93}, false, 0, 0, 0, 0, '-'},
        {"short", OM_PACKING_OMML, Bytes{0xEE, 0, 0x81, 0, 0, 0, 0x6F}, false, 0, 0, 0, 0, '-'},
    };
    for (const OmRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        BoardFrame f;
        // These sentinels show that a rejected report leaves the frame as it was.
        f.contacts[0].x = -7;
        f.count = 3;
        ASSERT_EQ(DecodeOmReport(row.bytes.data(), static_cast<int>(row.bytes.size()), row.packing, f), row.valid);
        if (!row.valid)
        {
            EXPECT_EQ(f.contacts[0].x, -7) << "left untouched";
            EXPECT_EQ(f.count, 3) << "left untouched";
            continue;
        }
        const Contact& c = f.contacts[0];
        EXPECT_EQ(c.x, row.x);
        EXPECT_EQ(c.y, row.y);
        EXPECT_EQ(OmReportKind(row.packing, f), row.kind);
        EXPECT_EQ(c.id, row.pen);
        // The code field is byte 2 as received.
        EXPECT_EQ(f.code, row.bytes[2]);
        // Keys and key codes count no contact.
        EXPECT_EQ(f.count, row.state == '-' ? 0 : 1);
        if (row.state != '-')
        {
            EXPECT_EQ(c.status, row.state == 'd' ? CONTACT_DOWN : CONTACT_UP);
        }
    }
}

// Through WyRawPoint, A 1000 with B 0 gives a point about 1000 from the origin at roughly (707.1,
// 707.1), and A = B = 1000 gives about (0, 1414.2). The tolerance checks four decimal places.
TEST(WyDecoder, RawPointsToFourPlaces)
{
    struct Row
    {
        int a, b;
        double x, y;
    } rows[] = {
        {1000, 0, 707.1063, 707.1073},
        {1000, 1000, -0.0009, 1414.2136},
    };
    for (const Row& row : rows)
    {
        const Bytes bytes = om::Wy(row.a, row.b, 0x60);
        BoardFrame f;
        // The report is 8 bytes long; B is stored with a bias of 16384 and decodes back to the
        // value given.
        ASSERT_TRUE(DecodeWyReport(bytes.data(), 8, f));
        EXPECT_EQ(f.axisA, row.a);
        EXPECT_EQ(f.axisB, row.b);
        double x = 0, y = 0;
        ASSERT_TRUE(WyRawPoint(f.axisA, f.axisB, x, y));
        EXPECT_NEAR(x, row.x, 0.00005) << row.a << "," << row.b;
        EXPECT_NEAR(y, row.y, 0.00005) << row.a << "," << row.b;
    }
    // Bytes 3-4 = 00 40 are B = 0.
    const Bytes zeroB = om::Wy(1000, 0, 0x60);
    EXPECT_EQ(zeroB[3], 0x00);
    EXPECT_EQ(zeroB[4], 0x40);
}

TEST(WyDecoder, NoAngleAtTheOriginButAtZeroA)
{
    // x and y start at 5 so the check shows that a refused origin leaves the outputs alone. A = 0
    // with B = 1000 still gives a finite point 1000 from the origin.
    double x = 5, y = 5;
    EXPECT_FALSE(WyRawPoint(0, 0, x, y));
    EXPECT_EQ(x, 5);
    ASSERT_TRUE(WyRawPoint(0, 1000, x, y));
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
    EXPECT_NEAR(std::hypot(x, y), 1000, 1e-6);
}

// state as in the OM table: the pen counted down ('d'), up ('u') or not ('-').
TEST(WyDecoder, CheckAndKinds)
{
    // Byte 6 is the code: 0x60 is a touch, 0x61 a release, 0x69 and 0x65 are kinds 4 and 5, and
    // the others are kind 10 with no contact. A release at A = B = 0 still decodes, and 0xA0 in
    // byte 5 is rejected.
    struct Row
    {
        Bytes bytes;
        bool valid;
        int kind;
        char state;
    } rows[] = {
        {om::Wy(5, 5, 0x60), true, 0, 'd'},        {om::Wy(5, 5, 0x61), true, 2, 'u'},
        {om::Wy(5, 5, 0x69), true, 4, '-'},        {om::Wy(5, 5, 0x65), true, 5, '-'},
        {om::Wy(5, 5, 0x62), true, 10, '-'},       {om::Wy(5, 5, 0x68), true, 10, '-'},
        {om::Wy(5, 5, 0x5F), true, 10, '-'},       {om::Wy(5, 5, 0x6A), true, 10, '-'},
        {om::Wy(0, 0, 0x61, 40), true, 2, 'u'},    {om::Wy(5, 5, 0x60, 255, 0xA0), false, 0, '-'},
        {Bytes{4, 0, 0, 0, 0x40, 0, 0x60, 0}, false, 0, '-'},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(int(row.bytes[6]));
        BoardFrame f;
        // 0x77 is a sentinel for the rejected rows.
        f.code = 0x77;
        ASSERT_EQ(DecodeWyReport(row.bytes.data(), 8, f), row.valid);
        if (!row.valid)
        {
            EXPECT_EQ(f.code, 0x77) << "left untouched";
            continue;
        }
        EXPECT_EQ(WyReportKind(f.code), row.kind);
        // jumpQ is byte 7, the q given to om::Wy, which defaults to 255.
        EXPECT_EQ(f.jumpQ, row.bytes[7]);
        EXPECT_EQ(f.count, row.state == '-' ? 0 : 1);
        if (row.state != '-')
        {
            EXPECT_EQ(f.contacts[0].status, row.state == 'd' ? CONTACT_DOWN : CONTACT_UP);
        }
    }
    // Seven bytes are refused even when they are the start of a valid report.
    const Bytes seven = om::Wy(5, 5, 0x60);
    BoardFrame f;
    EXPECT_FALSE(DecodeWyReport(seven.data(), 7, f));
}

// Each row is tried as a jump both up and down from 100, and both must give the same answer. In
// speed-first rows only A varies the result: 2199 passes and 2200 fails, even at a jump of 5000.
// Otherwise, at q 0, A 2047 passes and 2100 fails. At A 2300 the allowed jump grows with q: q 20
// fails even at 0, q 40 takes 300 but not 600, q 90 takes 600 but not 1000, and q 32 and 80 take
// 511 and 999.
TEST(WyDecoder, JumpFilterRows)
{
    struct Row
    {
        bool speedFirst;
        int a, q;
        double jump;
        bool passes;
    } rows[] = {
        {true, 2100, 0, 5000, true},   {true, 2199, 0, 5000, true},  {true, 2200, 0, 5000, false},
        {false, 2100, 0, 5000, false}, {false, 2047, 0, 5000, true}, {false, 2300, 20, 0, false},
        {false, 2300, 40, 300, true},  {false, 2300, 40, 600, false}, {false, 2300, 90, 600, true},
        {false, 2300, 90, 1000, false}, {false, 2300, 32, 511, true}, {false, 2300, 80, 999, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE("A " + std::to_string(row.a) + " q " + std::to_string(row.q) + " jump " + std::to_string(row.jump) +
                     (row.speedFirst ? " speed-first" : ""));
        EXPECT_EQ(WyPassesJumpFilter(row.a, 100 + row.jump, 100, row.q, row.speedFirst), row.passes);
        EXPECT_EQ(WyPassesJumpFilter(row.a, 100 - row.jump, 100, row.q, row.speedFirst), row.passes) << "downwards";
    }
}

// The rows fit 0.4 - 0.3 x |v| / 9500, clamped at 0. For example, 11000 gives 0.4 - 0.3474 =
// 0.0526, and 12667 would give about -0.00001, so it returns 0.
TEST(WyDecoder, SmoothingWeightFallsToZeroAndStopsThere)
{
    EXPECT_FLOAT_EQ(WySmoothingWeight(0), 0.4f);
    EXPECT_FLOAT_EQ(WySmoothingWeight(9500), 0.1f);
    EXPECT_FLOAT_EQ(WySmoothingWeight(-4750), 0.25f);
    // Below 0.1 the line goes on.
    EXPECT_FLOAT_EQ(WySmoothingWeight(11000), 0.05263158f);
    EXPECT_FLOAT_EQ(WySmoothingWeight(-12000), 0.02105263f);
    EXPECT_FLOAT_EQ(WySmoothingWeight(12666), 2.1052632e-5f);
    // Past 0 these would be negative.
    EXPECT_EQ(WySmoothingWeight(12667), 0.0f);
    EXPECT_EQ(WySmoothingWeight(20000), 0.0f);
    EXPECT_EQ(WySmoothingWeight(-16384), 0.0f);
    EXPECT_EQ(WySmoothingWeight(49151), 0.0f);
}
}
