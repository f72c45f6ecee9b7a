#include "PenSlots.h"
#include "PointTracker.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct Recorder : PenSlotsSink
{
    std::string log;
    void PointerMove(int x, int y) override { log += "M" + std::to_string(x) + "," + std::to_string(y) + " "; }
    void PointerLift(int x, int y) override { log += "L" + std::to_string(x) + "," + std::to_string(y) + " "; }
    void PenRecord(int slot, int record, int x, int y) override
    {
        log += "p" + std::to_string(slot) + ":" + std::to_string(record) + "@" + std::to_string(x) + "," +
               std::to_string(y) + " ";
    }
};

// A tracked point as the tracker hands it out: id, state, x (y = 10 * id).
struct Pt
{
    int id;
    int state;
    int x;
};

std::vector<TrackPoint> Report(const std::vector<Pt>& pts)
{
    std::vector<TrackPoint> out;
    for (const Pt& p : pts)
    {
        TrackPoint t = MakeTrackPoint(p.x, 10 * p.id);
        t.SetId(p.id);
        t.m_iState = p.state;
        out.push_back(t);
    }
    return out;
}

struct Case
{
    const char* name;
    PenSlotsRow row;
    int inUse;  // -1: the row's count
    std::vector<std::vector<Pt>> reports;
    std::vector<std::string> expected;  // one line per report
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PenSlotsCases : public ::testing::TestWithParam<Case> {};

// The touches the slots keep their ids and downs in: the pointer's, then
// slot pens 0 .. MAX_SLOTS as a board keeps them.
struct Touches
{
    TouchPair pointer;
    TouchPair pens[PenSlots::MAX_SLOTS + 1];
};

TEST_P(PenSlotsCases, Records)
{
    const Case& c = GetParam();
    Touches touches;
    PenSlots slots(c.row, touches.pointer, touches.pens);
    if (c.inUse >= 0)
        slots.SetSlotsInUse(c.inUse);
    ASSERT_EQ(c.reports.size(), c.expected.size());
    for (size_t i = 0; i < c.reports.size(); ++i)
    {
        Recorder r;
        slots.Dispatch(Report(c.reports[i]), r);
        EXPECT_EQ(r.log, c.expected[i]) << "report " << i;
    }
}

const PenSlotsRow kThreeFree{3, PointerRule::FIRST_FREE};
const PenSlotsRow kThreeFirst{3, PointerRule::FIRST_ONLY};

INSTANTIATE_TEST_SUITE_P(
    Table, PenSlotsCases,
    ::testing::Values(
        Case{"FirstContactPointerNextThreePensFifthSkipped", kThreeFree, -1,
             {{{0, 1, 5}, {1, 1, 6}, {2, 1, 7}, {3, 1, 8}, {4, 1, 9}},
              {{0, 1, 5}, {1, 1, 6}, {2, 1, 7}, {3, 1, 8}, {4, 1, 9}}},
             {"M5,0 p1:0@6,10 p2:0@7,20 p3:0@8,30 ", "M5,0 p1:1@6,10 p2:1@7,20 p3:1@8,30 "}},
        Case{"PointerKeptWhilePensComeAndGo", kThreeFree, -1,
             {{{0, 1, 5}, {1, 1, 6}}, {{0, 1, 5}, {1, 0, 6}}, {{0, 1, 5}, {2, 1, 7}}},
             {"M5,0 p1:0@6,10 ", "M5,0 p1:2@6,10 ", "M5,0 p1:0@7,20 "}},
        Case{"LiftedPenFreesItsSlotForTheNextNewContact", kThreeFree, -1,
             {{{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 1, 4}, {4, 1, 5}},
              {{0, 1, 1}, {1, 1, 2}, {3, 1, 4}, {4, 1, 5}, {2, 0, 3}},
              {{0, 1, 1}, {1, 1, 2}, {3, 1, 4}, {4, 1, 5}}},
             {"M1,0 p1:0@2,10 p2:0@3,20 p3:0@4,30 ", "M1,0 p1:1@2,10 p3:1@4,30 p2:2@3,20 ",
              "M1,0 p1:1@2,10 p3:1@4,30 p2:0@5,40 "}},
        Case{"FirstFreeHandsThePointerToTheFirstContactWithoutASlot", kThreeFree, -1,
             {{{0, 1, 1}, {1, 1, 2}}, {{1, 1, 2}, {0, 0, 1}}, {{1, 1, 2}, {5, 1, 9}}},
             {"M1,0 p1:0@2,10 ", "p1:1@2,10 L1,0 ", "p1:1@2,10 M9,50 "}},
        Case{"FirstOnlyChoosesNoPointerWhenThePenComesFirst", kThreeFirst, -1,
             {{{0, 1, 1}, {1, 1, 2}}, {{1, 1, 2}, {0, 0, 1}}, {{1, 1, 2}, {5, 1, 9}}, {{5, 1, 9}, {1, 1, 2}}},
             {"M1,0 p1:0@2,10 ", "p1:1@2,10 L1,0 ", "p1:1@2,10 p2:0@9,50 ", "p2:1@9,50 p1:1@2,10 "}},
        Case{"FirstOnlyTakesAFirstContactWithoutASlot", kThreeFirst, -1,
             {{{0, 1, 1}}, {{0, 0, 1}}, {{4, 1, 3}, {6, 1, 8}}},
             {"M1,0 ", "L1,0 ", "M3,40 p1:0@8,60 "}},
        Case{"NoSlotsInUseSkipsEveryOtherContact", PenSlotsRow{5, PointerRule::FIRST_FREE}, 0,
             {{{0, 1, 1}, {1, 1, 2}}}, {"M1,0 "}},
        Case{"LiftOfASkippedContactIsSkippedToo", PenSlotsRow{1, PointerRule::FIRST_FREE}, -1,
             {{{0, 1, 1}, {1, 1, 2}, {2, 1, 3}}, {{0, 1, 1}, {1, 1, 2}, {2, 0, 3}}},
             {"M1,0 p1:0@2,10 ", "M1,0 p1:1@2,10 "}},
        // Its lift comes after a slot has freed: still no record, no pen went down for it.
        Case{"LiftOfASkippedContactAfterASlotFreedIsSkipped", PenSlotsRow{1, PointerRule::FIRST_FREE}, -1,
             {{{0, 1, 1}, {1, 1, 2}, {2, 1, 3}}, {{0, 1, 1}, {2, 1, 3}, {1, 0, 2}}, {{0, 1, 1}, {2, 0, 3}}},
             {"M1,0 p1:0@2,10 ", "M1,0 p1:2@2,10 ", "M1,0 "}},
        Case{"FifteenSlots", PenSlotsRow{15, PointerRule::FIRST_ONLY}, -1,
             {{{0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 1, 4}, {5, 1, 5}, {6, 1, 6}, {7, 1, 7}, {8, 1, 8},
               {9, 1, 9}, {10, 1, 10}, {11, 1, 11}, {12, 1, 12}, {13, 1, 13}, {14, 1, 14}, {15, 1, 15},
               {16, 1, 16}}},
             {"M0,0 p1:0@1,10 p2:0@2,20 p3:0@3,30 p4:0@4,40 p5:0@5,50 p6:0@6,60 p7:0@7,70 p8:0@8,80 "
              "p9:0@9,90 p10:0@10,100 p11:0@11,110 p12:0@12,120 p13:0@13,130 p14:0@14,140 p15:0@15,150 "}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PenSlots, SlotCountsStayWithinTheRow)
{
    Touches touches;
    PenSlots big(PenSlotsRow{40, PointerRule::FIRST_FREE}, touches.pointer, touches.pens);
    EXPECT_EQ(big.SlotsInUse(), PenSlots::MAX_SLOTS);
    PenSlots five(PenSlotsRow{5, PointerRule::FIRST_FREE}, touches.pointer, touches.pens);
    five.SetSlotsInUse(9);
    EXPECT_EQ(five.SlotsInUse(), 5);
    five.SetSlotsInUse(-3);
    EXPECT_EQ(five.SlotsInUse(), 0);
    EXPECT_EQ(five.SlotFor(7), 0);
}

// The ids and downs are the touches': a pen whose touch ended elsewhere (the
// board ended it) has freed its slot, and a pointer whose touch ended lets
// the next contact drive the pointer.
TEST(PenSlots, ATouchEndedElsewhereTakesItsIdWithIt)
{
    Touches touches;
    PenSlots slots(kThreeFree, touches.pointer, touches.pens);
    Recorder first;
    slots.Dispatch(Report({{0, 1, 5}, {1, 1, 6}}), first);
    EXPECT_EQ(first.log, "M5,0 p1:0@6,10 ");
    EXPECT_EQ(slots.PointerId(), 0);
    EXPECT_EQ(slots.PenId(1), 1);
    EXPECT_TRUE(slots.PenDown(1));
    touches.pens[1] = TouchPair{};
    touches.pointer = TouchPair{};
    Recorder next;
    slots.Dispatch(Report({{7, 1, 8}, {8, 1, 9}}), next);
    EXPECT_EQ(next.log, "M8,70 p1:0@9,80 ");
}

// Slots taken out of use and back: a contact whose slot went out of use
// takes a free one in use, and while both hold its id the first one is its
// slot; once that one frees, the other is again.
TEST(PenSlots, TheFirstSlotHoldingAnIdIsItsSlot)
{
    struct Step
    {
        int inUse;
        std::vector<Pt> report;
        const char* expected;
    };
    const std::vector<Step> steps = {
        {5, {{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 1, 4}, {4, 1, 5}}, "M1,0 p1:0@2,10 p2:0@3,20 p3:0@4,30 p4:0@5,40 "},
        {2, {{0, 1, 1}, {1, 0, 2}, {4, 1, 5}}, "M1,0 p1:2@2,10 p1:0@5,40 "},
        {5, {{0, 1, 1}, {4, 1, 6}}, "M1,0 p1:1@6,40 "},
        {5, {{0, 1, 1}, {4, 0, 6}}, "M1,0 p1:2@6,40 "},
        {5, {{0, 1, 1}, {4, 1, 7}}, "M1,0 p4:1@7,40 "},
    };
    Touches touches;
    PenSlots slots(PenSlotsRow{5, PointerRule::FIRST_FREE}, touches.pointer, touches.pens);
    for (size_t i = 0; i < steps.size(); ++i)
    {
        slots.SetSlotsInUse(steps[i].inUse);
        Recorder r;
        slots.Dispatch(Report(steps[i].report), r);
        EXPECT_EQ(r.log, steps[i].expected) << "report " << i;
    }
}

// Through the real tracker: three fingers down, the second lifts, a new one
// lands; the pointer stays with the first finger and the new finger gets the
// freed pen slot with a down record.
TEST(PenSlots, OverTheTracker)
{
    PointTracker tracker;
    Touches touches;
    PenSlots slots(kThreeFree, touches.pointer, touches.pens);
    auto step = [&](std::vector<TrackPoint> pts) {
        tracker.Track(pts);
        Recorder r;
        slots.Dispatch(pts, r);
        return r.log;
    };
    EXPECT_EQ(step({MakeTrackPoint(100, 100), MakeTrackPoint(500, 500), MakeTrackPoint(900, 100)}),
              "M100,100 p1:0@500,500 p2:0@900,100 ");
    EXPECT_EQ(step({MakeTrackPoint(100, 100), MakeTrackPoint(900, 100)}), "M100,100 p2:1@900,100 p1:2@500,500 ");
    EXPECT_EQ(step({MakeTrackPoint(100, 100), MakeTrackPoint(900, 100), MakeTrackPoint(500, 900)}),
              "M100,100 p2:1@900,100 p1:0@500,900 ");
}

}  // namespace
