/*
 * Checks the GAN report decoders and the dual-split router as plain functions, on reports built
 * byte by byte with the fixture's Report helper. DecodeGanReport must accept a report only at a
 * length of exactly 64 and with the asked-for id in byte 0, and must leave the frame unwritten
 * otherwise. DecodeGancwzReport takes 64-byte touch reports and 16-byte key reports under two ids.
 * RouteGanSplit is checked against a table of statuses, positions and previous sides, for the
 * steps it plans and the sides it leaves.
 */
#include "GanDecoder.h"
#include "GanSplitRouter.h"

#include "GanFixture.h"

#include <gtest/gtest.h>

namespace
{
using gan::Report;

// One header case: the id written to byte 0, the length passed as the read's size, the id the
// decoder is asked for and whether decoding must succeed.
struct HeadRow
{
    int id;
    int length;
    int reportId;   // what the decoder is asked for
    bool accepted;
};

TEST(GanDecoder, ReportIdAndLength)
{
    const HeadRow rows[] = {
        {0x01, 64, 0x01, true}, {0x0B, 64, 0x01, false}, {0x0B, 64, 0x0B, true},
        {0x01, 64, 0x0B, false}, {0x01, 63, 0x01, false}, {0x01, 65, 0x01, false}, {0x01, 16, 0x01, false},
    };
    for (const HeadRow& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.id << "/" << r.length << " as " << r.reportId);
        // The buffer has 65 bytes so that a length of 65 can be passed without reading past its
        // end; records 0, 1 and 3 are filled and record 2 stays zero.
        Report rep = Report(r.id, 65).c(0, 7, 1234, 2345, 30, 50).c(1, 0, 4000, 5000).c(3, 7, 7, 8);
        BoardFrame f;
        // A sentinel: a rejected report must leave 99 here, which shows the frame was not written
        // at all.
        f.count = 99;
        EXPECT_EQ(DecodeGanReport(rep.bytes.data(), r.length, r.reportId, 4, f), r.accepted);
        if (!r.accepted)
        {
            EXPECT_EQ(f.count, 99) << "frame untouched";
            continue;
        }
        // The count is the 4 passed to the decoder, even though record 2 is all zero.
        EXPECT_EQ(f.count, 4);
        EXPECT_EQ(f.contacts[0].status, 7);
        EXPECT_EQ(f.contacts[0].x, 1234);
        EXPECT_EQ(f.contacts[0].y, 2345);
        EXPECT_EQ(f.contacts[0].width, 30);
        EXPECT_EQ(f.contacts[0].height, 50);
        EXPECT_EQ(f.contacts[1].x, 4000);
        EXPECT_EQ(f.contacts[3].x, 7);
        EXPECT_EQ(f.keyState, -1);
    }
    BoardFrame f;
    // A null buffer fails even with a valid length and id.
    EXPECT_FALSE(DecodeGanReport(nullptr, 64, 1, 2, f));
}

TEST(GanDecoder, GancwzTouchAndKeyReports)
{
    for (int id : {0x0A, 0x12})
    {
        SCOPED_TRACE(id);
        // Records 0 and 4 are written and byte 53 carries 7, which comes back as frameCount; the
        // expected count is 5, with record 4 the last one written.
        Report touch = Report(id).c(0, 1, 100, 200, 3, 4).c(4, 1, 900, 800).byte(53, 7);
        BoardFrame f;
        ASSERT_TRUE(DecodeGancwzReport(touch.bytes.data(), 64, f));
        EXPECT_EQ(f.count, 5);
        EXPECT_EQ(f.frameCount, 7);
        EXPECT_EQ(f.keyState, -1);
        EXPECT_EQ(f.contacts[4].x, 900);
        // A 16-byte key report: byte 2 comes back as keyState, bytes 3 to 6 as the position of a
        // single contact, and frameCount is 0.
        Report key = Report(id, 16).byte(1, 0).byte(2, 0xFF).byte(3, 0x2C).byte(4, 0x01).byte(5, 0x6C).byte(6, 0x07);
        ASSERT_TRUE(DecodeGancwzReport(key.bytes.data(), 16, f));
        EXPECT_EQ(f.count, 1);
        EXPECT_EQ(f.keyState, 0xFF);
        EXPECT_EQ(f.contacts[0].x, 300);
        EXPECT_EQ(f.contacts[0].y, 1900);
        EXPECT_EQ(f.frameCount, 0);
    }
    // Any other id is refused, and so is every length but 16 and 64, even on a buffer long enough
    // for it.
    Report other = Report(0x01).c(0, 1, 1, 1);
    BoardFrame f;
    EXPECT_FALSE(DecodeGancwzReport(other.bytes.data(), 64, f));
    for (int length : {15, 17, 32, 63, 65})
        EXPECT_FALSE(DecodeGancwzReport(Report(0x0A, 65).bytes.data(), length, f)) << length;
}

struct SplitRow
{
    int s1, s2, x1, x2, side1, side2;
    std::vector<GanSplitStep> steps;
    bool sets;
    int after1, after2;
};

// The split table with the middle at 960.
TEST(GanSplitRouter, Table)
{
    using S = GanSplitStep;
    // T and Sr are the two release steps; each row lists the steps in the exact order the plan
    // must hold them.
    const S T = GAN_SPLIT_RELEASE_T, Sr = GAN_SPLIT_RELEASE_S;
    // Columns: statuses, x positions and previous sides of both contacts, then the expected steps,
    // whether the plan sets sides, and the sides it sets. For example, 950 and 961 from sides 2,1
    // plan Sr, T, the pointer for contact 1 and the pen for contact 2, and end at sides 1,2. The
    // last two rows show that a status of 3 is treated like a lift: both sides are released and
    // set to 0.
    const SplitRow rows[] = {
        {7, 7, 970, 980, 0, 0, {GAN_SPLIT_PEN_MID}, true, 2, 2},
        {7, 7, 970, 980, 1, 0, {T, GAN_SPLIT_PEN_MID}, true, 2, 2},
        {7, 7, 900, 950, 2, 0, {Sr, GAN_SPLIT_POINTER_MID}, true, 1, 1},
        {7, 7, 950, 961, 2, 1, {Sr, T, GAN_SPLIT_POINTER_P1, GAN_SPLIT_PEN_P2}, true, 1, 2},
        {7, 7, 961, 950, 1, 2, {T, Sr, GAN_SPLIT_PEN_P1, GAN_SPLIT_POINTER_P2}, true, 2, 1},
        {7, 7, 950, 958, 1, 2, {}, false, 0, 0},
        {7, 7, 957, 990, 1, 2, {}, false, 0, 0},
        {7, 0, 956, 0, 0, 1, {Sr, T, GAN_SPLIT_POINTER_P1}, true, 1, 0},
        {7, 0, 956, 0, 0, 0, {Sr, GAN_SPLIT_POINTER_P1}, true, 1, 0},
        {7, 0, 957, 0, 1, 1, {}, false, 0, 0},
        {7, 0, 963, 0, 1, 1, {}, false, 0, 0},
        {7, 0, 964, 0, 0, 2, {T, Sr, GAN_SPLIT_PEN_P1}, true, 2, 0},
        {0, 7, 0, 956, 1, 0, {Sr, T, GAN_SPLIT_POINTER_P2}, true, 0, 1},
        {0, 7, 0, 964, 2, 0, {T, Sr, GAN_SPLIT_PEN_P2}, true, 0, 2},
        {0, 7, 0, 960, 2, 0, {}, false, 0, 0},
        {0, 0, 0, 0, 1, 2, {T, Sr}, true, 0, 0},
        {7, 3, 100, 0, 1, 2, {T, Sr}, true, 0, 0},
        {3, 7, 0, 100, 1, 2, {T, Sr}, true, 0, 0},
    };
    for (const SplitRow& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.s1 << "/" << r.s2 << " at " << r.x1 << "," << r.x2 << " sides " << r.side1
                                        << "," << r.side2);
        const GanSplitPlan plan = RouteGanSplit(r.s1, r.s2, r.x1, r.x2, 960, r.side1, r.side2);
        // The plan's fixed steps array is compared only up to its count.
        EXPECT_EQ(std::vector<GanSplitStep>(plan.steps, plan.steps + plan.count), r.steps);
        EXPECT_EQ(plan.setsSides, r.sets);
        if (r.sets)
        {
            EXPECT_EQ(plan.side1, r.after1);
            EXPECT_EQ(plan.side2, r.after2);
        }
    }
    // A middle at the int limits does not wrap.
    EXPECT_EQ(RouteGanSplit(7, 0, 0, 0, -2147483647 - 1, 0, 0).count, 2);
    // With the middle at the lowest int, a contact at 0 still plans two steps; with the middle and
    // x both at the highest int, it plans none.
    EXPECT_EQ(RouteGanSplit(7, 0, 2147483647, 0, 2147483647, 0, 0).count, 0);
}
}
