#pragma once

// Stands in for the clock while it lives: a pause takes no time but moves
// the clock on, is noted, and runs a hook (a test acts there, as a peer
// would while the board waits).
#include "KVClock.h"

#include <cstdint>
#include <functional>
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
        sleeps.push_back(ms);
        now += static_cast<std::uint64_t>(ms > 0 ? ms : 0);
        if (onSleep)
            onSleep(ms);
    }
    std::uint64_t NowMs() override { return now; }

    std::vector<int> sleeps;
    std::uint64_t now;
    std::function<void(int)> onSleep;
};
}
