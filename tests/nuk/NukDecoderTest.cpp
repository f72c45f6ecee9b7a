// The NUK report decoder on its own, and the recorded report sequences in
// tests/data/nuk (also the decoder fuzzer's seeds).
#include "NukDecoder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// The reports of the named recording under nuk/, read in pieces of NUK_REPORT_LEN bytes by the
// shared test helper.
std::vector<Bytes> Sequence(const std::string& name) { return th::ReadSequence("nuk/" + name, NUK_REPORT_LEN); }

// A zeroed report of NUK_REPORT_LEN bytes with only the id in byte 0; by default it carries the id
// the decoder accepts.
Bytes Report(int id = NUK_REPORT_ID)
{
    Bytes b(NUK_REPORT_LEN, 0);
    b[0] = static_cast<unsigned char>(id);
    return b;
}

TEST(NukDecoder, ReadsBothContactsLittleEndian)
{
    Bytes b = Report();
    // Contact 1 fills bytes 1 to 10 and contact 2 bytes 11 to 20: status, id, then x, y, width and
    // height as low/high byte pairs, so 0x34, 0x12 gives x 0x1234 and 1, 1 gives height 257.
    const unsigned char c1[10] = {7, 3, 0x34, 0x12, 0xFF, 0xFF, 30, 0, 1, 1};
    // Contact 2 has status 0: it still counts in f.count but adds nothing to the size sum.
    const unsigned char c2[10] = {0, 9, 1, 0, 2, 0, 3, 0, 4, 0};
    std::copy(c1, c1 + 10, b.begin() + 1);
    std::copy(c2, c2 + 10, b.begin() + 11);
    BoardFrame f;
    ASSERT_TRUE(DecodeNukReport(b.data(), NUK_REPORT_LEN, f));
    EXPECT_EQ(f.count, 2);
    EXPECT_EQ(f.contacts[0].status, 7);
    EXPECT_EQ(f.contacts[0].id, 3);
    EXPECT_EQ(f.contacts[0].x, 0x1234);
    EXPECT_EQ(f.contacts[0].y, 0xFFFF);
    EXPECT_EQ(f.contacts[0].width, 30);
    EXPECT_EQ(f.contacts[0].height, 257);
    EXPECT_EQ(f.contacts[1].id, 9);
    EXPECT_EQ(f.contacts[1].height, 4);
    EXPECT_EQ(f.tray, 0);
    EXPECT_TRUE(f.AnyDown());
    EXPECT_EQ(ContactSizeSum(f), 30 + 257) << "contact 2 is up";
}

struct RejectRow
{
    const char* name;
    int id;
    int length;
};

class NukDecoderRejects : public testing::TestWithParam<RejectRow>
{
};

TEST_P(NukDecoderRejects, FrameUntouched)
{
    Bytes b = Report(GetParam().id);
    // Padding to 100 bytes keeps the over-long length of 65 inside the buffer.
    b.resize(100, 7);
    BoardFrame f;
    // A count the decoder would not leave in place, so a failed call that wrote to the frame
    // shows.
    f.count = 5;
    EXPECT_FALSE(DecodeNukReport(b.data(), GetParam().length, f));
    EXPECT_EQ(f.count, 5);
}

// Wrong ids at full length, then id 0x05 with a length one short, one long, zero and negative.
INSTANTIATE_TEST_SUITE_P(Reports, NukDecoderRejects,
    testing::Values(RejectRow{"id6", 0x06, 64}, RejectRow{"id0", 0x00, 64}, RejectRow{"short", 0x05, 63},
                    RejectRow{"long", 0x05, 65}, RejectRow{"empty", 0x05, 0}, RejectRow{"negative", 0x05, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NukDecoder, NullBytesAreRejected)
{
    BoardFrame f;
    EXPECT_FALSE(DecodeNukReport(nullptr, NUK_REPORT_LEN, f));
}

TEST(NukDecoderData, StrokeIsDownUntilItsLastReport)
{
    const std::vector<Bytes> reports = Sequence("stroke.bin");
    ASSERT_EQ(reports.size(), 7u);
    for (size_t i = 0; i < reports.size(); ++i)
    {
        BoardFrame f;
        ASSERT_TRUE(DecodeNukReport(reports[i].data(), NUK_REPORT_LEN, f)) << i;
        // Of the seven reports, only the last has no contact down.
        EXPECT_EQ(f.AnyDown(), i + 1 < reports.size()) << i;
        EXPECT_EQ(f.tray, 0);
    }
}

TEST(NukDecoderData, TrayCodesAreTheirOwnField)
{
    const std::vector<Bytes> reports = Sequence("tray.bin");
    ASSERT_EQ(reports.size(), 4u);
    for (size_t i = 0; i < reports.size(); ++i)
    {
        BoardFrame f;
        ASSERT_TRUE(DecodeNukReport(reports[i].data(), NUK_REPORT_LEN, f));
        // The four reports carry the tray codes 0x0A to 0x0D in order, none with a contact down.
        EXPECT_EQ(f.tray, 0x0A + static_cast<int>(i));
        EXPECT_FALSE(f.AnyDown());
    }
}

TEST(NukDecoderData, DualPensCarryTheirIds)
{
    const std::vector<Bytes> reports = Sequence("dual.bin");
    ASSERT_EQ(reports.size(), 3u);
    BoardFrame f;
    ASSERT_TRUE(DecodeNukReport(reports[1].data(), NUK_REPORT_LEN, f));
    EXPECT_EQ(f.contacts[0].id, 2);
    EXPECT_EQ(f.contacts[1].id, 1);
    EXPECT_EQ(ContactSizeSum(f), 120);
}
}
