/*
 * Plays a deque of timed arrivals: at and droppedAt append them in time order, and each Read or
 * ReadRaw pops at most one, sleeping on KVClock as a blocking read would. waits and writes record
 * what the code under test asked for.
 */
#include "TimedDevice.h"

#include "KVClock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace th
{
TimedDevice::TimedDevice(const DeviceInfo& info) : CDeviceBase(info) {}

bool TimedDevice::Init()
{
    m_bOpened = 1;
    return true;
}

void TimedDevice::at(std::uint64_t ms, std::vector<unsigned char> report)
{
    EXPECT_TRUE(m_script.empty() || m_script.back().ms <= ms) << "arrivals in order of time";
    m_script.push_back({ms, std::move(report)});
}

void TimedDevice::droppedAt(std::uint64_t ms)
{
    EXPECT_TRUE(m_script.empty() || m_script.back().ms <= ms) << "arrivals in order of time";
    m_script.push_back({ms, {}, true});
}

int TimedDevice::Write(const unsigned char* data, int length)
{
    writes.emplace_back(data, data + (length > 0 ? length : 0));
    return length;
}

int TimedDevice::Next(unsigned char* buffer, int length)
{
    waits.push_back(m_iReadTimeout);
    m_bDropped = 0;
    const std::uint64_t now = KVClock::NowMs();
    const std::uint64_t end = now + static_cast<std::uint64_t>(m_iReadTimeout > 0 ? m_iReadTimeout : 0);
    // An arrival after the time-out stays queued. With now 1000, time-out 50 and an arrival at
    // 1060, this read sleeps 50 and returns 0; the next read, ending at 1100, takes the arrival
    // after 10.
    if (m_script.empty() || m_script.front().ms > end)
    {
        KVClock::SleepMs(static_cast<int>(end - now));
        return 0;
    }
    Arrival a = std::move(m_script.front());
    m_script.pop_front();
    if (a.dropped)
    {
        // A dropped arrival costs the whole time-out, even when it arrives sooner.
        KVClock::SleepMs(static_cast<int>(end - now));
        m_bDropped = 1;
        return 0;
    }
    EXPECT_EQ(static_cast<size_t>(length), a.report.size()) << "a read of the report's length";
    if (a.ms > now)
        KVClock::SleepMs(static_cast<int>(a.ms - now));
    std::memcpy(buffer, a.report.data(), std::min(a.report.size(), static_cast<size_t>(length)));
    // The report's size is returned even when length is smaller.
    return static_cast<int>(a.report.size());
}
}
