// The tracker driven report by report, as the boards call it.
#include "PointTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
struct Pt
{
    double x, y;
};
using Report = std::vector<Pt>;

struct Out
{
    int id, state;
    double sx, sy;  // smoothed position
};

struct Case
{
    std::string name;
    std::vector<Report> reports;
    std::vector<Out> last;  // the output of the last report
};

std::vector<TrackPoint> Points(const Report& r)
{
    std::vector<TrackPoint> v;
    for (const Pt& p : r)
        v.push_back(MakeTrackPoint(p.x, p.y));
    return v;
}

std::vector<TrackPoint> Feed(PointTracker& t, const std::vector<Report>& reports)
{
    std::vector<TrackPoint> out;
    for (const Report& r : reports)
    {
        out = Points(r);
        t.Track(out);
    }
    return out;
}

// A contact held at the origin throughout, and one that jumps beyond its
// window on every report, so that each report hands out a fresh id.
Case WrapCase()
{
    Case c{"after id 99 the search wraps to 0 and skips the held ids", {}, {}};
    for (int i = 0; i < 100; ++i)
        c.reports.push_back({{0, 0}, {i % 2 ? 2000.0 : 1000.0, 500}});
    // Report 98 gave the jumper id 99; report 99 wraps past the held 0.
    c.last = {{0, 1, 0, 0}, {1, 1, 2000, 500}, {99, 0, 1000, 500}};
    return c;
}

std::vector<Case> Cases()
{
    return {
        {"first report: ids in input order", {{{100, 100}, {500, 500}}}, {{0, 1, 100, 100}, {1, 1, 500, 500}}},
        {"a new contact gets the next id although 0 was freed",
         {{{100, 100}, {500, 500}}, {{500, 500}}, {{500, 500}, {900, 900}}},
         {{1, 1, 500, 500}, {2, 1, 900, 900}}},
        {"30 px after a new contact: same id", {{{100, 100}}, {{130, 100}}}, {{0, 1, 121, 100}}},
        {"60 px after a new contact: beyond the 50 px window",
         {{{100, 100}}, {{160, 100}}},
         {{1, 1, 160, 100}, {0, 0, 100, 100}}},
        {"after a 40 px step the window is 90 px, bounds included",
         {{{100, 100}}, {{140, 100}}, {{230, 100}}},
         {{0, 1, 203, 100}}},
        {"after a 40 px step 91 px is outside",
         {{{100, 100}}, {{140, 100}}, {{231, 100}}},
         {{1, 1, 231, 100}, {0, 0, 128, 100}}},
        // Nearest first would give current 0 previous 0 (weights
        // 416 + 125); the pairing 277 + 500 is larger.
        {"the assignment with the larger total weight wins",
         {{{100, 100}, {100, 130}}, {{100, 112}, {100, 90}}},
         {{1, 1, 100, 117.4}, {0, 1, 100, 93}}},
        {"contacts crossing keep their ids along their motion",
         {{{100, 100}, {160, 110}}, {{120, 100}, {140, 110}}, {{140, 100}, {120, 110}}, {{160, 100}, {100, 110}}},
         {{0, 1, 154, 100}, {1, 1, 106, 110}}},
        {"four equal weights: row 1's search re-routes row 0",
         {{{100, 100}, {120, 100}}, {{110, 110}, {110, 90}}},
         {{1, 1, 113, 107}, {0, 1, 107, 93}}},
        {"a report without contacts lifts every contact once",
         {{{100, 100}, {500, 500}}, {}},
         {{0, 0, 100, 100}, {1, 0, 500, 500}}},
        {"a lifted contact is not reported again", {{{100, 100}, {500, 500}}, {}, {}}, {}},
        {"after all lifted the next contact takes a new id",
         {{{100, 100}, {500, 500}}, {}, {{100, 100}}},
         {{2, 1, 100, 100}}},
        {"one of two lifted: the remaining one, then the lifted one",
         {{{100, 100}, {500, 500}}, {{500, 505}}},
         {{1, 1, 500, 503.5}, {0, 0, 100, 100}}},
        {"a jump beyond every window: new id, and the old contact lifted",
         {{{100, 100}, {500, 500}}, {{100, 100}, {900, 900}}},
         {{0, 1, 100, 100}, {2, 1, 900, 900}, {1, 0, 500, 500}}},
        {"smoothing: 110 after 100 gives 107", {{{100, 200}}, {{110, 200}}}, {{0, 1, 107, 200}}},
        WrapCase(),
    };
}

TEST(TrackerCases, Table)
{
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        PointTracker t;
        const std::vector<TrackPoint> out = Feed(t, c.reports);
        ASSERT_EQ(out.size(), c.last.size());
        for (size_t i = 0; i < out.size(); ++i)
        {
            SCOPED_TRACE("element " + std::to_string(i));
            EXPECT_EQ(out[i].m_iId, c.last[i].id);
            EXPECT_EQ(out[i].m_iState, c.last[i].state);
            EXPECT_NEAR(out[i].SmoothX(), c.last[i].sx, 1e-9);
            EXPECT_NEAR(out[i].SmoothY(), c.last[i].sy, 1e-9);
        }
    }
}

// A contact that keeps a sub-pixel step exactly lands on the predicted
// position; rounding then makes the law-of-cosines radicand negative.
TEST(TrackerFaults, StepOntoThePredictionKeepsItsId)
{
    const double x0 = 0.4, x1 = x0 + 0.1, x2 = x0 + 0.2;
    TrackPoint q0 = MakeTrackPoint(x0, 100.4), q1 = MakeTrackPoint(x1, 100.4), p = MakeTrackPoint(x2, 100.4);
    q1.Update(q0);
    const double a = p.Distance(q1), c = q1.m_dDist;
    const double radicand = a * a + c * c - 2 * a * c * std::cos(std::fabs(p.Direction(q1) - q1.m_dDir));
    ASSERT_LT(radicand, 0) << "the case no longer rounds below zero";
    EXPECT_TRUE(std::isfinite(p.Weight(q1)));

    PointTracker t;
    const std::vector<TrackPoint> out = Feed(t, {{{x0, 100.4}, {300, 300}}, {{x1, 100.4}, {300, 300}}, {{x2, 100.4}, {300, 300}}});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].m_iId, 0);
    EXPECT_EQ(out[1].m_iId, 1);
    EXPECT_EQ(out[0].m_iState, 1);
}

// Steps far below a pixel weigh more than an int holds; they must still
// count as the strongest continuation, not wrap to a negative weight.
TEST(TrackerFaults, SubPixelStepsKeepTheirIds)
{
    PointTracker t;
    const std::vector<TrackPoint> out = Feed(t, {{{100, 100}, {160, 100}}, {{100 + 1e-7, 100}, {160 + 1e-7, 100}}});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].m_iId, 0);
    EXPECT_EQ(out[1].m_iId, 1);
}

Report Row(int count, double y)
{
    Report r;
    for (int i = 0; i < count; ++i)
        r.push_back({200.0 * i, y});
    return r;
}

TEST(TrackerFaults, AReportBeyondTheBoundKeepsItsFirstContacts)
{
    const int n = PointTracker::MAX_POINTS + 8;
    PointTracker t;
    std::vector<TrackPoint> out = Feed(t, {Row(n, 100)});
    ASSERT_EQ(out.size(), size_t(PointTracker::MAX_POINTS));
    for (int i = 0; i < PointTracker::MAX_POINTS; ++i)
    {
        EXPECT_EQ(out[i].m_iId, i);
        EXPECT_EQ(out[i].m_dX, 200.0 * i);
    }
    // The same contacts a little further on: all carried, nothing lifted.
    out = Feed(t, {Row(n, 110)});
    ASSERT_EQ(out.size(), size_t(PointTracker::MAX_POINTS));
    for (int i = 0; i < PointTracker::MAX_POINTS; ++i)
    {
        EXPECT_EQ(out[i].m_iId, i);
        EXPECT_EQ(out[i].m_iState, 1);
    }
}

// Every contact jumps on every report: each report needs as many new ids
// as the previous one still holds. Without a bound this runs out of ids.
TEST(TrackerFaults, ManyContactsJumpingNeverRunOutOfIds)
{
    PointTracker t;
    size_t lifted = 0;
    for (int r = 0; r < 50; ++r)
    {
        std::vector<TrackPoint> out = Feed(t, {Row(60, r % 2 ? 5000 : 100)});
        std::set<int> touching;
        for (const TrackPoint& p : out)
        {
            ASSERT_GE(p.m_iId, 0);
            ASSERT_LT(p.m_iId, PointTracker::TABLE_SIZE);
            if (p.m_iState == 1)
                EXPECT_TRUE(touching.insert(p.m_iId).second) << "id " << p.m_iId << " twice";
            else
                ++lifted;
        }
        EXPECT_EQ(touching.size(), size_t(PointTracker::MAX_POINTS));
    }
    EXPECT_EQ(lifted, size_t(49 * PointTracker::MAX_POINTS));
}
}
