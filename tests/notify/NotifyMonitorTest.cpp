// The monitor loop's waits: the time-out it asks for, the pause after a
// failing select, and the end check after every wait.
#include "HookClock.h"
#include "KVBoardNotifyLinux.h"
#include "RecordingLifecycle.h"
#include "UmockBoard.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// What the loop did, in order: its waits and its pauses.
class Events
{
public:
    // Called from the notifier thread (through SelectMonitor) and from the clock hook, and read
    // from the test thread. The lock keeps the entries in the order they happened across those
    // threads.
    void Note(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(what);
    }
    // Returns a copy taken under the lock, so the test can walk it while the loop may still
    // append.
    std::vector<std::string> events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// Stands in for the loop's select. Each call records the time-out it was asked for, notes "select"
// and sleeps 2 ms so the loop cannot spin. It then returns the result fixed at construction. A
// negative result sets errno to EBADF, so the loop's error line has a known text.
class SeamNotify : public CKVBoardNotifyLinux
{
public:
    SeamNotify(CBoardLifecycle& app, Events& events, int result) : CKVBoardNotifyLinux(app), m_events(events), m_result(result) {}
    // Stops and joins the loop thread before the recorded vectors and the Events reference can go
    // away under it.
    ~SeamNotify() override { StopAndWait(); }

    int SelectMonitor(int, timeval* timeout) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The time-out is copied before the zeroing below, so the record holds what the loop
            // asked for, not what was left.
            m_timeouts.push_back(*timeout);
        }
        // What select does on Linux: the time-out is left changed.
        timeout->tv_sec = 0;
        timeout->tv_usec = 0;
        ++m_calls;
        m_events.Note("select");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (m_result < 0)
            errno = EBADF;
        return m_result;
    }
    std::vector<timeval> timeouts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_timeouts;
    }
    // Atomic because the loop thread increments it while the test thread polls it.
    std::atomic<int> m_calls{0};

private:
    Events& m_events;
    int m_result;
    mutable std::mutex m_mutex;
    std::vector<timeval> m_timeouts;
};

class MonitorLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!th::UmockdevPreloaded())
            GTEST_SKIP() << "needs the umockdev preload";
        // The emulated board gives the notifier a device environment to run in; TearDown frees it
        // only after the notifier is stopped.
        m_board = std::make_unique<th::UmockBoard>();
        // Each pause is noted and really sleeps 1 ms.
        m_clock.onSleep = [this](int ms) {
            m_events.Note("sleep " + std::to_string(ms));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }
    // Stops and joins first, so no loop thread still runs when the notifier and then the emulated
    // board are destroyed.
    void TearDown() override
    {
        if (m_notify)
            m_notify->StopAndWait();
        m_notify.reset();
        m_board.reset();
    }
    // Polls up to 2000 × 5 ms = 10 s for the call count. It then stops and joins, so the events
    // are final when the test reads them. If the ASSERT fails, TearDown does the stop instead.
    void RunUntilCalls(int result, int calls)
    {
        m_notify = std::make_unique<SeamNotify>(m_app, m_events, result);
        ASSERT_TRUE(m_notify->Run());
        for (int i = 0; i < 2000 && m_notify->m_calls < calls; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(m_notify->m_calls, calls);
        m_notify->StopAndWait();
    }

    std::unique_ptr<th::UmockBoard> m_board;
    Events m_events;
    th::HookClock m_clock;
    th::RecordingLifecycle m_app;
    std::unique_ptr<SeamNotify> m_notify;
};

TEST_F(MonitorLoop, EveryWaitAsksForOneSecondAndFiveHundredMicroseconds)
{
    // A result of 0 is a timed-out select, so the loop never sees an error here.
    RunUntilCalls(0, 5);
    const auto timeouts = m_notify->timeouts();
    ASSERT_GE(timeouts.size(), 5u);
    for (const timeval& t : timeouts)
    {
        EXPECT_EQ(t.tv_sec, 1);
        EXPECT_EQ(t.tv_usec, 500);
    }
    // Timed-out waits lead straight to the next one, with no pause.
    for (const std::string& e : m_events.events())
        EXPECT_EQ(e, "select");
}

TEST_F(MonitorLoop, FailingSelectPausesBeforeEachRetry)
{
    // The error line is expected to carry strerror(EBADF), which glibc renders as "Bad file
    // descriptor".
    testing::internal::CaptureStdout();
    RunUntilCalls(-1, 4);
    const std::string out = testing::internal::GetCapturedStdout();
    const auto events = m_events.events();
    const std::string pause = "sleep " + std::to_string(CKVBoardNotifyLinux::MONITOR_RETRY_PAUSE_MS);
    // Four calls give at least select, pause, select, pause, select, pause, select, which is 7
    // entries. More may follow before the stop, but they still alternate: even indices are
    // selects, odd ones the retry pause.
    ASSERT_GE(events.size(), 7u);
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i], i % 2 == 0 ? "select" : pause) << i;
    EXPECT_NE(out.find("select: Bad file descriptor\n"), std::string::npos) << out;
}

TEST_F(MonitorLoop, StopIsNoticedAfterTheWaitInProgress)
{
    RunUntilCalls(0, 1);
    const int calls = m_notify->m_calls;
    // Once StopAndWait has returned, 20 ms pass with no new select, which shows the thread has
    // ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(m_notify->m_calls, calls);   // joined: no wait after the stop
}

// The real notifier from the factory, with no seam, waits idle in its monitor. Only the end of
// monitoring is asserted. The stop's duration is printed, not checked.
TEST(MonitorLoopReal, StopEndsAnIdleNotifier)
{
    if (!th::UmockdevPreloaded())
        GTEST_SKIP() << "needs the umockdev preload";
    th::UmockBoard board;
    th::RecordingLifecycle app;
    // The factory's object is taken as the Linux notifier so its monitoring state can be read.
    std::unique_ptr<CKVBoardNotifyLinux> notify(static_cast<CKVBoardNotifyLinux*>(CreateBoardNotify(app)));
    ASSERT_TRUE(notify->Create());
    ASSERT_TRUE(notify->RegisterDevices());
    ASSERT_TRUE(notify->Run());
    for (int i = 0; i < 1000 && !notify->IsMonitoring(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(notify->IsMonitoring());
    const auto start = std::chrono::steady_clock::now();
    notify->StopAndWait();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(notify->IsMonitoring());
    std::printf("stop took %lld ms\n", static_cast<long long>(ms));
}
}
