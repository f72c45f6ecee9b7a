// The FAL release watchdog through the application's own main loop and
// timers: the board posts the timer start, the main thread runs timer 6004
// and hands its end to the work thread.
#include "AppHarness.h"
#include "FaFixture.h"

#include "BoardServices.h"
#include "Conversion.h"
#include "KVBoardWorkFAL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace
{
using Clock = std::chrono::steady_clock;

// A pointer that keeps the time of each primitive. Its own members are the
// board's, unlocked, so two threads inside it show under the race checker.
class TimedMouse : public th::RecordingMouse
{
public:
    TimedMouse() : th::RecordingMouse("KVBoardWorkFAL") { m_iLimitCount = 1000000; }   // no long presses
    void LeftUp() override { Stamp("up"); th::RecordingMouse::LeftUp(); }
    void MoveTo(int x, int y) override
    {
        Stamp("move");
        th::RecordingMouse::MoveTo(x, y);
    }
    int count(const std::string& what) const
    {
        const auto l = log();
        return static_cast<int>(std::count(l.begin(), l.end(), what));
    }
    // Milliseconds from the move before the first "up" to that "up".
    long long UpAfterLastMoveMs() const
    {
        std::lock_guard<std::mutex> lock(m_timeMutex);
        for (size_t i = 1; i < m_times.size(); ++i)
            if (m_times[i].first == "up")
                return std::chrono::duration_cast<std::chrono::milliseconds>(m_times[i].second - m_times[i - 1].second)
                    .count();
        return -1;
    }

private:
    void Stamp(const char* what)
    {
        std::lock_guard<std::mutex> lock(m_timeMutex);
        m_times.emplace_back(what, Clock::now());
    }
    mutable std::mutex m_timeMutex;
    std::vector<std::pair<std::string, Clock::time_point>> m_times;
};

TimedMouse* g_mouse = nullptr;

class AppFal : public CKVBoardWorkFAL
{
public:
    bool Init(CDeviceBase* device) override
    {
        const bool ok = CKVBoardWorkFAL::Init(device);
        delete m_pMouse;
        m_pMouse = g_mouse = new TimedMouse;
        delete m_pConversion;
        m_pConversion = new th::ScaledConversion("KVBoardWorkFAL", 1);
        return ok;
    }
};

CKVBoardWorkBase* MakeFal(int) { return new AppFal; }

class FalWatchdogApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::make_unique<th::ConfigFolder>(fa::ConfigText("KVBoardWorkFAL", th::BoardSettings()));
        hooks = std::make_unique<app::ScopedHooks>(MakeFal, nullptr, nullptr);
        dev = new th::FakeDevice;
        // Its silence takes the time a serial board's does, so that the
        // watchdog, not the board's loss, ends a timed touch.
        dev->m_iReadTimeout = 50;
        dev->waitOnTimeout(true);
        info = dev->m_info;
    }
    void TearDown() override
    {
        EXPECT_TRUE(app::App().DestoryWorkThread(info));
        app::ProcessPending();
        hooks.reset();
        folder.reset();
        g_mouse = nullptr;
    }
    // The device has given out everything scripted, and read again since.
    bool Consumed()
    {
        if (!app::PumpUntil([&] { return dev->pending() == 0; }))
            return false;
        const int reads = dev->reads();
        return app::PumpUntil([&] { return dev->reads() > reads + 1; });
    }

    std::unique_ptr<th::ConfigFolder> folder;
    std::unique_ptr<app::ScopedHooks> hooks;
    th::FakeDevice* dev = nullptr;
    DeviceInfo info;
};

TEST_F(FalWatchdogApp, SilenceReleasesTheTimedTouchAtItsLastPoint)
{
    for (int i = 0; i < 3; ++i)
        dev->script(fa::At(fa::PEN1, fa::TIMED, 500 + 20 * i, 600));
    ASSERT_TRUE(app::App().CreateWorkThread(FAL_BOARD_TYPE, dev));
    // The release is an up and then a move, both from the work thread: wait
    // for what follows the up too.
    ASSERT_TRUE(app::PumpUntil([] {
        if (!g_mouse || g_mouse->count("up") != 1)
            return false;
        const auto l = g_mouse->log();
        return !l.empty() && l.back() != "up";
    }));
    const auto log = g_mouse->log();
    ASSERT_GE(log.size(), 5u);
    // The service converts with the calibration of the file, at the screen size it read.
    CConversionBase* conv = CreateConversion("KVBoardWorkFAL", "coordinate");
    ASSERT_NE(conv, nullptr);
    conv->Refresh();
    const PointI last = conv->Convert(540, 600);
    delete conv;
    EXPECT_EQ(log[1], "down");
    EXPECT_EQ(log[log.size() - 2], "up");
    EXPECT_EQ(log.back(), "move " + std::to_string(last.x) + "," + std::to_string(last.y))
        << "moved once more to the last point";
    // The one-shot starts when the main thread handles the post after the last touch.
    EXPECT_GE(g_mouse->UpAfterLastMoveMs(), CKVBoardWorkFAL::WATCHDOG_MS - 5);

    // A release report now is ignored, until a 0x51 touch.
    dev->script(fa::At(fa::PEN1, fa::RELEASE, 540, 600));
    ASSERT_TRUE(Consumed());
    EXPECT_EQ(g_mouse->log().size(), log.size());
    dev->script(fa::At(fa::PEN1, fa::TOUCH, 700, 700));
    dev->script(fa::At(fa::PEN1, fa::RELEASE, 700, 700));
    ASSERT_TRUE(app::PumpUntil([] { return g_mouse->count("up") == 2; }));
    EXPECT_EQ(g_mouse->count("down"), 2);
}

// Timer ends arrive while the work thread routes timed touches (the real
// timer's and more, straight from the main thread): every release happens
// beside no report routing, and the race checker sees nothing.
TEST_F(FalWatchdogApp, TimerEndsBesideTheWorkThread)
{
    ASSERT_TRUE(app::App().CreateWorkThread(FAL_BOARD_TYPE, dev));
    ASSERT_TRUE(app::PumpUntil([] { return g_mouse != nullptr; }));
    for (int round = 1; round <= 15; ++round)
    {
        SCOPED_TRACE(round);
        for (int i = 0; i < 20; ++i)
            dev->script(fa::At(i % 2 ? fa::PEN2 : fa::PEN1, fa::TIMED, 100 + 30 * i, 100 + 7 * round));
        ASSERT_TRUE(app::PumpUntil([&] {
            wxTimerEvent end(app::App().m_timerRelease);
            app::App().ProcessEvent(end);
            return g_mouse->count("up") >= round;
        }));
    }
    ASSERT_TRUE(Consumed());
    EXPECT_EQ(g_mouse->count("down"), g_mouse->count("up"));
    EXPECT_EQ(g_mouse->count("rdown"), 0);
}
}
