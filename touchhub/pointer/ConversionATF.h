#pragma once

#include "Conversion.h"

// The camera board's conversion: the camera sees the screen in perspective,
// so each calibration cell gets the projective map that puts its four raw
// corners exactly on their targets. Points off the screen fail.
class CConversionATF : public CConversionBase
{
public:
    enum { MAX_CELLS = 20, COEFS = 8 };

    CConversionATF(const wxString& workType, const wxString& key);
    ~CConversionATF() override;

    PointI Convert(double rx, double ry) override;
    // out is (0, 0) unless the point lies in a cell; then it is the mapped
    // point, and the result tells whether that lies on the screen.
    bool TryConvert(double rx, double ry, PointI& out) override;

    // The map of every cell from the calibration points as loaded.
    void ComputeCells();
    // Outer cells reach the edges of the camera frame (raw points only).
    void ExtendEdges();
    // a x = b for 8 unknowns (Gauss-Jordan, full pivoting); the solution in
    // b. False when a is singular.
    static bool SolveLinear(double a[COEFS][COEFS], double b[COEFS]);
    // The first usable cell whose quadrilateral holds the whole-pixel raw
    // point, or -1. The quadrilaterals are the raw points as they were at
    // the last ComputeCells or ExtendEdges.
    int FindCell(int x, int y) const;
    int CellCount() const { return m_iCells; }
    bool CellUsable(int cell) const { return cell >= 0 && cell < m_iCells && m_bUsable[cell]; }
    // On the screen of w x h pixels, both edges included.
    static bool OnScreen(double x, double y, int w, int h);

    // a, b, c, d, e, f, g, h of each cell:
    // X = (a x + b y + c) / (g x + h y + 1), Y = (d x + e y + f) / (g x + h y + 1).
    double m_dCoef[MAX_CELLS][COEFS];

protected:
    void AfterGrid() override;

private:
    // Corner indices of a cell: top left, top right, bottom right, bottom left.
    void Corners(int cell, int k[4]) const;
    // Each cell's corners in whole raw pixels and their box, from m_ptRaw:
    // every report is looked up in them, the points change only with the
    // calibration.
    void ComputeQuads();

    struct Quad
    {
        int x[4], y[4];
        int xMin, xMax, yMin, yMax;
    };
    Quad m_quads[MAX_CELLS] = {};

    int m_iCells = 0;
    bool m_bUsable[MAX_CELLS];
    // Sign of the denominator over the cell's own corners: a point where it
    // differs lies beyond the horizon of the map.
    double m_dSide[MAX_CELLS];
};
