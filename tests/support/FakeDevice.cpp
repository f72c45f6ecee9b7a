/*
 * A scripted board transport. Read and ReadRaw both take the oldest queued answer. When the queue
 * is empty they repeat the idle answer, and with no idle answer they report a time-out of 0.
 * Writes and feature reports are kept as copies, and reads and closes are counted. One mutex
 * guards all of this, so the board's thread can read while the test scripts and inspects from its
 * own.
 */
#include "FakeDevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace th
{
// Counts destructions across every FakeDevice, and the destructor adds one to it, so a test can
// check that a board deleted its device exactly once.
std::atomic<int> FakeDevice::s_destroyed{0};

FakeDevice::FakeDevice(const DeviceInfo& info) : CDeviceBase(info) {}

FakeDevice::~FakeDevice() { ++s_destroyed; }

void FakeDevice::script(std::vector<unsigned char> bytes, int result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.push_back({std::move(bytes), result});
}

// The reported result is the byte count, so a 10-byte report reads back as 10.
void FakeDevice::script(std::vector<unsigned char> bytes)
{
    const int n = static_cast<int>(bytes.size());
    script(std::move(bytes), n);
}

// Queues count answers that carry no bytes. For example, scriptMiss(-1, 3) makes the next three
// reads fail with -1 and leave the buffer untouched.
void FakeDevice::scriptMiss(int result, int count)
{
    for (int i = 0; i < count; ++i)
        script({}, result);
}

// The device is only marked gone when next reaches this answer. Answers queued before it still
// play first, in order.
void FakeDevice::scriptGone()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.push_back({{}, -1, true});
}

void FakeDevice::setIdle(std::vector<unsigned char> bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_idle = std::move(bytes);
}

size_t FakeDevice::pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_script.size();
}

bool FakeDevice::Open() { return true; }

// Only Init marks the device opened; Open just reports success.
bool FakeDevice::Init()
{
    m_bOpened = 1;
    return true;
}

void FakeDevice::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_closes;
    m_bOpened = 0;
}

// The read is counted before an answer is chosen, so time-outs count too. The idle answer is
// copied and never used up.
int FakeDevice::next(unsigned char* buffer, int length)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_reads;
    Answer a;
    if (!m_script.empty())
    {
        a = std::move(m_script.front());
        m_script.pop_front();
    }
    else if (!m_idle.empty())
        a = {m_idle, static_cast<int>(m_idle.size())};
    else
    {
        a = {{}, 0};
        if (m_bWaitOnTimeout)
        {
            // The lock is released during the wait, so the test thread can script or query while
            // the board sits in a silent read.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(m_iReadTimeout));
            lock.lock();
        }
    }
    if (a.gone)
        m_bGone = 1;
    // The copy is cut to the buffer, but the scripted result is returned as it stands. With 12
    // scripted bytes and a 10-byte buffer, 10 bytes are copied and 12 is returned.
    if (buffer && length > 0 && !a.bytes.empty())
        std::memcpy(buffer, a.bytes.data(), std::min<size_t>(a.bytes.size(), static_cast<size_t>(length)));
    return a.result;
}

int FakeDevice::Read(unsigned char* buffer, int length) { return next(buffer, length); }
int FakeDevice::ReadRaw(unsigned char* buffer, int length) { return next(buffer, length); }

int FakeDevice::Write(const unsigned char* data, int length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A negative length is stored as an empty entry, yet it is still returned to the caller.
    m_writes.emplace_back(data, data + std::max(length, 0));
    return length;
}

int FakeDevice::WriteRaw(const unsigned char* data, int length) { return Write(data, length); }

int FakeDevice::SendFeatureReport(const unsigned char* data, int length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_features.emplace_back(data, data + std::max(length, 0));
    return length;
}

std::vector<std::vector<unsigned char>> FakeDevice::writes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes;
}

std::vector<std::vector<unsigned char>> FakeDevice::features() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_features;
}

int FakeDevice::closes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closes;
}

int FakeDevice::reads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reads;
}
}
