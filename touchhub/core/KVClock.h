#pragma once

#include <cstdint>

// Every pause and millisecond reading of the service goes through here so
// that tests can drive time.
namespace KVClock
{
    void SleepMs(int ms);
    // A pause shorter than a millisecond (the gaps inside one pointer action).
    void PauseUs(int us);
    std::uint64_t NowMs();

    // Test hook: replaces sleeping and the clock (nullptr restores the real ones).
    struct Source
    {
        virtual ~Source() = default;
        virtual void SleepMs(int ms) = 0;
        virtual std::uint64_t NowMs() = 0;
        // Pauses for real unless a source says otherwise.
        virtual void PauseUs(int us);
    };
    void SetSource(Source* source);
}
