#include "KVBoardApp.h"

#include "InstallFolders.h"
#include "KVBoardNotifyBase.h"
#include "KVBoardWorkBase.h"
#include "ProgramLanguage.h"

#include <wx/filefn.h>
#include <wx/gdicmn.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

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
}

wxBEGIN_EVENT_TABLE(CKVBoardApp, wxApp)
    EVT_SOCKET(ID_SOFT_SOCKET, CKVBoardApp::OnSocketEvent)
    EVT_MENU(ID_START_WHITEBOARD, CKVBoardApp::OnStartWhiteboard)
    EVT_MENU(ID_RUN_ORIENT, CKVBoardApp::OnRunOrient)
    EVT_MENU(ID_RUN_NOTTOUCH, CKVBoardApp::OnRunNotTouch)
    EVT_MENU(ID_START_RELEASE_TIMER, CKVBoardApp::OnStartTimer)
    EVT_MENU(ID_START_SIDEKEY_TIMER, CKVBoardApp::OnStartTimer)
    EVT_TIMER(ID_TIMER_RELEASE, CKVBoardApp::OnTimer)
    EVT_TIMER(ID_TIMER_SIDEKEY, CKVBoardApp::OnTimer)
    EVT_TIMER(ID_TIMER_LINK, CKVBoardApp::OnLinkRetry)
wxEND_EVENT_TABLE()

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

void CKVBoardApp::PostCommand(int kind)
{
    static const int ids[] = {ID_START_WHITEBOARD, ID_RUN_ORIENT, ID_START_RELEASE_TIMER, ID_START_SIDEKEY_TIMER,
                              ID_RUN_NOTTOUCH};
    if (kind < 0 || kind >= static_cast<int>(sizeof(ids) / sizeof(ids[0])))
        return;
    QueueEvent(new wxCommandEvent(wxEVT_MENU, ids[kind]));
}

void CKVBoardApp::StopTimer(int which)
{
    // Queued behind any start posted before it, so the stop wins.
    CallAfter([this, which] {
        if (which == TIMER_RELEASE)
            m_timerRelease.Stop();
        else if (which == TIMER_SIDEKEY)
            m_timerSidekey.Stop();
    });
}

void CKVBoardApp::GetScreenSize(int& width, int& height)
{
    width = m_iScreenWidth.load();
    height = m_iScreenHeight.load();
}

bool CKVBoardApp::RefreshScreenSize()
{
    // The whole X screen, every monitor of an extended desktop, as the
    // calibration tool draws its targets on it.
    const int width = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    const int height = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
    if (width <= 0 || height <= 0)
        return false;
    const bool changed = m_iScreenWidth.exchange(width) != width;
    return m_iScreenHeight.exchange(height) != height || changed;
}

void CKVBoardApp::OnStartTimer(wxCommandEvent& event)
{
    if (event.GetId() == ID_START_RELEASE_TIMER)
        m_timerRelease.StartOnce(RELEASE_TIMER_MS);
    else if (event.GetId() == ID_START_SIDEKEY_TIMER)
        m_timerSidekey.StartOnce(SIDEKEY_TIMER_MS);
}

void CKVBoardApp::OnTimer(wxTimerEvent& event)
{
    const int which = event.GetId() == ID_TIMER_RELEASE   ? TIMER_RELEASE
                      : event.GetId() == ID_TIMER_SIDEKEY ? TIMER_SIDEKEY
                                                          : -1;
    std::lock_guard<std::recursive_mutex> lock(m_workMutex);
    if (m_pWork && which >= 0)
        m_pWork->QueueTimerEvent(which);
}

void CKVBoardApp::LogLine(int mode, const wxString& text, int value)
{
    std::printf("**KVLog**%s", static_cast<const char*>(text.mb_str()));
    if (mode == 1)
        std::printf("----->  :%d", value);
    else if (mode == 2)
        std::printf("----->  :%s", value ? "True" : "False");
    std::printf("\n");
}
