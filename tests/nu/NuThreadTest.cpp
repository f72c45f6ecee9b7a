// The frame running on its own thread while the main thread sends commands:
// one writer for the device, and the shared words as atomics (TSan).
#include "NuFixture.h"

#include "WorkCommand.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

using namespace nu;

namespace
{
// A frame touched again and again (four reports, then a release), noting
// the thread of every write.
class TouchedFrame : public th::FakeDevice
{
public:
    TouchedFrame() : th::FakeDevice(FrameInfo(KIND_COM)) {}
    int Read(unsigned char* buffer, int length) override
    {
        // Scripted bytes, such as the start exchange queued by ScriptShortExchange, are served
        // first, so start-up completes before generated touches begin.
        if (pending() > 0)
            return th::FakeDevice::Read(buffer, length);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        // m_reads is incremented before the diameter is computed, so reads 0..3 give diameters 9,
        // 10, 11, 12, read 4 gives a release, and read 5 gives 8 + 6 = 14; diameters stay within
        // 8..19.
        const Bytes f = m_reads++ % 5 == 4 ? Release() : Sized(0xB1, 8 + static_cast<int>(m_reads % 12));
        std::memcpy(buffer, f.data(), 16);
        return 16;
    }
    int Write(const unsigned char* data, int length) override
    {
        {
            // The lock lets the main thread call threads() while the worker writes.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_threads.push_back(std::this_thread::get_id());
        }
        return th::FakeDevice::Write(data, length);
    }
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

private:
    // Only Read touches this counter, so it needs no lock.
    unsigned m_reads = 0;   // work thread only
    mutable std::mutex m_mutex;
    std::vector<std::thread::id> m_threads;
};

// Counts gesture-on commands (0xAB) from index from onward, which skips the writes made at start.
int GestureWrites(const std::vector<Bytes>& writes, size_t from)
{
    int n = 0;
    for (size_t i = from; i < writes.size(); ++i)
        n += writes[i] == Command(0xAB) ? 1 : 0;
    return n;
}

TEST(NuThreads, CommandsFromTheMainThreadNeverWriteTheDevice)
{
    // Real pauses, but short: the loop neither spins nor waits long.
    HookClock clock;
    // Positive sleeps become 200 microsecond pauses, so the loop stays fast but still yields.
    clock.onSleep = [](int ms) {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    Settings s;
    s.gesture = 1;
    th::ConfigFolder folder(th::BoardConfigText("KVBoardWorkNU", s));
    th::RecordingServices rec;
    auto board = std::make_unique<CKVBoardWorkNU>();
    auto* dev = new TouchedFrame;
    ScriptShortExchange(*dev);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(board->Init(dev));
    testing::internal::GetCapturedStdout();
    // The mouse and conversion are swapped before Run starts the thread, so no swap races with the
    // worker.
    delete board->m_pMouse;
    board->m_pMouse = new th::RecordingMouse("KVBoardWorkNU");
    delete board->m_pConversion;
    board->m_pConversion = new th::ScaledConversion("KVBoardWorkNU");
    // Baselines taken here keep the start-up writes out of every later count.
    const size_t before = dev->writes().size();
    const size_t threadsBefore = dev->threads().size();
    ASSERT_EQ(board->Run(), wxTHREAD_NO_ERROR);

    const int reloads = 40;
    for (int i = 0; i < reloads; ++i)
    {
        // Each reload must lead to exactly one 0xAB, written on the worker's next pass; the
        // size-mode toggles stress the shared atomics meanwhile.
        ASSERT_TRUE(board->Command(RELOAD_DRIVERSET, 0));
        board->Command(SIZE_TEST, i % 2);
        board->Command(SIZE_AUTO, i % 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Both modes are left off because either one suppresses size classes, and the wait below needs
    // a sorted touch.
    board->Command(SIZE_TEST, 0);
    board->Command(SIZE_AUTO, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Every reload told, and, with both modes off again, a later touch sorted.
    while ((GestureWrites(dev->writes(), before) < reloads || rec.sentWords().empty()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The thread is stopped and joined before the writes are inspected.
    board->RequestStop();
    board->Wait();

    EXPECT_EQ(GestureWrites(dev->writes(), before), reloads) << "each reload tells the frame once";
    const auto threads = dev->threads();
    ASSERT_GT(threads.size(), threadsBefore);
    // The first write after start belongs to the worker; every later write must come from that
    // same thread.
    const std::thread::id worker = threads[threadsBefore];
    EXPECT_NE(worker, std::this_thread::get_id());
    for (size_t i = threadsBefore; i < threads.size(); ++i)
        EXPECT_EQ(threads[i], worker) << "write " << i;
    EXPECT_FALSE(rec.sentWords().empty()) << "touches were sorted meanwhile";
    board.reset();
}
}
