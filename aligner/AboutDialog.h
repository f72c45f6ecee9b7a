/*
 * Declares the about box: four static lines, an OK button and a logo bitmap the dialog owns, laid
 * out by DoLayout and painted by OnPaint. OK and closing both go through End, which ends a modal
 * loop before destroying the box.
 */
#pragma once

#include <wx/dialog.h>

#include <memory>

class wxBitmap;
class wxButton;
class wxStaticText;

// The about box: the logo above four lines of text and OK.
class AboutDialog : public wxDialog
{
public:
    AboutDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);
    ~AboutDialog() override;

    void InitState();
    void DoLayout();

    wxStaticText* m_pLine1 = nullptr;
    wxStaticText* m_pLine2 = nullptr;
    wxStaticText* m_pLine3 = nullptr;
    wxStaticText* m_pLine4 = nullptr;
    wxButton* m_pOKButton = nullptr;
    std::unique_ptr<wxBitmap> m_pLogo;

private:
    void OnOK(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void End();

    wxDECLARE_EVENT_TABLE();
};
