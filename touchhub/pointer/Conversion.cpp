/*
 * Maps raw touch coordinates to screen pixels from a calibration of 4, 9, 12 or 20 measured
 * points. CConversionBase reads the raw points from the configuration, and falls back to four
 * default points when there is no configuration, the count is unknown or the points cannot be
 * interpolated. The order is: screen size, then points, then ComputeGrid, which fills each point's
 * screen target, the camera region for camera work types, and finally AfterGrid.
 * CConversion::Convert picks one cell of the raw grid and interpolates first along its top and
 * bottom edges, then between them by height. AfterGrid caches cell corners and edge lengths so an
 * unchanged level cell takes a shorter path. CreateConversion chooses a projective class for
 * camera work types.
 */
#include "Conversion.h"

#include "BoardServices.h"
#include "CalibGrid.h"
#include "ConfigPath.h"
#include "ConfigXML.h"
#include "ConversionATF.h"
#include "WorkTypeTraits.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{

// Raw frame of the camera board: 320 x 240 camera pixels, times 10.
constexpr double kCameraW = 3200.0;
constexpr double kCameraH = 2400.0;

// Four points that map raw 1000..32000 onto the 92 % grid of a 2 x 2 layout.
const PointD kDefaultPoints[4] = {{1000, 500}, {1000, 32000}, {32000, 500}, {32000, 32000}};

// hypot of a length and a zero is that length's magnitude, exactly (the C
// library's own rule); a cell with level or upright edges, as the default
// grid's, skips hypot's scaling.
double Distance(double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    if (dy == 0)
        return std::fabs(dx);
    if (dx == 0)
        return std::fabs(dy);
    return std::hypot(dx, dy);
}

// Compares with ==, so -0 equals +0 and a NaN is never equal to anything.
bool Same(const PointD& p, const PointD& q) { return p.x == q.x && p.y == q.y; }

// Zero when p and q are the same bits.
std::uint64_t BitsApart(const PointD& p, const PointD& q)
{
    // Unlike Same, this tells -0 from +0 and matches identical NaN bit patterns.
    return (std::bit_cast<std::uint64_t>(p.x) ^ std::bit_cast<std::uint64_t>(q.x)) |
           (std::bit_cast<std::uint64_t>(p.y) ^ std::bit_cast<std::uint64_t>(q.y));
}

// Raw values a level cell's short way takes: differences of two of them stay finite.
constexpr double kLevelRange = 1e300;

// The raw corners of cell (col, row) of a rule whose columns hold `stride`
// points each: top left, top right, bottom right, bottom left.
struct Corners
{
    int a, b, c, d;
};
// Points are stored column by column, stride points to a column. Example: stride 4, column 1, row
// 2 gives a=6, b=10, c=11, d=7.
Corners CellCorners(int stride, int col, int row)
{
    return {col * stride + row, (col + 1) * stride + row, (col + 1) * stride + row + 1, col * stride + row + 1};
}

// y of the line through a and b at x.
double LineY(const PointD& a, const PointD& b, double x) { return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x); }

// The projection parameter t is clamped to 0..1, so beyond the segment's ends the nearest end is
// used. A zero-length segment gives the distance to a.
double SegmentDistance(double px, double py, const PointD& a, const PointD& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return Distance(px, py, a.x + t * dx, a.y + t * dy);
}

// Distance from a point to a quadrilateral, 0 inside it (even-odd rule).
double QuadDistance(double px, double py, const PointD* q[4])
{
    bool inside = false;
    double best = INFINITY;
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        const PointD& a = *q[i];
        const PointD& b = *q[j];
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
        best = std::min(best, SegmentDistance(px, py, a, b));
    }
    return inside ? 0.0 : best;
}
}

// NaN gives 0, values at or above INT_MAX give limit, and values at or below INT_MIN give 0. Other
// values are truncated toward zero and raised by one only when the dropped part is above 0.5.
// Examples: 10.7 gives 11, 10.5 gives 10, and -2.7 gives -2.
int RoundScreen(double v, int limit)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return limit;
    if (v <= static_cast<double>(INT_MIN))
        return 0;
    int t = static_cast<int>(v);
    if (v - t > 0.5)
        ++t;
    return t;
}

CConversionBase::CConversionBase(const wxString& workType, const wxString& key)
    : m_strWorkType(workType), m_strKey(key)
{
}

CConversionBase::~CConversionBase() = default;

// Screen size comes first because ComputeTargets scales targets by it.
void CConversionBase::Refresh()
{
    SetScreenSize();
    Update();
}

void CConversionBase::SetScreenSize() { BoardServices().GetScreenSize(m_iScreenW, m_iScreenH); }

void CConversionBase::Update()
{
    LoadPoints();
    ComputeGrid();
}

// Like Update, but with a configuration the caller has already loaded. The screen size is left as
// it is.
void CConversionBase::UpdateFrom(CConfigXML& config)
{
    LoadPointsFrom(config);
    ComputeGrid();
}

// AfterGrid runs last, so it sees the targets and the camera region already computed.
void CConversionBase::ComputeGrid()
{
    ComputeTargets();
    if (TraitsOfWorkType(m_strWorkType).cameraGrid)
        BuildCameraGrid();
    AfterGrid();
}

// This version always reports success with Convert's result.
bool CConversionBase::TryConvert(double rx, double ry, PointI& out)
{
    out = Convert(rx, ry);
    return true;
}

bool CConversionBase::IsKnownCount(int n) { return n == 4 || n == 9 || n == 12 || n == 20; }

void CConversionBase::GridSize(int n, int& cols, int& rows) { CalibGrid::Size(n, cols, rows); }

// Only points 0 to 3 are set. Any later points keep their old values.
void CConversionBase::UseDefaultPoints()
{
    m_DotNum = 4;
    for (int k = 0; k < 4; ++k)
        m_ptRaw[k] = kDefaultPoints[k];
}

void CConversionBase::LoadPoints()
{
    CConfigXML config;
    config.LoadForReading(kConfigPath);
    LoadPointsFrom(config);
    config.Close();
}

// Fallback order: no loaded configuration, then a dotNum that is not known (a missing dotNum reads
// as 0), then degenerate points. Each fallback uses the four default points.
void CConversionBase::LoadPointsFrom(CConfigXML& config)
{
    const wxScopedCharBuffer workType = m_strWorkType.utf8_str();
    const wxScopedCharBuffer key = m_strKey.utf8_str();
    std::printf("**Tarvoquen**m_strWorkType>>%s\n", workType.data());

    if (!config.m_bLoaded)
    {
        UseDefaultPoints();
        return;
    }
    config.GetInt(workType.data(), key.data(), "dotNum", m_DotNum, 0);
    if (!IsKnownCount(m_DotNum))
    {
        std::printf("**Tarvoquen**dotNum %d is not a calibration of 4, 9, 12 or 20 points: default calibration used\n",
                    m_DotNum);
        UseDefaultPoints();
        return;
    }
    config.GetDoublePairs(workType.data(), key.data(), "dot", m_DotNum, m_ptRaw);
    if (IsDegenerate())
    {
        std::printf("**Tarvoquen**calibration of %d points is degenerate: default calibration used\n", m_DotNum);
        UseDefaultPoints();
    }
}

// A cell whose top or bottom edge is vertical, or that has no height at a
// corner, would divide by zero; so would points that are not numbers.
bool CConversionBase::IsDegenerate() const
{
    for (int k = 0; k < m_DotNum; ++k)
        if (!std::isfinite(m_ptRaw[k].x) || !std::isfinite(m_ptRaw[k].y))
            return true;

    int cols = 0, rows = 0;
    if (m_DotNum == 4 || m_DotNum == 20)
        GridSize(m_DotNum, cols, rows);
    else
        cols = rows = 3;  // the nine-point rule
    for (int c = 0; c + 1 < cols; ++c)
    {
        for (int r = 0; r + 1 < rows; ++r)
        {
            const PointD& a = m_ptRaw[c * rows + r];
            const PointD& b = m_ptRaw[(c + 1) * rows + r];
            const PointD& cc = m_ptRaw[(c + 1) * rows + r + 1];
            const PointD& d = m_ptRaw[c * rows + r + 1];
            if (a.x == b.x || d.x == cc.x)
                return true;
            if (LineY(d, cc, a.x) == a.y || cc.y == LineY(a, b, cc.x))
                return true;
        }
    }
    return false;
}

// Targets are truncated toward zero to whole pixels but kept as doubles. Target i*rows+j sits at
// the same index as its raw point.
void CConversionBase::ComputeTargets()
{
    std::printf("**Tarvoquen**m_DotNum>>%d\n", m_DotNum);
    GridSize(m_DotNum, m_iCols, m_iRows);
    for (int i = 0; i < m_iCols; ++i)
    {
        for (int j = 0; j < m_iRows; ++j)
        {
            const PointD c = CalibGrid::Target(m_iCols, m_iRows, i, j, m_iScreenW, m_iScreenH);
            PointD& t = m_ptTarget[i * m_iRows + j];
            t.x = TruncToInt(c.x);
            t.y = TruncToInt(c.y);
        }
    }
    const int shown = std::clamp(m_DotNum, 0, static_cast<int>(MAX_POINTS));
    for (int k = 0; k < shown; ++k)
        std::printf("**Tarvoquen**Pos%d>>(%d,%d)\n", k, TruncToInt(m_ptTarget[k].x), TruncToInt(m_ptTarget[k].y));
}

// Leaves m_iRegion as it was when the grid is empty or has more points than MAX_POINTS. Comparing
// the last raw point with the first tells which raw column lies leftmost, so a mirrored grid still
// yields l < r.
void CConversionBase::BuildCameraGrid()
{
    const int rows = m_iRows;
    const int cols = m_iCols;
    const int last = rows * cols - 1;
    if (rows < 1 || cols < 1 || last >= MAX_POINTS)
        return;

    auto columnX = [&](int i, bool wantMin) {
        double v = P(i, 0).x;
        for (int j = 1; j < rows; ++j)
            v = wantMin ? std::min(v, P(i, j).x) : std::max(v, P(i, j).x);
        return TruncToInt(v);
    };
    auto rowY = [&](int j, bool wantMin) {
        double v = P(0, j).y;
        for (int i = 1; i < cols; ++i)
            v = wantMin ? std::min(v, P(i, j).y) : std::max(v, P(i, j).y);
        return TruncToInt(v);
    };

    int l, r;
    if (m_ptRaw[last].x > m_ptRaw[0].x)
    {
        l = columnX(0, true);
        r = columnX(cols - 1, false);
    }
    else
    {
        l = columnX(cols - 1, true);
        r = columnX(0, false);
    }
    // Example: l=500 and r=2800 give 2300 / 0.92 = 2500, then 2500 × 0.04 = 100, then 100 × 2.3 =
    // 230. So xMin is 270 and xMax is 3030, which become 27 and 303 pixels. The bounds are held to
    // 0 and the camera width.
    const double mx = std::fabs(static_cast<double>(r) - l) / 0.92 * 0.04 * 2.3;
    const double xMin = l - mx > 0 ? std::trunc(l - mx) : 0.0;
    const double xMax = r + mx < kCameraW ? std::trunc(r + mx) : kCameraW;

    int t, b;
    if (m_ptRaw[last].y > m_ptRaw[0].y)
    {
        t = rowY(0, true);
        b = rowY(rows - 1, false);
    }
    else
    {
        t = rowY(rows - 1, true);
        b = rowY(0, false);
    }
    const double my = std::fabs(static_cast<double>(b) - t) / 0.92 * 0.04 * 2.5;
    const double yMin = t - my > 0 ? std::trunc(t - my) : 0.0;
    const double yMax = b + my < kCameraH ? std::trunc(b + my) : kCameraH;

    // Raw units are camera pixels times 10.
    auto pixels = [](double v) { return TruncToInt(std::round(v / 10.0)); };
    // Stored as xMax, xMin, yMin, yMax, the order GetRegion hands them out.
    m_iRegion[0] = pixels(xMax);
    m_iRegion[1] = pixels(xMin);
    m_iRegion[2] = pixels(yMin);
    m_iRegion[3] = pixels(yMax);
}

void CConversionBase::GetRegion(int& xMax, int& xMin, int& yMin, int& yMax) const
{
    xMax = m_iRegion[0];
    xMin = m_iRegion[1];
    yMin = m_iRegion[2];
    yMax = m_iRegion[3];
}

CConversion::CConversion(const wxString& workType, const wxString& key) : CConversionBase(workType, key) {}

// With four points, if the level path declines, ConvertInCell tries it again and then uses the
// general rule. Twenty points form 5 columns of 4, that is 4 x 3 cells. The nine-point rule
// chooses a quadrant by the centre point, and a value equal to the centre goes to the lower cell.
PointI CConversion::Convert(double rx, double ry)
{
    Corners k{};
    if (m_DotNum == 4)
    {
        // The one cell, of fixed corners, in line.
        k = CellCorners(2, 0, 0);
        PointI p;
        if (ConvertInLevelCell(rx, ry, k.a, k.b, k.c, k.d, p))
            return p;
    }
    else if (m_DotNum == 20)
    {
        int c = 0, r = 0;
        if (!FindCell20(rx, ry, c, r))
            NearestCell20(rx, ry, c, r);
        k = CellCorners(4, c, r);
    }
    else
    {
        // Nine-point rule on points 0 to 8, read as a 3 x 3 grid.
        const PointD& centre = m_ptRaw[4];
        k = CellCorners(3, rx <= centre.x ? 0 : 1, ry <= centre.y ? 0 : 1);
    }
    return ConvertInCell(rx, ry, k.a, k.b, k.c, k.d);
}

// Each cell's cache is keyed by its top-left index, which no other cell shares. A cell is level
// only when all four corners lie within ±1e300, top and bottom are horizontal at a nonzero y, and
// neither edge has zero width.
void CConversion::AfterGrid()
{
    // The cells Convert picks from: one of four points, 4 x 3 of twenty,
    // else 2 x 2 of the nine-point rule.
    const int stride = m_DotNum == 4 ? 2 : m_DotNum == 20 ? 4 : 3;
    const int cols = m_DotNum == 4 ? 1 : m_DotNum == 20 ? 4 : 2;
    const int rows = m_DotNum == 4 ? 1 : m_DotNum == 20 ? 3 : 2;
    for (int col = 0; col < cols; ++col)
        for (int row = 0; row < rows; ++row)
        {
            const Corners k = CellCorners(stride, col, row);
            Edges& e = m_edges[k.a];
            e.a = m_ptRaw[k.a];
            e.b = m_ptRaw[k.b];
            e.c = m_ptRaw[k.c];
            e.d = m_ptRaw[k.d];
            e.top = Distance(e.a.x, e.a.y, e.b.x, e.b.y);
            e.bottom = Distance(e.c.x, e.c.y, e.d.x, e.d.y);
            const bool small = std::all_of(&e.a, &e.d + 1, [](const PointD& q) {
                return std::fabs(q.x) <= kLevelRange && std::fabs(q.y) <= kLevelRange;
            });
            e.level = small && e.a.y == e.b.y && e.a.y != 0 && e.d.y == e.c.y && e.d.y != 0 && e.a.x != e.b.x &&
                      e.d.x != e.c.x;
        }
}

// Declines when the cell is not level, when any corner's bits have changed since AfterGrid, or
// when |rx| is above 1e300, which includes NaN. Example with the default points: the top edge runs
// from x 1000 to 32000, so it is 31000 long. With targets 100 and 1900, rx=16500 gives xTop = 100
// + 15500 × 1800 / 31000 = 1000.
inline bool CConversion::ConvertInLevelCell(double rx, double ry, int ia, int ib, int ic, int id, PointI& out) const
{
    // A level cell as it was measured, bit for bit: the lines' y are the
    // corners' own (y plus a zero) and the signed distances along them plain
    // differences, what the full rule gives there; without a call that would
    // make this way save and restore registers.
    const Edges& e = m_edges[ia];
    const std::uint64_t moved = BitsApart(e.a, m_ptRaw[ia]) | BitsApart(e.b, m_ptRaw[ib]) |
                                BitsApart(e.c, m_ptRaw[ic]) | BitsApart(e.d, m_ptRaw[id]);
    if (!(e.level & (moved == 0) & (std::fabs(rx) <= kLevelRange)))
        return false;
    const double sxA = m_ptTarget[ia].x, sxB = m_ptTarget[ib].x;
    const double sxC = m_ptTarget[ic].x, sxD = m_ptTarget[id].x;
    const double syTop = m_ptTarget[ia].y, syBot = m_ptTarget[ic].y;
    const double xTop = sxA + (rx - e.a.x) * std::fabs(sxA - sxB) / e.top;
    const double xBot = sxC + (rx - e.c.x) * std::fabs(sxC - sxD) / e.bottom;
    const double t = (ry - e.a.y) / (e.d.y - e.a.y);
    const double x = xTop + t * (xBot - xTop);
    const double y = syTop + t * (syBot - syTop);
    out = {RoundScreen(x, m_iScreenW), RoundScreen(y, m_iScreenH)};
    return true;
}

PointI CConversion::ConvertInCell(double rx, double ry, int ia, int ib, int ic, int id) const
{
    PointI p;
    if (ConvertInLevelCell(rx, ry, ia, ib, ic, id, p))
        return p;
    return ConvertInAnyCell(rx, ry, ia, ib, ic, id);
}

// The top offset is signed from a, negative left of it, and is added to a's target. The bottom
// offset is signed from c, the bottom-right corner, and is added to c's target. t is 0 on the top
// line at rx and 1 on the bottom line, and points outside the cell extrapolate.
PointI CConversion::ConvertInAnyCell(double rx, double ry, int ia, int ib, int ic, int id) const
{
    const PointD& a = m_ptRaw[ia];
    const PointD& b = m_ptRaw[ib];
    const PointD& c = m_ptRaw[ic];
    const PointD& d = m_ptRaw[id];
    const double sxA = m_ptTarget[ia].x, sxB = m_ptTarget[ib].x;
    const double sxC = m_ptTarget[ic].x, sxD = m_ptTarget[id].x;
    const double syTop = m_ptTarget[ia].y, syBot = m_ptTarget[ic].y;

    const double yTop = LineY(a, b, rx);
    const double yBot = LineY(d, c, rx);
    double dTop = Distance(rx, yTop, a.x, a.y);
    if (rx < a.x)
        dTop = -dTop;
    double dBot = Distance(rx, yBot, c.x, c.y);
    if (rx < c.x)
        dBot = -dBot;
    // Equal corners give equal lengths: hypot reads only the differences'
    // magnitudes, which a zero's sign does not change.
    const Edges& e = m_edges[ia];
    const double top = Same(e.a, a) && Same(e.b, b) ? e.top : Distance(a.x, a.y, b.x, b.y);
    const double bottom = Same(e.c, c) && Same(e.d, d) ? e.bottom : Distance(c.x, c.y, d.x, d.y);
    const double xTop = sxA + dTop * std::fabs(sxA - sxB) / top;
    const double xBot = sxC + dBot * std::fabs(sxC - sxD) / bottom;
    const double t = (ry - yTop) / (yBot - yTop);
    const double x = xTop + t * (xBot - xTop);
    const double y = syTop + t * (syBot - syTop);
    return {RoundScreen(x, m_iScreenW), RoundScreen(y, m_iScreenH)};
}

// Column bounds come from point row 1 for cell rows 0 and 1, and from point row 2 for cell row 2.
// Row bounds come from point column c+1, or column 3 for the last cell column. Outer cells are
// open on their outer sides. It returns false when the point falls in a gap between these bounds.
bool CConversion::FindCell20(double rx, double ry, int& col, int& row) const
{
    for (int c = 0; c < 4; ++c)
    {
        const int b = c < 3 ? c + 1 : 3;
        for (int r = 0; r < 3; ++r)
        {
            const int xRow = r < 2 ? 1 : 2;
            if (c > 0 && rx < P(c, xRow).x)
                continue;
            if (c < 3 && rx >= P(c + 1, xRow).x)
                continue;
            const bool inY = r == 0   ? ry < P(b, 1).y
                             : r == 1 ? P(b, 1).y <= ry && ry < P(b, 2).y
                                      : ry >= P(b, 2).y;
            if (!inY)
                continue;
            col = c;
            row = r;
            return true;
        }
    }
    return false;
}

// Strict < keeps the first cell found among equal distances. A point inside a cell scores 0.
void CConversion::NearestCell20(double rx, double ry, int& col, int& row) const
{
    double best = INFINITY;
    col = 0;
    row = 0;
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
        {
            const PointD* q[4] = {&P(c, r), &P(c + 1, r), &P(c + 1, r + 1), &P(c, r + 1)};
            const double dist = QuadDistance(rx, ry, q);
            if (dist < best)
            {
                best = dist;
                col = c;
                row = r;
            }
        }
    }
}

// The object is made with new, and the caller takes it.
CConversionBase* CreateConversion(const wxString& workType, const wxString& key)
{
    // The camera sees the board in perspective: one projective map per cell.
    if (TraitsOfWorkType(workType).cameraGrid)
        return new CConversionATF(workType, key);
    return new CConversion(workType, key);
}
