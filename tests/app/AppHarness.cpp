/*
 * Gives tests the one application object and the board used in its lifecycle tests. PumpUntil
 * drives a wx event loop until a condition holds or 20 s pass. AppBoard's Init outcome is set per
 * test through the static s_initMode. The factory and step hooks hand CreateWorkThread an
 * AppBoard, no board, or a step that fails.
 */
#include "AppHarness.h"

#include "BoardServices.h"
#include "DeviceBase.h"

#include <wx/evtloop.h>

#include <chrono>

namespace app
{
std::atomic<int> AppBoard::s_initMode{AppBoard::INIT_OK};
std::atomic<int> AppBoard::s_contactCount{-1};

CKVBoardApp& App() { return *static_cast<CKVBoardApp*>(wxApp::GetInstance()); }

void ProcessPending() { App().ProcessPendingEvents(); }

bool PumpUntil(const std::function<bool()>& done)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end)
    {
        App().ProcessPendingEvents();
        loop.DispatchTimeout(10);
    }
    return done();
}

bool AppBoard::Init(CDeviceBase* device)
{
    // INIT_FAIL_UNBOUND fails before the base Init runs. INIT_FAIL_BOUND runs the base Init first
    // and then fails.
    if (s_initMode == INIT_FAIL_UNBOUND)
        return false;
    bool ok = spine::TestBoard::Init(device);
    return ok && s_initMode == INIT_OK;
}

void AppBoard::OnTouchS()
{
    Record("OnTouchS");
    // Reaches into the application from the work thread, as boards do. The screen size is fetched
    // and then discarded.
    BoardServices().PostCommand(CBoardServices::CMD_START_RELEASE_TIMER);
    BoardServices().StopTimer(CBoardServices::TIMER_RELEASE);
    BoardServices().ReloadConversion();
    int w = 0, h = 0;
    BoardServices().GetScreenSize(w, h);
}

CKVBoardWorkBase* MakeAppBoard(int) { return new AppBoard; }
CKVBoardWorkBase* MakeNothing(int) { return nullptr; }
bool StepFails(CKVBoardWorkBase*) { return false; }
}

// Code that reaches the application object by wxGetApp links against this.
CKVBoardApp& wxGetApp() { return app::App(); }
