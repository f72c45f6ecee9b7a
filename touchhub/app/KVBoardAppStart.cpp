// The application object's start and end: it makes the IPC server and the
// hot-plug thread at start-up and ends them, the board first, at exit.
#include "KVBoardApp.h"

#include "ConfigPath.h"
#include "ConfigXML.h"
#include "InstallFolders.h"
#include "KVBoardNotifyBase.h"
#include "KVBoardWorkBase.h"
#include "KVMorvaneIPC.h"
#include "ProgramLanguage.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>

namespace
{
const char* const kWorkFolder = kNukFolder;
const char* const kLockName = "CKVBoardAppNUk";

wxString& LockFolder()
{
    static wxString folder = "/tmp";
    return folder;
}

// Runs on the main thread (wx defers it from the signal): OnExit then ends
// everything in order.
void OnTermSignal(int)
{
    if (wxTheApp)
        wxTheApp->ExitMainLoop();
}

CKVBoardWorkBase* DefaultFactory(int boardType) { return CKVBoardWorkBase::CreateWorkThread(boardType); }
bool DefaultCreate(CKVBoardWorkBase* work) { return work->Create() == wxTHREAD_NO_ERROR; }
bool DefaultRun(CKVBoardWorkBase* work) { return work->Run() == wxTHREAD_NO_ERROR; }

// SendToClient comes from the work thread; the server comes and goes on the main thread.
std::mutex s_serverMutex;
}


CKVBoardApp::CKVBoardApp()
    : m_timerRelease(this, ID_TIMER_RELEASE),
      m_timerSidekey(this, ID_TIMER_SIDEKEY),
      m_timerLink(this, ID_TIMER_LINK),
      m_pfnFactory(DefaultFactory),
      m_pfnCreate(DefaultCreate),
      m_pfnRun(DefaultRun)
{
    m_pChecker = new wxSingleInstanceChecker(kLockName, LockFolder());
    SetBoardServices(this);
    SetWorkCommandSink(this);
}

CKVBoardApp::~CKVBoardApp()
{
    OnExit();
    SetBoardServices(nullptr);
    SetWorkCommandSink(nullptr);
    delete m_pLocale;
    m_pLocale = nullptr;
    delete m_pChecker;
    m_pChecker = nullptr;
}

void CKVBoardApp::SetLockFolder(const wxString& folder) { LockFolder() = folder; }

void CKVBoardApp::SetWorkHooks(WorkFactory factory, WorkStep create, WorkStep run)
{
    m_pfnFactory = factory ? factory : DefaultFactory;
    m_pfnCreate = create ? create : DefaultCreate;
    m_pfnRun = run ? run : DefaultRun;
}

void CKVBoardApp::OnInitCmdLine(wxCmdLineParser&) {}

bool CKVBoardApp::OnCmdLineParsed(wxCmdLineParser&) { return true; }

bool CKVBoardApp::OnInit()
{
    {
        // Not installed (tests, development) this fails and the current folder
        // stays; wx's error would otherwise pop up as a box at SetupLogging.
        wxLogNull quiet;
        wxSetWorkingDirectory(kWorkFolder);
    }

    if (!SetLanguage(wxLocale::GetSystemLanguage()))
        SetLanguage(wxLANGUAGE_ENGLISH_US);
    // Decimal texts use a point everywhere from here on. Set once, here on
    // the main thread (after the locale above): setlocale is not safe while
    // other threads read numbers.
    std::setlocale(LC_NUMERIC, "C");

    if (m_pChecker->IsAnotherRunning())
    {
        wxMessageBox(wxGetTranslation(wxString::FromUTF8("touchhub服务已经在运行! ")), "Message",
                     wxOK | wxCENTRE, nullptr);
        return false;
    }

    RefreshScreenSize();

    LogLine(0, "ZU_Driver", 0);

    SetupLogging();
    WarnOfWayland();
    // From here on an end request waits for the loop and then runs OnExit.
    SetSignalHandler(SIGTERM, OnTermSignal);
    SetSignalHandler(SIGINT, OnTermSignal);
    if (!StartIPCServer())
        return false;
    return StartNotifier();
}

int CKVBoardApp::OnExit()
{
    m_bExiting = true;
    m_timerLink.Stop();
    EndRunningWork();
    StopIPCServer();
    CloseSoftLink();
    DestroyDualSock();
    StopNotifier();
    // A device that arrived while the hot-plug thread was ending.
    EndRunningWork();
    return 0;
}

bool CKVBoardApp::SetLanguage(int language)
{
    delete m_pLocale;
    // wx reports a system language it has no locale for as unknown: that counts as failed.
    m_pLocale = ProgramLanguage::NewLocale(language);
    if (ProgramLanguage::AddCatalog(m_pLocale, ProgramLanguage::kCatalog))
    {
        std::printf("**KVLog**Successfully set the Program language\n");
        return true;
    }
    std::printf("**KVLog**Failed to set the Program language\n");
    return ProgramLanguage::AddCatalog(m_pLocale, ProgramLanguage::kFallbackCatalog);
}

void CKVBoardApp::WarnOfWayland()
{
    // The pointer goes through XTest: under Wayland only the X programs
    // that XWayland runs see it, and nothing else tells the user.
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((type && std::strcmp(type, "wayland") == 0) || (wayland && *wayland))
    {
        std::printf("**KVLog**This is a Wayland session: touchhub needs an X11 session, only X programs will follow "
                    "the board\n");
        std::fflush(stdout);
    }
}

bool CKVBoardApp::SetupLogging()
{
    delete wxLog::SetActiveTarget(new wxLogStream(&std::cout));
    wxLog::SetTimestamp("%Y-%m-%d %H:%M:%S");
    wxLog::SetLogLevel(7);
    for (const char* mask : {"LogInfo", "KEWork", "IPC", "Event", "workThread", "DevNotify", "Orient", "Sidekey",
                             "CConversion"})
        wxLog::AddTraceMask(mask);
    return true;
}

bool CKVBoardApp::StartNotifier()
{
    CKVBoardNotifyBase* notify = CreateBoardNotify(*this);
    if (!notify)
        return false;
    if (!notify->Create() || !notify->RegisterDevices())
    {
        delete notify;
        return false;
    }
    AddBoards(*notify);
    if (!notify->Run())
    {
        delete notify;
        return false;
    }
    m_pNotify = notify;
    return true;
}

void CKVBoardApp::AddBoards(CKVBoardNotifyBase&) {}

void CKVBoardApp::StopNotifier()
{
    if (!m_pNotify)
        return;
    m_pNotify->StopAndWait();
    delete m_pNotify;
    m_pNotify = nullptr;
}

bool CKVBoardApp::StartIPCServer()
{
    int port = 4869;
    {
        CConfigXML config;
        config.LoadForReading(kConfigPath);
        config.GetInt("Global", "port", "num", port, 4869);
        config.Close();
    }
    const wxString service = wxString::Format("%d", port);
    std::lock_guard<std::mutex> lock(s_serverMutex);
    delete m_pIPCServer;
    m_pIPCServer = new CKVMorvaneIPC(this);
    std::printf("**KVLog**DriverIPCPortNum>> %d\n", port);
    std::fflush(stdout);
    if (m_pIPCServer->Create(service))
        return true;
    delete m_pIPCServer;
    m_pIPCServer = nullptr;
    std::printf("IPC ERROR\n");
    std::fflush(stdout);
    return false;
}

void CKVBoardApp::StopIPCServer()
{
    std::lock_guard<std::mutex> lock(s_serverMutex);
    delete m_pIPCServer;
    m_pIPCServer = nullptr;
}

void CKVBoardApp::SendToClient(const wxString& text)
{
    std::lock_guard<std::mutex> lock(s_serverMutex);
    if (m_pIPCServer)
        m_pIPCServer->SendToClient(text);
}
