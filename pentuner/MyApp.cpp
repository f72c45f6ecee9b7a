#include "MyApp.h"

#include "AdviseItems.h"
#include "BoardList.h"
#include "ConfigPath.h"
#include "ConfigXML.h"
#include "IPCTopics.h"
#include "InstallFolders.h"
#include "MyClient.h"
#include "ServiceProbe.h"
#include "SetDialog.h"
#include "ToolSupport.h"

#include <wx/image.h>
#include <wx/intl.h>

#include <cstdio>
#include <cstring>

namespace
{
const char* const kWorkFolder = kNukFolder;
const char* const kLockName = "pentuner";
const char* const kLockFolder = "/tmp";
const char* const kHost = "localhost";
const char* const kAboutLine = "pentuner 触摸识别设置工具 0.1";
// This tool waits longer between load attempts while the service saves.
const int kLoadPauseMs = 200;
}

MyApp::MyApp() : m_pChecker(std::make_unique<wxSingleInstanceChecker>(kLockName, kLockFolder)) {}

MyApp::~MyApp()
{
    // A leaving client says so: the service ends the size test at once.
    delete m_pClient;
    m_pClient = nullptr;
    delete m_pLocale;
    m_pLocale = nullptr;
}

bool MyApp::OnInit()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    CConfigXML::SetLoadPause(kLoadPauseMs);
    wxInitAllImageHandlers();
    ToolSupport::EnterWorkFolder(kWorkFolder);
    if (!SetLanguage(wxLocale::GetSystemLanguage()))
        SetLanguage(wxLANGUAGE_ENGLISH_US);

    if (ToolSupport::AnotherInstanceRuns(*m_pChecker))
        return false;

    // A tool that ends anyway decides it before connecting, which would end
    // another tool's conversation. In the order of a connection first: a
    // service that does not listen is the no-hardware case, one that does
    // runs no board with size settings (or none at all).
    if (!IsSupportedBoard())
    {
        if (ServiceListens(ToolSupport::ReadPort()))
            ShowNoTouchSettings();
        else
            ToolSupport::ShowNoHardware();
        return false;
    }

    if (!ConnectToServer())
    {
        ToolSupport::ShowNoHardware();
        return false;
    }

    m_pDialog = new SetDialog(nullptr, wxID_ANY, wxEmptyString);
    SetTopWindow(m_pDialog);
    m_pDialog->Centre(wxBOTH);
    m_pDialog->Show();
    Advise(true, kItemData);
    return true;
}

int MyApp::OnExit() { return 0; }

void MyApp::ShowNoTouchSettings()
{
    ToolSupport::ShowMessage(ToolSupport::Tr("不需要进行触摸设置"), wxOK | wxCENTRE);
}

bool MyApp::SetLanguage(int language) { return ToolSupport::SetLanguage(m_pLocale, language); }

bool MyApp::ConnectToServer()
{
    const wxString service = wxString::Format("%d", ToolSupport::ReadPort());
    std::printf("aa\n");
    m_pClient = new MyClient;
    m_pClient->Connect(kHost, service, IPCTopic::kDriversSet);
    if (!m_pClient->m_pConnection)
    {
        std::printf("Failed to make connection to server\n");
        return false;
    }
    return true;
}

bool MyApp::IsSupportedBoard()
{
    const wxString type = ToolSupport::ReadWorkType(sizeof m_szWorkType);
    std::memset(m_szWorkType, 0, sizeof m_szWorkType);
    std::strncpy(m_szWorkType, type.mb_str(), sizeof m_szWorkType - 1);
    return FindWorkType(m_szWorkType).sizeSettings;
}

void MyApp::Advise(bool start, const wxString& item)
{
    if (m_pClient && m_pClient->m_pConnection)
        m_pClient->Advise(start, item);
}

void MyApp::ChangeCursor(int value)
{
    if (SetDialog* dialog = GetDialog())
        dialog->ChangeCursor(value);
}

SetDialog* MyApp::GetDialog() const
{
    if (!m_pDialog || IsScheduledForDestruction(m_pDialog))
        return nullptr;
    return m_pDialog;
}

void MyApp::DialogGone(const SetDialog* dialog)
{
    if (m_pDialog != dialog || !dialog)
        return;
    m_pDialog = nullptr;
    m_pChecker.reset();
}

void MyApp::CloseDialog()
{
    if (SetDialog* dialog = GetDialog())
        dialog->End();
}

int MyApp::FilterEvent(wxEvent& event)
{
    return ToolSupport::FilterAboutKey(event, ToolSupport::Tr(kAboutLine));
}
