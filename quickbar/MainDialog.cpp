/*
 * Shows the side-key settings dialog and keeps a CSideKeySettings with the current and last saved
 * flags. It mirrors those flags into public int members after every change and writes them to the
 * configuration file only on OK or Set. After each successful write it sends the service a start
 * advise and then a stop advise. Set hides the dialog and opens a full-screen SideKeyWin whose
 * steps the service's advises drive; the dialog stays alive behind it, so Esc, polled in OnIdle,
 * can still end the tool. Every way out goes through CloseDialog, which schedules the deletion
 * once.
 */
#include "MainDialog.h"

#include "BoardList.h"
#include "ConfigPath.h"
#include "SideKeyApp.h"
#include "SideKeyWin.h"
#include "ToolSupport.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/icon.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>

namespace
{
// The pen-tray key setting is read only for boards whose list entry has penTrayChoice. The
// constructor calls this from its initializer list with m_strWorkType, which is ready there only
// because it is declared before m_settings in the class.
CSideKeySettings ReadSettings(const std::string& workType)
{
    const bool nuk = FindWorkType(workType.c_str()).penTrayChoice;
    const SideKeyFlags::Values v = SideKeyFlags::Read(kConfigPath, workType, nuk);
    return CSideKeySettings(nuk, v.enable, v.keyPen);
}
}

wxBEGIN_EVENT_TABLE(MainDialog, wxDialog)
    EVT_CLOSE(MainDialog::OnClose)
    EVT_BUTTON(MainDialog::ID_OK, MainDialog::OnOK)
    EVT_BUTTON(MainDialog::ID_CANCEL, MainDialog::OnCancel)
    EVT_BUTTON(MainDialog::ID_SET, MainDialog::OnSet)
    EVT_CHECKBOX(MainDialog::ID_CHECK, MainDialog::OnCheck)
    EVT_RADIOBUTTON(MainDialog::ID_BLUEPEN, MainDialog::OnBluePen)
    EVT_RADIOBUTTON(MainDialog::ID_ERASER, MainDialog::OnEraser)
    EVT_IDLE(MainDialog::OnIdle)
wxEND_EVENT_TABLE()

MainDialog::MainDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size)
    : wxDialog(parent, id, title, pos, size, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog"),
      m_strWorkType(wxGetApp().m_strWorkType.utf8_str().data()),
      m_settings(ReadSettings(m_strWorkType))
{
    // A missing or unreadable icon file leaves the platform's default icon.
    const wxBitmap picture = ToolSupport::LoadBitmapQuietly("Res/Sidekey.ico", wxBITMAP_TYPE_ICO);
    if (picture.IsOk())
    {
        wxIcon icon;
        icon.CopyFromBitmap(picture);
        SetIcon(icon);
    }

    m_pGroupBox = new wxStaticBox(this, wxID_ANY, wxEmptyString);
    m_pCheckBox = new wxCheckBox(this, ID_CHECK, _(wxString::FromUTF8("开启软快捷")));
    m_pOKButton = new wxButton(this, ID_OK, _(wxString::FromUTF8("确定")));
    m_pCancelButton = new wxButton(this, ID_CANCEL, _(wxString::FromUTF8("取消")));
    m_pSetButton = new wxButton(this, ID_SET, _(wxString::FromUTF8("设置")));
    m_pCheckBox->SetFocus();
    ToolSupport::SetDialogKeys(*this, *m_pOKButton, ID_CANCEL);

    // This must run before the check box and the radio buttons are set, since they read m_iEnable
    // and m_iKeyPen.
    SyncMembers();
    m_pCheckBox->SetValue(m_iEnable != 0);
    // Set's enabled state follows the settings' rule here and again in OnCheck on each toggle.
    m_pSetButton->Enable(m_settings.SetAllowed());

    // The key-pen controls exist only on such boards; DoLayout tests m_pKeyPenBox to decide
    // whether to lay them out.
    if (m_settings.HasKeyPen())
    {
        m_pKeyPenBox = new wxStaticBox(this, wxID_ANY, _(wxString::FromUTF8("笔架按键设置")));
        m_pKeyText = new wxStaticText(this, wxID_ANY, _(wxString::FromUTF8("按键4:")));
        m_pBluePenRadio = new wxRadioButton(this, ID_BLUEPEN, _(wxString::FromUTF8("蓝色笔")), wxDefaultPosition,
                                            wxDefaultSize, wxRB_GROUP);
        m_pEraserRadio = new wxRadioButton(this, ID_ERASER, _(wxString::FromUTF8("板擦")));
        // Any nonzero saved value selects the eraser; 0 selects the blue pen.
        if (m_iKeyPen != 0)
            m_pEraserRadio->SetValue(true);
        else
            m_pBluePenRadio->SetValue(true);
    }
    DoLayout();
}

MainDialog::~MainDialog()
{
    // The application must not reach a dialog that is gone.
    wxGetApp().DialogGone(this);
}

// Copies the settings into the public members; each handler that changes m_settings calls this
// right after.
void MainDialog::SyncMembers()
{
    m_iEnable = m_settings.Enable();
    m_iEnableSaved = m_settings.EnableSaved();
    m_iKeyPen = m_settings.KeyPen();
    m_iKeyPenSaved = m_settings.KeyPenSaved();
}

void MainDialog::DoLayout()
{
    // The gap before Cancel comes from control widths. With a check box 120 wide and Set 80 wide,
    // d is 210; with OK and Cancel 80 wide each, p is 50 and Cancel gets a 50-pixel left border.
    const int c = m_pCheckBox->GetSize().GetWidth();
    const int s = m_pSetButton->GetSize().GetWidth();
    const int o = m_pOKButton->GetSize().GetWidth();
    const int x = m_pCancelButton->GetSize().GetWidth();
    std::printf("check %d set %d ok %d cancel %d\n", c, s, o, x);
    const int d = c + s + 10;
    const int p = d - o - x;
    std::printf("width %d p %d\n", d, p);
    std::fflush(stdout);

    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer* group = new wxStaticBoxSizer(m_pGroupBox, wxHORIZONTAL);
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_pCheckBox, 0, wxEXPAND | wxRIGHT, 20);
    row->Add(m_pSetButton, 0, wxEXPAND | wxRIGHT | wxTOP | wxBOTTOM, 10);
    group->Add(row, 0, wxEXPAND | wxTOP | wxBOTTOM, 10);
    top->Add(group, 1, wxEXPAND | wxALL, 10);

    // This is null unless the board has the key pen, so boards without it get no second box.
    if (m_pKeyPenBox)
    {
        wxStaticBoxSizer* pens = new wxStaticBoxSizer(m_pKeyPenBox, wxHORIZONTAL);
        wxBoxSizer* penRow = new wxBoxSizer(wxHORIZONTAL);
        // The label on the radio buttons' line, inside the box's border.
        penRow->Add(m_pKeyText, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 10);
        penRow->AddSpacer(30);
        penRow->Add(m_pBluePenRadio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
        penRow->Add(m_pEraserRadio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
        pens->Add(penRow, 0, wxEXPAND | wxTOP | wxBOTTOM, 10);
        top->Add(pens, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }

    // Buttons wider than the check box and Set together would make the
    // spacer negative, which the sizer refuses.
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_pOKButton, 0, wxLEFT, 10);
    // With OK and Cancel 120 wide each in the example above, p is -30, the border becomes 0 and
    // Cancel sits directly after OK.
    buttons->Add(m_pCancelButton, 0, wxLEFT, std::max(p, 0));
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 15);

    // Passing true deletes any sizer set before, so a second DoLayout replaces the layout instead
    // of leaving the old sizer.
    SetSizer(top, true);
    // Fit sizes the dialog to the sizer's minimum, and Layout then places the children in it.
    top->Fit(this);
    Layout();
}

void MainDialog::CloseDialog()
{
    // Several paths can ask to close in the same run: idle polling while Esc is held, the close
    // box, or a disconnect. After the first, the dialog is already being deleted and later calls
    // do nothing.
    if (IsBeingDeleted())
        return;
    // An open box leaves its modal loop first.
    ToolSupport::EndModalChildren(*this);
    Destroy();
    // The deletion waits for the next idle time; a hidden dialog whose end
    // comes from an advise would otherwise wait for some other event first.
    wxWakeUpIdle();
}

bool MainDialog::StoreAndAnnounce(const CSideKeySettings::Store& what)
{
    // An empty store writes nothing, sends no advise and counts as success.
    if (!what.Any())
        return true;
    SideKeyFlags::Values v;
    v.enable = m_settings.Enable();
    v.keyPen = m_settings.KeyPen();
    // The file gets the values now held in memory, but only for the fields that what selects.
    const bool ok = SideKeyFlags::Write(kConfigPath, m_strWorkType, what, v);
    // Stored moves the saved copies forward only on success. On failure they keep their old
    // values, so the next press sees the same differences and tries again.
    if (!m_settings.Stored(what, ok))
    {
        ToolSupport::ShowSaveFailed(this);
        return false;
    }
    SyncMembers();
    // The pair is sent only after a successful write, with -1 passed through SideKeyApp::Advise as
    // the advise number.
    wxGetApp().Advise(-1, true);
    wxGetApp().Advise(-1, false);
    return true;
}

void MainDialog::OnOK(wxCommandEvent&)
{
    // A failed write keeps the dialog open with its values still unsaved.
    if (!StoreAndAnnounce(m_settings.ForOK()))
        return;
    CloseDialog();
}

void MainDialog::OnSet(wxCommandEvent&)
{
    std::printf("Onset\n");
    std::fflush(stdout);
    // A second press while the matching window is open does nothing.
    if (!m_settings.SetAllowed() || m_pKeyWin)
        return;
    // Only a changed enable flag is written here; the pen-tray choice waits for OK.
    if (!StoreAndAnnounce(m_settings.ForSet()))
        return;
    // The dialog hides rather than closes, because it keeps the key window pointer that OnAdvise
    // reaches through GetDialog.
    Hide();
    // This is sent before the key window exists; OnAdvise drops any advise that finds m_pKeyWin
    // still null.
    wxGetApp().Advise(4, true);
    m_pKeyWin = new SideKeyWin(this, wxID_ANY, wxEmptyString);
    m_pKeyWin->Centre(wxBOTH);
    m_pKeyWin->Show();
    // While matching runs, the application's top window is the full-screen key window.
    wxGetApp().SetTopWindow(m_pKeyWin);
    m_pKeyWin->ShowFullScreen(true, wxFULLSCREEN_ALL);
}

void MainDialog::OnCancel(wxCommandEvent&) { CloseDialog(); }

void MainDialog::OnClose(wxCloseEvent&) { CloseDialog(); }

// Only memory changes here; the file is written on OK or Set.
void MainDialog::OnCheck(wxCommandEvent&)
{
    m_settings.SetEnable(m_pCheckBox->GetValue());
    SyncMembers();
    m_pSetButton->Enable(m_settings.SetAllowed());
}

void MainDialog::OnBluePen(wxCommandEvent&)
{
    // 0 and 1 are the values the constructor maps back to the blue-pen and eraser radio buttons.
    m_settings.SetKeyPen(0);
    SyncMembers();
}

void MainDialog::OnEraser(wxCommandEvent&)
{
    m_settings.SetKeyPen(1);
    SyncMembers();
}

void MainDialog::OnIdle(wxIdleEvent& event)
{
    // Skip lets other idle handlers still run.
    event.Skip();
    // Also while hidden: Esc ends the tool during the key matching.
    if (wxGetKeyState(WXK_ESCAPE))
        CloseDialog();
}
