#pragma once

#include "SizeThresholds.h"

#include <wx/panel.h>
#include <wx/statbmp.h>

class CDriverSetSave;
class wxStaticText;

// A thumb of the slider: passes the left button and the pointer's moves on
// to the slider, whose state says whether it is being dragged.
class MyStaticBitmap : public wxStaticBitmap
{
public:
    MyStaticBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                   const wxSize& size, long style, const wxString& name);
    bool AcceptsFocus() const override { return true; }

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    wxDECLARE_EVENT_TABLE();
};

// The two-thumb slider of the size thresholds on the scale 0..160: draws
// the state's track, thumbs and mouse word, and reports every change to the
// panel. The geometry is taken once from the size the window is created with.
class DoubleSlider : public wxPanel
{
public:
    DoubleSlider(wxWindow* parent, wxWindowID id, CSizeThresholds& thresholds, const wxSize& size,
                 const wxPoint& pos = wxDefaultPosition);

    // The current values into OK's save.
    void Save(CDriverSetSave& save) const;
    void RestoreDefaults();
    // The left button went down on a thumb, x inside it.
    void PressOn(const MyStaticBitmap* thumb, int x);
    bool Dragging(const MyStaticBitmap* thumb) const;
    // A motion event of the dragged thumb, in thumb coordinates.
    void DragBy(int x, int y);
    void StopDragging();

private:
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnLeave(wxMouseEvent& event);
    CSizeThresholds::Thumb ThumbOf(const MyStaticBitmap* thumb) const;
    // Draws the state after a change of the thumb that moved.
    void ShowMove(CSizeThresholds::Thumb moved);
    void Report();
    int WordY() const;

    CSizeThresholds& m_thresholds;
    MyStaticBitmap* m_pLeftThumb = nullptr;
    MyStaticBitmap* m_pRightThumb = nullptr;
    wxStaticText* m_pMiddleLabel = nullptr;

    wxDECLARE_EVENT_TABLE();
};
