// The target window's progression without a window: where the targets
// stand, which one is red, grey or green after each finished point, and
// when the tool ends.
#include "CalibGrid.h"
#include "TargetSequence.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
constexpr int kW = 1920, kH = 1080;

// R red, o grey, G green, . nothing shown; one letter per target.
std::string Looks(const CTargetSequence& s, int n)
{
    std::string out;
    for (int k = 0; k < n; ++k)
        switch (s.LookOf(k))
        {
        case CTargetSequence::kRed: out += 'R'; break;
        case CTargetSequence::kGrey: out += 'o'; break;
        case CTargetSequence::kGreen: out += 'G'; break;
        case CTargetSequence::kNoTarget: out += '.'; break;
        }
    return out;
}

TEST(TargetSequence, FourPointsOnAFullHdScreen)
{
    CTargetSequence s(4);
    s.ComputeTargets(kW, kH);
    const struct
    {
        double x, y;
        int cornerX, cornerY;
    } want[] = {{76.8, 43.2, 61, 28}, {76.8, 1036.8, 61, 1021}, {1843.2, 43.2, 1828, 28}, {1843.2, 1036.8, 1828, 1021}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_DOUBLE_EQ(s.Target(k).x, want[k].x) << k;
        EXPECT_DOUBLE_EQ(s.Target(k).y, want[k].y) << k;
        EXPECT_EQ(s.CornerX(k), want[k].cornerX) << k;
        EXPECT_EQ(s.CornerY(k), want[k].cornerY) << k;
    }
}

// The k-th target shown is the k-th one at which the service averages its
// sample: the shared grid, column by column from the left, each top down.
TEST(TargetSequence, LayoutsFollowTheServicesGridColumnByColumn)
{
    const struct
    {
        int n, cols, rows, shown;
    } cases[] = {{4, 2, 2, 4}, {9, 3, 3, 9}, {12, 4, 3, 12}, {20, 5, 4, 20}, {25, 5, 5, 25}, {7, 3, 3, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.n);
        CTargetSequence s(c.n);
        s.ComputeTargets(kW, kH);
        EXPECT_EQ(s.Count(), c.n);
        EXPECT_EQ(s.Shown(), c.shown);
        std::set<double> xs, ys;
        for (int k = 0; k < c.n; ++k)
        {
            const PointD p = s.Target(k);
            const PointD grid = CalibGrid::TargetOf(c.n, k, kW, kH);
            EXPECT_DOUBLE_EQ(p.x, grid.x) << k;
            EXPECT_DOUBLE_EQ(p.y, grid.y) << k;
            xs.insert(p.x);
            ys.insert(p.y);
            if (k % c.rows)
            {
                // Down the same column.
                EXPECT_DOUBLE_EQ(p.x, s.Target(k - 1).x) << k;
                EXPECT_GT(p.y, s.Target(k - 1).y) << k;
            }
            else if (k)
            {
                EXPECT_GT(p.x, s.Target(k - 1).x) << "the next column starts at " << k;
            }
        }
        EXPECT_EQ(static_cast<int>(xs.size()), c.cols);
        EXPECT_EQ(static_cast<int>(ys.size()), c.rows);
    }
}

TEST(TargetSequence, EachFinishedPointMovesTheRedTargetOnAndTheLastEnds)
{
    const struct
    {
        int n, finished;
        std::string looks;   // after that many finished points (before the end)
    } cases[] = {
        {4, 0, "Rooo"}, {4, 1, "GRoo"}, {4, 3, "GGGR"}, {9, 4, "GGGGRoooo"}, {12, 11, "GGGGGGGGGGGR"},
        {20, 0, "Rooooooooooooooooooo"}, {7, 0, "R......"}, {7, 2, "GGR...."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.n) + " points, " + std::to_string(c.finished) + " finished");
        CTargetSequence s(c.n);
        s.ComputeTargets(kW, kH);
        for (int i = 0; i < c.finished; ++i)
        {
            const CTargetSequence::Step step = s.Finish();
            ASSERT_FALSE(step.end) << i;
            EXPECT_EQ(step.done, i);
            EXPECT_EQ(step.next, i + 1);
        }
        EXPECT_EQ(s.Current(), c.finished);
        EXPECT_EQ(Looks(s, c.n), c.looks);
        EXPECT_EQ(s.LookOf(-1), CTargetSequence::kNoTarget);
        EXPECT_EQ(s.LookOf(c.n), CTargetSequence::kNoTarget);
    }
}

// n points take n advises: the n-th ends the tool with the last target
// still red, and whatever comes after it changes nothing.
TEST(TargetSequence, TheNthAdviseEndsWithTheLastTargetRed)
{
    for (int n : {1, 4, 9, 12, 20, 25})
    {
        SCOPED_TRACE(n);
        CTargetSequence s(n);
        s.ComputeTargets(kW, kH);
        for (int i = 1; i < n; ++i)
            ASSERT_FALSE(s.Finish().end) << i;
        const std::string before = Looks(s, n);
        EXPECT_EQ(before, std::string(n - 1, 'G') + "R");
        for (int late = 0; late < 3; ++late)
        {
            const CTargetSequence::Step step = s.Finish();
            EXPECT_TRUE(step.end);
            EXPECT_EQ(step.done, -1);
            EXPECT_EQ(step.next, -1);
        }
        EXPECT_EQ(Looks(s, n), before);
        EXPECT_EQ(s.Current(), n - 1);
    }
}

// Counts the dialog never gives stay within the 25 targets.
TEST(TargetSequence, CountsBeyondTheTargetsStayInside)
{
    CTargetSequence s(30);
    s.ComputeTargets(kW, kH);
    EXPECT_EQ(s.Shown(), 1);
    for (int i = 1; i < 30; ++i)
        ASSERT_FALSE(s.Finish().end) << i;
    EXPECT_EQ(s.LookOf(24), CTargetSequence::kGreen);
    EXPECT_EQ(s.LookOf(25), CTargetSequence::kNoTarget);
    EXPECT_EQ(s.LookOf(28), CTargetSequence::kNoTarget);
    EXPECT_TRUE(s.Finish().end);

    CTargetSequence none(0);
    none.ComputeTargets(kW, kH);
    EXPECT_TRUE(none.Finish().end);
}
}
