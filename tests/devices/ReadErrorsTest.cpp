// A NUK board on the real HID device over an emulated USB board (umockdev):
// a burst of failed reads while the board is still there, then its reports
// again; and an unplug, whose hang-up the device reports as a removal.
// umockdev cannot make a present node fail its reads, so the burst is laid
// between the board and the real device; everything else is the real path.
#include "DeviceHid.h"
#include "HookClock.h"
#include "NukFixture.h"
#include "UmockBoard.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
using namespace nuk;

// The real device, whose next reads fail a given number of times first.
class FlakyDevice : public CDeviceBase
{
public:
    explicit FlakyDevice(CDeviceHid* inner) : CDeviceBase(inner->m_info), m_inner(inner) {}
    ~FlakyDevice() override { delete m_inner; }
    void Fail(int reads) { m_iFailures = reads; }

    bool Open() override { return m_inner->Open(); }
    bool Init() override
    {
        m_bOpened = 1;
        return m_inner->Init();
    }
    void Close() override { m_inner->Close(); }
    int Read(unsigned char* buffer, int length) override { return Pass(buffer, length, false); }
    int ReadRaw(unsigned char* buffer, int length) override { return Pass(buffer, length, true); }
    int Write(const unsigned char* data, int length) override { return m_inner->Write(data, length); }
    int WriteRaw(const unsigned char* data, int length) override { return m_inner->WriteRaw(data, length); }

private:
    int Pass(unsigned char* buffer, int length, bool raw)
    {
        if (m_iFailures > 0)
        {
            --m_iFailures;
            return -1;
        }
        m_inner->m_iReadTimeout = m_iReadTimeout;
        const int got = raw ? m_inner->ReadRaw(buffer, length) : m_inner->Read(buffer, length);
        m_bGone = m_inner->m_bGone;
        return got;
    }
    CDeviceHid* m_inner;
    int m_iFailures = 0;
};

class ReadErrors : public ::testing::Test, protected th::BoardBench
{
protected:
    void SetUp() override
    {
        if (!th::UmockdevPreloaded())
            GTEST_SKIP() << "needs the umockdev preload";
        std::signal(SIGHUP, SIG_IGN);
        m_usb = std::make_unique<th::UmockBoard>();
        ASSERT_FALSE(m_usb->AddHidBoard(0x3F2A, 0x1103).empty());
        m_ptm = m_usb->DevFd("/dev/hidraw0");
        ASSERT_GE(m_ptm, 0);
        m_dev = new FlakyDevice(new CDeviceHid(th::FakeDevice::DefaultInfo()));
        const bool open = m_dev->Open() && m_dev->Init();
        m_dev->m_iReadTimeout = 100;   // a quiet board ends a pass soon
        ASSERT_TRUE(open);
        th::BoardStart how;
        how.device = m_dev;
        how.beginLoop = false;
        StartBoard(m_board, CKVBoardWorkNUK::BOARD_TYPE, ConfigText(Settings()), how);
    }
    void TearDown() override
    {
        m_board.reset();
        m_usb.reset();
        m_folder.reset();
    }
    void Send(const Report& r) { ASSERT_EQ(::write(m_ptm, r.bytes.data(), r.bytes.size()), 64); }
    std::string Steps(int n)
    {
        testing::internal::CaptureStdout();
        for (int i = 0; i < n; ++i)
            m_board->ReadStep();
        return testing::internal::GetCapturedStdout();
    }
    static size_t Count(const std::string& out, const std::string& line)
    {
        size_t n = 0;
        for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
            ++n;
        return n;
    }

    th::HookClock m_clock{1000};   // the device's own waits are real
    std::unique_ptr<th::UmockBoard> m_usb;
    std::unique_ptr<CKVBoardWorkNUK> m_board;
    FlakyDevice* m_dev = nullptr;
    int m_ptm = -1;
};

TEST_F(ReadErrors, BurstWhileTheBoardIsThereThenItsReportsAgain)
{
    Send(Down(5000, 6000));
    std::string out = Steps(1);
    m_dev->Fail(6);
    m_clock.ClearSleeps();
    out += Steps(6);
    // No pause is longer than a read that times out (100 ms here).
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<int>(6, 100)));
    Send(Down(5100, 6100));
    Send(Up(5100, 6100));
    out += Steps(2);
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down", "move 510,610", "up"})) << out;
    EXPECT_EQ(m_dev->m_bGone, 0);
    EXPECT_EQ(Count(out, "**KVLog**KVBoardWorkNUK: device reads fail, reading again after pauses\n"), 1u) << out;
    EXPECT_EQ(Count(out, "**KVLog**KVBoardWorkNUK: device reads work again after 6 failed\n"), 1u) << out;
    EXPECT_EQ(Count(out, "gone"), 0u) << out;
}

TEST_F(ReadErrors, UnplugIsARemovalSaidOnceAndTheLoopSleeps)
{
    Send(Down(5000, 6000));
    Steps(1);
    ASSERT_TRUE(th::HangUp(m_ptm));   // the node hangs up under the reader
    m_clock.ClearSleeps();
    const std::string out = Steps(4);
    EXPECT_EQ(m_dev->m_bGone, 1);
    EXPECT_EQ(out, "**KVLog**KVBoardWorkNUK: the device is gone, waiting for the stop\n");
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<int>(3, CKVBoardWorkBase::GONE_PAUSE_MS)));
}
}
