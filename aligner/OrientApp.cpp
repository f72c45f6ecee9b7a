/*
 * Runs the aligner as a wx application. OnInit makes output line-buffered, enters the work folder,
 * picks a language and refuses a second instance. It then needs a work type and a connection to
 * the service before it shows the OrientDialog; any failure returns false and the app ends. The
 * client made by ConnectToServer carries Advise calls to the service, and the destructor deletes
 * it. GetDialog hides a dialog already scheduled for destruction, and DialogGone clears the
 * pointer once that dialog goes.
 */
#include "OrientApp.h"

#include "IPCTopics.h"
#include "InstallFolders.h"
#include "MyClient.h"
#include "OrientDialog.h"
#include "ToolSupport.h"

#include <wx/image.h>
#include <wx/intl.h>

#include <cstdio>

namespace
{
const char* const kWorkFolder = kNucFolder;
const char* const kLockName = "aligner";
const char* const kLockFolder = "/tmp";
const char* const kHost = "127.0.0.1";
const char* const kAboutLine = "aligner 屏幕校准工具 0.1";
// Global/CurrentRun/TYPE is read through a buffer of this size.
const int kWorkTypeBuffer = 30;
}

OrientApp::OrientApp() : m_checker(kLockName, kLockFolder) {}

OrientApp::~OrientApp()
{
    // A leaving client says so: the service ends the calibration at once.
    delete m_pClient;
    m_pClient = nullptr;
    delete m_pLocale;
    m_pLocale = nullptr;
}

bool OrientApp::OnInit()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ToolSupport::EnterWorkFolder(kWorkFolder);
    // When the system language cannot be set up, US English is tried instead.
    if (!SetLanguage(wxLocale::GetSystemLanguage()))
        SetLanguage(wxLANGUAGE_ENGLISH_US);
    wxImage::AddHandler(new wxPNGHandler);

    if (ToolSupport::AnotherInstanceRuns(m_checker))
        return false;

    // Without a running board the tool ends anyway: it must not connect
    // first, which would end another tool's conversation.
    const wxString workType = ToolSupport::ReadWorkType(kWorkTypeBuffer);
    if (workType.empty())
    {
        std::printf("workType:\n");
        ToolSupport::ShowNoHardware();
        return false;
    }

    if (!ConnectToServer())
    {
        ToolSupport::ShowNoHardware();
        return false;
    }

    m_strWorkType = workType;
    std::printf("workType:%s\n", static_cast<const char*>(m_strWorkType.mb_str()));

    m_pDialog = new OrientDialog(nullptr, wxID_ANY, "gg");
    m_pDialog->Centre(wxBOTH);
    m_pDialog->Show();
    return true;
}

bool OrientApp::SetLanguage(int language) { return ToolSupport::SetLanguage(m_pLocale, language); }

bool OrientApp::ConnectToServer()
{
    const int port = ToolSupport::ReadPort();
    const wxString service = wxString::Format("%d", port);
    m_pClient = new MyClient;
    m_pClient->Connect(kHost, service, IPCTopic::kOrient);
    std::printf("port %d", port);
    // A failed Connect leaves m_pConnection null; the client object stays for the destructor to
    // delete.
    if (!m_pClient->m_pConnection)
    {
        std::printf("Failed to make connection to server\n");
        return false;
    }
    std::fflush(stdout);
    return true;
}

void OrientApp::Advise(bool start, int n)
{
    if (m_pClient)
        m_pClient->Advise(start, n);
}

OrientDialog* OrientApp::GetDialog() const
{
    // A dialog scheduled for destruction still has a valid pointer for a while; callers get null
    // for it.
    if (!m_pDialog || IsScheduledForDestruction(m_pDialog))
        return nullptr;
    return m_pDialog;
}

void OrientApp::DialogGone(const OrientDialog* dialog)
{
    if (m_pDialog == dialog)
        m_pDialog = nullptr;
}

int OrientApp::FilterEvent(wxEvent& event)
{
    return ToolSupport::FilterAboutKey(event, ToolSupport::Tr(kAboutLine));
}
