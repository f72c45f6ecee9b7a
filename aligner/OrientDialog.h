#pragma once

#include <wx/dialog.h>

class OrientWin;
class wxButton;
class wxRadioButton;
class wxStaticBitmap;
class wxStaticBox;

// The mode dialog: the calibration modes of the running board, a preview of
// the chosen layout, About, OK (start) and Cancel.
class OrientDialog : public wxDialog
{
public:
    OrientDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    ~OrientDialog() override;

    void InitState();
    void LayoutByWorkType();
    void CloseDialog();

    // The target window that OK opened, null before.
    OrientWin* GetTargetWindow() const { return m_pTargetWin; }

    wxStaticBox* m_pGroupBox = nullptr;
    wxRadioButton* m_pRadio4 = nullptr;
    wxRadioButton* m_pRadio12 = nullptr;
    wxRadioButton* m_pRadio9 = nullptr;
    wxRadioButton* m_pRadio20 = nullptr;
    wxStaticBitmap* m_pPreview = nullptr;
    wxButton* m_pAboutButton = nullptr;
    wxButton* m_pOKButton = nullptr;
    wxButton* m_pCancelButton = nullptr;
    int m_iCount = 9;

private:
    void OnClose(wxCloseEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnPoints4(wxCommandEvent& event);
    void OnPoints9(wxCommandEvent& event);
    void OnPoints12(wxCommandEvent& event);
    void OnPoints20(wxCommandEvent& event);
    void ShowPreview(int count);
    // The mode button of a point count; null for a count the dialog has none of.
    wxRadioButton* RadioOf(int count) const;

    OrientWin* m_pTargetWin = nullptr;

    wxDECLARE_EVENT_TABLE();
};
