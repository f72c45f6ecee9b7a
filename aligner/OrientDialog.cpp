/*
 * Offers the board's calibration modes as radio buttons with a picture of the chosen layout, then
 * starts the calibration. InitState checks the 9-point mode, and LayoutByWorkType shows only the
 * modes the board lists and may select another; m_iCount, the checked button and the preview
 * always move together. OK hides the dialog and opens the full-screen OrientWin as its child,
 * which the conversation callbacks reach through GetTargetWindow. Close, Cancel, Esc in the target
 * window and a disconnect all end in CloseDialog, and the destructor tells the app so that
 * GetDialog turns null.
 */
#include "OrientDialog.h"

#include "AboutDialog.h"
#include "BoardList.h"
#include "OrientApp.h"
#include "OrientWin.h"
#include "ToolSupport.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/icon.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/weakref.h>

#include <algorithm>
#include <string>
#include <vector>

using ToolSupport::Tr;

namespace
{
// Command ids bound by the event table below.
enum
{
    ID_RADIO4 = 7001,
    ID_RADIO9 = 7002,
    ID_RADIO20 = 7003,
    ID_OK = 7004,
    ID_CANCEL = 7005,
    ID_ABOUT = 7006,
    ID_RADIO12 = 7007,
};

// LayoutByWorkType reads the work type through a buffer of this size.
const int kWorkTypeBuffer = 256;

// The preview picture of a point count, by a path relative to the working directory: 12 gives
// Res/orient_res/S12.bmp.
wxBitmap PreviewOf(int count)
{
    const std::string path = "Res/orient_res/S" + std::to_string(count) + ".bmp";
    return ToolSupport::LoadBitmapQuietly(path.c_str(), wxBITMAP_TYPE_BMP);
}
}

wxBEGIN_EVENT_TABLE(OrientDialog, wxDialog)
    EVT_CLOSE(OrientDialog::OnClose)
    EVT_BUTTON(ID_OK, OrientDialog::OnOK)
    EVT_BUTTON(ID_CANCEL, OrientDialog::OnCancel)
    EVT_BUTTON(ID_ABOUT, OrientDialog::OnAbout)
    EVT_RADIOBUTTON(ID_RADIO4, OrientDialog::OnPoints4)
    EVT_RADIOBUTTON(ID_RADIO9, OrientDialog::OnPoints9)
    EVT_RADIOBUTTON(ID_RADIO12, OrientDialog::OnPoints12)
    EVT_RADIOBUTTON(ID_RADIO20, OrientDialog::OnPoints20)
wxEND_EVENT_TABLE()

OrientDialog::OrientDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size)
    : wxDialog(parent, id, title, pos, size, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX, "dialog")
{
    {
        const wxBitmap icon = ToolSupport::LoadBitmapQuietly("Res/Orient.png", wxBITMAP_TYPE_PNG);
        if (icon.IsOk())
        {
            wxIcon i;
            i.CopyFromBitmap(icon);
            SetIcon(i);
        }
    }

    m_pGroupBox = new wxStaticBox(this, wxID_ANY, Tr("选择"));
    m_pRadio4 = new wxRadioButton(this, ID_RADIO4, Tr("快速: (4 点)"));
    m_pRadio9 = new wxRadioButton(this, ID_RADIO9, Tr("标准: (9 点)"));
    m_pRadio12 = new wxRadioButton(this, ID_RADIO12, Tr("标准: (12 点)"));
    m_pRadio20 = new wxRadioButton(this, ID_RADIO20, Tr("精确: (20 点)"));
    // Starts on the 9-point picture, matching m_iCount and the button InitState checks.
    m_pPreview = new wxStaticBitmap(this, wxID_ANY, PreviewOf(9));
    m_pAboutButton = new wxButton(this, ID_ABOUT, Tr("关于"));
    m_pOKButton = new wxButton(this, ID_OK, Tr("确定"));
    m_pCancelButton = new wxButton(this, ID_CANCEL, Tr("取消"));
    SetTitle(Tr("ZUBoard OM FA Drivers"));
    m_iCount = 9;
    InitState();
    // After InitState, so that the board's first mode can override the 9-point default set there.
    LayoutByWorkType();
}

// Lets the app drop its pointer, so that a later advise or disconnect finds no dialog.
OrientDialog::~OrientDialog() { wxGetApp().DialogGone(this); }

void OrientDialog::InitState()
{
    // A first size only; GrowToContents at the end of LayoutByWorkType fits the dialog to its
    // sizer.
    SetSize(350, 220);
    const wxSize buttonMin(95, 30);
    m_pAboutButton->SetMinSize(buttonMin);
    m_pOKButton->SetMinSize(buttonMin);
    m_pCancelButton->SetMinSize(buttonMin);
    m_pOKButton->SetFocus();
    ToolSupport::SetDialogKeys(*this, *m_pOKButton, ID_CANCEL);
    m_pRadio9->SetValue(true);
}

void OrientDialog::LayoutByWorkType()
{
    const wxString type = ToolSupport::ReadWorkType(kWorkTypeBuffer);

    // The modes that suit the board, from the shared board list.
    const WorkTypeTraits& board = FindWorkType(type.utf8_str());
    // Counts with no button, such as 25, are dropped here because RadioOf gives null for them: a
    // board listing 4, 9 and 25 shows two buttons, which then get the wider border of 18.
    std::vector<wxRadioButton*> shown;
    for (int count : board.calibrationPoints)
        if (wxRadioButton* r = RadioOf(count))
            shown.push_back(r);
    // Two modes stand further apart than three.
    const int border = shown.size() > 2 ? 8 : 18;
    // Switches only when the board's first mode has a button and differs from the current one;
    // otherwise the selection and preview stay as they are.
    if (wxRadioButton* first = RadioOf(board.firstCalibration); first && board.firstCalibration != m_iCount)
    {
        first->SetValue(true);
        m_iCount = board.firstCalibration;
        ShowPreview(m_iCount);
    }

    auto* column = new wxBoxSizer(wxVERTICAL);
    // The column keeps this fixed order whatever order the board lists its modes in; unlisted
    // buttons are hidden and left out of the sizer.
    for (wxRadioButton* r : {m_pRadio4, m_pRadio9, m_pRadio12, m_pRadio20})
    {
        const bool on = std::find(shown.begin(), shown.end(), r) != shown.end();
        r->Show(on);
        if (on)
            column->Add(r, 0, wxALL, border);
    }

    auto* group = new wxStaticBoxSizer(m_pGroupBox, wxHORIZONTAL);
    group->Add(column, 1, wxEXPAND | wxALL, 10);
    group->Add(m_pPreview, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 15);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_pAboutButton, 0, wxLEFT | wxRIGHT, 10);
    buttons->Add(m_pOKButton, 0, wxLEFT | wxRIGHT, 5);
    buttons->Add(m_pCancelButton, 0, wxLEFT | wxRIGHT, 10);

    // wx 3.2 rejects an expanding item that is also centred: expanding it
    // fills the width, which centres it as well.
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(group, 4, wxEXPAND | wxALL, 4);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    // True deletes any sizer set before, so a second layout replaces the first.
    SetSizer(top, true);
    ToolSupport::GrowToContents(*this);
}

wxRadioButton* OrientDialog::RadioOf(int count) const
{
    switch (count)
    {
    case 4: return m_pRadio4;
    case 9: return m_pRadio9;
    case 12: return m_pRadio12;
    case 20: return m_pRadio20;
    default: return nullptr;
    }
}

void OrientDialog::ShowPreview(int count)
{
    // A missing picture leaves the preview empty.
    m_pPreview->SetBitmap(PreviewOf(count));
}

void OrientDialog::CloseDialog()
{
    // Destroy only schedules deletion, so a second call, such as a disconnect after Esc, returns
    // here instead of scheduling it twice.
    if (wxTheApp->IsScheduledForDestruction(this))
        return;
    // An open About box leaves its modal loop first.
    ToolSupport::EndModalChildren(*this);
    // Destroying the dialog takes its children along, the target window and any About box
    // included.
    Destroy();
    // Called from the IPC watch too, which is no toolkit event: make the
    // loop go idle so that the deferred destruction runs.
    wxWakeUpIdle();
}

void OrientDialog::OnClose(wxCloseEvent&) { CloseDialog(); }

void OrientDialog::OnCancel(wxCommandEvent&) { CloseDialog(); }

void OrientDialog::OnOK(wxCommandEvent&)
{
    // Once the target window is open, a further OK does nothing.
    if (m_pTargetWin)
        return;
    Hide();
    // The app's Advise gets the count before the target window exists; OnAdvise skips any advise
    // while GetTargetWindow is null.
    wxGetApp().Advise(true, m_iCount);
    m_pTargetWin = new OrientWin(this, m_iCount, wxEmptyString);
    m_pTargetWin->Centre(wxBOTH);
    // The target window becomes the app's top window, as its own constructor also makes it.
    wxGetApp().SetTopWindow(m_pTargetWin);
    m_pTargetWin->ShowFullScreen(true, wxFULLSCREEN_NOMENUBAR | wxFULLSCREEN_NOBORDER | wxFULLSCREEN_NOCAPTION);
    m_pTargetWin->Show();
}

void OrientDialog::OnAbout(wxCommandEvent&)
{
    // On the heap: the box is a child of this dialog, and when the
    // conversation ends during its modal loop both go together.
    wxWeakRef<AboutDialog> about =
        new AboutDialog(this, wxID_ANY, "about", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX);
    about->Centre(wxBOTH);
    // Blocks until the box ends; if CloseDialog destroys this dialog meanwhile, the box goes with
    // it and the weak reference turns null.
    about->ShowModal();
    // Ended another way than by OK or its close box (Esc).
    if (about)
        about->Destroy();
}

void OrientDialog::OnPoints4(wxCommandEvent&)
{
    // m_iCount is what OK passes on and sizes the target window with; each mode handler sets it
    // together with the preview.
    m_iCount = 4;
    ShowPreview(4);
}

void OrientDialog::OnPoints9(wxCommandEvent&)
{
    m_iCount = 9;
    ShowPreview(9);
}

void OrientDialog::OnPoints12(wxCommandEvent&)
{
    m_iCount = 12;
    ShowPreview(12);
}

void OrientDialog::OnPoints20(wxCommandEvent&)
{
    m_iCount = 20;
    ShowPreview(20);
}
