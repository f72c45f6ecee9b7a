#pragma once

#include "DeviceBase.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace th
{
// A scripted board transport: each Read returns the next scripted answer
// (bytes and the count to report); with nothing scripted it reports a
// time-out (0). Writes and feature reports are recorded.
class FakeDevice : public CDeviceBase
{
public:
    explicit FakeDevice(const DeviceInfo& info = DefaultInfo());
    ~FakeDevice() override;

    // 3f2a:1103, HID, type 11, a path.
    static DeviceInfo DefaultInfo()
    {
        DeviceInfo info;
        info.vid = 0x3F2A;
        info.pid = 0x1103;
        info.kind = KIND_HID;
        info.type = 11;
        info.pDevPath = "/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0";
        return info;
    }

    // Queues one answer for Read/ReadRaw: the bytes copied out and the result.
    void script(std::vector<unsigned char> bytes, int result);
    void script(std::vector<unsigned char> bytes);   // result = bytes.size()
    void scriptMiss(int result = 0, int count = 1);
    // The board is unplugged: that read fails (-1) and marks the device gone.
    void scriptGone();
    // When nothing is scripted: repeat this answer forever (empty: time-out).
    void setIdle(std::vector<unsigned char> bytes);
    // A read that finds nothing scripted waits m_iReadTimeout first, as a
    // board's device does (for tests of what the board's silence ends).
    void waitOnTimeout(bool on) { m_bWaitOnTimeout = on; }
    size_t pending() const;

    bool Open() override;
    bool Init() override;
    void Close() override;
    int Read(unsigned char* buffer, int length) override;
    int Write(const unsigned char* data, int length) override;
    int ReadRaw(unsigned char* buffer, int length) override;
    int WriteRaw(const unsigned char* data, int length) override;
    int SendFeatureReport(const unsigned char* data, int length) override;

    std::vector<std::vector<unsigned char>> writes() const;
    std::vector<std::vector<unsigned char>> features() const;
    int closes() const;
    int reads() const;

    // Counts destructions across all fakes (to prove "deleted exactly once").
    static std::atomic<int> s_destroyed;

private:
    int next(unsigned char* buffer, int length);
    struct Answer
    {
        std::vector<unsigned char> bytes;
        int result;
        bool gone = false;
    };
    mutable std::mutex m_mutex;
    std::deque<Answer> m_script;
    std::vector<unsigned char> m_idle;
    std::vector<std::vector<unsigned char>> m_writes;
    std::vector<std::vector<unsigned char>> m_features;
    int m_closes = 0;
    int m_reads = 0;
    std::atomic<bool> m_bWaitOnTimeout{false};
};
}
