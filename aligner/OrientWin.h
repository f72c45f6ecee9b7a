#pragma once

#include "TargetSequence.h"

#include <wx/frame.h>
#include <wx/panel.h>

class wxStaticBitmap;
class wxStaticText;

// The full-screen panel with one target per calibration point: the one to
// touch red, those to come grey, those done green. It draws the sequence's
// state and passes on each finished point.
class OrientPanel : public wxPanel
{
public:
    static constexpr int kMaxTargets = CTargetSequence::kMaxTargets;

    OrientPanel(wxWindow* parent, int count, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    ~OrientPanel() override;

    void ComputeTargets();
    void ChangeImage();

    CTargetSequence m_targets;
    wxStaticText* m_pHint = nullptr;
    wxStaticBitmap* m_pImages[kMaxTargets] = {};

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnPaint(wxPaintEvent& event);
    // Shows target k as the sequence has it, in its slot (replacing what
    // was there).
    void Place(int k);
    void EndTool();

    wxDECLARE_EVENT_TABLE();
};

// The frame of the target panel; a child of the mode dialog.
class OrientWin : public wxFrame
{
public:
    OrientWin(wxWindow* parent, int count, const wxString& title, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
    ~OrientWin() override;

    void FitScreen();
    void ChangeImage();

    int m_iCount = 0;
    OrientPanel* m_pPanel = nullptr;

private:
    // A close from the window manager ends the tool as Esc does.
    void OnClose(wxCloseEvent& event);
};
