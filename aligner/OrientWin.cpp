/*
 * Shows the calibration targets full screen and moves them on as points are finished. OrientPanel
 * keeps a CTargetSequence for the chosen count, computes the centres from the screen size and puts
 * one small bitmap per target at its corner, red, grey or green as LookOf says. Each advise
 * reaching ChangeImage calls Finish and redraws only the two targets that changed, or ends the
 * tool after the last one. Esc on the panel and a close of the frame both go to the mode dialog's
 * CloseDialog, which destroys frame and panel with it.
 */
#include "OrientWin.h"

#include "OrientDialog.h"
#include "ToolSupport.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <cstdio>

namespace
{
const char* const kRed = "Res/orient_res/Red.bmp";
const char* const kGrey = "Res/orient_res/Grey.bmp";
const char* const kGreen = "Res/orient_res/Green.bmp";
const int kEsc = 27;

// A target whose look is kNoTarget gets no picture, and so no control.
const char* PictureOf(CTargetSequence::Look look)
{
    switch (look)
    {
    case CTargetSequence::kRed: return kRed;
    case CTargetSequence::kGrey: return kGrey;
    case CTargetSequence::kGreen: return kGreen;
    default: return nullptr;
    }
}
}

wxBEGIN_EVENT_TABLE(OrientPanel, wxPanel)
    EVT_KEY_DOWN(OrientPanel::OnKeyDown)
    EVT_PAINT(OrientPanel::OnPaint)
wxEND_EVENT_TABLE()

OrientPanel::OrientPanel(wxWindow* parent, int count, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxNO_BORDER | wxWANTS_CHARS, "panel"), m_targets(count)
{
    // Its own background, painted here: under an input method such as XIM
    // the toolkit leaves a panel without one unpainted.
    SetBackgroundColour(*wxWHITE);
    // With this style the toolkit erases nothing itself; OnPaint clears to white instead.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    std::printf("%d,  %d\n", 0, m_targets.Count());
    m_pHint = new wxStaticText(this, wxID_ANY, ToolSupport::Tr("按ESC退出"), wxPoint(2, 2), wxSize(500, 150));
    ComputeTargets();
    // A known layout puts all targets up at once, the first red and the rest grey; any other
    // count, say 7, shows only target 0.
    for (int k = 0; k < m_targets.Shown(); ++k)
        Place(k);
}

OrientPanel::~OrientPanel() = default;

void OrientPanel::ComputeTargets()
{
    m_targets.ComputeTargets(wxSystemSettings::GetMetric(wxSYS_SCREEN_X), wxSystemSettings::GetMetric(wxSYS_SCREEN_Y));
}

void OrientPanel::Place(int k)
{
    if (k < 0 || k >= kMaxTargets)
        return;
    // Each slot holds at most one control: the old one goes before the new look is placed.
    if (m_pImages[k])
    {
        m_pImages[k]->Destroy();
        m_pImages[k] = nullptr;
    }
    const char* path = PictureOf(m_targets.LookOf(k));
    if (!path)
        return;
    // A picture that cannot be loaded leaves its target empty.
    const wxBitmap bitmap = ToolSupport::LoadBitmapQuietly(path, wxBITMAP_TYPE_BMP, true);
    if (!bitmap.IsOk())
        return;
    const int side = CTargetSequence::kImageSize;
    // Centred on the target: a centre at (512, 384) puts the 30-pixel image's corner at (497,
    // 369).
    m_pImages[k] = new wxStaticBitmap(this, wxID_ANY, bitmap, wxPoint(m_targets.CornerX(k), m_targets.CornerY(k)),
                                      wxSize(side, side));
}

void OrientPanel::ChangeImage()
{
    std::printf("in OrientPanel ChangeImage\n");
    std::printf("%d,  %d\n", m_targets.Current(), m_targets.Count());
    // With 4 points, the advises at current 0, 1 and 2 each turn a target green and the next red;
    // the fourth ends the tool.
    const CTargetSequence::Step step = m_targets.Finish();
    if (step.end)
    {
        EndTool();
        return;
    }
    Place(step.done);
    Place(step.next);
}

void OrientPanel::EndTool()
{
    // The frame's parent is the mode dialog; destroying it ends the tool.
    wxWindow* frame = GetParent();
    // Panel, then frame, then dialog: if the frame has no dialog parent, Esc does nothing.
    if (auto* dialog = frame ? wxDynamicCast(frame->GetParent(), OrientDialog) : nullptr)
        dialog->CloseDialog();
}

void OrientPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
}

void OrientPanel::OnKeyDown(wxKeyEvent& event)
{
    // Other keys are skipped, so they get their default handling.
    if (event.GetKeyCode() == kEsc)
        EndTool();
    else
        event.Skip();
}

OrientWin::OrientWin(wxWindow* parent, int count, const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxFrame(parent, wxID_ANY, title, pos, size, wxSTAY_ON_TOP | wxRESIZE_BORDER, "frame")
{
    m_iCount = count;
    Bind(wxEVT_CLOSE_WINDOW, &OrientWin::OnClose, this);
    m_pPanel = new OrientPanel(this, count);
    FitScreen();
    m_pPanel->SetFocus();
    ShowFullScreen(true, wxFULLSCREEN_ALL);
    Centre(wxBOTH);
    wxTheApp->SetTopWindow(this);
    // Blocks the event loop for 300 ms before maximising.
    wxMilliSleep(300);
    Maximize();
}

OrientWin::~OrientWin() = default;

void OrientWin::FitScreen()
{
    SetSize(wxSystemSettings::GetMetric(wxSYS_SCREEN_X), wxSystemSettings::GetMetric(wxSYS_SCREEN_Y));
}

void OrientWin::OnClose(wxCloseEvent&)
{
    // The close is never vetoed: the whole tool ends through the dialog, or only the frame when it
    // has no dialog parent.
    if (auto* dialog = wxDynamicCast(GetParent(), OrientDialog))
        dialog->CloseDialog();
    else
        Destroy();
}

void OrientWin::ChangeImage()
{
    if (m_pPanel)
        m_pPanel->ChangeImage();
}
