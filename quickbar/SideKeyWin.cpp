/*
 * Builds the full-screen key-matching window: a frame sized to the screen holds one panel showing
 * two hint texts and one icon per side key, each icon drawn from one of three images loaded up
 * front (pending, current, done). Each NextKey call writes the step to stdout, advances the
 * panel's CKeySteps and replaces only the icons it names. When the steps run out, or on Esc or a
 * window-manager close, the tool is ended through the settings dialog two levels above the panel.
 */
#include "SideKeyWin.h"

#include "MainDialog.h"
#include "SideKeyApp.h"
#include "ToolSupport.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <cstdio>

SideKeyWin::SideKeyWin(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size)
    : wxFrame(parent, id, title, pos, size, wxSTAY_ON_TOP | wxRESIZE_BORDER, "frame")
{
    // Bound before the panel exists, so a close that arrives while m_pPanel is still null just
    // destroys the frame.
    Bind(wxEVT_CLOSE_WINDOW, &SideKeyWin::OnClose, this);
    m_pPanel = new SideKeyPanel(this, wxID_ANY);
    FitScreen();
    m_pPanel->SetFocus();
}

SideKeyWin::~SideKeyWin() = default;

void SideKeyWin::FitScreen()
{
    SetSize(wxSystemSettings::GetMetric(wxSYS_SCREEN_X), wxSystemSettings::GetMetric(wxSYS_SCREEN_Y));
}

void SideKeyWin::OnClose(wxCloseEvent&)
{
    // With a panel, this handler does not destroy the frame itself; ending the tool is left to the
    // dialog that EndTool reaches.
    if (m_pPanel)
        m_pPanel->EndTool();
    else
        Destroy();
}

void SideKeyWin::NextKey()
{
    if (m_pPanel)
        m_pPanel->NextKey();
}

wxBEGIN_EVENT_TABLE(SideKeyPanel, wxPanel)
    EVT_KEY_DOWN(SideKeyPanel::OnKeyDown)
    EVT_PAINT(SideKeyPanel::OnPaint)
wxEND_EVENT_TABLE()

SideKeyPanel::SideKeyPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxNO_BORDER | wxWANTS_CHARS, "panel"),
      m_iKeyCount(wxGetApp().m_iKeyCount),
      m_steps(wxGetApp().m_iKeyCount)
{
    // Its own background, painted here: under an input method such as XIM
    // the toolkit leaves a panel without one unpainted.
    SetBackgroundColour(*wxWHITE);
    // With the paint style, no background erase is done for the panel, so OnPaint has to clear it
    // to white itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_pHint = new wxStaticText(this, wxID_ANY, _(wxString::FromUTF8("按ESC退出")), wxPoint(20, 20), wxSize(500, 150));
    new wxStaticText(this, wxID_ANY,
                     _(wxString::FromUTF8("提示：根据界面中两排快捷图标，依次点击白板上相应快捷按钮，进行按键匹配操作。")),
                     wxPoint(60, 110), wxSize(160, 500));
    InitPositions();
    LoadBitmaps();
    // Start state: the first key is the one to touch, and every other key waits.
    PlaceIcon(0, m_bmpCurrent[0]);
    for (int i = 1; i < SideKeyLayout::kIcons; ++i)
        PlaceIcon(i, m_bmpPending[i]);
}

SideKeyPanel::~SideKeyPanel()
{
    for (wxStaticBitmap*& icon : m_pImages)
    {
        if (icon)
            icon->Destroy();
        icon = nullptr;
    }
}

void SideKeyPanel::InitPositions()
{
    SideKeyLayout::Centres(wxSystemSettings::GetMetric(wxSYS_SCREEN_X), wxSystemSettings::GetMetric(wxSYS_SCREEN_Y),
                           m_ptTargets);
}

void SideKeyPanel::LoadBitmaps()
{
    using namespace SideKeyLayout;
    for (int i = 0; i < kIcons; ++i)
    {
        // All three images of every icon are loaded once, so a step only swaps controls and reads
        // no files.
        m_bmpPending[i] = ToolSupport::LoadBitmapQuietly(ImagePath(i, PENDING).c_str(), wxBITMAP_TYPE_BMP);
        m_bmpCurrent[i] = ToolSupport::LoadBitmapQuietly(ImagePath(i, CURRENT).c_str(), wxBITMAP_TYPE_BMP);
        m_bmpDone[i] = ToolSupport::LoadBitmapQuietly(ImagePath(i, DONE).c_str(), wxBITMAP_TYPE_BMP);
    }
}

const wxBitmap& SideKeyPanel::BitmapFor(int icon, SideKeyLayout::State state) const
{
    switch (state)
    {
    case SideKeyLayout::CURRENT: return m_bmpCurrent[icon];
    case SideKeyLayout::DONE: return m_bmpDone[icon];
    // Any state other than CURRENT and DONE shows the pending image.
    default: return m_bmpPending[icon];
    }
}

void SideKeyPanel::PlaceIcon(int icon, const wxBitmap& bitmap)
{
    // The old control is destroyed before the new one is made at the same corner, so an icon never
    // has more than one control.
    if (m_pImages[icon])
        m_pImages[icon]->Destroy();
    const SideKeyLayout::Corner at = SideKeyLayout::IconCorner(m_ptTargets[icon]);
    const wxSize size(SideKeyLayout::kIconSize, SideKeyLayout::kIconSize);
    // A missing image leaves the icon blank.
    m_pImages[icon] = new wxStaticBitmap(this, wxID_ANY, bitmap, wxPoint(at.x, at.y), size);
}

void SideKeyPanel::NextKey()
{
    // Writes the step before this advance and the key count as two integers with no separator,
    // flushed so the line leaves at once.
    std::printf("%d%d\n", m_iStep, m_iKeyCount);
    std::fflush(stdout);
    std::vector<CKeySteps::Change> changes;
    // True means the last key has been matched; the icons are not redrawn then and m_iStep keeps
    // its old value.
    if (m_steps.Advance(changes))
    {
        EndTool();
        return;
    }
    for (const CKeySteps::Change& c : changes)
        PlaceIcon(c.icon, BitmapFor(c.icon, c.state));
    m_iStep = m_steps.Step();
}

void SideKeyPanel::EndTool()
{
    // The panel's parent's parent is the settings dialog.
    if (MainDialog* dialog = wxDynamicCast(GetParent() ? GetParent()->GetParent() : nullptr, MainDialog))
        dialog->CloseDialog();
}

void SideKeyPanel::OnPaint(wxPaintEvent&)
{
    // A wxPaintDC has to be created in a paint handler, even one that only clears.
    wxPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
}

// Esc as a key event: a quick press and release is seen, whenever the loop
// next runs (the dialog's idle check sees only a key still held).
void SideKeyPanel::OnKeyDown(wxKeyEvent& event)
{
    // Other keys are skipped so they still get their default handling.
    if (event.GetKeyCode() == WXK_ESCAPE)
        EndTool();
    else
        event.Skip();
}
