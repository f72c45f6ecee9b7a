/*
 * Sleeping, pausing and reading milliseconds, each forwarded to an installed Source when one is
 * set, else to the standard steady clock and sleep.
 */
#include "KVClock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
std::atomic<KVClock::Source*> s_source{nullptr};
}

namespace KVClock
{
void SleepMs(int ms)
{
    if (Source* s = s_source.load())
        return s->SleepMs(ms);
    // Without a source, zero or negative waits return at once.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace
{
void RealPauseUs(int us)
{
    if (us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}
}

void PauseUs(int us)
{
    if (Source* s = s_source.load())
        return s->PauseUs(us);
    RealPauseUs(us);
}

// The base Source's PauseUs really sleeps.
void Source::PauseUs(int us) { RealPauseUs(us); }

std::uint64_t NowMs()
{
    if (Source* s = s_source.load())
        return s->NowMs();
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetSource(Source* source) { s_source = source; }
}
