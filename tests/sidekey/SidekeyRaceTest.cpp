// Two presses of one key from the work thread within one millisecond, while
// a stand-in main loop handles the timer commands whenever it gets to them.
#include "SidekeyFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

using namespace sidekeytest;

namespace
{
// Records like the usual recorder and also queues the timer commands for the
// stand-in main loop, in the order they were posted.
class QueuedServices : public th::RecordingServices
{
public:
    void PostCommand(int kind) override
    {
        th::RecordingServices::PostCommand(kind);
        if (kind == CMD_START_SIDEKEY_TIMER)
            Push(true);
    }
    void StopTimer(int which) override
    {
        th::RecordingServices::StopTimer(which);
        if (which == TIMER_SIDEKEY)
            Push(false);
    }
    bool Pop(bool& start)
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_queue.empty())
            return false;
        start = m_queue.front();
        m_queue.pop_front();
        return true;
    }
    bool Empty()
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        return m_queue.empty();
    }

private:
    void Push(bool start)
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back(start);
    }
    std::mutex m_queueMutex;
    std::deque<bool> m_queue;
};

// The application's one-shot side-key timer on the main thread.
class MainLoop
{
public:
    MainLoop(CSidekeyProcess& p, QueuedServices& services, HookClock& clock, bool startHeld)
        : m_p(p), m_services(services), m_clock(clock), m_held(startHeld), m_thread([this] { Run(); })
    {
    }
    ~MainLoop()
    {
        m_quit = true;
        m_thread.join();
    }
    void Release() { m_held = false; }
    // Waits until every posted command has been handled and no timer runs.
    void Settle()
    {
        while (!m_services.Empty() || m_running)
            std::this_thread::yield();
    }

private:
    void Run()
    {
        while (!m_quit)
        {
            if (!m_held)
            {
                bool start = false;
                while (m_services.Pop(start))
                {
                    m_running = start;
                    if (start)
                        m_startedAt = m_clock.NowMs();
                }
                if (m_running && m_clock.NowMs() >= m_startedAt + CSidekeyProcess::WINDOW_MS)
                {
                    m_p.RunPendingKey();
                    m_running = false;
                }
            }
            std::this_thread::yield();
        }
    }

    CSidekeyProcess& m_p;
    QueuedServices& m_services;
    HookClock& m_clock;
    std::atomic<bool> m_held;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_running{false};
    std::uint64_t m_startedAt = 0;
    std::thread m_thread;
};

TEST(SidekeyRace, TwoPressesWithinOneMillisecondGiveOnlyTheDoublePress)
{
    CConfigXML::SetLoadPause(0);
    HookClock clock{100000};
    th::ConfigFolder folder(SidekeyXml("KVBoardWorkNUK", 1));
    for (int round = 0; round < 200; ++round)
    {
        QueuedServices services;
        CSidekeyProcess p(false, "KVBoardWorkNUK");
        p.Load();
        // Every other round the main loop sees nothing before both presses.
        const bool held = round % 2 == 0;
        MainLoop main(p, services, clock, held);
        std::thread work([&] {
            p.PressKey(p.HitTest(100, 700), 1);
            p.PressKey(p.HitTest(100, 700), 1);
        });
        work.join();
        main.Release();
        clock.Pass(CSidekeyProcess::WINDOW_MS + 100);
        main.Settle();
        ASSERT_EQ(services.sentWords(), std::vector<std::string>({"bped"})) << round;
        ASSERT_FALSE(p.IsWindowOpen()) << round;
    }
}

TEST(SidekeyRace, SettingsReloadWhilePressing)
{
    CConfigXML::SetLoadPause(0);
    HookClock clock{100000};
    th::ConfigFolder folder(SidekeyXml("KVBoardWorkNUK", 1));
    QueuedServices services;
    CSidekeyProcess p(false, "KVBoardWorkNUK");
    p.Load();
    std::atomic<bool> done{false};
    std::thread work([&] {
        for (int i = 0; i < 200; ++i)
        {
            const int zone = p.HitTest(100, 700);
            if (zone >= 0)
                p.PressKey(zone, 1 + i % 2);
        }
        done = true;
    });
    // The main thread rereads the switch (RELOAD_SIDEKEY) meanwhile.
    while (!done)
        p.ReloadEnable();
    work.join();
    EXPECT_TRUE(p.IsEnabled());
}
}
