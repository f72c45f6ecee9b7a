#pragma once

#include <wx/dialog.h>

class TabPanel;
class wxButton;

// The size settings dialog: the recognition panel and four buttons.
class SetDialog : public wxDialog
{
public:
    SetDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
    ~SetDialog() override;

    void ChangeCursor(int value);
    // Destroys the dialog without saving or sending anything.
    void End();

private:
    void OnClose(wxCloseEvent& event);
    void OnRestoreDefaults(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void StopAndEnd();

    TabPanel* m_pPanel = nullptr;
    wxButton* m_pRestoreButton = nullptr;
    wxButton* m_pOKButton = nullptr;
    wxButton* m_pCancelButton = nullptr;
    wxButton* m_pApplyButton = nullptr;

    wxDECLARE_EVENT_TABLE();
};
