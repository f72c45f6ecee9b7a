#pragma once

#include "BoardLifecycle.h"
#include "BoardServices.h"
#include "DeviceInfo.h"
#include "IPCServerHost.h"
#include "WorkCommandSink.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/intl.h>
#include <wx/snglinst.h>
#include <wx/socket.h>
#include <wx/timer.h>

#include <atomic>
#include <mutex>

class CKVMorvaneIPC;
class CKVBoardNotifyBase;
class CKVBoardWorkBase;
class CKVBoardIPCSock;
class CKVBoardDualSock;
class CDeviceBase;
class wxCmdLineParser;

// Identifiers of the application's event table.
enum
{
    ID_SOFT_SOCKET = 2000,
    ID_START_WHITEBOARD = 6001,
    ID_RUN_ORIENT = 6002,
    ID_TIMER_RELEASE = 6004,
    ID_TIMER_SIDEKEY = 6005,
    ID_START_RELEASE_TIMER = 6007,
    ID_START_SIDEKEY_TIMER = 6008,
    ID_RUN_NOTTOUCH = 6010,
    ID_TIMER_LINK = 6011,   // retries a UDP link that could not be bound
};

// The service's application object: a wxApp without a window. It owns the
// IPC server, the links to the whiteboard application, the hot-plug thread
// and the running board work thread. Those reach it only through the
// interfaces it implements, and what they reach never calls back into the
// one that called: KVBoardAppStart.cpp alone makes and ends them, and the
// running work, timers and screen size (KVBoardApp.cpp) call none of them.
class CKVBoardApp : public wxApp,
                    public CBoardServices,
                    public CWorkCommandSink,
                    public CBoardLifecycle,
                    public CIPCServerHost
{
public:
    CKVBoardApp();
    ~CKVBoardApp() override;

    bool OnInit() override;
    int OnExit() override;
    // The service reads no arguments: extra ones must not end it.
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    // Start-up (main thread, from OnInit).
    bool SetLanguage(int language);
    bool SetupLogging();
    // One console line when the session is Wayland's, where XTest reaches only X programs.
    static void WarnOfWayland();
    bool StartIPCServer();
    void StopIPCServer();       // deletes the server, if any
    bool StartNotifier();
    void StopNotifier();        // asks the hot-plug thread to end, waits, deletes it
    // Boards served beyond the shipped table; the shipped service adds none.
    virtual void AddBoards(CKVBoardNotifyBase& notify);

    // Board lifecycle (hot-plug thread, under the notifier's lock).
    bool CreateWorkThread(int boardType, CDeviceBase* device) override;
    bool DestoryWorkThread(const DeviceInfo& info) override;
    void SetContactCount(int n) override;

    // The IPC server's host (main thread, KVBoardAppIPC.cpp).
    void RemoveDevice(const DeviceInfo& info);
    void EnumerateCameras() override;
    bool ReleaseRunningCamera() override;   // RemoveDevice with the running camera's record

    // The running work thread for the main thread's request handlers.
    bool IsWorkRunning() override;
    bool SendWorkCommand(int code, int value) override;
    int RunningBoardType() override;

    // Helpers for work threads (any thread).
    void PostCommand(int kind) override;
    void SendToClient(const wxString& text) override;            // KVBoardAppStart.cpp
    void OnSend(const char* bytes, int length) override;         // KVBoardAppLinks.cpp
    void SendConnectToSoft(bool on) override;                    // KVBoardAppLinks.cpp
    bool CreateDualSock(int port) override;                      // KVBoardAppLinks.cpp
    void SendDualPointer(int cmd, int x, int y) override;        // KVBoardAppLinks.cpp
    void SendDualValues(int a, int b, int c, int d) override;    // KVBoardAppLinks.cpp
    void DestroyDualSock() override;                             // KVBoardAppLinks.cpp
    void ReloadConversion() override;
    void StopTimer(int which) override;
    void GetScreenSize(int& width, int& height) override;
    // Main thread: reads the whole-screen size into the cache that the work
    // thread reads; true when it changed.
    bool RefreshScreenSize();
    // Hands a rebuild of its conversion to the running work thread.
    void PostConversionReload();
    static void LogLine(int mode, const wxString& text, int value);

    // UDP link (KVBoardAppLinks.cpp).
    bool ConnectSoftIPC();
    // Creates the UDP link in m_pIPCSocket (an existing one is reused) and
    // opens it; false, with no link left, when Open fails or the exit has
    // begun. Called from the hot-plug thread inside CreateWorkThread, and
    // from any thread's send that finds no link.
    bool OpenSoftLink();
    // As above; created tells whether this call made the link.
    bool OpenSoftLink(bool& created);
    // Deletes the UDP link, if any (hot-plug thread, DestoryWorkThread; OnExit).
    void CloseSoftLink();
    // Any thread: the main thread tries to bind the link again, with a
    // growing pause, while a board runs and the link is missing.
    void ScheduleLinkRetry();
    void OnLinkRetry(wxTimerEvent& event);

    // Command, timer and socket events (main thread).
    void OnStartWhiteboard(wxCommandEvent& event);   // KVBoardAppLinks.cpp
    void OnRunOrient(wxCommandEvent& event);         // KVBoardAppLinks.cpp
    void OnRunNotTouch(wxCommandEvent& event);       // KVBoardAppLinks.cpp
    void OnStartTimer(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnSocketEvent(wxSocketEvent& event);        // KVBoardAppLinks.cpp

    // Test seams: the factory and the two thread steps that CreateWorkThread
    // uses (the board factory, wxThread::Create and wxThread::Run by default).
    using WorkFactory = CKVBoardWorkBase* (*)(int boardType);
    using WorkStep = bool (*)(CKVBoardWorkBase* work);
    void SetWorkHooks(WorkFactory factory, WorkStep create, WorkStep run);
    // Lock folder of the single-instance check ("/tmp"), read by the constructor.
    static void SetLockFolder(const wxString& folder);

    wxTimer m_timerRelease;
    wxTimer m_timerSidekey;
    wxTimer m_timerLink;
    CKVMorvaneIPC* m_pIPCServer = nullptr;
    CKVBoardNotifyBase* m_pNotify = nullptr;
    CKVBoardWorkBase* m_pWork = nullptr;       // guarded by m_workMutex
    // Set by whichever thread opens the link (a board's send may), read by others.
    std::atomic<CKVBoardIPCSock*> m_pIPCSocket{nullptr};
    CKVBoardDualSock* m_pDualSock = nullptr;
    std::atomic<bool> m_bRunning{false};
    wxLocale* m_pLocale = nullptr;
    wxSingleInstanceChecker* m_pChecker = nullptr;
    std::atomic<int> IPCSocketTimes{0};        // UDP links created by ConnectSoftIPC

protected:
    // Ends a work thread taken out of m_pWork: asks it to stop, waits for it
    // to leave Entry and deletes it (its Teardown runs here).
    static void EndWork(CKVBoardWorkBase* work);
    // Takes the running work thread out of m_pWork and ends it.
    void EndRunningWork();

    // Held while m_pWork is read or changed, and for the length of a call
    // into the work object from another thread.
    std::recursive_mutex m_workMutex;
    std::atomic<bool> m_bExiting{false};   // OnExit has begun: no new work thread
    std::atomic<int> m_iRunningType{-1};   // BoardType of m_pWork's device, -1 when none
    std::atomic<bool> m_bLinkRetrying{false};   // a link retry is due (m_timerLink)
    int m_iLinkRetryMs = 0;                     // main thread
    std::atomic<int> m_iScreenWidth{0};
    std::atomic<int> m_iScreenHeight{0};

private:
    WorkFactory m_pfnFactory;
    WorkStep m_pfnCreate;
    WorkStep m_pfnRun;

    wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(CKVBoardApp);
