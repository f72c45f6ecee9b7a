#pragma once

#include <wx/app.h>
#include <wx/snglinst.h>
#include <wx/string.h>

class MainDialog;
class MyClient;
class wxLocale;

// The side-key tool: start-up, the conversation with the service on topic
// "SideKey" and the settings dialog that the rest hangs off.
class SideKeyApp : public wxApp
{
public:
    SideKeyApp();
    ~SideKeyApp() override;

    bool OnInit() override;
    int FilterEvent(wxEvent& event) override;

    bool SetLanguage(int language);
    bool ConnectToServer();
    void Advise(int n, bool start);
    void SetKeyCount();
    void CloseDialog();

    // The settings dialog while it lives; null once it is gone or going.
    MainDialog* GetDialog() const;
    // Called by the dialog as it is destroyed.
    void DialogGone(const MainDialog* dialog);

    wxString m_strWorkType;
    int m_iKeyCount = 4;
    MainDialog* m_pDialog = nullptr;
    wxSingleInstanceChecker m_checker;
    MyClient* m_pClient = nullptr;
    wxLocale* m_pLocale = nullptr;
};

wxDECLARE_APP(SideKeyApp);
