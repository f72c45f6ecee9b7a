#pragma once

#include <wx/app.h>
#include <wx/snglinst.h>
#include <wx/string.h>

class MyClient;
class OrientDialog;
class wxLocale;

// The calibration tool: start-up, the conversation with the service and
// the mode dialog that the rest hangs off.
class OrientApp : public wxApp
{
public:
    OrientApp();
    ~OrientApp() override;

    bool OnInit() override;
    int FilterEvent(wxEvent& event) override;

    bool SetLanguage(int language);
    bool ConnectToServer();
    void Advise(bool start, int n);

    // The mode dialog while it lives; null once it is gone or going.
    OrientDialog* GetDialog() const;
    // Called by the dialog as it is destroyed.
    void DialogGone(const OrientDialog* dialog);

    wxLocale* m_pLocale = nullptr;
    OrientDialog* m_pDialog = nullptr;
    MyClient* m_pClient = nullptr;
    wxString m_strWorkType;
    wxSingleInstanceChecker m_checker;
};

wxDECLARE_APP(OrientApp);
