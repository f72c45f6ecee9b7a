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
};

class ReadSorterTable : public testing::TestWithParam<SortRow>
{
};

TEST_P(ReadSorterTable, Outcomes)
{
    CReadSorter sorter;
    std::vector<ReadOutcome> got;
    for (int r : GetParam().results)
        got.push_back(sorter.Sort(r, 64));
    EXPECT_EQ(got, GetParam().want);
}

using R = ReadOutcome;
INSTANTIATE_TEST_SUITE_P(Results, ReadSorterTable,
    testing::Values(SortRow{"full", {64}, {R::REPORT}},
                    SortRow{"timeout_and_short", {0, 63, 65, 1}, {R::NOTHING, R::NOTHING, R::NOTHING, R::NOTHING}},
                    SortRow{"errors_apart", {-1, 64, -1, 0, -1, 64}, {R::NOTHING, R::REPORT, R::NOTHING, R::NOTHING,
                                                                      R::NOTHING, R::REPORT}},
                    SortRow{"three_in_a_row", {-1, -2, -1}, {R::NOTHING, R::NOTHING, R::GONE}},
                    SortRow{"gone_stays", {-1, -1, -1, 64, 0}, {R::NOTHING, R::NOTHING, R::GONE, R::GONE, R::GONE}}),
    [](const auto& info) { return std::string(info.param.name); });
}
