#include "AppHarness.h"

#include "BoardServices.h"
#include "DeviceBase.h"
#include "SidekeyProcess.h"
#include "TestSupport.h"
#include "WorkCommand.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using app::App;

namespace
{
// Ends the test process when the guarded block has not finished in 60 s:
// two threads waiting for each other never come back.
class HangGuard
{
public:
    explicit HangGuard(const char* what)
        : m_thread([this, what] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_cv.wait_for(lock, std::chrono::seconds(60), [this] { return m_done; }))
              {
                  std::fprintf(stderr, "%s: no progress in 60 s, the threads wait for each other\n", what);
                  std::_Exit(3);
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

int BindUdp(int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// Presses the soft key "anew" on every report of kind 1, as a board does
// for a touch on a side-key zone.
class KeyBoard : public spine::TestBoard
{
public:
    void OnTouchS() override
    {
        if (m_pSidekey)
            m_pSidekey->StartSoftKey("anew");
        ++presses;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::atomic<int> presses{0};
};

CKVBoardWorkBase* MakeKeyBoard(int) { return new KeyBoard; }

// The link to the whiteboard application is missing while a board runs
// (9999 was busy when it started) and comes back while side keys are
// pressed, the side-key window ends and the side keys are reloaded: the
// work thread, the main thread and the announcement of the new link must
// not wait for each other.
TEST(AppThreads, SideKeysWhileTheLinkComesBack)
{
    th::ConfigFolder folder{spine::ConfigXml()};
    app::ScopedHooks hooks(MakeKeyBoard, nullptr, nullptr);
    const int blocker = BindUdp(9999);
    ASSERT_GE(blocker, 0) << "127.0.0.1:9999 is taken";
    auto* dev = new th::FakeDevice;
    const DeviceInfo info = dev->m_info;
    dev->setIdle(spine::Report(1));

    testing::internal::CaptureStdout();
    ASSERT_TRUE(App().CreateWorkThread(11, dev));
    EXPECT_EQ(App().m_pIPCSocket, nullptr);
    ::close(blocker);
    auto* board = static_cast<KeyBoard*>(App().m_pWork);
    {
        HangGuard guard("side keys against the link");
        for (int i = 0; i < 300; ++i)
        {
            App().CloseSoftLink();
            const int before = board->presses;
            wxTimerEvent sidekey(App().m_timerSidekey);
            App().ProcessEvent(sidekey);
            App().SendWorkCommand(RELOAD_SIDEKEY, 0);
            app::ProcessPending();
            while (board->presses == before)
                std::this_thread::yield();
        }
    }
    // Left without a link, it is made again (by a side key's send or the main thread).
    EXPECT_TRUE(app::PumpUntil([] { return App().m_pIPCSocket != nullptr; }));
    EXPECT_TRUE(App().DestoryWorkThread(info));
    app::ProcessPending();
    testing::internal::GetCapturedStdout();
    App().m_timerSidekey.Stop();
}

// A board that arms the release watchdog on each touch and keeps state of
// its own that every report reads.
class WatchdogBoard : public spine::TestBoard
{
public:
    void OnTouchT() override
    {
        m_bDown = true;
        m_workThread = std::this_thread::get_id();
        BoardServices().PostCommand(CBoardServices::CMD_START_RELEASE_TIMER);
    }
    void OnSizeReport() override
    {
        if (m_bDown)
            ++m_iHeld;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    void OnReleaseT() override
    {
        m_bDown = false;
        releasedOnWork = std::this_thread::get_id() == m_workThread;
        ++releases;
    }
    bool m_bDown = false;   // the work thread's, unlocked as in the boards
    int m_iHeld = 0;
    std::thread::id m_workThread;
    std::atomic<bool> releasedOnWork{false};
    std::atomic<int> releases{0};
};

CKVBoardWorkBase* MakeWatchdogBoard(int) { return new WatchdogBoard; }

// The release watchdog ends while reports keep coming: its release runs on
// the work thread, never beside it on the main thread.
TEST(AppThreads, ReleaseWatchdogRunsOnTheWorkThread)
{
    th::ConfigFolder folder{spine::ConfigXml()};
    app::ScopedHooks hooks(MakeWatchdogBoard, nullptr, nullptr);
    auto* dev = new th::FakeDevice;
    const DeviceInfo info = dev->m_info;
    dev->setIdle(spine::Report(6));
    dev->script(spine::Report(0));

    testing::internal::CaptureStdout();
    ASSERT_TRUE(App().CreateWorkThread(11, dev));
    auto* board = static_cast<WatchdogBoard*>(App().m_pWork);
    for (int round = 1; round <= 3; ++round)
    {
        if (round > 1)
            dev->script(spine::Report(0));
        ASSERT_TRUE(app::PumpUntil([&] { return board->releases >= round; })) << "round " << round;
        EXPECT_TRUE(board->releasedOnWork) << "round " << round;
    }
    EXPECT_TRUE(App().DestoryWorkThread(info));
    app::ProcessPending();
    testing::internal::GetCapturedStdout();
}

// The hot-plug side creates and ends the board 200 times while the main
// thread keeps sending commands and timer events into whatever runs, and the
// work thread keeps reaching back into the application.
TEST(AppThreads, CreateAndDestroyTheWorkThread200Times)
{
    th::ConfigFolder folder{spine::ConfigXml()};
    app::ScopedHooks hooks(app::MakeAppBoard, nullptr, nullptr);
    std::atomic<int> closes{0};
    std::atomic<bool> done{false};
    std::atomic<int> created{0};
    const int destroyed = th::FakeDevice::s_destroyed;

    testing::internal::CaptureStdout();
    std::thread hotplug([&] {
        for (int i = 0; i < 200; ++i)
        {
            auto* dev = new spine::CountingDevice(closes);
            DeviceInfo info = th::FakeDevice::DefaultInfo();
            info.pDevPath = "/dev/board-" + std::to_string(i);
            dev->m_info = info;
            dev->setIdle(spine::Report(static_cast<unsigned char>(i % 2)));   // OnTouchT and OnTouchS reports
            if (App().CreateWorkThread(11, dev))
                ++created;
            App().SetContactCount(i);
            if (i % 3 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_TRUE(App().DestoryWorkThread(info));
        }
        done = true;
    });
    int commands = 0;
    while (!done)
    {
        commands += App().SendWorkCommand(commands % 2 ? START_ORIENT : END_ORIENT, commands % 2 ? 4 : 0);
        App().IsWorkRunning();
        App().RunningBoardType();
        wxTimerEvent release(App().m_timerRelease);
        App().ProcessEvent(release);
        wxTimerEvent sidekey(App().m_timerSidekey);
        App().ProcessEvent(sidekey);
        app::ProcessPending();
    }
    hotplug.join();
    app::ProcessPending();
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(created, 200);
    EXPECT_EQ(closes, 200);
    EXPECT_EQ(th::FakeDevice::s_destroyed - destroyed, 200);
    EXPECT_FALSE(App().IsWorkRunning());
    EXPECT_EQ(App().m_pWork, nullptr);
    App().m_timerRelease.Stop();
}
}
