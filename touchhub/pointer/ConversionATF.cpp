/*
 * Maps raw camera points to screen pixels with one projective map per calibration cell. After each
 * calibration load, AfterGrid first solves each cell's eight coefficients from its four raw
 * corners and their targets, dropping any cell whose map misses its own corners. It then pushes
 * the outer raw points out to the camera frame's edges and rebuilds the whole-pixel quadrilaterals
 * that lookups use. A report then goes through TryConvert, FindCell and Apply, and is accepted
 * only when it stays on its map's side of the horizon and lands on the screen.
 */
#include "ConversionATF.h"

#include "QuadContains.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace
{
// Raw frame of the camera: 320 x 240 camera pixels, times 10.
constexpr int kFrameW = 3200;
constexpr int kFrameH = 2400;
// How far a cell's map may put its own corners from their targets, in pixels.
constexpr double kCornerTolerance = 0.01;

// Evaluates the map with coefficients k at (x, y). w is the shared denominator, handed back so
// callers can test its sign. The result is false when either coordinate came out infinite or NaN,
// as it does when w is 0.
bool Apply(const double* k, double x, double y, double& X, double& Y, double& w)
{
    w = k[6] * x + k[7] * y + 1.0;
    X = (k[0] * x + k[1] * y + k[2]) / w;
    Y = (k[3] * x + k[4] * y + k[5]) / w;
    return std::isfinite(X) && std::isfinite(Y);
}
}

CConversionATF::CConversionATF(const wxString& workType, const wxString& key) : CConversionBase(workType, key)
{
    for (auto& cell : m_dCoef)
        std::fill(std::begin(cell), std::end(cell), 0.0);
    std::fill(std::begin(m_bUsable), std::end(m_bUsable), false);
    std::fill(std::begin(m_dSide), std::end(m_dSide), 0.0);
}

CConversionATF::~CConversionATF() { std::printf("******in CConversionATF::~CConversionATF()\n"); }

void CConversionATF::AfterGrid()
{
    std::printf("CConversionATF::Update()\n");
    // Order matters here: the maps are fitted to the raw points as measured, and only afterwards
    // does ExtendEdges move the outer points. The outer cells' maps then reach past their measured
    // corners, out to the frame edge.
    ComputeCells();
    ExtendEdges();
}

void CConversionATF::Corners(int cell, int k[4]) const
{
    // Cells run down each column first, matching the column-major point layout (column i, row j at
    // i * rows + j). Example with 4 rows: cell 4 gives c = 2 and j = 1, so its corners are points
    // 5, 9, 10 and 6.
    const int c = cell / (m_iRows - 1) + 1;
    const int j = cell % (m_iRows - 1);
    k[0] = (c - 1) * m_iRows + j;
    k[1] = c * m_iRows + j;
    k[2] = c * m_iRows + j + 1;
    k[3] = (c - 1) * m_iRows + j + 1;
}

void CConversionATF::ComputeCells()
{
    m_iCells = 0;
    std::fill(std::begin(m_bUsable), std::end(m_bUsable), false);
    if (m_iCols < 2 || m_iRows < 2 || m_iCols * m_iRows > MAX_POINTS)
        return;
    m_iCells = std::min<int>((m_iCols - 1) * (m_iRows - 1), MAX_CELLS);
    for (int cell = 0; cell < m_iCells; ++cell)
    {
        int k[4];
        Corners(cell, k);
        double a[COEFS][COEFS] = {};
        double* coef = m_dCoef[cell];
        // Each corner gives two linear equations: X (g x + h y + 1) = a x + b y + c, and its Y
        // twin, with the unknowns a..h moved to the left. Rows 0-3 hold the X equations and rows
        // 4-7 the Y ones. coef starts as the right-hand side, and SolveLinear overwrites it with
        // the solution.
        for (int i = 0; i < 4; ++i)
        {
            const double x = m_ptRaw[k[i]].x, y = m_ptRaw[k[i]].y;
            const double X = m_ptTarget[k[i]].x, Y = m_ptTarget[k[i]].y;
            const double rowX[COEFS] = {x, y, 1, 0, 0, 0, -x * X, -y * X};
            const double rowY[COEFS] = {0, 0, 0, x, y, 1, -x * Y, -y * Y};
            std::copy(std::begin(rowX), std::end(rowX), a[i]);
            std::copy(std::begin(rowY), std::end(rowY), a[4 + i]);
            coef[i] = X;
            coef[4 + i] = Y;
        }
        bool usable = SolveLinear(a, coef);
        // A cell with three corners on a line, or one whose map only nearly
        // exists, has no map that puts its corners on their targets.
        double side = 0;
        // The solved map is put back through each corner. It must hit every target within
        // kCornerTolerance and give its denominator one sign at all four corners; that sign is
        // kept in side for TryConvert's horizon test.
        for (int i = 0; usable && i < 4; ++i)
        {
            double X, Y, w;
            usable = Apply(coef, m_ptRaw[k[i]].x, m_ptRaw[k[i]].y, X, Y, w) && w != 0 &&
                     std::fabs(X - m_ptTarget[k[i]].x) <= kCornerTolerance &&
                     std::fabs(Y - m_ptTarget[k[i]].y) <= kCornerTolerance;
            if (usable && i == 0)
                side = w > 0 ? 1 : -1;
            else if (usable)
                usable = (w > 0) == (side > 0);
        }
        if (!usable)
            std::printf("**Tarvoquen**cell %d of the calibration is degenerate: no point converts in it\n", cell);
        m_bUsable[cell] = usable;
        m_dSide[cell] = side;
    }
    // The shapes are rebuilt for unusable cells too; FindCell skips those by m_bUsable.
    ComputeQuads();
}

void CConversionATF::ComputeQuads()
{
    for (int cell = 0; cell < m_iCells; ++cell)
    {
        int k[4];
        Corners(cell, k);
        Quad& q = m_quads[cell];
        for (int i = 0; i < 4; ++i)
        {
            // Corners are cut to whole pixels so that QuadContains' exact integer test sees a
            // shared edge the same way from both neighbouring cells.
            q.x[i] = TruncToInt(m_ptRaw[k[i]].x);
            q.y[i] = TruncToInt(m_ptRaw[k[i]].y);
        }
        q.xMin = std::min({q.x[0], q.x[1], q.x[2], q.x[3]});
        q.xMax = std::max({q.x[0], q.x[1], q.x[2], q.x[3]});
        q.yMin = std::min({q.y[0], q.y[1], q.y[2], q.y[3]});
        q.yMax = std::max({q.y[0], q.y[1], q.y[2], q.y[3]});
    }
}

bool CConversionATF::SolveLinear(double a[COEFS][COEFS], double b[COEFS])
{
    constexpr int n = COEFS;
    int used[n] = {};
    int pivotRow[n], pivotCol[n];
    // Each step takes the largest remaining entry among unused rows and columns as its pivot. A
    // NaN entry is never picked, and a best of zero or infinity makes the solve fail.
    for (int step = 0; step < n; ++step)
    {
        double best = 0;
        int row = -1, col = -1;
        for (int j = 0; j < n; ++j)
        {
            if (used[j])
                continue;
            for (int k = 0; k < n; ++k)
                if (!used[k] && std::fabs(a[j][k]) >= best)
                {
                    best = std::fabs(a[j][k]);
                    row = j;
                    col = k;
                }
        }
        if (col < 0 || !(best > 0) || !std::isfinite(best))
            return false;
        // The pivot row is swapped into the row of its column, so b ends holding the unknowns in
        // their own order without any reordering.
        used[col] = 1;
        if (row != col)
        {
            std::swap(a[row], a[col]);
            std::swap(b[row], b[col]);
        }
        pivotRow[step] = row;
        pivotCol[step] = col;
        // Setting the pivot to 1 before scaling leaves 1/pivot in its place, so a is turned into
        // its own inverse in place while b becomes the solution.
        const double inv = 1.0 / a[col][col];
        a[col][col] = 1.0;
        for (int k = 0; k < n; ++k)
            a[col][k] *= inv;
        b[col] *= inv;
        for (int j = 0; j < n; ++j)
        {
            if (j == col)
                continue;
            const double f = a[j][col];
            a[j][col] = 0;
            for (int k = 0; k < n; ++k)
                a[j][k] -= a[col][k] * f;
            b[j] -= b[col] * f;
        }
    }
    // These swaps undo the column order of the inverse held in a; b needs none.
    for (int step = n - 1; step >= 0; --step)
        if (pivotRow[step] != pivotCol[step])
            for (int j = 0; j < n; ++j)
                std::swap(a[j][pivotRow[step]], a[j][pivotCol[step]]);
    for (int k = 0; k < n; ++k)
        if (!std::isfinite(b[k]))
            return false;
    return true;
}

void CConversionATF::ExtendEdges()
{
    const int rows = m_iRows, cols = m_iCols;
    const int last = rows * cols - 1;
    if (rows < 2 || cols < 2 || last >= MAX_POINTS)
        return;
    // When the first grid point lies below, or right of, the last one, the camera sees the grid
    // mirrored, so the outer rows and columns go to the opposite frame edges.
    const bool flipY = m_ptRaw[0].y > m_ptRaw[last].y;
    const bool flipX = m_ptRaw[0].x > m_ptRaw[last].x;
    for (int i = 0; i < cols; ++i)
    {
        // Only the first and last point of each column, and each point of the first and last
        // columns, get new coordinates. The maps are not refitted, so a raw point between the
        // outer grid points and the frame edge converts by its outer cell's map.
        m_ptRaw[i * rows].y = flipY ? kFrameH : 0;
        m_ptRaw[i * rows + rows - 1].y = flipY ? 0 : kFrameH;
    }
    for (int j = 0; j < rows; ++j)
    {
        m_ptRaw[j].x = flipX ? kFrameW : 0;
        m_ptRaw[(cols - 1) * rows + j].x = flipX ? 0 : kFrameW;
    }
    ComputeQuads();
}

int CConversionATF::FindCell(int x, int y) const
{
    // Read once: this runs for every point of every report.
    const Quad* quads = m_quads;
    const bool* usable = m_bUsable;
    const int cells = m_iCells;
    for (int cell = 0; cell < cells; ++cell)
    {
        const Quad& q = quads[cell];
        // Outside the box no quadrilateral holds the point: below or right
        // of it no edge is crossed, above or left of it every crossed edge
        // is, and a closed outline is crossed an even number of times.
        if (!usable[cell] || x < q.xMin || x >= q.xMax || y < q.yMin || y >= q.yMax)
            continue;
        if (QuadContains(q.x, q.y, x, y))
            return cell;
    }
    return -1;
}

bool CConversionATF::OnScreen(double x, double y, int w, int h)
{
    return x >= 0 && x <= w && y >= 0 && y <= h;
}

bool CConversionATF::TryConvert(double rx, double ry, PointI& out)
{
    out = PointI{};
    if (!std::isfinite(rx) || !std::isfinite(ry))
        return false;
    // The raw point is cut to whole pixels once, and that same point feeds both the cell lookup
    // and the map, so the two always agree.
    const int xi = TruncToInt(rx), yi = TruncToInt(ry);
    const int cell = FindCell(xi, yi);
    if (cell < 0)
        return false;
    double X, Y, w;
    // Beyond the horizon of the cell's map (the sign of the denominator
    // turned) a point has no place on the screen.
    if (!Apply(m_dCoef[cell], xi, yi, X, Y, w) || !(w * m_dSide[cell] > 0))
        return false;
    out = PointI{TruncToInt(X), TruncToInt(Y)};
    // Tested before the cut to whole pixels: -0.5 is off the screen.
    return OnScreen(X, Y, m_iScreenW, m_iScreenH);
}

PointI CConversionATF::Convert(double rx, double ry)
{
    PointI p;
    // Any failure, off the screen included, gives (0, 0).
    return TryConvert(rx, ry, p) ? p : PointI{};
}
