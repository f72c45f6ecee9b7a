/*
 * Draws test strokes straight onto the panel with the tool given to SetTool, and shows that tool's
 * cursor, loaded from an XPM file with its hotspot. The strokes exist only on screen, so Clear
 * wipes them by repainting the background.
 */
#include "PaintArea.h"

#include "SizeRules.h"

#include <wx/cursor.h>
#include <wx/dcclient.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>

namespace
{
struct CursorFile
{
    const char* path;
    int hotX, hotY;   // the pen's tip, the arrow's point, the eraser's middle
};
// Indexed by the tool number, so the rows must stay in the order kToolPen, kToolMouse, kToolEraser
// (0, 1, 2).
const CursorFile kCursors[] = {
    {"Res/driverset_res/Pen.xpm", 1, 30},
    {"Res/driverset_res/Mouse.xpm", 1, 1},
    {"Res/driverset_res/Eraser.xpm", 15, 15},
};
}

wxBEGIN_EVENT_TABLE(PaintArea, wxPanel)
    EVT_LEFT_DOWN(PaintArea::OnLeftDown)
    EVT_LEFT_UP(PaintArea::OnLeftUp)
    EVT_MOTION(PaintArea::OnMotion)
wxEND_EVENT_TABLE()

PaintArea::PaintArea(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxSUNKEN_BORDER | wxWANTS_CHARS, "panel")
{
    SetBackgroundColour(wxColour(255, 255, 255));
    UpdateCursor();
}

void PaintArea::UpdateCursor()
{
    // kToolNone (-1) or any other number outside 0..2 keeps the current cursor and never indexes
    // kCursors.
    if (m_iTool < kToolPen || m_iTool > kToolEraser)
        return;
    const CursorFile& file = kCursors[m_iTool];
    wxImage image;
    if (wxFileExists(file.path))
    {
        // wxLogNull silences the log message of a file that exists but fails to load; the IsOk
        // check below handles that case.
        wxLogNull quiet;
        image.LoadFile(file.path, wxBITMAP_TYPE_XPM);
    }
    if (!image.IsOk())
    {
        // A missing or broken file leaves the standard arrow.
        SetCursor(*wxSTANDARD_CURSOR);
        return;
    }
    // The hotspot options on the image become the cursor's active point, so a pen stroke starts at
    // the drawn tip and not at the corner.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, file.hotX);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, file.hotY);
    SetCursor(wxCursor(image));
}

void PaintArea::Clear()
{
    // Painting the background at once wipes the strokes without waiting for a repaint event.
    wxClientDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
}

void PaintArea::OnLeftDown(wxMouseEvent& event)
{
    m_bDrawing = true;
    // Each drag segment starts from the last point, so the first one starts where the button went
    // down.
    m_ptLast = event.GetPosition();
    event.Skip();
}

void PaintArea::OnLeftUp(wxMouseEvent& event)
{
    m_bDrawing = false;
    event.Skip();
}

void PaintArea::OnMotion(wxMouseEvent& event)
{
    // A drag counts only after a left press in this panel; the mouse tool draws nothing.
    if (!event.Dragging() || !m_bDrawing || m_iTool == kToolMouse)
        return;
    wxClientDC dc(this);
    if (m_iTool == kToolPen)
        dc.SetPen(wxPen(wxColour(255, 0, 0), 2, wxPENSTYLE_SOLID));
    else if (m_iTool == kToolEraser)
        dc.SetPen(wxPen(wxColour(255, 255, 255), 5, wxPENSTYLE_SOLID));
    else
        return;
    dc.DrawLine(m_ptLast, event.GetPosition());
    m_ptLast = event.GetPosition();
}
