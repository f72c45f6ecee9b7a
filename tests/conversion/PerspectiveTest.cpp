#include "CalibGrid.h"
#include "CalibrationText.h"
#include "ConversionATF.h"
#include "QuadContains.h"

#include "ConfigXML.h"
#include "RecordingServices.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{
const char* const kType = "KVBoardWorkKE";
constexpr int kW = 1920;
constexpr int kH = 1080;

// A camera's view of the screen: screen (sx, sy) -> raw (x, y), projective.
struct View
{
    double m[9];
    PointD Raw(double sx, double sy) const
    {
        const double w = m[6] * sx + m[7] * sy + m[8];
        return {(m[0] * sx + m[1] * sy + m[2]) / w, (m[3] * sx + m[4] * sy + m[5]) / w};
    }
};

// Screen corners seen at the four raw points (top left, top right, bottom
// right, bottom left): the projective map through them.
View ViewOf(const PointD corner[4])
{
    const PointD s[4] = {{0, 0}, {kW, 0}, {kW, kH}, {0, kH}};
    double a[8][8] = {};
    double b[8];
    for (int i = 0; i < 4; ++i)
    {
        const double x = s[i].x, y = s[i].y, X = corner[i].x, Y = corner[i].y;
        const double r1[8] = {x, y, 1, 0, 0, 0, -x * X, -y * X};
        const double r2[8] = {0, 0, 0, x, y, 1, -x * Y, -y * Y};
        for (int k = 0; k < 8; ++k)
        {
            a[i][k] = r1[k];
            a[4 + i][k] = r2[k];
        }
        b[i] = X;
        b[4 + i] = Y;
    }
    EXPECT_TRUE(CConversionATF::SolveLinear(a, b));
    return View{{b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], 1.0}};
}

// A tilted camera: the screen's top edge looks shorter than its bottom edge.
const PointD kTilted[4] = {{700, 350}, {2500, 420}, {2900, 2150}, {300, 2050}};

PointD TargetOf(int n, int k)
{
    const PointD c = CalibGrid::TargetOf(n, k, kW, kH);
    return {std::trunc(c.x), std::trunc(c.y)};
}

// Whole-pixel raw points of the n targets as the camera sees them, each
// moved by up to `jitter` raw units.
std::vector<PointD> RawGrid(int n, const View& v, std::mt19937* rng = nullptr, double jitter = 0)
{
    std::vector<PointD> raw(static_cast<size_t>(n));
    std::uniform_real_distribution<double> shake(-jitter, jitter);
    for (int k = 0; k < n; ++k)
    {
        const PointD t = TargetOf(n, k);
        PointD r = v.Raw(t.x, t.y);
        if (rng)
        {
            r.x += shake(*rng);
            r.y += shake(*rng);
        }
        raw[static_cast<size_t>(k)] = {std::round(r.x), std::round(r.y)};
    }
    return raw;
}

// A random camera: the screen's corners seen up to `spread` raw units away
// from a centred view, mirrored in odd rounds, upside down every third.
View RandomView(std::mt19937& rng, int round, double spread)
{
    std::uniform_real_distribution<double> shift(-spread, spread);
    PointD corner[4] = {{600, 400}, {2600, 400}, {2600, 2000}, {600, 2000}};
    for (PointD& p : corner)
    {
        p.x += shift(rng);
        p.y += shift(rng);
    }
    if (round % 2)
        for (PointD& p : corner)
            p.x = 3200 - p.x;   // mirrored camera
    if (round % 3 == 0)
        for (PointD& p : corner)
            p.y = 2400 - p.y;   // upside down
    return ViewOf(corner);
}

class PerspectiveTest : public testing::Test
{
protected:
    void SetUp() override { CConfigXML::SetLoadPause(0); }

    std::unique_ptr<CConversionATF> Make(int n, const std::vector<PointD>& raw)
    {
        th::ConfigFolder folder(th::ConfigXml(kType, th::Calibration(n, raw)));
        std::unique_ptr<CConversionBase> c(CreateConversion(kType, "coordinate"));
        c->Refresh();
        auto* atf = dynamic_cast<CConversionATF*>(c.get());
        EXPECT_NE(atf, nullptr) << "the camera work type converts by perspective cells";
        c.release();
        return std::unique_ptr<CConversionATF>(atf);
    }

    th::RecordingServices m_services;
};

// Within one pixel: the map is cut toward zero, so 75.9999999 gives 75.
void ExpectOnTarget(const PointI& p, const PointD& t, const std::string& what)
{
    EXPECT_NEAR(p.x, t.x, 1) << what;
    EXPECT_NEAR(p.y, t.y, 1) << what;
}

struct GridCase
{
    int n, cells;
};

class PerspectiveGridTest : public PerspectiveTest, public testing::WithParamInterface<GridCase>
{
};
}

TEST_P(PerspectiveGridTest, EachCalibrationPointConvertsToItsTargetInEveryCellItCorners)
{
    const auto [n, cells] = GetParam();
    const std::vector<PointD> raw = RawGrid(n, ViewOf(kTilted));
    auto c = Make(n, raw);
    ASSERT_EQ(c->m_DotNum, n);
    ASSERT_EQ(c->CellCount(), cells);
    for (int k = 0; k < n; ++k)
    {
        const PointD& r = raw[static_cast<size_t>(k)];
        PointI p;
        EXPECT_TRUE(c->TryConvert(r.x, r.y, p)) << "point " << k;
        ExpectOnTarget(p, TargetOf(n, k), "point " + std::to_string(k));
        // Whichever neighbouring cell would have taken it, it maps alike.
        for (int cell = 0; cell < cells; ++cell)
        {
            const double* a = c->m_dCoef[cell];
            const double w = a[6] * r.x + a[7] * r.y + 1;
            const PointI q{static_cast<int>((a[0] * r.x + a[1] * r.y + a[2]) / w),
                           static_cast<int>((a[3] * r.x + a[4] * r.y + a[5]) / w)};
            if (std::abs(q.x - p.x) <= 1 && std::abs(q.y - p.y) <= 1)
                continue;
            // Cells that do not have the point as a corner map it elsewhere.
            int cols, rows;
            CConversionBase::GridSize(n, cols, rows);
            const int col = cell / (rows - 1) + 1, row = cell % (rows - 1);
            const int corners[4] = {(col - 1) * rows + row, col * rows + row, col * rows + row + 1,
                                    (col - 1) * rows + row + 1};
            for (int corner : corners)
                EXPECT_NE(corner, k) << "cell " << cell << " maps its corner " << k << " off its target";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, PerspectiveGridTest,
                         testing::Values(GridCase{4, 1}, GridCase{9, 4}, GridCase{12, 6}, GridCase{20, 12}),
                         [](const testing::TestParamInfo<GridCase>& i) { return "n" + std::to_string(i.param.n); });

TEST_F(PerspectiveTest, TwentyPointCellsCountColumnByColumn)
{
    const std::vector<PointD> raw = RawGrid(20, ViewOf(kTilted));
    auto c = Make(20, raw);
    auto centre = [&](int col, int row) {
        auto P = [&](int i, int j) { return raw[static_cast<size_t>(i * 4 + j)]; };
        const PointD a = P(col, row), b = P(col + 1, row), d = P(col + 1, row + 1), e = P(col, row + 1);
        return PointD{(a.x + b.x + d.x + e.x) / 4, (a.y + b.y + d.y + e.y) / 4};
    };
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 3; ++row)
        {
            const PointD m = centre(col, row);
            EXPECT_EQ(c->FindCell(int(m.x), int(m.y)), col * 3 + row) << col << "," << row;
        }
    const PointD m = centre(1, 0);
    EXPECT_EQ(c->FindCell(int(m.x), int(m.y)), 3);
}

TEST_F(PerspectiveTest, PointsBetweenTheOuterCalibrationPointsAndTheFrameEdgeUseTheOuterCell)
{
    const View v = ViewOf(kTilted);
    auto c = Make(9, RawGrid(9, v));
    struct { double sx, sy; int cell; bool onScreen; } cases[] = {
        {20, 20, 0, true},          // inside the 4 % margin, top left
        {1900, 1060, 3, true},      // bottom right
        {5, 540, 0, true},          // left edge, at the centre row: the upper cell holds it
        {-40, -30, 0, false},       // off the screen, still in the frame
        {1990, 500, 2, false},
    };
    for (const auto& t : cases)
    {
        const PointD r = v.Raw(t.sx, t.sy);
        ASSERT_GE(r.x, 0);
        ASSERT_LT(r.x, 3200);
        EXPECT_EQ(c->FindCell(int(r.x), int(r.y)), t.cell) << t.sx << "," << t.sy;
        PointI p;
        EXPECT_EQ(c->TryConvert(r.x, r.y, p), t.onScreen) << t.sx << "," << t.sy;
        // The outer cell's map extends the view: the off-screen point is told too.
        EXPECT_NEAR(p.x, t.sx, 3) << t.sx << "," << t.sy;
        EXPECT_NEAR(p.y, t.sy, 3) << t.sx << "," << t.sy;
        EXPECT_EQ(c->Convert(r.x, r.y), t.onScreen ? p : PointI{}) << t.sx << "," << t.sy;
    }
    // Outside the camera frame no cell reaches.
    PointI p{7, 7};
    EXPECT_FALSE(c->TryConvert(3200, 100, p));
    EXPECT_EQ(p, PointI{});
    EXPECT_FALSE(c->TryConvert(-1, 100, p));
    EXPECT_FALSE(c->TryConvert(100, 2400, p));
}

TEST(PerspectiveScreen, BothScreenEdgesCountAndNothingBeyondThem)
{
    struct { double x, y; bool on; } cases[] = {
        {0, 0, true}, {kW, kH, true}, {kW, 0, true}, {0, kH, true}, {959.5, 539.5, true},
        {-0.5, 10, false}, {10, -0.001, false}, {kW + 0.5, 10, false}, {10, kH + 1e-9, false},
        {NAN, 10, false}, {10, INFINITY, false}, {-INFINITY, 10, false},
    };
    for (const auto& t : cases)
        EXPECT_EQ(CConversionATF::OnScreen(t.x, t.y, kW, kH), t.on) << t.x << "," << t.y;
}

// A point whose map lies within a pixel left of the screen would cut to x 0:
// it is off the screen all the same.
TEST_F(PerspectiveTest, JustOffTheScreenFailsBeforeTheCutToWholePixels)
{
    const View v = ViewOf(kTilted);
    auto c = Make(9, RawGrid(9, v));
    int justLeft = 0, justRight = 0;
    for (int y : {500, 1200, 1900})
        for (int x = 0; x < 3200; ++x)
        {
            const int cell = c->FindCell(x, y);
            ASSERT_GE(cell, 0) << x << "," << y;
            const double* a = c->m_dCoef[cell];
            const double X = (a[0] * x + a[1] * y + a[2]) / (a[6] * x + a[7] * y + 1);
            PointI p;
            const bool on = c->TryConvert(x, y, p);
            if (X > -1 && X < 0)
            {
                ++justLeft;
                EXPECT_FALSE(on) << x << "," << y;
                EXPECT_EQ(p.x, 0);
            }
            if (X > kW && X < kW + 1)
            {
                ++justRight;
                EXPECT_FALSE(on) << x << "," << y;
                EXPECT_EQ(p.x, kW);
            }
        }
    EXPECT_GT(justLeft, 0);
    EXPECT_GT(justRight, 0);
}

struct DegenerateCase
{
    const char* name;
    int n;
    std::vector<PointD> raw;
    int usableCells;
};

void PrintTo(const DegenerateCase& d, std::ostream* os) { *os << d.name; }

class DegenerateTest : public PerspectiveTest, public testing::WithParamInterface<DegenerateCase>
{
};

// A cell with no perspective map (three corners on a line) converts nothing:
// no NaN, no point, a console line; the other cells still work.
TEST_P(DegenerateTest, SingularCellsAreNoCells)
{
    const DegenerateCase& d = GetParam();
    testing::internal::CaptureStdout();
    auto c = Make(d.n, d.raw);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(c->m_DotNum, d.n) << "the base takes this grid";
    EXPECT_NE(out.find("is degenerate: no point converts in it"), std::string::npos) << out;
    int usable = 0;
    for (int cell = 0; cell < c->CellCount(); ++cell)
        usable += c->CellUsable(cell);
    EXPECT_EQ(usable, d.usableCells);
    for (int y = 0; y < 2400; y += 37)
        for (int x = 0; x < 3200; x += 41)
        {
            PointI p{5, 5};
            const bool on = c->TryConvert(x, y, p);
            const int cell = c->FindCell(x, y);
            if (cell < 0)
            {
                EXPECT_FALSE(on);
                EXPECT_EQ(p, PointI{}) << x << "," << y;
                EXPECT_EQ(c->Convert(x, y), PointI{});
            }
            else
                EXPECT_TRUE(c->CellUsable(cell));
        }
}

// Cell 0 is points 0, 3, 4, 1: point 0 halfway between 1 and 3 puts three
// of its corners on a line.
std::vector<PointD> NineWithFlatCell()
{
    std::vector<PointD> raw = RawGrid(9, ViewOf(kTilted));
    raw[0] = {(raw[1].x + raw[3].x) / 2, (raw[1].y + raw[3].y) / 2};
    return raw;
}

INSTANTIATE_TEST_SUITE_P(Grids, DegenerateTest,
    testing::Values(
        // Top right, bottom right and bottom left on the line y = 2000.
        DegenerateCase{"fourFlat", 4, {{500, 400}, {600, 2000}, {1600, 2000}, {2600, 2000}}, 0},
        DegenerateCase{"nineOneFlat", 9, NineWithFlatCell(), 3}),
    [](const testing::TestParamInfo<DegenerateCase>& i) { return i.param.name; });

TEST(PerspectiveSolve, ASingularSystemIsToldNotSolved)
{
    double a[8][8] = {};
    double b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 8; ++i)
        a[i][i] = 2;
    a[7][7] = 0;   // the last unknown appears nowhere
    EXPECT_FALSE(CConversionATF::SolveLinear(a, b));

    double c[8][8] = {};
    double d[8];
    for (int i = 0; i < 8; ++i)
    {
        for (int k = 0; k < 8; ++k)
            c[i][k] = (i == k ? 10.0 : 0.0) + (i + 1) * 0.1 * k;
        d[i] = 0;
        for (int k = 0; k < 8; ++k)
            d[i] += c[i][k] * (k - 3);   // the solution is k - 3
    }
    ASSERT_TRUE(CConversionATF::SolveLinear(c, d));
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(d[k], k - 3, 1e-9);
}

// Random cameras (any tilt, mirrored or not), calibrated with a little hand
// shake: every target comes back to itself.
TEST_F(PerspectiveTest, PropertyEveryTargetOfARandomGridMapsBackToItself)
{
    std::mt19937 rng(20261216);
    const int counts[] = {4, 9, 12, 20};
    for (int round = 0; round < 120; ++round)
    {
        const int n = counts[round % 4];
        const std::vector<PointD> raw = RawGrid(n, RandomView(rng, round, 250), &rng, 12);
        auto c = Make(n, raw);
        ASSERT_EQ(c->m_DotNum, n) << "round " << round;
        for (int k = 0; k < n; ++k)
        {
            const PointD& r = raw[static_cast<size_t>(k)];
            PointI p;
            ASSERT_TRUE(c->TryConvert(r.x, r.y, p)) << "round " << round << " point " << k;
            const PointD t = TargetOf(n, k);
            ASSERT_NEAR(p.x, t.x, 1) << "round " << round << " point " << k;
            ASSERT_NEAR(p.y, t.y, 1) << "round " << round << " point " << k;
        }
        // Every point of the frame lies in some cell.
        for (int y = 1; y < 2400; y += 211)
            for (int x = 1; x < 3200; x += 197)
                ASSERT_GE(c->FindCell(x, y), 0) << "round " << round << " at " << x << "," << y;
    }
}

TEST_F(PerspectiveTest, UpdateReloadsTheTruePointsSoTheEdgesDoNotAccumulate)
{
    const std::vector<PointD> raw = RawGrid(9, ViewOf(kTilted));
    th::ConfigFolder folder(th::ConfigXml(kType, th::Calibration(9, raw)));
    CConversionATF c(kType, "coordinate");
    c.Refresh();
    EXPECT_EQ(c.m_ptRaw[0].x, 0);      // extended to the frame
    EXPECT_EQ(c.m_ptRaw[8].y, 2400);
    EXPECT_EQ(c.m_ptRaw[4].x, raw[4].x);   // inner points as calibrated
    int region[4];
    c.GetRegion(region[0], region[1], region[2], region[3]);
    c.Update();
    int again[4];
    c.GetRegion(again[0], again[1], again[2], again[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(again[i], region[i]) << "the region comes from the true points";
    PointI p;
    EXPECT_TRUE(c.TryConvert(raw[0].x, raw[0].y, p));
    ExpectOnTarget(p, TargetOf(9, 0), "point 0 after Update");
}

TEST_F(PerspectiveTest, ConsoleLinesOfUpdateAndDestruction)
{
    testing::internal::CaptureStdout();
    {
        auto c = Make(4, RawGrid(4, ViewOf(kTilted)));
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("CConversionATF::Update()\n"), std::string::npos) << out;
    EXPECT_NE(out.find("******in CConversionATF::~CConversionATF()\n"), std::string::npos) << out;
}

namespace
{
// The lookup by its plain rule: the first usable cell whose corners, cut to
// whole raw pixels, hold the point.
int PlainCell(const CConversionATF& c, int x, int y)
{
    int cols, rows;
    CConversionBase::GridSize(c.m_DotNum, cols, rows);
    for (int cell = 0; cell < c.CellCount(); ++cell)
    {
        if (!c.CellUsable(cell))
            continue;
        const int col = cell / (rows - 1) + 1, row = cell % (rows - 1);
        const int k[4] = {(col - 1) * rows + row, col * rows + row, col * rows + row + 1, (col - 1) * rows + row + 1};
        int qx[4], qy[4];
        for (int i = 0; i < 4; ++i)
        {
            qx[i] = TruncToInt(c.m_ptRaw[k[i]].x);
            qy[i] = TruncToInt(c.m_ptRaw[k[i]].y);
        }
        if (QuadContains(qx, qy, x, y))
            return cell;
    }
    return -1;
}

// Around every raw point (where cells meet and boxes end), over the frame
// and beyond it, and at random.
void ExpectPlainCells(const CConversionATF& c, std::mt19937& rng, const std::string& what)
{
    int checked = 0;
    auto check = [&](int x, int y) {
        ++checked;
        ASSERT_EQ(c.FindCell(x, y), PlainCell(c, x, y)) << what << " at " << x << "," << y;
    };
    for (int k = 0; k < c.m_DotNum; ++k)
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                check(TruncToInt(c.m_ptRaw[k].x) + dx, TruncToInt(c.m_ptRaw[k].y) + dy);
    for (int y = -60; y < 2460; y += 47)
        for (int x = -60; x < 3260; x += 53)
            check(x, y);
    std::uniform_int_distribution<int> rx(-100, 3300), ry(-100, 2500);
    for (int i = 0; i < 500; ++i)
        check(rx(rng), ry(rng));
    EXPECT_GT(checked, 4000) << what;
}
}

// The lookup skips cells by their box; it must find exactly the cell the
// plain rule finds, on tilted, mirrored, shaken and degenerate grids, and
// follow raw points changed and computed again.
TEST_F(PerspectiveTest, CellLookupFindsTheCellOfThePlainRule)
{
    std::mt19937 rng(1216);
    const int counts[] = {4, 9, 12, 20};
    for (int round = 0; round < 24; ++round)
    {
        const int n = counts[round % 4];
        auto c = Make(n, RawGrid(n, RandomView(rng, round, 300), &rng, 40));
        ASSERT_EQ(c->m_DotNum, n);
        ExpectPlainCells(*c, rng, "round " + std::to_string(round));
        if (HasFatalFailure())
            return;
    }
    for (const auto& [name, n, raw] : {std::tuple{"nineOneFlat", 9, NineWithFlatCell()},
                                       std::tuple{"fourFlat", 4, std::vector<PointD>{{500, 400}, {600, 2000}, {1600, 2000}, {2600, 2000}}}})
    {
        testing::internal::CaptureStdout();
        auto c = Make(n, raw);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(c->m_DotNum, n);
        ExpectPlainCells(*c, rng, name);
        if (HasFatalFailure())
            return;
    }
    // Points changed in place and computed again: the lookup follows them.
    auto c = Make(9, RawGrid(9, ViewOf(kTilted)));
    const PointD mirrored[4] = {{2600, 300}, {500, 450}, {250, 2150}, {2850, 1950}};
    const std::vector<PointD> other = RawGrid(9, ViewOf(mirrored));
    for (int k = 0; k < 9; ++k)
        c->m_ptRaw[k] = other[static_cast<size_t>(k)];
    c->ComputeCells();
    ExpectPlainCells(*c, rng, "computed again");
    c->ExtendEdges();
    ExpectPlainCells(*c, rng, "extended again");
}
