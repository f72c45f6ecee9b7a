// The infrared frame end to end: the service program with the frame named on
// its command line, the frame on an emulated serial bridge (umockdev tty
// backed by a pty, read through the real serial layer) answering the
// start-up exchange from a script, the X pointer read back and the size word
// received over UDP.
#include "NuFixture.h"
#include "ServiceFixture.h"
#include "UmockBoard.h"

#include <gtest/gtest.h>
#include <umockdev.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace
{
using nu::Bytes;

constexpr int kVid = 0x10C4;
constexpr int kPid = 0xEA61;
constexpr int kHidVid = 0x3F2A;
constexpr int kHidPid = 0x1107;

// The frame's side of the line: answers every start with a query and every
// answer with its model, a parameter request and the end of the exchange.
class FrameScript
{
public:
    explicit FrameScript(int fd) : m_fd(fd), m_thread([this] { Loop(); }) {}
    ~FrameScript()
    {
        m_stop = true;
        m_thread.join();
    }
    void Write(const Bytes& frame)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ASSERT_EQ(::write(m_fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    }
    int Commands(int opcode)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const Bytes& c : m_commands)
            n += c[2] == opcode ? 1 : 0;
        return n;
    }
    std::vector<Bytes> CommandsOf(int opcode)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Bytes> out;
        for (const Bytes& c : m_commands)
            if (c[2] == opcode)
                out.push_back(c);
        return out;
    }

private:
    void Loop()
    {
        Bytes pending;
        while (!m_stop)
        {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            unsigned char buf[64];
            const ssize_t n = ::read(m_fd, buf, sizeof(buf));
            if (n <= 0)
                continue;
            pending.insert(pending.end(), buf, buf + n);
            while (pending.size() >= 16)
            {
                const Bytes command(pending.begin(), pending.begin() + 16);
                pending.erase(pending.begin(), pending.begin() + 16);
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_commands.push_back(command);
                }
                if (command[2] == 0xF0)
                    Write(nu::Query());
                else if (command[2] == 0xEB)
                {
                    Write(nu::Exchange(0xD0, 0x5B, 20));
                    Write(nu::Exchange(0xD0, 0x57, 0, 0));
                    Write(nu::Done());
                }
            }
        }
    }
    int m_fd;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Bytes> m_commands;
    std::thread m_thread;
};

class NuEndToEnd : public e2e::ServiceTest
{
protected:
    void SetUp() override
    {
        if (!Prepare())
            return;
        std::string xml = e2e::ServiceSettings();
        xml = e2e::SetAttribute(xml, "KVBoardWorkNU", "DriverSet", "GESTURE_T", "1");
        xml = e2e::SetAttribute(xml, "KVBoardWorkNU", "DriverSet", "VALUE1_T", "40");
        xml = e2e::SetAttribute(xml, "KVBoardWorkNU", "DriverSet", "VALUE2_T", "90");
        ASSERT_NO_FATAL_FAILURE(EnterFolder(xml));
    }
    void TearDown() override
    {
        StopService();
        m_script.reset();
        ServiceTest::TearDown();
    }
    // The frame on the serial bridge, with its script running.
    void AddSerialFrame()
    {
        ASSERT_NO_FATAL_FAILURE(PlugSerial(kVid, kPid));
        m_script = std::make_unique<FrameScript>(m_ptm);
    }
    // The service with the frame named on both bridges.
    void StartService()
    {
        Serve({TH_BOARD_SERVICE_PROGRAM, "--board", e2e::BoardArg(kVid, kPid, KIND_COM, 7, 115200), "--board",
               e2e::BoardArg(kHidVid, kHidPid, KIND_HID, 7)});
    }

    std::unique_ptr<FrameScript> m_script;
};

// The exchange over the real serial layer, then a stroke: the pointer is
// pressed at the first point, follows the moves and lets go at the lift,
// and the touch's size class reaches the whiteboard application.
TEST_F(NuEndToEnd, ExchangeThenAStrokeMovesThePointer)
{
    AddSerialFrame();
    StartService();
    ASSERT_TRUE(m_service->WaitFor("WorkBase::Entry()")) << m_service->Tail();
    EXPECT_EQ(m_script->CommandsOf(0xF5), (std::vector<Bytes>{nu::Command(0xF5, 13, 7)}));
    EXPECT_GE(m_script->Commands(0xAB), 2) << "the switch at the configuration read and the end of the exchange";
    EXPECT_EQ(m_script->Commands(0x40), 0) << "no init command on the serial bridge";

    e2e::Mapping map(m_x.Width(), m_x.Height());
    m_x.Warp(3, 3);
    // Diameter 8: 5 x 8 = 40 <= 40, a pen.
    const int x0 = 8000, y0 = 9000;
    m_script->Write(nu::Frame(0xB1, x0 >> 8, 128, (x0 >> 8) + 8, 128, y0 >> 8, 0, y0 >> 8, 0));
    const nu::Bytes first = nu::Frame(0xB1, x0 >> 8, 128, (x0 >> 8) + 8, 128, y0 >> 8, 0, y0 >> 8, 0);
    BoardFrame decoded;
    ASSERT_TRUE(DecodeNuReport(first.data(), 16, decoded));
    const PointI start = map.Convert(decoded.contacts[0].x, decoded.contacts[0].y);
    e2e::PointerProbe::State seen;
    ASSERT_TRUE(m_x.WaitAt(start, true, &seen))
        << "want " << start.x << "," << start.y << " down, saw " << seen.x << "," << seen.y << "\n" << m_service->Tail();
    ASSERT_TRUE(m_udp.WaitFor("pend")) << m_service->Tail();

    // Moves to the right, until the pointer has left the first point with the button down.
    bool moved = false;
    for (int i = 1; i <= 400 && !moved; ++i)
    {
        const int x = x0 + 40 * i;
        m_script->Write(nu::At(0xB2, x, y0));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto now = m_x.Query();
        moved = now.button1 && now.x > start.x + 20;
    }
    ASSERT_TRUE(moved) << m_service->Tail();
    m_script->Write(nu::Release());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_x.Query().button1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(m_x.Query().button1) << "let go at the lift";
    EXPECT_EQ(m_udp.Count("moue") + m_udp.Count("earh"), 0);
}

// A frame on the HID bridge that never answers and is unplugged in the
// middle of its exchange: its start fails at once, and the hot-plug thread
// goes on to take the next frame.
TEST_F(NuEndToEnd, FrameUnpluggedMidExchangeLeavesDiscoveryFree)
{
    ASSERT_NO_FATAL_FAILURE(PlugHid(kHidVid, kHidPid));
    const int hid = m_ptm;
    StartService();
    ASSERT_TRUE(m_service->WaitFor("m_strWorkType: KVBoardWorkNU")) << m_service->Tail();
    // The switch, then the init command, each behind the bridge's two header bytes.
    Bytes expected;
    for (int opcode : {0xAB, 0x40})
    {
        const Bytes command = nu::Command(opcode);
        expected.insert(expected.end(), {0x02, 0x10});
        expected.insert(expected.end(), command.begin(), command.end());
    }
    ASSERT_EQ(th::ReadExactly(hid, 36, 20000), expected) << m_service->Tail();
    // Unplugged: the node's pty hangs up and every read of it fails. The
    // emulator would give the next node the same pty number, so its map
    // entry goes with it.
    std::string pts = ::ptsname(hid) ? ::ptsname(hid) : "";
    ASSERT_FALSE(pts.empty());
    std::replace(pts.begin(), pts.end(), '/', '_');
    const int null = ::open("/dev/null", O_RDWR);
    ASSERT_GE(null, 0);
    ::dup2(null, hid);
    ::close(null);
    ::unlink((std::string(umockdev_testbed_get_root_dir(m_board->testbed())) + "/dev/.ptymap/" + pts).c_str());
    ASSERT_TRUE(m_service->WaitFor("**KVLog**DataHeadCheck: ", 1, 20000)) << m_service->Tail();
    // Reads fail ("gone") or the next start cannot be written: noticed, not waited out.
    EXPECT_EQ(m_service->Count("DataHeadCheck: the device is gone") + m_service->Count("DataHeadCheck: start command failed"), 1)
        << m_service->Tail();

    AddSerialFrame();
    ASSERT_TRUE(m_service->WaitFor("WorkBase::Entry()", 1, 30000)) << m_service->Tail();
    EXPECT_EQ(m_service->Count("DataHeadCheck: no answer in time"), 0);
}
}
