// An OMML pen board read through the real serial device (CDeviceCom and its
// line layer) on an emulated USB-serial bridge whose tty is a pty: what the
// board makes of a byte stream with stray, lost and split bytes.
#include "BoardFactory.h"
#include "DeviceCom.h"
#include "KVBoardWorkOMML.h"
#include "PenBoardFixture.h"
#include "UmockBoard.h"

#include <csignal>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace
{
using namespace om;

constexpr int kVid = 0x1D2C, kPid = 0x0B0C;
constexpr unsigned char PEN1 = 0xEE, TOUCH = 0x81, RELEASE = 0x83;

// One write to the line, then the board's passes until the line is quiet.
struct Step
{
    Bytes bytes;
    int passes;
};

struct StreamRow
{
    const char* name;
    std::vector<Step> steps;
    Log log;
};

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Stroke A: six touches from raw (5000, 6000) on, then its release.
Bytes TouchA(int i) { return Omml(PEN1, TOUCH, 5000 + 100 * i, 6000 + 100 * i); }
Bytes ReleaseA() { return Omml(PEN1, RELEASE, 5500, 6500); }
// Stroke B, elsewhere: two touches.
Bytes TouchB(int i) { return Omml(PEN1, TOUCH, 8000 + 100 * i, 8000 + 100 * i); }

Bytes StrokeA(int from = 0)
{
    Bytes out;
    for (int i = from; i < 6; ++i)
        out = Join({out, TouchA(i)});
    return Join({out, ReleaseA()});
}
Bytes StrokeB() { return Join({TouchB(0), TouchB(1)}); }

Bytes Random(int n)
{
    std::mt19937 gen(38);
    Bytes out(static_cast<size_t>(n));
    for (unsigned char& b : out)
        b = static_cast<unsigned char>(gen() & 0xFF);
    return out;
}

const Log kStrokeA = {"move 500,600", "down", "move 510,610", "move 520,620", "move 530,630",
                      "move 540,640", "move 550,650", "up"};
const Log kStrokeB = {"move 800,800", "down", "move 810,810"};

Log Cat(std::initializer_list<Log> parts)
{
    Log out;
    for (const Log& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Part(const Bytes& report, size_t from, size_t to)
{
    return Bytes(report.begin() + static_cast<long>(from), report.begin() + static_cast<long>(to));
}

Bytes WithStray(Bytes report, size_t at)
{
    report.insert(report.begin() + static_cast<long>(at), 0x55);
    return report;
}

Bytes WithoutByte(Bytes report, size_t at)
{
    report.erase(report.begin() + static_cast<long>(at));
    return report;
}

void PrintTo(const StreamRow& r, std::ostream* os) { *os << r.name; }

class SerialFraming : public ::testing::TestWithParam<StreamRow>, protected th::BoardBench
{
protected:
    void SetUp() override
    {
        if (!th::UmockdevPreloaded())
            GTEST_SKIP() << "needs the umockdev preload";
        std::signal(SIGHUP, SIG_IGN);
        g_bSoftStarted = false;
        g_bInBoardFrame = false;
        m_usb = std::make_unique<th::UmockBoard>();
        ASSERT_FALSE(m_usb->AddSerialBridge(kVid, kPid).empty());
        m_ptm = m_usb->DevFd("/dev/ttyUSB0");
        ASSERT_GE(m_ptm, 0);
        DeviceInfo info;
        info.vid = kVid;
        info.pid = kPid;
        info.kind = KIND_COM;
        info.baud = 19200;
        info.type = 1;
        info.pDevPath = "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0";
        auto* dev = new CDeviceCom(info);
        ASSERT_TRUE(dev->Open());
        ASSERT_TRUE(dev->Init());
        // A quiet line ends a pass soon.
        dev->m_iReadTimeout = 50;
        th::BoardStart how;
        how.device = dev;
        StartBoard(m_board, 1, PenConfigText("KVBoardWorkOMML", PenSettings()), how);
    }
    void TearDown() override
    {
        m_board.reset();
        m_usb.reset();
        m_folder.reset();
    }
    void Run(const std::vector<Step>& steps)
    {
        testing::internal::CaptureStdout();
        for (const Step& s : steps)
        {
            if (!s.bytes.empty())
            {
                ASSERT_EQ(::write(m_ptm, s.bytes.data(), s.bytes.size()), static_cast<ssize_t>(s.bytes.size()));
            }
            for (int i = 0; i < s.passes; ++i)
                m_board->ReadStep();
        }
        m_output = testing::internal::GetCapturedStdout();
    }

    HookClock m_clock{1000};
    std::unique_ptr<th::UmockBoard> m_usb;
    std::unique_ptr<CKVBoardWorkBase> m_board;
    int m_ptm = -1;
    std::string m_output;
};

TEST_P(SerialFraming, EveryWholeReportOnceTheReleaseAndTheNextStroke)
{
    Run(GetParam().steps);
    EXPECT_EQ(mouse->log(), GetParam().log) << m_output;
}

// Passes: one per report written, and one more that finds the line quiet.
INSTANTIATE_TEST_SUITE_P(
    Streams, SerialFraming,
    ::testing::Values(
        StreamRow{"valid_stream", {{StrokeA(), 8}, {StrokeB(), 3}}, Cat({kStrokeA, kStrokeB})},
        StreamRow{"stray_byte_before_a_report", {{Join({Bytes{0x55}, StrokeA()}), 8}, {StrokeB(), 3}},
                  Cat({kStrokeA, kStrokeB})},
        // The stroke of the issue: a touch, a stray byte, five touches, the release, a pause, a touch elsewhere.
        StreamRow{"stray_byte_after_a_report",
                  {{Join({TouchA(0), Bytes{0x55}, StrokeA(1)}), 8}, {Bytes{}, 2}, {StrokeB(), 3}},
                  Cat({kStrokeA, kStrokeB})},
        // The report the stray byte split is lost, and only it.
        StreamRow{"stray_byte_inside_a_report",
                  {{Join({TouchA(0), TouchA(1), WithStray(TouchA(2), 4), TouchA(3), TouchA(4), TouchA(5), ReleaseA()}),
                    8},
                   {StrokeB(), 3}},
                  Cat({{"move 500,600", "down", "move 510,610", "move 530,630", "move 540,640", "move 550,650", "up"},
                       kStrokeB})},
        StreamRow{"lost_byte",
                  {{Join({TouchA(0), TouchA(1), WithoutByte(TouchA(2), 5), TouchA(3), TouchA(4), TouchA(5),
                          ReleaseA()}),
                    8},
                   {StrokeB(), 3}},
                  Cat({{"move 500,600", "down", "move 510,610", "move 530,630", "move 540,640", "move 550,650", "up"},
                       kStrokeB})},
        StreamRow{"random_burst_between_two_strokes", {{StrokeA(), 8}, {Random(200), 2}, {StrokeB(), 3}},
                  Cat({kStrokeA, kStrokeB})},
        // Three bytes, a pass that ends with nothing, then the other five.
        StreamRow{"report_split_over_two_writes",
                  {{Join({TouchA(0), Part(TouchA(1), 0, 3)}), 2},
                   {Join({Part(TouchA(1), 3, 8), StrokeA(2)}), 6},
                   {StrokeB(), 3}},
                  Cat({kStrokeA, kStrokeB})}),
    [](const auto& info) { return std::string(info.param.name); });

// A valid stream gives the board the very bytes it sent, report by report,
// and no line about skipped bytes.
TEST_F(SerialFraming, ValidStreamReachesTheBoardByteForByte)
{
    std::vector<Bytes> sent;
    for (int i = 0; i < 6; ++i)
        sent.push_back(TouchA(i));
    sent.push_back(ReleaseA());
    sent.push_back(om::Frame(0xAA, 0x81, 1, 2, 3, 4));
    sent.push_back(om::Frame(0xEE, 0xFA, 0, 0, 0, 0));
    Bytes all;
    for (const Bytes& r : sent)
        all = Join({all, r});
    ASSERT_EQ(::write(m_ptm, all.data(), all.size()), static_cast<ssize_t>(all.size()));
    testing::internal::CaptureStdout();
    for (const Bytes& r : sent)
    {
        std::vector<unsigned char> got(8);
        ASSERT_EQ(m_board->Read(got.data(), 8), 8);
        EXPECT_EQ(got, r);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Skipped bytes are said once, with the report that ends the search.
TEST_F(SerialFraming, SkippedBytesAreSaidOnce)
{
    Run({{Join({Bytes{0x55, 0x01, 0xEE}, TouchA(0)}), 2}});
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down"}));
    EXPECT_EQ(m_output, "[Server]com: 3 bytes skipped before this report\n");
}

// A report is checked once, where its bytes are framed: the board takes
// what the device found in the stream by the check without checking it
// again, and checks what a device hands over as it came.
TEST_F(SerialFraming, AReportIsCheckedOnceWhereItIsFramed)
{
    struct CountingBoard : CKVBoardWorkOMML
    {
        using CKVBoardWorkOMML::CKVBoardWorkOMML;
        bool CheckReport() override
        {
            ++checks;
            return CKVBoardWorkOMML::CheckReport();
        }
        int checks = 0;
    };
    CDeviceBase* dev = m_board->m_pDev;
    m_board->m_pDev = nullptr;
    auto* board = new CountingBoard(*FindBoardClass(1));
    m_board.reset(board);
    ASSERT_TRUE(Begin(*board, dev)) << startOutput;
    Instrument(*board, "KVBoardWorkOMML");
    Run({{StrokeA(), 8}});
    EXPECT_EQ(mouse->log(), kStrokeA) << m_output;
    EXPECT_EQ(board->checks, 0);
    dev->SetReportCheck(ReportCheck::NONE);
    Run({{StrokeB(), 3}});
    EXPECT_EQ(mouse->log(), Cat({kStrokeA, kStrokeB})) << m_output;
    EXPECT_EQ(board->checks, 2);
}

// The line hangs up under the reader (the bridge was unplugged): the device
// says it is gone, the loop says so once, lets the touch go and reads no more.
TEST_F(SerialFraming, HangUpIsARemovalOnce)
{
    Run({{TouchA(0), 1}});
    ASSERT_TRUE(th::HangUp(m_ptm));
    Run({{Bytes{}, 5}});
    EXPECT_EQ(m_board->m_pDev->m_bGone, 1);
    EXPECT_EQ(m_output, "**KVLog**KVBoardWorkOMML: the device is gone, waiting for the stop\n");
    EXPECT_EQ(mouse->log(), (Log{"move 500,600", "down", "up"}));
}

// NU's 16-byte frames: their own check byte, no head.
TEST(ReportFraming, NuFramesFindTheirPlaceAndJoinTheirPieces)
{
    auto frame = [](unsigned char status, unsigned char x) {
        Bytes f = {0x5A, 0x01, status, 0, x, 0x20, 0, x, 0x20, 0, 0x23, 0x28, 0, 0x24, 0x10, 0};
        for (int i = 0; i < 15; ++i)
            f[15] ^= f[static_cast<size_t>(i)];
        return f;
    };
    const Bytes a = frame(0xB1, 0x40), b = frame(0xB2, 0x41), c = frame(0xAA, 0x42);
    Bytes stream = Join({Bytes{0x55}, a, Part(b, 0, 6), Bytes{0x13}, Part(b, 6, 16), c});
    CReportFraming framing(ReportCheck::XOR16);
    std::vector<Bytes> got;
    size_t at = 0;
    while (at < stream.size())
    {
        // Pieces of at most 5 bytes, as a slow line gives them.
        const int n = framing.Push(stream.data() + at, static_cast<int>(std::min<size_t>(5, stream.size() - at)));
        at += static_cast<size_t>(n);
        Bytes out(16);
        while (framing.Take(out.data()))
            got.push_back(out);
    }
    EXPECT_EQ(got, (std::vector<Bytes>{a, c}));
    EXPECT_EQ(framing.Pending(), 0);
}
}
