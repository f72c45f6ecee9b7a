#pragma once

#include <cstdint>

class CDeviceBase;
class CKVBoardWorkBase;

// The work thread's own view of the application's one-shot timers: when each
// one it started ends by the clock. A read in progress waits in pieces that
// end at those times, so that a timer's end is handled when it is due and not
// one read time-out later; the main thread's timer end that follows finds the
// decision made. All on the work thread.
class CBoardTimers
{
public:
    enum { TIMERS = 2 };

    // Timer `which` (CBoardServices::TIMER_*) ends at dueMs (KVClock time).
    void Arm(int which, std::uint64_t dueMs);
    // The first due time among the armed timers and the board's side-key
    // window; 0 when nothing is due.
    std::uint64_t NextDue(const CKVBoardWorkBase& board) const;
    // Hands every timer whose time has come to the board's OnTimerEvent, once.
    void RunDue(CKVBoardWorkBase& board);
    // One read of the board's device that runs the timer ends due during it
    // and, from the caller's side, lasts as before: a report, an error, or
    // nothing after the device's whole time-out. raw: ReadRaw, else Read.
    int Read(CKVBoardWorkBase& board, CDeviceBase& device, bool raw, unsigned char* buffer, int length);

private:
    std::uint64_t m_uDue[TIMERS] = {};
    bool m_bRunning = false;   // inside RunDue: a timer end that reads does not recurse
};
