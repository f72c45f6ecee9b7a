#pragma once

#include "SideKeySettings.h"

#include <wx/dialog.h>

class SideKeyWin;
class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;

// The settings dialog: soft side keys on or off, the pen-tray key 4 choice
// on NUK boards, and Set, which starts the key matching.
class MainDialog : public wxDialog
{
public:
    enum
    {
        ID_OK = 7001,
        ID_CANCEL = 7002,
        ID_SET = 7003,
        ID_CHECK = 7004,
        ID_BLUEPEN = 7005,
        ID_ERASER = 7006,
    };

    MainDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
    ~MainDialog() override;

    void DoLayout();
    void CloseDialog();

    void OnOK(wxCommandEvent& event);
    void OnSet(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCheck(wxCommandEvent& event);
    void OnBluePen(wxCommandEvent& event);
    void OnEraser(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);

    SideKeyWin* m_pKeyWin = nullptr;
    int m_iEnable = 0;
    int m_iEnableSaved = 0;
    int m_iKeyPen = 0;
    int m_iKeyPenSaved = 0;
    wxStaticBox* m_pGroupBox = nullptr;
    wxCheckBox* m_pCheckBox = nullptr;
    wxButton* m_pOKButton = nullptr;
    wxButton* m_pCancelButton = nullptr;
    wxButton* m_pSetButton = nullptr;
    wxStaticBox* m_pKeyPenBox = nullptr;
    wxRadioButton* m_pBluePenRadio = nullptr;
    wxRadioButton* m_pEraserRadio = nullptr;
    wxStaticText* m_pKeyText = nullptr;

private:
    // Stores what the press asks for; false (and a message box) when the
    // file could not be written. Announces stored values to the service.
    bool StoreAndAnnounce(const CSideKeySettings::Store& what);
    void SyncMembers();

    std::string m_strWorkType;
    CSideKeySettings m_settings;

    wxDECLARE_EVENT_TABLE();
};
