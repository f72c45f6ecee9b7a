#pragma once

#include "PointD.h"
#include "PointI.h"

#include <wx/string.h>

class CConfigXML;

// Raw board coordinates -> screen pixels, by the calibration stored for the
// running board. One object per running board, owned by its work thread.
class CConversionBase
{
public:
    enum { MAX_POINTS = 25 };

    CConversionBase(const wxString& workType, const wxString& key);
    virtual ~CConversionBase();

    CConversionBase(const CConversionBase&) = delete;
    CConversionBase& operator=(const CConversionBase&) = delete;

    // Loads the calibration and the target grid (the screen size as read by Refresh).
    virtual void Update();
    // Update from settings already loaded (or that failed to load).
    void UpdateFrom(CConfigXML& config);
    virtual PointI Convert(double rx, double ry) = 0;
    // False when the point does not map onto the screen.
    virtual bool TryConvert(double rx, double ry, PointI& out);
    virtual void LoadPoints();
    void LoadPointsFrom(CConfigXML& config);

    // Screen size, then Update. Run once after creation.
    void Refresh();
    void SetScreenSize();
    void ComputeTargets();
    void BuildCameraGrid();

    // Camera search region in camera pixels.
    void GetRegion(int& xMax, int& xMin, int& yMin, int& yMax) const;
    int GetScreenW() const { return m_iScreenW; }
    int GetScreenH() const { return m_iScreenH; }

    // Columns and rows of the calibration grid of n points.
    static void GridSize(int n, int& cols, int& rows);
    // Point counts the calibration tools produce.
    static bool IsKnownCount(int n);

    PointD m_ptRaw[MAX_POINTS];
    int m_DotNum = 0;
    PointD m_ptTarget[MAX_POINTS];
    wxString m_strWorkType;
    wxString m_strKey;
    int m_iScreenW = 0;
    int m_iScreenH = 0;
    int m_iRows = 0;
    int m_iCols = 0;
    int m_iRegion[4] = {0, 0, 0, 0};

protected:
    // Runs after every load of the calibration and its grid (Update, UpdateFrom).
    virtual void AfterGrid() {}
    // Raw point and target of grid column i, row j.
    const PointD& P(int i, int j) const { return m_ptRaw[i * m_iRows + j]; }
    const PointD& T(int i, int j) const { return m_ptTarget[i * m_iRows + j]; }

private:
    void ComputeGrid();
    void UseDefaultPoints();
    bool IsDegenerate() const;
};

// Edge interpolation inside the calibration cell of the point.
class CConversion : public CConversionBase
{
public:
    CConversion(const wxString& workType, const wxString& key);
    PointI Convert(double rx, double ry) override;

protected:
    void AfterGrid() override;
    // Screen point of (rx, ry) by the cell with corners a, b, c, d (raw
    // indices: top left, top right, bottom right, bottom left).
    PointI ConvertInCell(double rx, double ry, int a, int b, int c, int d) const;
    // Cell (column, row) of the twenty-point rule; false when no test holds.
    bool FindCell20(double rx, double ry, int& col, int& row) const;
    void NearestCell20(double rx, double ry, int& col, int& row) const;

private:
    // ConvertInCell for a level cell measured as it is; false for any other.
    [[gnu::always_inline]] bool ConvertInLevelCell(double rx, double ry, int a, int b, int c, int d, PointI& out) const;
    // ConvertInCell by the full rule, for any cell; out of line: its calls
    // would cost the level cell's way their register saves.
    [[gnu::noinline]] PointI ConvertInAnyCell(double rx, double ry, int a, int b, int c, int d) const;
    // The lengths of a cell's top and bottom raw edges, measured once per
    // calibration instead of twice per point, by the cell's top left corner,
    // with the corners they were measured on: a cell whose points changed
    // since (they are open to callers) is measured again.
    struct Edges
    {
        PointD a, b, c, d;
        double top = 0;      // |ab|
        double bottom = 0;   // |cd|
        // Top and bottom level, off zero, of a width, and small enough that
        // no difference with a small raw point overflows: a point on either
        // line is at the corners' own y.
        bool level = false;
    };
    Edges m_edges[MAX_POINTS] = {};
};

// A new conversion for the work type, owned by the caller; Refresh it next.
CConversionBase* CreateConversion(const wxString& workType, const wxString& key);

// Rounds a converted coordinate: halves and below go toward zero, and a value
// that is not finite or does not fit an int is held on the screen [0, limit].
int RoundScreen(double v, int limit);
