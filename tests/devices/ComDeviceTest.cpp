// The serial device found by its USB ids over an emulated USB-serial bridge
// (umockdev backs /dev/ttyUSB0 with a pty).
#include "DeviceCom.h"
#include "UmockBoard.h"

#include <gtest/gtest.h>

#include <ostream>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

DeviceInfo BridgeInfo(int baud, int vid = 0x10C4, int pid = 0xEA60)
{
    DeviceInfo info;
    info.vid = vid;
    info.pid = pid;
    info.kind = KIND_COM;
    info.baud = baud;
    info.type = 31;
    info.pDevPath = "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0";
    return info;
}

// Each test gets a fresh emulated bridge. m_ptm is the board's end of the pty, read and written by
// the test as the board. m_line is a second descriptor the test opens on the device node, only to
// preset and inspect its termios settings.
class SerialBridge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without the preload, /dev/ttyUSB0 is not the emulated bridge, so the test is skipped
        // rather than failed.
        if (!th::UmockdevPreloaded())
            GTEST_SKIP() << "needs the umockdev preload";
        // The default action of SIGHUP ends the process, so it is ignored in case a hang-up
        // reaches the test when a line is closed.
        std::signal(SIGHUP, SIG_IGN);
        m_board = std::make_unique<th::UmockBoard>();
        ASSERT_FALSE(m_board->AddSerialBridge(0x10C4, 0xEA60).empty());
        m_ptm = m_board->DevFd("/dev/ttyUSB0");
        ASSERT_GE(m_ptm, 0);
        // The test's own view of the line, for its settings.
        m_line = open("/dev/ttyUSB0", O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(m_line, 0);
    }
    // The device is closed first, then the test's own descriptor, and the bridge last, so both
    // descriptors are closed while the emulated node still exists.
    void TearDown() override
    {
        if (m_dev)
            m_dev->Close();
        m_dev.reset();
        if (m_line >= 0)
            close(m_line);
        m_board.reset();
    }

    std::unique_ptr<th::UmockBoard> m_board;
    std::unique_ptr<CDeviceCom> m_dev;
    int m_ptm = -1;
    int m_line = -1;
};

// Pairs the baud number given to the device with the termios speed constant that the line must
// show after Init.
struct InitCase
{
    int baud;
    speed_t speed;
};

// Lets gtest print a case by its baud alone.
void PrintTo(const InitCase& c, std::ostream* os) { *os << c.baud; }

class SerialInit : public SerialBridge, public ::testing::WithParamInterface<InitCase>
{
};

TEST_P(SerialInit, Sets8N1ReceiverOnNoFlowControlAndTheSpeed)
{
    // Start from a line set up the other way round.
    termios tio{};
    ASSERT_EQ(tcgetattr(m_line, &tio), 0);
    // Sets every bit that Init is expected to clear (7 data bits, odd parity, two stop bits,
    // hardware flow) and clears CREAD and CLOCAL, which it should set. HUPCL is also set, a bit
    // Init must leave alone.
    tio.c_cflag = (tio.c_cflag & ~(CSIZE | CREAD | CLOCAL)) | CS7 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL;
    cfsetospeed(&tio, B1200);
    cfsetispeed(&tio, B1200);
    ASSERT_EQ(tcsetattr(m_line, TCSANOW, &tio), 0);
    // A pty forces CS8, CREAD and no parity itself; the other bits stick.
    termios before{};
    ASSERT_EQ(tcgetattr(m_line, &before), 0);
    // Checks that the bits the pty keeps really were preset, so the later checks show that Init
    // changed them rather than the pty.
    ASSERT_EQ(before.c_cflag & (PARODD | CSTOPB | CRTSCTS | CLOCAL), static_cast<tcflag_t>(PARODD | CSTOPB | CRTSCTS))
        << std::hex << before.c_cflag;

    m_dev = std::make_unique<CDeviceCom>(BridgeInfo(GetParam().baud));
    ASSERT_TRUE(m_dev->Open());
    ASSERT_TRUE(m_dev->Init());
    EXPECT_EQ(m_dev->m_bOpened, 1);

    termios after{};
    ASSERT_EQ(tcgetattr(m_line, &after), 0);
    EXPECT_EQ(after.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(after.c_cflag & (PARENB | PARODD | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(after.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_NE(after.c_cflag & HUPCL, 0u);   // bits outside the mask stay
    EXPECT_EQ(cfgetospeed(&after), GetParam().speed);
}

// Three speeds, named for example Baud19200.
INSTANTIATE_TEST_SUITE_P(Speeds, SerialInit,
                         ::testing::Values(InitCase{9600, B9600}, InitCase{19200, B19200}, InitCase{115200, B115200}),
                         [](const auto& info) { return "Baud" + std::to_string(info.param.baud); });

// A speed the bridge has no setting for: Init fails, says so, and the line
// is not left as if it were set up.
TEST_F(SerialBridge, UnknownSpeedFailsInit)
{
    termios tio{};
    ASSERT_EQ(tcgetattr(m_line, &tio), 0);
    // Starting at 1200 makes it visible that a failed Init leaves the speed as it found it.
    cfsetospeed(&tio, B1200);
    cfsetispeed(&tio, B1200);
    ASSERT_EQ(tcsetattr(m_line, TCSANOW, &tio), 0);

    m_dev = std::make_unique<CDeviceCom>(BridgeInfo(12345));
    ASSERT_TRUE(m_dev->Open());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_dev->Init());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Server]com speed 12345 cannot be set: com not initialised\n");
    // A failed Init leaves m_bOpened at 0, and that is why the Read below is refused with -2, just
    // as before any Init.
    EXPECT_EQ(m_dev->m_bOpened, 0);
    termios after{};
    ASSERT_EQ(tcgetattr(m_line, &after), 0);
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B1200));
    unsigned char in[8] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_dev->Read(in, 8), -2);
    testing::internal::GetCapturedStdout();
}

TEST_F(SerialBridge, ReportsPassBothWays)
{
    m_dev = std::make_unique<CDeviceCom>(BridgeInfo(19200));
    ASSERT_TRUE(m_dev->Open());
    // Init's result is not checked here; the test only needs the line to carry bytes both ways.
    m_dev->Init();
    const Bytes report = {0xE5, 0xED, 0, 0x0A, 0x0D, 0, 0, 0xFF};
    // Bytes the board writes on its end must come out of the device's Read whole and in order.
    ASSERT_EQ(write(m_ptm, report.data(), 8), 8);
    unsigned char in[8] = {};
    EXPECT_EQ(m_dev->Read(in, 8), 8);
    EXPECT_EQ(Bytes(in, in + 8), report);
    // SendQuery returns the number of bytes written, 8, and the board's end then holds exactly the
    // query.
    EXPECT_EQ(m_dev->SendQuery(), 8);
    EXPECT_EQ(th::ReadExactly(m_ptm, 8), (Bytes{0xCE, 0, 0, 0, 0, 0, 0, 0}));
    unsigned char none[8] = {};
    // With nothing waiting, Read gives 0 once its read time-out runs out; a time-out is not an
    // error.
    EXPECT_EQ(m_dev->Read(none, 8), 0);   // time-out
}

TEST_F(SerialBridge, ReadBeforeInitIsRefused)
{
    m_dev = std::make_unique<CDeviceCom>(BridgeInfo(19200));
    ASSERT_TRUE(m_dev->Open());
    unsigned char in[8] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_dev->Read(in, 8), -2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Server]can not read:com not open or init\n");
}

// The second Close prints nothing and leaves m_hCom null, and a later Read is refused.
TEST_F(SerialBridge, CloseSaysSoOnce)
{
    m_dev = std::make_unique<CDeviceCom>(BridgeInfo(19200));
    ASSERT_TRUE(m_dev->Open());
    m_dev->Init();
    testing::internal::CaptureStdout();
    m_dev->Close();
    m_dev->Close();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Server].........com closed!\n");
    EXPECT_EQ(m_dev->m_hCom, nullptr);
    unsigned char in[8] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_dev->Read(in, 8), -2);
    testing::internal::GetCapturedStdout();
}

TEST_F(SerialBridge, OtherIdsFindNoBridge)
{
    // The product id differs from the bridge's, so Open finds no device and keeps no handle.
    m_dev = std::make_unique<CDeviceCom>(BridgeInfo(19200, 0x10C4, 0xEA61));
    EXPECT_FALSE(m_dev->Open());
    EXPECT_EQ(m_dev->m_hCom, nullptr);
}
}
