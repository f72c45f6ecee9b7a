/*
 * Builds the settings dialog around a TabPanel and four buttons, and ties them to the app. Closing
 * and Cancel stop the size test, then destroy the dialog. Restore defaults and Apply go to the
 * panel. OK takes the settings file before anything is sent. End tells the app first, so that size
 * reports arriving later find no dialog.
 */
#include "SetDialog.h"

#include "AdviseItems.h"
#include "ConfigPath.h"
#include "DriverSetSave.h"
#include "MyApp.h"
#include "TabPanel.h"
#include "ToolSupport.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/icon.h>
#include <wx/sizer.h>

#include <cstdio>

namespace
{
// Fixed IDs, so the event table's EVT_BUTTON entries match the buttons made in the constructor.
enum
{
    ID_RESTORE = 6000,
    ID_OK = 6001,
    ID_CANCEL = 6002,
    ID_APPLY = 6003,
    ID_PANEL = 8001,
};
const char* const kIconPath = "Res/OMPanSet.png";
}

wxBEGIN_EVENT_TABLE(SetDialog, wxDialog)
    EVT_CLOSE(SetDialog::OnClose)
    EVT_BUTTON(ID_RESTORE, SetDialog::OnRestoreDefaults)
    EVT_BUTTON(ID_OK, SetDialog::OnOK)
    EVT_BUTTON(ID_CANCEL, SetDialog::OnCancel)
    EVT_BUTTON(ID_APPLY, SetDialog::OnApply)
wxEND_EVENT_TABLE()

SetDialog::SetDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, title, pos, size, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX, "dialog")
{
    const wxBitmap iconImage = ToolSupport::LoadBitmapQuietly(kIconPath, wxBITMAP_TYPE_PNG);
    // When the bitmap does not load, no icon is set and the window keeps its default.
    if (iconImage.IsOk())
    {
        wxIcon icon;
        icon.CopyFromBitmap(iconImage);
        SetIcon(icon);
    }
    SetTitle(ToolSupport::Tr("触摸识别设置"));

    m_pRestoreButton = new wxButton(this, ID_RESTORE, ToolSupport::Tr("恢复默认值"), wxDefaultPosition,
                                    wxDefaultSize, 0, wxDefaultValidator, "button");
    m_pOKButton = new wxButton(this, ID_OK, ToolSupport::Tr("确定"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "button");
    m_pCancelButton = new wxButton(this, ID_CANCEL, ToolSupport::Tr("取消"), wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "button");
    m_pApplyButton = new wxButton(this, ID_APPLY, ToolSupport::Tr("应用"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "button");
    m_pPanel = new TabPanel(this, ID_PANEL);
    ToolSupport::SetDialogKeys(*this, *m_pOKButton, ID_CANCEL);

    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(m_pPanel, 1, wxEXPAND | wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The button row is at least 420 pixels wide, whatever the length of the labels in the chosen
    // language.
    row->SetMinSize(420, -1);
    row->Add(m_pRestoreButton, 0, wxLEFT, 20);
    row->Add(m_pOKButton, 0, wxLEFT | wxRIGHT, 10);
    row->Add(m_pCancelButton, 0, wxLEFT | wxRIGHT, 10);
    row->Add(m_pApplyButton, 0, wxRIGHT, 20);
    box->Add(row, 0, wxALL, 5);
    SetSizer(box);
    // Fit sizes the dialog to the sizer's minimum before the first layout.
    box->Fit(this);
    Layout();
}

// DialogGone ignores a dialog the app no longer holds, so this second call after End does nothing.
// It still covers a destruction that did not go through End.
SetDialog::~SetDialog() { wxGetApp().DialogGone(this); }

void SetDialog::ChangeCursor(int value)
{
    std::printf("in SetDialog::ChangeCursor\n");
    m_pPanel->ChangeCursor(value);
}

void SetDialog::End()
{
    // The app drops its pointer and the single-instance checker before the dialog goes, so late
    // reports and a new copy of the tool find neither.
    wxGetApp().DialogGone(this);
    // An open box leaves its modal loop first.
    ToolSupport::EndModalChildren(*this);
    // Destroy on a top-level window is deferred, which is why GetDialog also checks
    // IsScheduledForDestruction.
    Destroy();
}

void SetDialog::StopAndEnd()
{
    // Stopping the data advise ends the service's size test before the window goes.
    wxGetApp().Advise(false, kItemData);
    End();
}

void SetDialog::OnClose(wxCloseEvent&) { StopAndEnd(); }

void SetDialog::OnCancel(wxCommandEvent&) { StopAndEnd(); }

void SetDialog::OnRestoreDefaults(wxCommandEvent&) { m_pPanel->RestoreDefaults(); }

void SetDialog::OnOK(wxCommandEvent&)
{
    // The file is taken before the service hears anything: a save that
    // another program's hold refuses is told, nothing is sent, and the
    // dialog stays for another try or Cancel.
    bool stored = false;
    {
        // The scope ends the save, closing the file, before any message box appears. The file is
        // not held while the user reads the box.
        CDriverSetSave save(kConfigPath, wxGetApp().WorkType());
        if (save.Possible())
        {
            // The test is stopped before the values are written, so the service does not run it
            // during the write.
            wxGetApp().Advise(false, kItemData);
            m_pPanel->Save(save);
            stored = save.Commit();
            if (!stored)
                // The size test was ended: it goes on with the open dialog.
                wxGetApp().Advise(true, kItemData);
        }
    }
    if (!stored)
    {
        ToolSupport::ShowSaveFailed(this);
        return;
    }
    // The save item is advised only after a successful commit. The dialog then ends without
    // restarting the test.
    wxGetApp().Advise(true, kItemSave);
    End();
}

// Apply only changes the panel's state; nothing reaches the file here.
void SetDialog::OnApply(wxCommandEvent&) { m_pPanel->Apply(); }
