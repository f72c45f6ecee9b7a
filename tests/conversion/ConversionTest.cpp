/*
 * Checks the conversion that CreateConversion builds for a work type, which turns raw board
 * readings into screen pixels through a calibration grid of 4, 9, 12 or 20 points read from a
 * settings file. Helpers lay out the grid targets column by column and pass each target through a
 * mapping to make a synthetic board, so both the raw points and the screen positions they should
 * convert to are known. ConversionTest::Make writes the settings text into a folder, or runs in an
 * empty directory, and calls Refresh. CellProbe opens the protected cell rules so tests can name
 * the cell a point must use. The cases cover target layout, round trips, cell choice at bounds and
 * ties, fallback to the four-point grid on bad settings, RoundScreen's limits, loading from memory
 * and the camera region.
 */
#include "CalibGrid.h"
#include "CalibrationText.h"
#include "Conversion.h"

#include "ConfigXML.h"
#include "RecordingServices.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Work type handed both to CreateConversion and to ConfigXml as the settings element; the region
// tests use "KVBoardWorkKE" instead.
const char* const kType = "KVBoardWorkNUK";
// Screen size every expected target assumes; Refresh reads the size through m_services, and the
// Update test later changes it there to 1280 by 720.
constexpr int kW = 1920;
constexpr int kH = 1080;

using Mapping = std::function<PointD(double sx, double sy)>;

using th::Calibration;
using th::ConfigXml;

// Columns and rows the conversion itself uses for n points, e.g. 12 gives 4 by 3 and 20 gives 5 by
// 4.
void GridOf(int n, int& cols, int& rows) { CConversionBase::GridSize(n, cols, rows); }

// The screen target of grid point (i, j), as the calibration tool shows it.
PointD TargetOf(int n, int i, int j)
{
    int cols, rows;
    GridOf(n, cols, rows);
    // The grid target comes unrounded; cutting it toward zero matches the conversion's whole-pixel
    // targets, so the first column at 76.8 becomes 76.
    const PointD c = CalibGrid::Target(cols, rows, i, j, kW, kH);
    return {std::trunc(c.x), std::trunc(c.y)};
}

// Raw points a board following `map` would report at the n targets.
std::vector<PointD> RawGrid(int n, const Mapping& map)
{
    int cols, rows;
    GridOf(n, cols, rows);
    // Points are stored column-major: point k = i * rows + j, so on the 3 by 3 grid index 5 is
    // column 1, row 2, the order in which the conversion reads them.
    std::vector<PointD> raw(static_cast<size_t>(n));
    for (int i = 0; i < cols; ++i)
        for (int j = 0; j < rows; ++j)
        {
            const PointD t = TargetOf(n, i, j);
            raw[static_cast<size_t>(i * rows + j)] = map(t.x, t.y);
        }
    return raw;
}

// A board mounted slightly rotated and sheared.
PointD Affine(double sx, double sy) { return {1200 + 16.0 * sx + 1.1 * sy, 900 - 0.9 * sx + 27.5 * sy}; }
// Strong shear and tilt: the x of grid rows 1 and 2 differ widely in every
// column and the row bounds fall from column to column.
PointD Sheared(double sx, double sy) { return {1200 + 16.0 * sx + 2.5 * sy, 900 - 3.0 * sx + 27.5 * sy}; }
// Smooth but not linear: cells are not parallelograms.
PointD Curved(double sx, double sy)
{
    // The cross and square terms make the map nonlinear, so the round-trip test expects exact
    // results only at the calibration points.
    return {1200 + 16.0 * sx + 0.0009 * sx * sy, 900 + 27.5 * sy + 0.0004 * sx * sx - 0.001 * sy * sy};
}

class ConversionTest : public testing::Test
{
protected:
    // The pause is set on the class, not on an object, so it holds for every settings load in the
    // test.
    void SetUp() override { CConfigXML::SetLoadPause(0); }

    // A refreshed conversion of the given settings file (nullptr text: no file).
    std::unique_ptr<CConversionBase> Make(const char* xml, const char* type = kType)
    {
        // The conversion comes back as a raw pointer and is owned by the unique_ptr from here on.
        std::unique_ptr<CConversionBase> c(CreateConversion(type, "coordinate"));
        if (xml)
        {
            // Refresh must run while the folder exists, since that is when it reads the settings;
            // the conversion keeps what it loaded after the folder is gone.
            th::ConfigFolder folder(xml);
            c->Refresh();
        }
        else
        {
            // With an empty temporary directory as working directory Refresh finds no settings
            // file, which yields the four-point grid the first test checks.
            th::TempDir dir;
            th::ScopedCwd cwd(dir.path());
            c->Refresh();
        }
        return c;
    }
    std::unique_ptr<CConversionBase> Make(const std::string& xml, const char* type = kType)
    {
        return Make(xml.c_str(), type);
    }

    // Services the conversion asks for; tests set screenWidth and screenHeight here to see when
    // the conversion reads them.
    th::RecordingServices m_services;
};

// Lets the tests name the cell the rules pick.
class CellProbe : public CConversion
{
public:
    using CConversion::CConversion;
    using CConversion::ConvertInCell;
    using CConversion::FindCell20;
    using CConversion::AfterGrid;
};
}

TEST_F(ConversionTest, NoFileGivesFourDefaultPointsOnTheNinetyTwoPercentGrid)
{
    auto c = Make(nullptr);
    ASSERT_EQ(c->m_DotNum, 4);
    const PointD expected[4] = {{76, 43}, {76, 1036}, {1843, 43}, {1843, 1036}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(c->m_ptTarget[k].x, expected[k].x) << k;
        EXPECT_EQ(c->m_ptTarget[k].y, expected[k].y) << k;
    }
    // Worked cases: raw (1000, 500) and (32000, 32000) land on the outer targets; at raw 0 the x
    // slope 1767 / 31000 gives 76 - 57 = 19 and the y slope 993 / 31500 gives 43 - 15.8 = 27.2,
    // cut to 27.
    struct { double rx, ry; int x, y; } cases[] = {
        {1000, 500, 76, 43},
        {32000, 32000, 1843, 1036},
        {16500, 16250, 959, 539},  // exactly 959.5, 539.5: halves go down
        {0, 0, 19, 27},            // extrapolated beyond the cell
    };
    for (const auto& t : cases)
    {
        const PointI p = c->Convert(t.rx, t.ry);
        EXPECT_EQ(p.x, t.x) << t.rx << "," << t.ry;
        EXPECT_EQ(p.y, t.y) << t.rx << "," << t.ry;
    }
}

TEST_F(ConversionTest, UnreadableFileIsTreatedAsNoFile)
{
    // Text the settings parser rejects leads to the same four points as a missing file.
    auto c = Make("this is not xml <<<");
    EXPECT_EQ(c->m_DotNum, 4);
    EXPECT_EQ(c->Convert(32000, 32000), (PointI{1843, 1036}));
}

struct GridCase
{
    // Count of points, the columns and rows expected for it, and the target x of each column and y
    // of each row.
    int n, cols, rows;
    std::vector<int> xs, ys;
};

// Lets gtest print a case as its point count instead of its raw bytes.
void PrintTo(const GridCase& g, std::ostream* os) { *os << g.n << " points"; }

class TargetGridTest : public ConversionTest, public testing::WithParamInterface<GridCase>
{
};

TEST_P(TargetGridTest, TargetsLieColumnByColumnFourPercentInside)
{
    const GridCase& g = GetParam();
    // Only target positions are checked here; the raw points just need to form a grid the
    // conversion accepts.
    auto c = Make(ConfigXml(kType, Calibration(g.n, RawGrid(g.n, Affine))));
    ASSERT_EQ(c->m_DotNum, g.n);
    EXPECT_EQ(c->m_iCols, g.cols);
    EXPECT_EQ(c->m_iRows, g.rows);
    for (int i = 0; i < g.cols; ++i)
        for (int j = 0; j < g.rows; ++j)
        {
            const PointD& t = c->m_ptTarget[i * g.rows + j];
            EXPECT_EQ(t.x, g.xs[static_cast<size_t>(i)]) << "point " << i * g.rows + j;
            EXPECT_EQ(t.y, g.ys[static_cast<size_t>(j)]) << "point " << i * g.rows + j;
        }
}

// Targets step evenly from 76.8 to 1843.2 and are cut: for 5 columns the step is 1766.4 / 4 =
// 441.6, so column 1 at 518.4 gives 518 and column 3 at 1401.6 gives 1401.
INSTANTIATE_TEST_SUITE_P(Counts, TargetGridTest,
    testing::Values(GridCase{4, 2, 2, {76, 1843}, {43, 1036}},
                    GridCase{9, 3, 3, {76, 960, 1843}, {43, 540, 1036}},
                    GridCase{12, 4, 3, {76, 665, 1254, 1843}, {43, 540, 1036}},
                    GridCase{20, 5, 4, {76, 518, 960, 1401, 1843}, {43, 374, 705, 1036}}),
    [](const testing::TestParamInfo<GridCase>& i) { return "n" + std::to_string(i.param.n); });

class RoundTripTest : public ConversionTest, public testing::WithParamInterface<int>
{
};

// Every calibration point converts back onto its own target.
TEST_P(RoundTripTest, CalibrationPointsComeBackOnTheirTargets)
{
    const int n = GetParam();
    // Affine is linear and Curved is not; the flag sets how many points must come back exactly.
    const struct { Mapping map; bool linear; } boards[] = {{Affine, true}, {Curved, false}};
    for (const auto& [map, linear] : boards)
    {
        const std::vector<PointD> raw = RawGrid(n, map);
        auto c = Make(ConfigXml(kType, Calibration(n, raw)));
        ASSERT_EQ(c->m_DotNum, n);
        // With 12 points the fourth column lies outside the cells of the
        // nine-point rule and is only extrapolated: exact for a linear board.
        const int exact = (n == 12 && !linear) ? 9 : n;
        for (int k = 0; k < exact; ++k)
        {
            const PointI p = c->Convert(raw[static_cast<size_t>(k)].x, raw[static_cast<size_t>(k)].y);
            // Convert returns whole pixels, so a point may land one pixel from its target.
            EXPECT_NEAR(p.x, c->m_ptTarget[k].x, 1) << "point " << k;
            EXPECT_NEAR(p.y, c->m_ptTarget[k].y, 1) << "point " << k;
        }
    }
}

// On a linear board the interpolation is exact everywhere, between the
// calibration points and beyond them, including the strips where no
// twenty-point test holds.
TEST_P(RoundTripTest, LinearBoardMapsEveryPointWithinOnePixel)
{
    const int n = GetParam();
    // Sheared is linear too, but its row bounds fall from column to column, which leaves points
    // outside every twenty-point cell, as the strip test shows.
    for (const Mapping& map : {Mapping(Affine), Mapping(Sheared)})
    {
        auto c = Make(ConfigXml(kType, Calibration(n, RawGrid(n, map))));
        ASSERT_EQ(c->m_DotNum, n);
        // Steps of 37.3 and 23.9 sample about 52 by 45 screen points, both inside and outside the
        // targets' border.
        for (double sx = 10; sx < kW; sx += 37.3)
            for (double sy = 10; sy < kH; sy += 23.9)
            {
                const PointD r = map(sx, sy);
                const PointI p = c->Convert(r.x, r.y);
                // ASSERT ends the test at the first miss instead of reporting every sample.
                ASSERT_NEAR(p.x, sx, 1.0) << "screen " << sx << "," << sy;
                ASSERT_NEAR(p.y, sy, 1.0) << "screen " << sx << "," << sy;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, RoundTripTest, testing::Values(4, 9, 12, 20));

TEST_F(ConversionTest, TwentyPointStripsHaveNoCellYetConvertByTheNearest)
{
    // The folder must outlive Refresh; CellProbe is built directly so FindCell20 can be called on
    // it.
    th::ConfigFolder folder(ConfigXml(kType, Calibration(20, RawGrid(20, Sheared))));
    CellProbe c(kType, "coordinate");
    c.Refresh();
    ASSERT_EQ(c.m_DotNum, 20);
    int strip = 0;
    for (double sx = 10; sx < kW; sx += 7.1)
        for (double sy = 10; sy < kH; sy += 5.3)
        {
            const PointD r = Sheared(sx, sy);
            int col = -1, row = -1;
            // Points the twenty-point rule places in a cell are skipped; only the strips between
            // cells are checked.
            if (c.FindCell20(r.x, r.y, col, row))
                continue;
            ++strip;
            const PointI p = c.Convert(r.x, r.y);
            ASSERT_NEAR(p.x, sx, 1.0) << "screen " << sx << "," << sy;
            ASSERT_NEAR(p.y, sy, 1.0) << "screen " << sx << "," << sy;
        }
    // At least 100 of the sampled points must fall in strips, so the loop above really ran its
    // checks.
    EXPECT_GT(strip, 100);  // the case exists on this board
}

TEST_F(ConversionTest, NinePointTiesAtTheCentreGoLeftAndUp)
{
    // Middle column bent, so that left and right cells disagree off the grid lines.
    std::vector<PointD> raw = RawGrid(9, Affine);
    // Indices 3 and 5 are column 1, rows 0 and 2; moving them left bends the middle column while
    // centre point 4 stays put.
    raw[3].x -= 900;
    raw[5].x -= 900;
    th::ConfigFolder folder(ConfigXml(kType, Calibration(9, raw)));
    CellProbe c(kType, "coordinate");
    c.Refresh();
    // Point 4 is the corner shared by all four cells of the 3 by 3 grid, so a tie on its x or y
    // decides between cells.
    const PointD centre = c.m_ptRaw[4];
    // A cell (col, row) is named by points (col, row), (col + 1, row), (col + 1, row + 1), (col,
    // row + 1): cell (0, 0) is 0, 3, 4, 1 and cell (1, 0) is 3, 6, 7, 4.
    struct { double rx, ry; int a, b, cc, d; } cases[] = {
        {centre.x, centre.y - 3000, 0, 3, 4, 1},  // x tie: left column
        {centre.x + 1, centre.y - 3000, 3, 6, 7, 4},
        {centre.x - 4000, centre.y, 0, 3, 4, 1},  // y tie: top row
        {centre.x - 4000, centre.y + 1, 1, 4, 5, 2},
        {centre.x, centre.y + 3000, 1, 4, 5, 2},
    };
    for (const auto& t : cases)
    {
        const PointI expected = c.ConvertInCell(t.rx, t.ry, t.a, t.b, t.cc, t.d);
        EXPECT_EQ(c.Convert(t.rx, t.ry), expected) << t.rx << "," << t.ry;
    }
    // The bend makes the choice visible.
    EXPECT_NE(c.ConvertInCell(centre.x, centre.y - 3000, 0, 3, 4, 1),
              c.ConvertInCell(centre.x, centre.y - 3000, 3, 6, 7, 4));
}

TEST_F(ConversionTest, TwentyPointCellChoiceAtBounds)
{
    std::vector<PointD> raw = RawGrid(20, Curved);
    // Last column lower than column 3: the last cells must use column 3's rows.
    for (int j = 0; j < 4; ++j)
        raw[static_cast<size_t>(16 + j)].y += 1500;
    // Indices 16 to 19 are column 4, the last of the 5 by 4 grid, now 1500 lower in raw y than the
    // curved board puts it.
    th::ConfigFolder folder(ConfigXml(kType, Calibration(20, raw)));
    CellProbe c(kType, "coordinate");
    c.Refresh();
    // Bounds as loaded (the file keeps six decimals).
    auto P = [&](int i, int j) { return c.m_ptRaw[i * 4 + j]; };
    // P(i, j) reads the loaded points by column and row with 4 rows per column; midY1 lies halfway
    // between rows 1 and 2 of column 1, so only the column bound decides the first two cases.
    const double midY1 = (P(1, 1).y + P(1, 2).y) / 2;
    // nextafter toward 0 gives the largest double below a bound, the nearest value strictly left
    // of it or above it.
    struct { double rx, ry; int col, row; } cases[] = {
        {std::nextafter(P(1, 1).x, 0.0), midY1, 0, 1},  // just left of column 1: cell (0,1)
        {P(1, 1).x, midY1, 1, 1},                        // on it: the right cell
        {P(0, 1).x + 10, P(1, 1).y, 0, 1},               // on the row bound: the lower row
        {P(0, 1).x + 10, std::nextafter(P(1, 1).y, 0.0), 0, 0},
        {P(0, 2).x + 10, P(1, 2).y, 0, 2},
        {P(3, 1).x + 100, P(3, 1).y + 10, 3, 1},         // row bounds of column 3, not 4
        {P(3, 1).x + 100, std::nextafter(P(3, 1).y, 0.0), 3, 0},
        {P(3, 2).x + 100, P(3, 2).y, 3, 2},
        {-5000, -5000, 0, 0},                            // far outside: outer cells
        {99999, 99999, 3, 2},
    };
    for (const auto& t : cases)
    {
        int col = -1, row = -1;
        ASSERT_TRUE(c.FindCell20(t.rx, t.ry, col, row)) << t.rx << "," << t.ry;
        EXPECT_EQ(col, t.col) << t.rx << "," << t.ry;
        EXPECT_EQ(row, t.row) << t.rx << "," << t.ry;
        // With 4 rows a cell's corners are a, a + 4 (next column), a + 5 and a + 1 (next row);
        // Convert must equal the conversion in exactly that cell.
        const int a = t.col * 4 + t.row;
        EXPECT_EQ(c.Convert(t.rx, t.ry), c.ConvertInCell(t.rx, t.ry, a, a + 4, a + 5, a + 1));
    }
}

TEST(RoundScreen, HalvesGoDownNegativesTowardZeroAndNoNumberLeavesTheScreen)
{
    // The limit bounds only values outside int range: 2147483646.7 gives 2147483647, far past
    // 1920, while 4e9 and infinity give 1920; NaN and anything below int range give 0, and
    // negatives inside the range are cut toward zero, so -0.6 gives 0.
    struct { double v; int expected; } cases[] = {
        {959.5, 959}, {959.6, 960}, {959.4, 959}, {0.5, 0}, {0.0, 0},
        {-3.7, -3}, {-0.6, 0}, {-42.0, -42},
        {2147483646.7, 2147483647},
        {NAN, 0}, {INFINITY, 1920}, {-INFINITY, 0}, {1e300, 1920}, {-1e300, 0}, {4e9, 1920}, {-4e9, 0},
    };
    for (const auto& t : cases)
        EXPECT_EQ(RoundScreen(t.v, 1920), t.expected) << t.v;
}

TEST_F(ConversionTest, CrossedEdgesGiveAPointOnTheScreenNotGarbage)
{
    // The bottom edge runs up through the top edge: at rx 16500 both lines
    // meet and the height of the cell is zero.
    auto c = Make(ConfigXml(kType, Calibration(4, {{1000, 500}, {1000, 32000}, {32000, 32000}, {32000, 500}})));
    ASSERT_EQ(c->m_DotNum, 4);
    // The crossing itself and heights above and below it; only the bounds are checked, both ends
    // included.
    for (double ry : {16250.0, 0.0, 40000.0})
    {
        const PointI p = c->Convert(16500, ry);
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, kW);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, kH);
    }
}

struct BadCase
{
    // Also used as the instance name, so it must be a valid identifier.
    const char* name;
    // Calibration attribute text placed inside the settings element.
    std::string attributes;
};

void PrintTo(const BadCase& b, std::ostream* os) { *os << b.name; }

class BadCalibrationTest : public ConversionTest, public testing::WithParamInterface<BadCase>
{
};

TEST_P(BadCalibrationTest, FallsBackToTheDefaultGridWithAConsoleLine)
{
    // Stdout is captured because the fallback announces itself on the console.
    testing::internal::CaptureStdout();
    auto c = Make(ConfigXml(kType, GetParam().attributes));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("default calibration used"), std::string::npos) << out;
    EXPECT_EQ(c->m_DotNum, 4);
    EXPECT_EQ(c->m_iCols, 2);
    // The default grid's two corners and their midpoint give the values the no-file test expects.
    EXPECT_EQ(c->Convert(1000, 500), (PointI{76, 43}));
    EXPECT_EQ(c->Convert(32000, 32000), (PointI{1843, 1036}));
    EXPECT_EQ(c->Convert(16500, 16250), (PointI{959, 539}));
}

std::string NinePointsWith(int k, const char* text)
{
    std::vector<PointD> raw = RawGrid(9, Affine);
    std::string a = Calibration(9, raw);
    const std::string name = " dot" + std::to_string(k) + "=\"";
    // Finds the value of attribute dotK and replaces the text between its quotes, so dot3="(x,y)"
    // becomes dot3="(nan,5)".
    const size_t at = a.find(name) + name.size();
    return a.replace(at, a.find('"', at) - at, text);
}

// Counts 0, 7, 25 and 26 are refused, as are a count with too few points, all-zero points, a top
// edge with no width, a left edge with no height and a coordinate that is not a finite number.
INSTANTIATE_TEST_SUITE_P(Files, BadCalibrationTest,
    testing::Values(
        BadCase{"count0", Calibration(0, {})},
        BadCase{"count7", Calibration(7, RawGrid(9, Affine))},
        BadCase{"count25", Calibration(25, RawGrid(25, Affine))},
        BadCase{"count26", Calibration(26, RawGrid(25, Affine))},
        BadCase{"negative", "dotNum=\"-3\""},
        BadCase{"huge", "dotNum=\"2000000000\""},
        BadCase{"noCount", "dot0=\"(1,2)\""},
        BadCase{"allZero", Calibration(9, std::vector<PointD>(9))},
        BadCase{"missingPoints", Calibration(20, RawGrid(9, Affine))},
        BadCase{"verticalTopEdge", Calibration(4, {{1000, 500}, {1000, 32000}, {1000, 600}, {32000, 32000}})},
        BadCase{"flatCell", Calibration(4, {{1000, 500}, {1000, 500}, {32000, 500}, {32000, 32000}})},
        BadCase{"notANumber", NinePointsWith(3, "(nan,5)")},
        BadCase{"infinite", NinePointsWith(8, "(1e999,5)")}),
    [](const testing::TestParamInfo<BadCase>& i) { return i.param.name; });

TEST_F(ConversionTest, MissingCoordinateElementFallsBack)
{
    // The board's element exists but has no coordinate child, so the four-point grid is used; raw
    // 0, 0 extrapolates to 19, 27 as in the first test.
    auto c = Make("<?xml version=\"1.0\" ?>\n<Config><KVBoardWorkNUK><Constants /></KVBoardWorkNUK></Config>\n");
    EXPECT_EQ(c->m_DotNum, 4);
    EXPECT_EQ(c->Convert(0, 0), (PointI{19, 27}));
}

// Settings text already in memory gives the conversion the file gives.
TEST_F(ConversionTest, SettingsInMemoryConvertAsTheFile)
{
    const struct
    {
        const char* type;
        std::string xml;
    } cases[] = {
        {kType, ConfigXml(kType, Calibration(20, RawGrid(20, Affine)))},
        {"KVBoardWorkKE", ConfigXml("KVBoardWorkKE", Calibration(9, RawGrid(9, Affine)))},
        {kType, ConfigXml(kType, Calibration(7, RawGrid(4, Affine)))},
        {kType, "this is not xml <<<"},
    };
    for (const auto& t : cases)
    {
        // Adds the settings text to any failure reported inside the loop.
        SCOPED_TRACE(t.xml);
        // Fallback cases print to the console; the output is captured and dropped.
        testing::internal::CaptureStdout();
        auto fromFile = Make(t.xml, t.type);
        std::unique_ptr<CConversionBase> fromText(CreateConversion(t.type, "coordinate"));
        // Parsing the text, setting the screen size and loading from the parsed settings takes the
        // place of the file read that Make's Refresh does.
        CConfigXML config;
        config.LoadText(t.xml.data(), t.xml.size());
        fromText->SetScreenSize();
        fromText->UpdateFrom(config);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(fromText->m_DotNum, fromFile->m_DotNum);
        for (int k = 0; k < fromFile->m_DotNum; ++k)
        {
            EXPECT_EQ(fromText->m_ptRaw[k].x, fromFile->m_ptRaw[k].x);
            EXPECT_EQ(fromText->m_ptRaw[k].y, fromFile->m_ptRaw[k].y);
        }
        int a[4], b[4];
        fromFile->GetRegion(a[0], a[1], a[2], a[3]);
        fromText->GetRegion(b[0], b[1], b[2], b[3]);
        // The region, the raw points and three conversions, one far outside the board, must all
        // agree.
        EXPECT_EQ(std::vector<int>(a, a + 4), std::vector<int>(b, b + 4));
        for (const PointD& p : {PointD{1500, 1200}, PointD{20000, 15000}, PointD{-5, 40000}})
            EXPECT_EQ(fromText->Convert(p.x, p.y), fromFile->Convert(p.x, p.y));
    }
}

// A calibration's points changed in place, without an Update, convert as
// the same points loaded: nothing measured on the old ones is kept.
TEST_F(ConversionTest, PointsChangedInPlaceConvertAsThoseLoaded)
{
    for (const int n : {4, 9, 12, 20})
    {
        SCOPED_TRACE(n);
        testing::internal::CaptureStdout();
        // Two boards with the same count: the points of the curved one are copied into the affine
        // one.
        auto changed = Make(ConfigXml(kType, Calibration(n, RawGrid(n, Affine))));
        auto loaded = Make(ConfigXml(kType, Calibration(n, RawGrid(n, Curved))));
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(changed->m_DotNum, n);
        ASSERT_EQ(loaded->m_DotNum, n);
        // The two differ where they are compared.
        const PointD probe = Curved(1500, 900);
        // Without a difference at this probe the comparison below would prove nothing.
        ASSERT_NE(changed->Convert(probe.x, probe.y), loaded->Convert(probe.x, probe.y));
        // Only m_ptRaw changes, with no Update or Refresh; Convert must work from the points as
        // they now are.
        for (int k = 0; k < n; ++k)
            changed->m_ptRaw[k] = loaded->m_ptRaw[k];
        // About 21 by 19 screen points, with steps 91.7 and 57.3, over the curved board.
        for (double sx = 10; sx < kW; sx += 91.7)
            for (double sy = 10; sy < kH; sy += 57.3)
            {
                const PointD r = Curved(sx, sy);
                ASSERT_EQ(changed->Convert(r.x, r.y), loaded->Convert(r.x, r.y)) << "screen " << sx << "," << sy;
            }
    }
}

// A level cell (the default grid's) takes a short way; it gives what the
// full rule gives on the same corners, which the cell's copy at unmeasured
// indices goes by, wherever the point is.
TEST_F(ConversionTest, ALevelCellConvertsAsTheFullRuleDoes)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Level keeps the edges horizontal and vertical with fractional offsets; mirrored runs both
    // axes backwards.
    const Mapping level = [](double sx, double sy) { return PointD{1000.25 + 16.3 * sx, 500.75 + 29.1 * sy}; };
    const Mapping mirrored = [](double sx, double sy) { return PointD{64000 - 16.0 * sx, 60000 - 29.0 * sy}; };
    // Corners so far out that a difference with a point overflows (the file
    // does not keep them: each map's corners are set in place and measured).
    const Mapping huge = [](double sx, double sy) {
        return PointD{sx < kW / 2 ? -std::numeric_limits<double>::max() : 1e300, 1e307 + 1e303 * sy};
    };
    for (const Mapping& map : {level, mirrored, huge})
    {
        testing::internal::CaptureStdout();
        th::ConfigFolder folder(ConfigXml(kType, Calibration(4, RawGrid(4, map))));
        CellProbe c(kType, "coordinate");
        c.Refresh();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(c.m_DotNum, 4);
        const std::vector<PointD> raw = RawGrid(4, map);
        // AfterGrid follows the copy so that what it measures matches the corners now in m_ptRaw.
        std::copy(raw.begin(), raw.end(), c.m_ptRaw);
        c.AfterGrid();
        // In the 2 by 2 grid, points 0, 2, 3, 1 are the top-left, top-right, bottom-right and
        // bottom-left corners of its one cell; indices 10 to 13 hold a copy in the same order.
        const int cell[4] = {0, 2, 3, 1};
        const int copy[4] = {10, 12, 13, 11};
        for (int k = 0; k < 4; ++k)
        {
            c.m_ptRaw[copy[k]] = c.m_ptRaw[cell[k]];
            c.m_ptTarget[copy[k]] = c.m_ptTarget[cell[k]];
        }
        // Signed zeros, the corners' own x, values past the board, overflow-sized numbers,
        // infinities and NaN, plus about 100 even steps from -3000 to 70000, paired on both axes:
        // about 114 squared inputs.
        std::vector<double> xs = {0.0, -0.0, 0.5, 999.5, c.m_ptRaw[0].x, c.m_ptRaw[2].x, 65535, -70000, 1e300,
                                  -1e300, 1.7e308, inf, -inf, std::nan("")};
        for (double x = -3000; x < 70000; x += 731.37)
            xs.push_back(x);
        for (const double rx : xs)
            for (const double ry : xs)
                ASSERT_EQ(c.ConvertInCell(rx, ry, cell[0], cell[1], cell[2], cell[3]),
                          c.ConvertInCell(rx, ry, copy[0], copy[1], copy[2], copy[3]))
                    << rx << "," << ry;
    }
}

TEST_F(ConversionTest, UpdateKeepsTheScreenSizeAndRefreshReadsItAgain)
{
    th::ConfigFolder folder(ConfigXml(kType, Calibration(9, RawGrid(9, Affine))));
    // Built here rather than by Make so the settings folder still exists when Refresh runs a
    // second time.
    std::unique_ptr<CConversionBase> c(CreateConversion(kType, "coordinate"));
    c->Refresh();
    m_services.screenWidth = 1280;
    m_services.screenHeight = 720;
    // After Update the size and targets are still those of 1920 by 1080, though the services now
    // report 1280 by 720.
    c->Update();
    EXPECT_EQ(c->GetScreenW(), kW);
    EXPECT_EQ(c->m_ptTarget[8].x, 1843);
    c->Refresh();
    EXPECT_EQ(c->GetScreenW(), 1280);
    EXPECT_EQ(c->GetScreenH(), 720);
    EXPECT_EQ(c->m_ptTarget[8].x, 1228);  // 0.96 * 1280 = 1228.8
    EXPECT_EQ(c->m_ptTarget[8].y, 691);   // 0.96 * 720 = 691.2
}

TEST_F(ConversionTest, ConsoleShowsWorkTypeCountAndTargets)
{
    testing::internal::CaptureStdout();
    // A third work type with no settings file: the console lines name it and show the four default
    // points.
    auto c = Make(nullptr, "KVBoardWorkGAN");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("**Tarvoquen**m_strWorkType>>KVBoardWorkGAN\n"), std::string::npos) << out;
    EXPECT_NE(out.find("**Tarvoquen**m_DotNum>>4\n"), std::string::npos) << out;
    // Pos3 is point 3, the bottom-right target of the 2 by 2 grid.
    EXPECT_NE(out.find("**Tarvoquen**Pos3>>(1843,1036)\n"), std::string::npos) << out;
}

TEST_F(ConversionTest, TryConvertAlwaysSucceeds)
{
    auto c = Make(nullptr);
    PointI p;
    // For this work type even a point far off the board reports success and gives the same point
    // as Convert.
    EXPECT_TRUE(c->TryConvert(-99999, -99999, p));
    EXPECT_EQ(p, c->Convert(-99999, -99999));
}

struct RegionCase
{
    const char* name;
    std::vector<PointD> raw;  // 9 points, column by column
    // In the order GetRegion fills them, in camera pixels.
    int xMax, xMin, yMin, yMax;
};

void PrintTo(const RegionCase& r, std::ostream* os) { *os << r.name; }

class CameraRegionTest : public ConversionTest, public testing::WithParamInterface<RegionCase>
{
};

TEST_P(CameraRegionTest, RegionIsTheGridWithMarginsInCameraPixels)
{
    const RegionCase& g = GetParam();
    auto c = Make(ConfigXml("KVBoardWorkKE", Calibration(9, g.raw)), "KVBoardWorkKE");
    ASSERT_EQ(c->m_DotNum, 9);
    int xMax, xMin, yMin, yMax;
    c->GetRegion(xMax, xMin, yMin, yMax);
    EXPECT_EQ(xMax, g.xMax);
    EXPECT_EQ(xMin, g.xMin);
    EXPECT_EQ(yMin, g.yMin);
    EXPECT_EQ(yMax, g.yMax);
}

// Expected values are the raw bounds plus margins, divided by 10 and rounded: in plain, 380 - 244
// = 136 gives 13.6, so 14, and 2820 + 244 = 3064 gives 306; mirrored is clipped to 0..320 and
// 0..240.
INSTANTIATE_TEST_SUITE_P(Grids, CameraRegionTest,
    testing::Values(
        // x 380..2820, margin 244; y 280..2120, margin 200
        RegionCase{"plain",
                   {{400, 300}, {380, 1200}, {420, 2100}, {1600, 280}, {1600, 1200}, {1600, 2120},
                    {2800, 310}, {2820, 1200}, {2790, 2090}},
                   306, 14, 8, 232},
        // y 300..2100, margin 195.65: 104.3 and 2295.6 -> 10.4 and 229.5 pixels
        RegionCase{"halves",
                   {{400, 300}, {400, 1200}, {400, 2100}, {1600, 300}, {1600, 1200}, {1600, 2100},
                    {2800, 300}, {2800, 1200}, {2800, 2100}},
                   304, 16, 10, 230},
        // mirrored both ways and close to the frame: margins clipped
        RegionCase{"mirrored",
                   {{3000, 2200}, {3000, 1200}, {3000, 200}, {1600, 2200}, {1600, 1200}, {1600, 200},
                    {100, 2200}, {100, 1200}, {100, 200}},
                   320, 0, 0, 240}),
    [](const testing::TestParamInfo<RegionCase>& i) { return i.param.name; });

TEST_F(ConversionTest, OtherBoardsHaveNoRegion)
{
    auto c = Make(nullptr);
    // All four start at -1, so a sum of 0 shows the call wrote them.
    int xMax = -1, xMin = -1, yMin = -1, yMax = -1;
    c->GetRegion(xMax, xMin, yMin, yMax);
    EXPECT_EQ(xMax + xMin + yMin + yMax, 0);
}
