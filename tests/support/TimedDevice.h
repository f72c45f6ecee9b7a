#pragma once

#include "DeviceBase.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace th
{
// A board transport whose reads block as a real one's do, on the test's
// clock (KVClock): each scripted report arrives at its time, and a read
// waits (KVClock::SleepMs) until the next report or the end of its time-out,
// whichever comes first. Strict: a read must ask for the report's length.
class TimedDevice : public CDeviceBase
{
public:
    explicit TimedDevice(const DeviceInfo& info);

    // The report arrives at clock time ms (in order of time).
    void at(std::uint64_t ms, std::vector<unsigned char> report);
    // Bytes that fail the report check arrive at ms: as the serial device
    // does, the read that finds them drops them, waits out its time-out for
    // a report that does not come, and gives nothing, with m_bDropped set.
    void droppedAt(std::uint64_t ms);
    size_t pending() const { return m_script.size(); }

    bool Open() override { return true; }
    bool Init() override;
    void Close() override { m_bOpened = 0; }
    int Read(unsigned char* buffer, int length) override { return Next(buffer, length); }
    int ReadRaw(unsigned char* buffer, int length) override { return Next(buffer, length); }
    int Write(const unsigned char* data, int length) override;
    int WriteRaw(const unsigned char* data, int length) override { return Write(data, length); }

    // The time-out each read was given, in order.
    std::vector<int> waits;
    std::vector<std::vector<unsigned char>> writes;

private:
    struct Arrival
    {
        std::uint64_t ms;
        std::vector<unsigned char> report;
        bool dropped = false;
    };
    int Next(unsigned char* buffer, int length);
    std::deque<Arrival> m_script;
};
}
