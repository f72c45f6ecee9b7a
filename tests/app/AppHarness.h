#pragma once

#include "KVBoardApp.h"
#include "SpineSupport.h"

#include <atomic>
#include <functional>
#include <string>

namespace app
{
// The one application object of the test process (built by the test main,
// without OnInit: no IPC server, no hot-plug thread).
CKVBoardApp& App();
void ProcessPending();
// Runs the main loop (timers, sockets, posted events) until done() or 20 s.
bool PumpUntil(const std::function<bool()>& done);

// A board for the application's lifecycle: how its Init ends is chosen per test.
class AppBoard : public spine::TestBoard
{
public:
    enum InitMode { INIT_OK, INIT_FAIL_BOUND, INIT_FAIL_UNBOUND };
    static std::atomic<int> s_initMode;
    static std::atomic<int> s_contactCount;

    bool Init(CDeviceBase* device) override;
    void SetContactCount(int n) override { s_contactCount = n; }
    void OnReleaseT() override { Record("OnReleaseT"); }
    // Reaches back into the application from the work thread, as boards do.
    void OnTouchS() override;
};

// Hooks for CKVBoardApp::SetWorkHooks.
CKVBoardWorkBase* MakeAppBoard(int boardType);
CKVBoardWorkBase* MakeNothing(int boardType);
bool StepFails(CKVBoardWorkBase* work);

// Restores the default hooks when the test ends.
struct ScopedHooks
{
    ScopedHooks(CKVBoardApp::WorkFactory factory, CKVBoardApp::WorkStep create, CKVBoardApp::WorkStep run)
    {
        App().SetWorkHooks(factory, create, run);
    }
    ~ScopedHooks() { App().SetWorkHooks(nullptr, nullptr, nullptr); }
};
}
