#pragma once

#include "SideKeyLayout.h"

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/panel.h>

class wxStaticBitmap;
class wxStaticText;
class SideKeyPanel;

// The full-screen key-matching window: the 28 side keys as two columns of
// icons, the key to touch next marked, one step per advise of the service.
class SideKeyWin : public wxFrame
{
public:
    SideKeyWin(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
    ~SideKeyWin() override;

    void FitScreen();
    void NextKey();

    SideKeyPanel* m_pPanel = nullptr;

private:
    // A close from the window manager ends the tool as Esc does.
    void OnClose(wxCloseEvent& event);
};

class SideKeyPanel : public wxPanel
{
public:
    SideKeyPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    ~SideKeyPanel() override;

    void InitPositions();
    void LoadBitmaps();
    void NextKey();
    void OnKeyDown(wxKeyEvent& event);

    SideKeyLayout::Centre m_ptTargets[SideKeyLayout::kIcons];
    int m_iStep = 0;
    int m_iKeyCount = 4;
    wxStaticText* m_pHint = nullptr;
    wxStaticBitmap* m_pImages[SideKeyLayout::kIcons] = {};
    wxBitmap m_bmpPending[SideKeyLayout::kIcons];
    wxBitmap m_bmpCurrent[SideKeyLayout::kIcons];
    wxBitmap m_bmpDone[SideKeyLayout::kIcons];

    // Ends the tool through the settings dialog (Esc, the last advise).
    void EndTool();

private:
    void OnPaint(wxPaintEvent& event);
    void PlaceIcon(int icon, const wxBitmap& bitmap);
    const wxBitmap& BitmapFor(int icon, SideKeyLayout::State state) const;

    CKeySteps m_steps;

    wxDECLARE_EVENT_TABLE();
};
