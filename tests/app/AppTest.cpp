#include "AppHarness.h"
#include "KVBoardWorkFAL.h"
#include "SidekeyProcess.h"

#include "ConfigXML.h"
#include "DeviceBase.h"
#include "KVGlobals.h"
#include "TestSupport.h"
#include "WorkCommand.h"

#include <gtest/gtest.h>
#include <wx/socket.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

using app::App;
using app::AppBoard;

namespace
{
std::string CurrentRunType()
{
    CConfigXML config;
    char buffer[128] = {};
    if (!config.Load("Config/config.xml") || !config.GetAttribute("Global", "CurrentRun", "TYPE", buffer, sizeof(buffer)))
        return "<none>";
    return buffer;
}

class AppTest : public testing::Test
{
protected:
    void SetUp() override
    {
        AppBoard::s_initMode = AppBoard::INIT_OK;
        destroyed = th::FakeDevice::s_destroyed;
    }
    void TearDown() override
    {
        App().SetWorkHooks(nullptr, nullptr, nullptr);
        if (dev)
            App().DestoryWorkThread(info);
        app::ProcessPending();
    }
    // A device for CreateWorkThread; the app owns it from then on.
    spine::CountingDevice* NewDevice()
    {
        dev = new spine::CountingDevice(closes);
        info = th::FakeDevice::DefaultInfo();
        info.pDevPath = "/dev/app-board";
        dev->m_info = info;
        dev->setIdle(spine::Report(0));
        return dev;
    }
    int Destroyed() const { return th::FakeDevice::s_destroyed - destroyed; }

    th::ConfigFolder folder{spine::ConfigXml()};
    std::atomic<int> closes{0};
    int destroyed = 0;
    spine::CountingDevice* dev = nullptr;
    DeviceInfo info;
};

// Records the command events that reach the application object.
class EventSpy
{
public:
    EventSpy() { App().Bind(wxEVT_MENU, &EventSpy::OnEvent, this); }
    ~EventSpy() { App().Unbind(wxEVT_MENU, &EventSpy::OnEvent, this); }
    std::vector<int> ids;
    bool pass = false;   // let the application's own handler run too

private:
    void OnEvent(wxCommandEvent& event)
    {
        ids.push_back(event.GetId());
        event.Skip(pass);
    }
};

TEST_F(AppTest, PostCommandTable)
{
    struct Row
    {
        int kind;
        std::vector<int> ids;
    };
    const Row rows[] = {{0, {6001}}, {1, {6002}}, {2, {6007}}, {3, {6008}},
                        {4, {6010}}, {5, {}},     {-1, {}},    {100, {}}};
    for (const Row& row : rows)
    {
        EventSpy spy;
        App().PostCommand(row.kind);
        app::ProcessPending();
        EXPECT_EQ(spy.ids, row.ids) << "kind " << row.kind;
    }
}

TEST_F(AppTest, PostCommandFromAnotherThreadArrivesInOrder)
{
    EventSpy spy;
    std::thread poster([] {
        for (int kind : {4, 0, 9, 1})
            App().PostCommand(kind);
    });
    poster.join();
    app::ProcessPending();
    EXPECT_EQ(spy.ids, (std::vector<int>{6010, 6001, 6002}));
}

TEST_F(AppTest, TimersStartOneShotAndAStopPostedLaterWins)
{
    struct Row
    {
        std::vector<std::string> steps;   // "start0", "stop0", "start1", "stop1"
        bool release, sidekey;            // running afterwards
    };
    const Row rows[] = {
        {{"start0"}, true, false},
        {{"start1"}, false, true},
        {{"start0", "stop0"}, false, false},
        {{"stop0", "start0"}, true, false},
        {{"start0", "start1", "stop1"}, true, false},
        {{"start1", "stop0"}, false, true},
    };
    for (const Row& row : rows)
    {
        std::thread work([&] {
            for (const std::string& s : row.steps)
            {
                int which = s.back() - '0';
                if (s.rfind("start", 0) == 0)
                    App().PostCommand(which == 0 ? CBoardServices::CMD_START_RELEASE_TIMER
                                                 : CBoardServices::CMD_START_SIDEKEY_TIMER);
                else
                    App().StopTimer(which);
            }
        });
        work.join();
        app::ProcessPending();
        EXPECT_EQ(App().m_timerRelease.IsRunning(), row.release) << testing::PrintToString(row.steps);
        EXPECT_EQ(App().m_timerSidekey.IsRunning(), row.sidekey) << testing::PrintToString(row.steps);
        // The lengths the boards decide by.
        if (App().m_timerRelease.IsRunning())
        {
            EXPECT_TRUE(App().m_timerRelease.IsOneShot());
            EXPECT_EQ(App().m_timerRelease.GetInterval(), CKVBoardWorkFAL::WATCHDOG_MS);
        }
        if (App().m_timerSidekey.IsRunning())
        {
            EXPECT_TRUE(App().m_timerSidekey.IsOneShot());
            EXPECT_EQ(App().m_timerSidekey.GetInterval(), CSidekeyProcess::WINDOW_MS);
        }
        App().m_timerRelease.Stop();
        App().m_timerSidekey.Stop();
    }
}

TEST_F(AppTest, TimerReachesTheWorkThreadOnlyWhenOneRuns)
{
    wxTimerEvent release(App().m_timerRelease);
    App().ProcessEvent(release);   // no work thread: nothing happens

    app::ScopedHooks hooks(app::MakeAppBoard, nullptr, nullptr);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(App().CreateWorkThread(11, NewDevice()));
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(App().IsWorkRunning());
    App().ProcessEvent(release);
    wxTimerEvent sidekey(App().m_timerSidekey);
    App().ProcessEvent(sidekey);
    // Carried out by the work thread at its next read step.
    auto* board = static_cast<AppBoard*>(App().m_pWork);
    auto releases = [board] {
        auto events = board->Events();
        return std::count(events.begin(), events.end(), "OnReleaseT");
    };
    for (int i = 0; i < 5000 && releases() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(releases(), 1);
}

// The numeric locale is set once on the main thread at start; a board that
// arrives on the hot-plug thread leaves it alone.
TEST_F(AppTest, BoardArrivalLeavesTheNumericLocaleAlone)
{
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C.utf8"), nullptr);
    app::ScopedHooks hooks(app::MakeAppBoard, nullptr, nullptr);
    testing::internal::CaptureStdout();
    bool runs = false;
    std::thread([&] { runs = App().CreateWorkThread(11, NewDevice()); }).join();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(runs);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.utf8");
    std::setlocale(LC_NUMERIC, before.c_str());
}

TEST_F(AppTest, LogLineForms)
{
    struct Row
    {
        int mode;
        const char* text;
        int value;
        const char* line;
    };
    const Row rows[] = {
        {0, "ZU_Driver", 5, "**KVLog**ZU_Driver\n"},
        {1, "count", 42, "**KVLog**count----->  :42\n"},
        {1, "neg", -3, "**KVLog**neg----->  :-3\n"},
        {2, "flag", 7, "**KVLog**flag----->  :True\n"},
        {2, "flag", 0, "**KVLog**flag----->  :False\n"},
        {9, "other", 1, "**KVLog**other\n"},
    };
    for (const Row& row : rows)
    {
        testing::internal::CaptureStdout();
        CKVBoardApp::LogLine(row.mode, row.text, row.value);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.line);
    }
}

// The four ways CreateWorkThread can fail: nothing runs afterwards, and the
// device is closed and deleted exactly once.
TEST_F(AppTest, CreateWorkThreadFailurePaths)
{
    struct Row
    {
        const char* what;
        CKVBoardApp::WorkFactory factory;
        CKVBoardApp::WorkStep create;
        int initMode;
        CKVBoardApp::WorkStep run;
        bool clearsType;   // Init got as far as CurrentRun and Teardown cleared it
    };
    const Row rows[] = {
        {"no board class", app::MakeNothing, nullptr, AppBoard::INIT_OK, nullptr, false},
        {"Create fails", app::MakeAppBoard, app::StepFails, AppBoard::INIT_OK, nullptr, true},
        {"Init fails after binding", app::MakeAppBoard, nullptr, AppBoard::INIT_FAIL_BOUND, nullptr, true},
        {"Init fails before binding", app::MakeAppBoard, nullptr, AppBoard::INIT_FAIL_UNBOUND, nullptr, true},
        {"Run fails", app::MakeAppBoard, nullptr, AppBoard::INIT_OK, app::StepFails, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        folder.write(spine::ConfigXml());
        closes = 0;
        destroyed = th::FakeDevice::s_destroyed;
        app::ScopedHooks hooks(row.factory, row.create, row.run);
        AppBoard::s_initMode = row.initMode;
        testing::internal::CaptureStdout();
        bool result = App().CreateWorkThread(3, NewDevice());
        std::string out = testing::internal::GetCapturedStdout();
        dev = nullptr;
        EXPECT_FALSE(result);
        EXPECT_NE(out.find("**KVLog**CreateWorkThread>>3\n"), std::string::npos);
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(Destroyed(), 1);
        EXPECT_FALSE(App().IsWorkRunning());
        EXPECT_FALSE(App().m_bRunning);
        EXPECT_EQ(App().m_pWork, nullptr);
        EXPECT_EQ(App().m_pIPCSocket, nullptr);
        EXPECT_EQ(App().RunningBoardType(), -1);
        EXPECT_FALSE(App().SendWorkCommand(START_ORIENT, 4));
        EXPECT_EQ(CurrentRunType(), row.clearsType ? "" : "old");
    }
}

TEST_F(AppTest, RunningBoardTakesCommandsAndEndsOnItsOwnRemoval)
{
    app::ScopedHooks hooks(app::MakeAppBoard, nullptr, nullptr);
    g_bSoftStarted = true;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(App().CreateWorkThread(11, NewDevice()));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(g_bSoftStarted);
    EXPECT_NE(out.find("**KVLog**CreateWorkThread>>11\n"), std::string::npos);
    EXPECT_TRUE(App().IsWorkRunning());
    EXPECT_EQ(App().RunningBoardType(), 11);
    EXPECT_EQ(CurrentRunType(), "KVBoardWorkOMML");

    EXPECT_TRUE(App().SendWorkCommand(START_ORIENT, 4));
    // Carried out by the work thread between two reads.
    for (int i = 0; i < 5000 && App().m_pWork->m_state.load() != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(App().m_pWork->m_state.load(), 1);
    EXPECT_FALSE(App().SendWorkCommand(PENTRAY_SET, 0));
    App().SetContactCount(7);
    EXPECT_EQ(AppBoard::s_contactCount, 7);

    DeviceInfo other = info;
    other.pDevPath = "/dev/some-other-board";
    EXPECT_FALSE(App().DestoryWorkThread(other));
    EXPECT_TRUE(App().IsWorkRunning());
    EXPECT_EQ(closes, 0);

    testing::internal::CaptureStdout();
    EXPECT_TRUE(App().DestoryWorkThread(info));
    out = testing::internal::GetCapturedStdout();
    dev = nullptr;
    EXPECT_NE(out.find("**KVLog**DestoryWorkThread\n"), std::string::npos);
    EXPECT_FALSE(App().IsWorkRunning());
    EXPECT_EQ(App().m_pWork, nullptr);
    EXPECT_EQ(App().m_pIPCSocket, nullptr);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(Destroyed(), 1);
    EXPECT_EQ(CurrentRunType(), "");
    EXPECT_FALSE(App().DestoryWorkThread(info));
}

// The UDP port taken by someone else: the thread runs all the same, and the
// result says so (the hot-plug side stops it on unplug by that result).
TEST_F(AppTest, ThreadRunsWhenTheUdpLinkCannotOpen)
{
    wxIPV4address addr;
    addr.Hostname("127.0.0.1");
    addr.Service(9999);
    // Held without address reuse, so the link cannot bind beside it. Another
    // test tree may hold the port for a while: wait for it.
    std::unique_ptr<wxDatagramSocket> holder;
    for (int i = 0; i < 100 && !(holder && holder->IsOk()); ++i)
    {
        if (i)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder = std::make_unique<wxDatagramSocket>(addr, wxSOCKET_NOWAIT);
    }
    if (!holder->IsOk())
        GTEST_SKIP() << "port 9999 stays taken";
    app::ScopedHooks hooks(app::MakeAppBoard, nullptr, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(App().CreateWorkThread(11, NewDevice()));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(App().IsWorkRunning());
    EXPECT_EQ(App().m_pIPCSocket, nullptr);
}

// The contact count of the arriving device is the board's before its thread
// runs, so the first report is read with it.
namespace
{
std::atomic<int> s_countAtRun{-1};
bool RunRecordingCount(CKVBoardWorkBase* work)
{
    s_countAtRun = app::AppBoard::s_contactCount.load();
    return work->Run() == wxTHREAD_NO_ERROR;
}
}

TEST_F(AppTest, ContactCountIsSetBeforeTheThreadRuns)
{
    app::ScopedHooks hooks(app::MakeAppBoard, nullptr, RunRecordingCount);
    app::AppBoard::s_contactCount = -1;
    spine::CountingDevice* device = NewDevice();
    device->m_info.contacts = 6;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(App().CreateWorkThread(12, device));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(s_countAtRun.load(), 6);
}

// A second device while one runs: the old thread is ended, not leaked.
TEST_F(AppTest, NewBoardReplacesARunningOne)
{
    app::ScopedHooks hooks(app::MakeAppBoard, nullptr, nullptr);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(App().CreateWorkThread(11, NewDevice()));
    ASSERT_TRUE(App().CreateWorkThread(11, NewDevice()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(App().IsWorkRunning());
}

// A device whose read hangs longer than the bound: the wait says so on the
// console and still ends only after the thread has left its loop.
class SlowDevice : public spine::CountingDevice
{
public:
    using spine::CountingDevice::CountingDevice;
    int Read(unsigned char* buffer, int length) override
    {
        if (hang.exchange(false))
            std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        return spine::CountingDevice::Read(buffer, length);
    }
    std::atomic<bool> hang{false};
};

TEST_F(AppTest, EndingWaitsForTheThreadBeyondTheBound)
{
    app::ScopedHooks hooks(app::MakeAppBoard, nullptr, nullptr);
    auto* slow = new SlowDevice(closes);
    info = th::FakeDevice::DefaultInfo();
    info.pDevPath = "/dev/slow-board";
    slow->m_info = info;
    slow->setIdle(spine::Report(0));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(App().CreateWorkThread(11, slow));
    auto* board = static_cast<AppBoard*>(App().m_pWork);
    while (board->reports < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    slow->hang = true;
    while (slow->hang)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(App().DestoryWorkThread(info));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("**KVLog**work thread still running after 3 s, waiting for it\n"), std::string::npos);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(Destroyed(), 1);
}

// A catalog counts only when it is loaded; English has no built-in one.
TEST_F(AppTest, LanguageNeedsALoadedCatalog)
{
    testing::internal::CaptureStdout();
    bool missing = App().SetLanguage(wxLANGUAGE_ENGLISH_US);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(missing);
    EXPECT_EQ(out, "**KVLog**Failed to set the Program language\n");
}
}

namespace
{
// Each test runs in a process of its own, so ending the application here
// leaves the other tests alone.
TEST_F(AppTest, ExitEndsTheBoardFirstAndStartsNoNewOne)
{
    app::ScopedHooks hooks(app::MakeAppBoard, nullptr, nullptr);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(App().CreateWorkThread(11, NewDevice()));
    EXPECT_EQ(App().OnExit(), 0);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(CurrentRunType(), "");
    EXPECT_FALSE(App().IsWorkRunning());
    EXPECT_EQ(App().m_pIPCSocket, nullptr);
    EXPECT_EQ(App().m_pIPCServer, nullptr);
    EXPECT_EQ(App().m_pNotify, nullptr);
    // A device that arrives while the service ends is closed, not run.
    EXPECT_FALSE(App().CreateWorkThread(11, NewDevice()));
    dev = nullptr;
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(Destroyed(), 2);
    EXPECT_EQ(App().OnExit(), 0);   // again: nothing left to do
    testing::internal::GetCapturedStdout();
}

// The hot-plug thread starts the board's thread; the exit runs before the
// board is published.
bool RunThenExit(CKVBoardWorkBase* work)
{
    const bool ran = work->Run() == wxTHREAD_NO_ERROR;
    App().OnExit();
    return ran;
}

// An exit that closed the link while a board was being started: the start
// does not open it again behind the exit, where nothing would close it.
TEST_F(AppTest, ExitDuringABoardsStartLeavesNoLinkOpen)
{
    app::ScopedHooks hooks(app::MakeAppBoard, nullptr, RunThenExit);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(App().CreateWorkThread(11, NewDevice()));
    testing::internal::GetCapturedStdout();
    dev = nullptr;
    EXPECT_EQ(App().m_pIPCSocket, nullptr);
    EXPECT_FALSE(App().IsWorkRunning());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(Destroyed(), 1);
}

// A word sent once the exit has closed the link (a board's last report, a
// side key), from the main thread or a board's: it is dropped and opens no
// link again, which nothing would close.
TEST_F(AppTest, AWordAfterTheExitOpensNoLink)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(App().OnExit(), 0);
    App().OnSend("pend", 4);
    std::thread([] { App().OnSend("moue", 4); }).join();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(App().m_pIPCSocket, nullptr);
    EXPECT_EQ(out.find("SoftIPCSocket is ok"), std::string::npos) << out;
    EXPECT_NE(out.find("message dropped"), std::string::npos) << out;
}
}
