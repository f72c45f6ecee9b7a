#pragma once

// The test clock: stands in for the service's clock while it lives. A pause
// takes no time but moves the clock on, is noted, and runs a hook (a test
// acts there, as a peer would while the board waits, or waits for real where
// the other side is a real thread). Pauses shorter than a millisecond take
// no time at all and only run their own hook. Safe to share with the threads under test.
#include "KVClock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <numeric>
#include <vector>

namespace th
{
class HookClock : public KVClock::Source
{
public:
    explicit HookClock(std::uint64_t start = 1000000) : now(start) { KVClock::SetSource(this); }
    ~HookClock() override { KVClock::SetSource(nullptr); }
    HookClock(const HookClock&) = delete;
    HookClock& operator=(const HookClock&) = delete;

    void SleepMs(int ms) override
    {
        if (notePauses)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sleeps.push_back(ms);
        }
        if (!realTime)
            now += static_cast<std::uint64_t>(ms > 0 ? ms : 0);
        if (onSleep)
            onSleep(ms);
    }
    void PauseUs(int us) override
    {
        if (onPause)
            onPause(us);
    }
    std::uint64_t NowMs() override
    {
        if (!realTime)
            return now;
        using namespace std::chrono;
        return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

    // Time that passes without a pause (a device that does not block).
    void Pass(int ms) { now += static_cast<std::uint64_t>(ms > 0 ? ms : 0); }
    // The pauses taken, in order, since the start or the last ClearSleeps.
    std::vector<int> Sleeps() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sleeps;
    }
    void ClearSleeps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sleeps.clear();
    }
    int SleepCount() const { return static_cast<int>(Sleeps().size()); }
    // Their milliseconds together.
    int Slept() const
    {
        const std::vector<int> s = Sleeps();
        return std::accumulate(s.begin(), s.end(), 0, [](int sum, int ms) { return sum + (ms > 0 ? ms : 0); });
    }

    std::atomic<std::uint64_t> now;
    // NowMs is the steady clock's; pauses leave `now` alone.
    std::atomic<bool> realTime{false};
    // False: pauses are not noted (a fuzzer's clock lives for millions of
    // inputs). Set before the threads under test run.
    bool notePauses = true;
    // Set before the threads under test run.
    std::function<void(int)> onSleep;
    std::function<void(int)> onPause;

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_sleeps;
};
}
