// The serial-bridge layer on a pseudo-terminal: line settings, bytes both
// ways, the read time-out and a report collected from two deliveries.
#include "Cp210x.h"

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <string>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// openpty gives a master, played by the test as the bridge, and a slave, whose name the serial
// layer opens; the test keeps the slave fd to inspect its termios.
class PtyLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(openpty(&m_master, &m_slave, m_name, nullptr, nullptr), 0);
        m_dev = cp210x_open_path(m_name);
        ASSERT_NE(m_dev, nullptr);
    }
    // The fds are closed only when still set, because HangupFailsTheRead closes them itself and
    // sets them to -1.
    void TearDown() override
    {
        cp210x_close(m_dev);
        if (m_slave >= 0)
            close(m_slave);
        if (m_master >= 0)
            close(m_master);
    }

    // Reads the slave's termios; EXPECT is used instead of ASSERT because the function returns a
    // value.
    termios LineSettings() const
    {
        termios tio{};
        EXPECT_EQ(tcgetattr(m_slave, &tio), 0);
        return tio;
    }

    // Collects n bytes from the master, asking each read for no more than is still missing; after
    // 100 tries it returns whatever has arrived, possibly fewer than n.
    Bytes ReadMaster(size_t n)
    {
        Bytes out;
        unsigned char buf[64];
        for (int tries = 0; out.size() < n && tries < 100; ++tries)
        {
            const ssize_t got = read(m_master, buf, std::min(sizeof(buf), n - out.size()));
            if (got > 0)
                out.insert(out.end(), buf, buf + got);
        }
        return out;
    }

    int m_master = -1;
    int m_slave = -1;
    char m_name[128] = {};
    cp210x_device* m_dev = nullptr;
};

TEST_F(PtyLine, TermiosWordIsTheLinuxControlFlags)
{
    unsigned int flags = 0;
    ASSERT_EQ(cp210x_get_termios(m_dev, &flags), 0);
    EXPECT_EQ(flags, LineSettings().c_cflag);
}

struct SpeedRow
{
    int baud;
    speed_t speed;
};

void PrintTo(const SpeedRow& r, std::ostream* os) { *os << r.baud; }

class PtySpeed : public PtyLine, public ::testing::WithParamInterface<SpeedRow>
{
};

// The flags are cleared of size, parity, two-stop-bit and hardware flow bits, then given 8 bits,
// receiver on and local mode (8N1 with no flow control); the test checks these bits and that the
// speed matches the row.
TEST_P(PtySpeed, SetTermiosAppliesFlagsAndSpeed)
{
    unsigned int flags = 0;
    ASSERT_EQ(cp210x_get_termios(m_dev, &flags), 0);
    flags = (flags & ~(CSIZE | PARENB | CSTOPB | CRTSCTS)) | CS8 | CREAD | CLOCAL;
    EXPECT_EQ(cp210x_set_termios(m_dev, flags, GetParam().baud), 0);
    const termios tio = LineSettings();
    EXPECT_EQ(cfgetospeed(&tio), GetParam().speed);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(tio.c_cflag & CREAD, 0u);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
}

// Each row pairs a numeric baud with the termios speed constant it must set.
INSTANTIATE_TEST_SUITE_P(Speeds, PtySpeed,
                         ::testing::Values(SpeedRow{9600, B9600}, SpeedRow{19200, B19200}, SpeedRow{38400, B38400},
                                           SpeedRow{57600, B57600}, SpeedRow{115200, B115200}),
                         [](const auto& info) { return "Baud" + std::to_string(info.param.baud); });

// With the line at B19200, an unlisted rate such as 12345 returns -1 and leaves the speed at
// B19200.
TEST_F(PtyLine, UnknownSpeedKeepsTheSpeedBitsAndSaysSo)
{
    termios tio = LineSettings();
    cfsetospeed(&tio, B19200);
    cfsetispeed(&tio, B19200);
    ASSERT_EQ(tcsetattr(m_slave, TCSANOW, &tio), 0);
    unsigned int flags = 0;
    ASSERT_EQ(cp210x_get_termios(m_dev, &flags), 0);
    EXPECT_EQ(cp210x_set_termios(m_dev, flags, 12345), -1);
    const termios after = LineSettings();
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B19200));
}

TEST_F(PtyLine, BytesPassBothWays)
{
    // The report includes NUL, LF, CR, DEL and 0xFF, and the command includes XON, XOFF and ^C;
    // each crossing unchanged shows the line applies no translation or control handling.
    const Bytes report = {0xA1, 0x02, 0x03, 0x00, 0x0A, 0x0D, 0x7F, 0xFF};
    ASSERT_EQ(write(m_master, report.data(), report.size()), 8);
    unsigned char in[8] = {};
    ASSERT_EQ(cp210x_read(m_dev, in, 8), 8);
    EXPECT_EQ(Bytes(in, in + 8), report);

    const Bytes command = {0xCE, 0x00, 0x0D, 0x0A, 0x11, 0x13, 0x03, 0x00};
    ASSERT_EQ(cp210x_write(m_dev, command.data(), 8), 8);
    EXPECT_EQ(ReadMaster(8), command);
}

TEST_F(PtyLine, ReadTimesOutWithNothingSent)
{
    unsigned char in[8] = {};
    // With nothing sent, the read returns 0 no sooner than the layer's time-out (10 ms slack) and
    // well before ten times that.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(cp210x_read(m_dev, in, 8), 0);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // Waits for the device's time-out, and does not hang.
    EXPECT_GE(ms, CP210X_READ_TIMEOUT_MS - 10);
    EXPECT_LT(ms, 10 * CP210X_READ_TIMEOUT_MS);
}

TEST_F(PtyLine, ReportInTwoDeliveriesIsReadWhole)
{
    const Bytes report = {1, 2, 3, 4, 5, 6, 7, 8};
    // The writer sends 3 bytes, waits 100 ms, then sends 5; a result of 8 shows one read gathers
    // both deliveries within its wait.
    std::thread writer([&] {
        ASSERT_EQ(write(m_master, report.data(), 3), 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(write(m_master, report.data() + 3, 5), 5);
    });
    unsigned char in[8] = {};
    const int got = cp210x_read(m_dev, in, 8);
    writer.join();
    EXPECT_EQ(got, 8);
    EXPECT_EQ(Bytes(in, in + 8), report);
}

// Only 3 of 8 bytes arrive, so the read returns 3 once its wait ends.
TEST_F(PtyLine, PartialReportGivesWhatArrived)
{
    const Bytes part = {9, 8, 7};
    ASSERT_EQ(write(m_master, part.data(), 3), 3);
    unsigned char in[8] = {};
    EXPECT_EQ(cp210x_read(m_dev, in, 8), 3);
    EXPECT_EQ(Bytes(in, in + 3), part);
}

// With both pty ends closed, cp210x_hung_up reports 0 before the read and 1 after it fails, so the
// failing read is what records the hang-up.
TEST_F(PtyLine, HangupFailsTheRead)
{
    close(m_slave);
    m_slave = -1;
    close(m_master);
    m_master = -1;
    unsigned char in[8] = {};
    EXPECT_EQ(cp210x_hung_up(m_dev), 0);
    EXPECT_EQ(cp210x_read(m_dev, in, 8), -1);
    EXPECT_EQ(cp210x_hung_up(m_dev), 1);
}

// Opening refuses a non-terminal, a missing path, an empty path and null; every call on a null
// device returns -1, and closing null is accepted.
TEST(SerialLayer, OpenRefusesWhatIsNotALine)
{
    EXPECT_EQ(cp210x_open_path("/dev/null"), nullptr);
    EXPECT_EQ(cp210x_open_path("/nonexistent/tty"), nullptr);
    EXPECT_EQ(cp210x_open_path(""), nullptr);
    EXPECT_EQ(cp210x_open_path(nullptr), nullptr);
    unsigned int flags = 0;
    unsigned char buf[8] = {};
    EXPECT_EQ(cp210x_get_termios(nullptr, &flags), -1);
    EXPECT_EQ(cp210x_set_termios(nullptr, flags, 9600), -1);
    EXPECT_EQ(cp210x_read(nullptr, buf, 8), -1);
    EXPECT_EQ(cp210x_write(nullptr, buf, 8), -1);
    cp210x_close(nullptr);
}

// No bridge with these vendor and product ids is present, so no handle is returned.
TEST(SerialLayer, NoBridgeWithTheseIdsGivesNoHandle)
{
    EXPECT_EQ(cp210x_open(0x0001, 0x0002, 0), nullptr);
}
}
