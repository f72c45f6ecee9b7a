// The HID device over the real hidapi, against an emulated hidraw board
// whose node is a pty: the test end writes input reports and reads output.
#include "DeviceHid.h"
#include "UmockBoard.h"

#include <gtest/gtest.h>

#include <ostream>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// Builds the DeviceInfo for a HID board of the given type; the default ids match the board SetUp
// adds (0x3F2A/0x1103), so passing another pid, as OpenFailsForAnotherBoard does with 0x1104,
// gives a device that Open cannot find.
DeviceInfo BoardInfo(int type, int vid = 0x3F2A, int pid = 0x1103)
{
    DeviceInfo info;
    info.vid = vid;
    info.pid = pid;
    info.kind = KIND_HID;
    info.type = type;
    info.pDevPath = "/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0";
    return info;
}

// Each test gets a fresh emulated board and the pty master end of its /dev/hidraw0 node: bytes
// written to m_ptm arrive at the device as input reports, and bytes the device writes are read
// back from m_ptm.
class HidBoard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!th::UmockdevPreloaded())
            GTEST_SKIP() << "needs the umockdev preload";
        // hidapi opens the node without O_NOCTTY; a hangup must not end us.
        std::signal(SIGHUP, SIG_IGN);
        m_board = std::make_unique<th::UmockBoard>();
        // An empty result from AddHidBoard means the board was not added, so SetUp stops here
        // before asking for its node.
        ASSERT_FALSE(m_board->AddHidBoard(0x3F2A, 0x1103).empty());
        m_ptm = m_board->DevFd("/dev/hidraw0");
        ASSERT_GE(m_ptm, 0);
    }
    // The device is closed and freed before the emulated board is torn down.
    void TearDown() override
    {
        if (m_dev)
            m_dev->Close();
        m_dev.reset();
        m_board.reset();
    }

    // Both Open and Init must succeed, because every transfer is refused until Init has run (see
    // NothingPassesBeforeInit).
    void OpenBoard(int type)
    {
        m_dev = std::make_unique<CDeviceHid>(BoardInfo(type));
        ASSERT_TRUE(m_dev->Open());
        ASSERT_TRUE(m_dev->Init());
    }

    // The whole buffer must go in one write, so each Feed delivers exactly one report.
    void Feed(const Bytes& bytes) { ASSERT_EQ(write(m_ptm, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    std::unique_ptr<th::UmockBoard> m_board;
    std::unique_ptr<CDeviceHid> m_dev;
    int m_ptm = -1;
};

TEST_F(HidBoard, OpenFindsTheBoardAndSaysSo)
{
    m_dev = std::make_unique<CDeviceHid>(BoardInfo(11));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m_dev->Open());
    // The trailing digit is Open's result, 1 here and 0 in OpenFailsForAnotherBoard.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "**Tarvoquen**Open CDeviceHid>>1\n");
    EXPECT_NE(m_dev->m_hHid, nullptr);
    EXPECT_EQ(m_dev->m_bOpened, 0);   // set up only by Init
}

TEST_F(HidBoard, OpenFailsForAnotherBoard)
{
    m_dev = std::make_unique<CDeviceHid>(BoardInfo(11, 0x3F2A, 0x1104));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_dev->Open());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "**Tarvoquen**Open CDeviceHid>>0\n");
    EXPECT_EQ(m_dev->m_hHid, nullptr);
}

// Case fields: delivery is fed as is (empty feeds nothing), length is passed to Read, result is
// Read's expected return, and data is compared with the start of the caller's buffer.
struct FramedReadCase
{
    const char* name;
    Bytes delivery;
    int length;
    int result;
    Bytes data;   // what the caller's buffer holds after (prefix)
};

void PrintTo(const FramedReadCase& c, std::ostream* os) { *os << c.name; }

class FramedRead : public HidBoard, public ::testing::WithParamInterface<FramedReadCase>
{
};

TEST_P(FramedRead, DropsTheFrameHeader)
{
    const FramedReadCase& c = GetParam();
    OpenBoard(1);
    if (!c.delivery.empty())
        Feed(c.delivery);
    unsigned char buf[64];
    // Filling with 0xAA shows which bytes Read wrote; for FullReport, the delivery 02 08 1..8
    // leaves 1..8 in the buffer, with the two header bytes dropped.
    std::fill(buf, buf + sizeof(buf), 0xAA);
    EXPECT_EQ(m_dev->Read(buf, c.length), c.result);
    EXPECT_EQ(Bytes(buf, buf + c.data.size()), c.data);
}

// Gives 50 bytes: the header 0x02, 48, then payload bytes 1..48, which Data48 repeats without the
// header.
Bytes Frame48()
{
    Bytes b = {0x02, 48};
    for (int i = 0; i < 48; ++i)
        b.push_back(static_cast<unsigned char>(i + 1));
    return b;
}

Bytes Data48()
{
    Bytes b;
    for (int i = 0; i < 48; ++i)
        b.push_back(static_cast<unsigned char>(i + 1));
    return b;
}

// Lengths up to 48 are accepted, with 48 the largest; 49 and -1 return -1 without touching the
// buffer, and no delivery within the read's wait returns 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FramedRead,
    ::testing::Values(
        FramedReadCase{"FullReport", {0x02, 0x08, 1, 2, 3, 4, 5, 6, 7, 8}, 8, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        FramedReadCase{"NineBytesPassThroughUntouched", {0x02, 0x08, 1, 2, 3, 4, 5, 6, 7}, 8, 9, {0xAA, 0xAA, 0xAA}},
        FramedReadCase{"TimeOut", {}, 8, 0, {0xAA}},
        FramedReadCase{"SixteenBytes", {0x02, 0x10, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 7}, 16, 16,
                       {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 7}},
        FramedReadCase{"LargestFrame", Frame48(), 48, 48, Data48()},
        FramedReadCase{"TooLongIsRefused", {}, 49, -1, {0xAA, 0xAA}},
        FramedReadCase{"NegativeIsRefused", {}, -1, -1, {0xAA}}),
    [](const auto& info) { return std::string(info.param.name); });

// A Read refused for its length (60 is above 48) leaves the queued report in place, so the next
// Read of 8 still gets it, starting with byte 1.
TEST_F(HidBoard, RefusedReadLeavesTheReportWaiting)
{
    OpenBoard(1);
    Feed({0x02, 0x08, 1, 2, 3, 4, 5, 6, 7, 8});
    unsigned char buf[64] = {};
    EXPECT_EQ(m_dev->Read(buf, 60), -1);
    EXPECT_EQ(m_dev->Read(buf, 8), 8);
    EXPECT_EQ(buf[0], 1);
}

// Board type and the two header bytes expected in front of every payload the device writes for it.
struct HeaderCase
{
    int type;
    unsigned char b0, b1;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << "type " << c.type; }

class FramedWrite : public HidBoard, public ::testing::WithParamInterface<HeaderCase>
{
};

// Write returns the 8 payload bytes it was given, while the master receives 10: the two header
// bytes, then the query.
TEST_P(FramedWrite, PutsTheHeaderOfTheBoardType)
{
    OpenBoard(GetParam().type);
    const Bytes query = {0xCE, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(m_dev->Write(query.data(), 8), 8);
    Bytes expected = {GetParam().b0, GetParam().b1};
    expected.insert(expected.end(), query.begin(), query.end());
    EXPECT_EQ(th::ReadExactly(m_ptm, 10), expected);
}

// Types 1, 0 and 31 get 02 08, types 6 and 7 get 02 10, and types 11 and 2 get two zero bytes.
INSTANTIATE_TEST_SUITE_P(Types, FramedWrite,
                         ::testing::Values(HeaderCase{1, 2, 8}, HeaderCase{0, 2, 8}, HeaderCase{31, 2, 8},
                                           HeaderCase{6, 2, 0x10}, HeaderCase{7, 2, 0x10}, HeaderCase{11, 0, 0},
                                           HeaderCase{2, 0, 0}),
                         [](const auto& info) { return "Type" + std::to_string(info.param.type); });

TEST_F(HidBoard, SendQueryIsTheFramedStartCommand)
{
    OpenBoard(1);
    EXPECT_EQ(m_dev->SendQuery(), 8);
    EXPECT_EQ(th::ReadExactly(m_ptm, 10), (Bytes{0x02, 0x08, 0xCE, 0, 0, 0, 0, 0, 0, 0}));
}

// After the refusal, not even one byte reaches the master.
TEST_F(HidBoard, TooLongWriteIsRefused)
{
    OpenBoard(1);
    const Bytes big(49, 0x11);
    EXPECT_EQ(m_dev->Write(big.data(), 49), -1);
    EXPECT_EQ(th::ReadExactly(m_ptm, 1, 300), Bytes{});
}

// A type 11 board's ReadRaw returns the whole 64-byte report unchanged, and WriteRaw and
// SendFeatureReport print their results; the feature report is recorded by the emulated board and
// never appears on the pty.
TEST_F(HidBoard, RawTransfersAndFeatureReports)
{
    OpenBoard(11);
    Bytes report(64);
    for (int i = 0; i < 64; ++i)
        report[i] = static_cast<unsigned char>(0x40 + i);
    Feed(report);
    unsigned char in[64] = {};
    EXPECT_EQ(m_dev->ReadRaw(in, 64), 64);
    EXPECT_EQ(Bytes(in, in + 64), report);

    testing::internal::CaptureStdout();
    EXPECT_EQ(m_dev->WriteRaw(report.data(), 64), 64);
    const Bytes feature = {0x03, 0x01, 0x02, 0x03};
    EXPECT_EQ(m_dev->SendFeatureReport(feature.data(), 4), 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "write ret=64\nsendfeature ret=4\n");
    EXPECT_EQ(th::ReadExactly(m_ptm, 64), report);
    const auto features = m_board->Features();
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0], feature);
}

// Open alone is not enough: with a report queued, every transfer still returns -1.
TEST_F(HidBoard, NothingPassesBeforeInit)
{
    m_dev = std::make_unique<CDeviceHid>(BoardInfo(1));
    ASSERT_TRUE(m_dev->Open());
    Feed({0x02, 0x08, 1, 2, 3, 4, 5, 6, 7, 8});
    unsigned char buf[64] = {};
    EXPECT_EQ(m_dev->Read(buf, 8), -1);
    EXPECT_EQ(m_dev->ReadRaw(buf, 64), -1);
    EXPECT_EQ(m_dev->Write(buf, 8), -1);
    EXPECT_EQ(m_dev->WriteRaw(buf, 8), -1);
    EXPECT_EQ(m_dev->SendFeatureReport(buf, 8), -1);
}

// Only the first Close prints; it clears the handle and m_bOpened, after which Read returns -1.
TEST_F(HidBoard, CloseReleasesOnceAndStopsTransfers)
{
    OpenBoard(1);
    testing::internal::CaptureStdout();
    m_dev->Close();
    m_dev->Close();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Server]close hid successfully!\n");
    EXPECT_EQ(m_dev->m_hHid, nullptr);
    EXPECT_EQ(m_dev->m_bOpened, 0);
    unsigned char buf[8] = {};
    EXPECT_EQ(m_dev->Read(buf, 8), -1);
}

// Hanging up the master makes Read fail and sets m_bGone from 0 to 1; ReadRaw then fails as well.
TEST_F(HidBoard, UnplugDuringReadIsAnError)
{
    OpenBoard(1);
    ASSERT_TRUE(th::HangUp(m_ptm));
    unsigned char buf[8] = {};
    EXPECT_EQ(m_dev->m_bGone, 0);
    EXPECT_LT(m_dev->Read(buf, 8), 0);
    EXPECT_EQ(m_dev->m_bGone, 1) << "a hang-up is a removal, not a passing error";
    EXPECT_LT(m_dev->ReadRaw(buf, 8), 0);
}
}
