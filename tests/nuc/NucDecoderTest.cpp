// The NUC and NUMOW report decoders on their own, bytes in and frame out,
// over the recorded report sequences in tests/data/nuc and tests/data/numow
// (also the decoder fuzzer's seeds).
#include "NucDecoder.h"
#include "PenTrayWords.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

std::string Describe(const Contact& c)
{
    std::ostringstream out;
    out << c.status << "#" << c.id << "@" << c.x << "," << c.y << "/" << c.width << "x" << c.height;
    return out.str();
}

// Everything the boards read from a frame; slots only when their status is
// not 0, the tray code and the frame count only when set.
std::string Describe(const BoardFrame& f)
{
    std::ostringstream out;
    out << "contacts";
    for (int i = 0; i < f.count; ++i)
        out << " " << Describe(f.contacts[i]);
    out << " | slots " << f.slotCount;
    for (int k = 0; k < f.slotCount; ++k)
        if (f.slots[k].status != 0)
            out << " " << k << ":" << Describe(f.slots[k]);
    if (f.tray)
        out << " | tray " << f.tray;
    if (f.frameCount)
        out << " | frame " << f.frameCount;
    return out.str();
}

struct SequenceRow
{
    const char* name;
    const char* file;   // under tests/data
    bool numow;
    std::vector<std::string> frames;   // one per report, in order
};

std::ostream& operator<<(std::ostream& out, const SequenceRow& row) { return out << row.name; }

class NucDecoderSequence : public testing::TestWithParam<SequenceRow>
{
};

TEST_P(NucDecoderSequence, DecodesEveryReport)
{
    const SequenceRow& row = GetParam();
    const int length = row.numow ? NUMOW_REPORT_LEN : NUC_REPORT_LEN;
    const std::vector<Bytes> reports = th::ReadSequence(row.file, length);
    ASSERT_EQ(reports.size(), row.frames.size()) << row.file;
    for (size_t i = 0; i < reports.size(); ++i)
    {
        BoardFrame f;
        const bool ok = row.numow ? DecodeNumowReport(reports[i].data(), length, f)
                                  : DecodeNucReport(reports[i].data(), length, f);
        ASSERT_TRUE(ok) << "report " << i;
        EXPECT_EQ(Describe(f), row.frames[i]) << "report " << i;
        // Pure: the same bytes give the same frame, whatever the frame held before.
        BoardFrame again;
        again.count = 5;
        again.tray = 0x0D;
        again.slots[5].status = 7;
        ASSERT_TRUE(row.numow ? DecodeNumowReport(reports[i].data(), length, again)
                              : DecodeNucReport(reports[i].data(), length, again));
        EXPECT_EQ(Describe(again), Describe(f)) << "report " << i;
    }
}

const std::string kNoSlots = " | slots 6";

INSTANTIATE_TEST_SUITE_P(
    Recorded, NucDecoderSequence,
    testing::Values(
        // One contact down, seven moves and the lift: frames of one contact.
        SequenceRow{"nuc_stroke", "nuc/stroke.bin", false,
                    {"contacts 7#1@5000,6000/30x30 0#0@0,0/0x0 | slots 6 0:7#1@5000,6000/30x30 | frame 1",
                     "contacts 7#1@5100,6050/30x30 0#0@0,0/0x0 | slots 6 0:7#1@5100,6050/30x30 | frame 1",
                     "contacts 7#1@5200,6100/30x30 0#0@0,0/0x0 | slots 6 0:7#1@5200,6100/30x30 | frame 1",
                     "contacts 7#1@5300,6150/30x30 0#0@0,0/0x0 | slots 6 0:7#1@5300,6150/30x30 | frame 1",
                     "contacts 7#1@5400,6200/30x30 0#0@0,0/0x0 | slots 6 0:7#1@5400,6200/30x30 | frame 1",
                     "contacts 7#1@5500,6250/30x30 0#0@0,0/0x0 | slots 6 0:7#1@5500,6250/30x30 | frame 1",
                     "contacts 7#1@5600,6300/30x30 0#0@0,0/0x0 | slots 6 0:7#1@5600,6300/30x30 | frame 1",
                     "contacts 7#1@5700,6350/30x30 0#0@0,0/0x0 | slots 6 0:7#1@5700,6350/30x30 | frame 1",
                     "contacts 0#1@5700,6350/0x0 0#0@0,0/0x0" + kNoSlots + " | frame 1"}},
        // Six full records with the extremes of 16 bits; then every other one
        // up (their values still read), whatever byte 0 holds; then all up.
        SequenceRow{"nuc_six", "nuc/six.bin", false,
                    {"contacts 7#1@1000,2000/30x40 7#2@65535,3000/1x2 | slots 6 0:7#1@1000,2000/30x40 "
                     "1:7#2@65535,3000/1x2 2:7#3@5000,65535/0x0 3:7#4@7000,8000/300x301 4:7#5@9000,10000/12x13 "
                     "5:7#6@11000,12000/14x15 | frame 6",
                     "contacts 7#1@1100,2100/30x40 0#2@65535,3000/1x2 | slots 6 0:7#1@1100,2100/30x40 "
                     "2:7#3@5100,65535/0x0 4:7#5@9100,10100/12x13 | frame 3",
                     "contacts 0#1@1100,2100/0x0 0#0@0,0/0x0" + kNoSlots}},
        // Frames of nine contacts over two reports: six, then three (the
        // count is in every report), three times; then the lift.
        SequenceRow{"nuc_frames9", "nuc/frames9.bin", false,
                    {"contacts 7#1@1000,2000/0x0 7#2@2000,2500/0x0 | slots 6 0:7#1@1000,2000/0x0 "
                     "1:7#2@2000,2500/0x0 2:7#3@3000,3000/0x0 3:7#4@4000,3500/0x0 4:7#5@5000,4000/0x0 "
                     "5:7#6@6000,4500/0x0 | frame 9",
                     "contacts 7#1@7000,5000/0x0 7#2@8000,5500/0x0 | slots 6 0:7#1@7000,5000/0x0 "
                     "1:7#2@8000,5500/0x0 2:7#3@9000,6000/0x0 | frame 9",
                     "contacts 7#1@1000,2000/0x0 7#2@2000,2500/0x0 | slots 6 0:7#1@1000,2000/0x0 "
                     "1:7#2@2000,2500/0x0 2:7#3@3000,3000/0x0 3:7#4@4000,3500/0x0 4:7#5@5000,4000/0x0 "
                     "5:7#6@6000,4500/0x0 | frame 9",
                     "contacts 7#1@7000,5000/0x0 7#2@8000,5500/0x0 | slots 6 0:7#1@7000,5000/0x0 "
                     "1:7#2@8000,5500/0x0 2:7#3@9000,6000/0x0 | frame 9",
                     "contacts 7#1@1000,2000/0x0 7#2@2000,2500/0x0 | slots 6 0:7#1@1000,2000/0x0 "
                     "1:7#2@2000,2500/0x0 2:7#3@3000,3000/0x0 3:7#4@4000,3500/0x0 4:7#5@5000,4000/0x0 "
                     "5:7#6@6000,4500/0x0 | frame 9",
                     "contacts 7#1@7000,5000/0x0 7#2@8000,5500/0x0 | slots 6 0:7#1@7000,5000/0x0 "
                     "1:7#2@8000,5500/0x0 2:7#3@9000,6000/0x0 | frame 9",
                     "contacts 0#0@0,0/0x0 0#0@0,0/0x0" + kNoSlots}},
        // The board's count as it stands, however large: the board drops it.
        SequenceRow{"nuc_wildcount", "nuc/wildcount.bin", false,
                    {"contacts 7#1@1000,500/10x10 7#2@2000,1000/10x10 | slots 6 0:7#1@1000,500/10x10 "
                     "1:7#2@2000,1000/10x10 2:7#3@3000,1500/10x10 3:7#4@4000,2000/10x10 "
                     "4:7#5@5000,2500/10x10 5:7#6@6000,3000/10x10 | frame 255",
                     "contacts 7#1@1000,500/10x10 7#2@2000,1000/10x10 | slots 6 0:7#1@1000,500/10x10 "
                     "1:7#2@2000,1000/10x10 2:7#3@3000,1500/10x10 3:7#4@4000,2000/10x10 "
                     "4:7#5@5000,2500/10x10 5:7#6@6000,3000/10x10 | frame 17"}},
        // Pen-tray codes 0x0A to 0x0D in byte 1; 0x09 and 0x0E are none (and no touch).
        SequenceRow{"nuc_tray", "nuc/tray.bin", false,
                    {"contacts 10#0@0,0/0x0 0#0@0,0/0x0 | slots 6 0:10#0@0,0/0x0 | tray 10",
                     "contacts 11#0@0,0/0x0 0#0@0,0/0x0 | slots 6 0:11#0@0,0/0x0 | tray 11",
                     "contacts 12#0@0,0/0x0 0#0@0,0/0x0 | slots 6 0:12#0@0,0/0x0 | tray 12",
                     "contacts 13#0@0,0/0x0 0#0@0,0/0x0 | slots 6 0:13#0@0,0/0x0 | tray 13",
                     "contacts 9#0@0,0/0x0 0#0@0,0/0x0 | slots 6 0:9#0@0,0/0x0",
                     "contacts 14#0@0,0/0x0 0#0@0,0/0x0 | slots 6 0:14#0@0,0/0x0"}},
        // The short report: status 1 down, x at bytes 2-3, y at 4-5; read as
        // the record layout, byte 1 is the status, x is at 3-4 and y at 5-6.
        SequenceRow{"numow_stroke", "numow/stroke.bin", true,
                    {"contacts 1#1@5000,6000/0x0 | slots 4 0:1#136@28691,23/0x0",
                     "contacts 1#1@5100,6050/0x0 | slots 4 0:1#236@41491,23/0x0",
                     "contacts 1#1@5200,6100/0x0 | slots 4 0:1#80@54292,23/0x0",
                     "contacts 1#1@5300,6150/0x0 | slots 4 0:1#180@1556,24/0x0",
                     "contacts 1#1@5400,6200/0x0 | slots 4 0:1#24@14357,24/0x0",
                     "contacts 1#1@5500,6250/0x0 | slots 4 0:1#124@27157,24/0x0",
                     "contacts 1#1@5600,6300/0x0 | slots 4 0:1#224@39957,24/0x0",
                     "contacts 1#1@5700,6350/0x0 | slots 4 0:1#68@52758,24/0x0",
                     "contacts 0#1@5700,6350/0x0 | slots 4"}},
        // Reports the dual full mode takes: status 7 at byte 1, the record's x and y.
        SequenceRow{"numow_dual", "numow/dual.bin", true,
                    {"contacts 7#1@34817,28691/0x0 | slots 4 0:7#1@5000,6000/0x0",
                     "contacts 7#1@60417,41491/0x0 | slots 4 0:7#1@5100,6050/0x0",
                     "contacts 0#1@60417,41491/0x0 | slots 4"}},
        SequenceRow{"numow_tray", "numow/tray.bin", true,
                    {"contacts 10#1@0,0/0x0 | slots 4 0:10#0@0,0/0x0 | tray 10",
                     "contacts 11#1@0,0/0x0 | slots 4 0:11#0@0,0/0x0 | tray 11",
                     "contacts 12#1@0,0/0x0 | slots 4 0:12#0@0,0/0x0 | tray 12",
                     "contacts 13#1@0,0/0x0 | slots 4 0:13#0@0,0/0x0 | tray 13"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectRow
{
    const char* name;
    bool numow;
    int length;
};

std::ostream& operator<<(std::ostream& out, const RejectRow& row) { return out << row.name; }

class NucDecoderRejects : public testing::TestWithParam<RejectRow>
{
};

// Only a read of the board's own report length is a report; the frame stays as it was.
TEST_P(NucDecoderRejects, FrameUntouched)
{
    Bytes b(100, 7);
    BoardFrame f;
    f.count = 3;
    f.frameCount = 42;
    const bool ok = GetParam().numow ? DecodeNumowReport(b.data(), GetParam().length, f)
                                     : DecodeNucReport(b.data(), GetParam().length, f);
    EXPECT_FALSE(ok);
    EXPECT_EQ(f.count, 3);
    EXPECT_EQ(f.frameCount, 42);
}

INSTANTIATE_TEST_SUITE_P(Reads, NucDecoderRejects,
                         testing::Values(RejectRow{"nuc_short", false, 63}, RejectRow{"nuc_long", false, 65},
                                         RejectRow{"nuc_numow_length", false, 7}, RejectRow{"nuc_empty", false, 0},
                                         RejectRow{"numow_64", true, 64}, RejectRow{"numow_short", true, 6},
                                         RejectRow{"numow_long", true, 8}, RejectRow{"numow_error", true, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NucDecoder, NoBytesIsNoReport)
{
    BoardFrame f;
    EXPECT_FALSE(DecodeNucReport(nullptr, NUC_REPORT_LEN, f));
    EXPECT_FALSE(DecodeNumowReport(nullptr, NUMOW_REPORT_LEN, f));
}

// A report's frame is the same, field for field, whatever the frame held
// before: a frame every byte of which was set, against a fresh one. Byte 1
// takes every value (the tray code is kept only for a pen-tray key), over
// records that are full elsewhere.
TEST(NucDecoder, FrameIsTheReportsAlone)
{
    static_assert(std::has_unique_object_representations_v<BoardFrame>, "compared byte for byte");
    for (int code = 0; code < 256; ++code)
    {
        Bytes b(NUC_REPORT_LEN);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<unsigned char>(0x31 + 7 * i);
        b[1] = static_cast<unsigned char>(code);
        BoardFrame fresh;
        ASSERT_TRUE(DecodeNucReport(b.data(), NUC_REPORT_LEN, fresh));
        EXPECT_EQ(fresh.tray, PenTrayWord(code, 0) ? code : 0) << "code " << code;
        EXPECT_EQ(fresh.keyState, -1) << "code " << code;
        BoardFrame dirty;
        std::memset(static_cast<void*>(&dirty), 0x5A, sizeof dirty);
        ASSERT_TRUE(DecodeNucReport(b.data(), NUC_REPORT_LEN, dirty));
        EXPECT_EQ(std::memcmp(&dirty, &fresh, sizeof fresh), 0) << "code " << code;
    }
}
}
