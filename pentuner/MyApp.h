#pragma once

#include <wx/app.h>
#include <wx/snglinst.h>

#include <memory>

class MyClient;
class SetDialog;
class wxLocale;

// The touch-size settings tool: connects to the service on "DriversSet",
// opens the settings dialog and relays the size reports to it.
class MyApp : public wxApp
{
public:
    MyApp();
    ~MyApp() override;

    bool OnInit() override;
    int OnExit() override;
    int FilterEvent(wxEvent& event) override;

    bool SetLanguage(int language);
    bool ConnectToServer();
    bool IsSupportedBoard();
    void Advise(bool start, const wxString& item);
    void ChangeCursor(int value);

    // The open dialog, null once it is gone or going.
    SetDialog* GetDialog() const;
    // Called by the dialog as it ends, so that late reports do not reach it.
    void DialogGone(const SetDialog* dialog);
    void CloseDialog();
    const char* WorkType() const { return m_szWorkType; }

private:
    // The box of a running board that has no size settings.
    static void ShowNoTouchSettings();

    char m_szWorkType[20] = {};
    // Let go as the dialog ends: a copy started the moment the window has
    // gone must not find this one still running while it winds down.
    std::unique_ptr<wxSingleInstanceChecker> m_pChecker;
    wxLocale* m_pLocale = nullptr;
    SetDialog* m_pDialog = nullptr;
    MyClient* m_pClient = nullptr;
};

wxDECLARE_APP(MyApp);
