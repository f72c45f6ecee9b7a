#include "AppHarness.h"

#include "DeviceBase.h"
#include "TestSupport.h"
#include "WorkCommand.h"

#include <gtest/gtest.h>

#include <thread>

using app::App;

namespace
{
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
