#pragma once

#include <wx/panel.h>

// The drawing test area: a red pen line, a white eraser line, nothing for the
// mouse. Strokes go straight to the screen and are not kept, so any repaint
// shows the white background only.
class PaintArea : public wxPanel
{
public:
    PaintArea(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    void UpdateCursor();
    void Clear();
    void SetTool(int tool) { m_iTool = tool; }

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);

    bool m_bDrawing = false;
    int m_iTool = 1;
    wxPoint m_ptLast;

    wxDECLARE_EVENT_TABLE();
};
