#pragma once

#include <wx/panel.h>
#include <wx/statbmp.h>

class CDriverSetSave;
class wxStaticText;

// A thumb of the slider: follows the pointer while the left button is held on it.
class MyStaticBitmap : public wxStaticBitmap
{
public:
    MyStaticBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                   const wxSize& size, long style, const wxString& name);
    bool AcceptsFocus() const override { return true; }

    bool m_bDragging = false;
    int m_iGrabX = 0;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    wxDECLARE_EVENT_TABLE();
};

// The two-thumb slider of the size thresholds on the scale 0..160. The
// geometry is taken once from the size the window is created with.
class DoubleSlider : public wxPanel
{
public:
    DoubleSlider(wxWindow* parent, wxWindowID id, const wxSize& size, const wxPoint& pos = wxDefaultPosition);

    // The current values into OK's save.
    void Save(CDriverSetSave& save) const;
    void RestoreDefaults();
    // A motion event of the dragged thumb, in thumb coordinates.
    void DragBy(int x, int y);
    void PlaceMiddleLabel();
    void StopDragging();

private:
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnLeave(wxMouseEvent& event);
    void Drag(int candidate);
    void Report();

    int m_iLeftX = 0;
    int m_iRightX = 0;
    int m_iThumbY = 0;
    int m_iWidth = 0;
    int m_iHeight = 0;
    int m_iLow = 0;
    int m_iHigh = 0;
    int m_iOldLow = 0;
    int m_iOldHigh = 0;
    int m_iTrackStart = 0;
    int m_iTrackEnd = 0;
    int m_iTrackLen = 0;
    MyStaticBitmap* m_pLeftThumb = nullptr;
    MyStaticBitmap* m_pRightThumb = nullptr;
    wxStaticText* m_pMiddleLabel = nullptr;
    int m_iMiddleW = 0;
    int m_iEraserW = 0;
    int m_iPenW = 0;

    wxDECLARE_EVENT_TABLE();
};
