#include "BoardTimers.h"

#include "DeviceBase.h"
#include "KVBoardWorkBase.h"
#include "KVClock.h"
#include "SidekeyProcess.h"

namespace
{
std::uint64_t Earlier(std::uint64_t a, std::uint64_t b) { return a == 0 ? b : (b == 0 || b > a ? a : b); }

// A read with its own wait; the device's time-out is its own again after.
int ReadFor(CDeviceBase& device, bool raw, unsigned char* buffer, int length, int waitMs)
{
    const int keep = device.m_iReadTimeout;
    device.m_iReadTimeout = waitMs;
    const int got = raw ? device.ReadRaw(buffer, length) : device.Read(buffer, length);
    device.m_iReadTimeout = keep;
    return got;
}
}

void CBoardTimers::Arm(int which, std::uint64_t dueMs)
{
    if (which >= 0 && which < TIMERS)
        m_uDue[which] = dueMs;
}

std::uint64_t CBoardTimers::NextDue(const CKVBoardWorkBase& board) const
{
    std::uint64_t next = 0;
    for (const std::uint64_t due : m_uDue)
        next = Earlier(next, due);
    if (board.m_pSidekey)
        next = Earlier(next, board.m_pSidekey->WindowDueMs());
    return next;
}

void CBoardTimers::RunDue(CKVBoardWorkBase& board)
{
    if (m_bRunning)
        return;
    m_bRunning = true;
    const std::uint64_t now = KVClock::NowMs();
    for (int which = 0; which < TIMERS; ++which)
        if (m_uDue[which] != 0 && m_uDue[which] <= now)
        {
            m_uDue[which] = 0;
            board.OnTimerEvent(which);
        }
    if (board.m_pSidekey)
    {
        const std::uint64_t window = board.m_pSidekey->WindowDueMs();
        if (window != 0 && window <= now)
            board.m_pSidekey->EndWindowIfDue();
    }
    m_bRunning = false;
}

int CBoardTimers::Read(CKVBoardWorkBase& board, CDeviceBase& device, bool raw, unsigned char* buffer, int length)
{
    const int whole = device.m_iReadTimeout;
    // Nothing armed, the usual case: one read for the whole time, without
    // the clock, whose reads cost a report as much as its decoding.
    if (m_bRunning || NextDue(board) == 0)
        return ReadFor(device, raw, buffer, length, whole > 0 ? whole : 0);
    const std::uint64_t end = KVClock::NowMs() + static_cast<std::uint64_t>(whole > 0 ? whole : 0);
    // Bytes a piece dropped are the whole read's.
    bool dropped = false;
    auto last = [&](int got) {
        device.m_bDropped = device.m_bDropped || dropped;
        return got;
    };
    for (;;)
    {
        RunDue(board);
        const std::uint64_t now = KVClock::NowMs();
        const std::uint64_t due = m_bRunning ? 0 : NextDue(board);
        // Nothing due before the read would end anyway (or a timer end that
        // did not clear itself): one read for the rest of the time.
        if (due == 0 || due <= now || due >= end)
            return last(ReadFor(device, raw, buffer, length, now < end ? static_cast<int>(end - now) : 0));
        const int got = ReadFor(device, raw, buffer, length, static_cast<int>(due - now));
        if (got != 0)
            return last(got);
        dropped = dropped || device.m_bDropped;
        // A device that gives nothing before its wait is over does not block
        // (the camera), nor one whose empty read took no time at all: its
        // empty read ends this one too, so the loop never spins.
        const std::uint64_t after = KVClock::NowMs();
        if (after + 1 < due || after == now)
            return last(0);
    }
}
