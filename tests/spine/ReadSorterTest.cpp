#include "ReadOutcome.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct SortRow
{
    const char* name;
    std::vector<int> results;   // read results in order, report length 64
    std::vector<ReadOutcome> want;
    std::vector<int> pauses = {};   // PauseMs after each read; empty: not looked at
    int goneAt = -1;                // the device says it is gone at this read
    int readTimeout = 0;            // the device's read time-out; 0: none given
};

class ReadSorterTable : public testing::TestWithParam<SortRow>
{
};

TEST_P(ReadSorterTable, Outcomes)
{
    CReadSorter sorter;
    if (GetParam().readTimeout > 0)
        sorter.CapPauses(GetParam().readTimeout);
    std::vector<ReadOutcome> got;
    std::vector<int> pauses;
    for (size_t i = 0; i < GetParam().results.size(); ++i)
    {
        got.push_back(sorter.Sort(GetParam().results[i], 64, static_cast<int>(i) >= GetParam().goneAt &&
                                                                 GetParam().goneAt >= 0));
        pauses.push_back(sorter.PauseMs());
    }
    EXPECT_EQ(got, GetParam().want);
    if (!GetParam().pauses.empty())
    {
        EXPECT_EQ(pauses, GetParam().pauses);
    }
}

using R = ReadOutcome;
INSTANTIATE_TEST_SUITE_P(Results, ReadSorterTable,
    testing::Values(SortRow{"full", {64}, {R::REPORT}},
                    SortRow{"timeout_and_short", {0, 63, 65, 1}, {R::NOTHING, R::NOTHING, R::NOTHING, R::NOTHING}},
                    SortRow{"errors_apart", {-1, 64, -1, 0, -1, 64}, {R::NOTHING, R::REPORT, R::NOTHING, R::NOTHING,
                                                                      R::NOTHING, R::REPORT},
                            {100, 0, 100, 0, 100, 0}},
                    // A device still there is never given up; the pause doubles up to 2 s.
                    SortRow{"errors_in_a_row_back_off", {-1, -2, -1, -1, -1, -1, -1, 64},
                            {R::NOTHING, R::NOTHING, R::NOTHING, R::NOTHING, R::NOTHING, R::NOTHING, R::NOTHING,
                             R::REPORT},
                            {100, 200, 400, 800, 1600, 2000, 2000, 0}},
                    // No longer than a read that times out: an error costs what silence costs.
                    SortRow{"errors_pause_no_longer_than_the_read_time_out", {-1, -1, -1, -1, -1, -1, 64},
                            {R::NOTHING, R::NOTHING, R::NOTHING, R::NOTHING, R::NOTHING, R::NOTHING, R::REPORT},
                            {100, 200, 400, 500, 500, 500, 0}, -1, 500},
                    SortRow{"a_short_time_out_is_the_first_pause_too", {-1, -1, 64}, {R::NOTHING, R::NOTHING, R::REPORT},
                            {50, 50, 0}, -1, 50},
                    SortRow{"gone_when_the_device_says_so", {-1, -1, 64, 0}, {R::NOTHING, R::GONE, R::GONE, R::GONE},
                            {100, 0, 0, 0}, 1},
                    SortRow{"a_report_read_before_the_removal_counts", {64, -1}, {R::REPORT, R::GONE}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes that failed the report check: the board is there, though no report came.
TEST(ReadSorter, DroppedBytesAreASignOfLifeNotAReport)
{
    CReadSorter sorter;
    EXPECT_EQ(sorter.Sort(0, 8, false, true), ReadOutcome::DROPPED);
    EXPECT_EQ(sorter.Sort(0, 8, false, false), ReadOutcome::NOTHING);
    EXPECT_EQ(sorter.Sort(8, 8, false, true), ReadOutcome::REPORT);
    // A failed read or a removal is what it is, whatever was dropped before it.
    EXPECT_EQ(sorter.Sort(-1, 8, false, true), ReadOutcome::NOTHING);
    EXPECT_EQ(sorter.Sort(-1, 8, true, true), ReadOutcome::GONE);
}

TEST(ReadSorter, SaysWhenErrorsBeginAndEnd)
{
    CReadSorter sorter;
    sorter.Sort(-1, 64);
    EXPECT_TRUE(sorter.ErrorsBegan());
    sorter.Sort(-1, 64);
    EXPECT_FALSE(sorter.ErrorsBegan());
    EXPECT_EQ(sorter.ErrorsEnded(), 0);
    sorter.Sort(64, 64);
    EXPECT_EQ(sorter.ErrorsEnded(), 2);
    sorter.Sort(64, 64);
    EXPECT_EQ(sorter.ErrorsEnded(), 0);
}
}
