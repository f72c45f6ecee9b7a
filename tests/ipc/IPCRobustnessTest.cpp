// Clients that misbehave (raw sockets in a second process) must not stall the
// service: each is dropped, the next tool is served, and the event loop keeps
// running timers and UDP input meanwhile.
#include "IPCFixture.h"
#include "TestSupport.h"
#include "WorkCommand.h"

#include <wx/socket.h>
#include <wx/timer.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
// Counts timer ticks and UDP datagrams that this process's loop handles.
class CLoopWitness : public wxEvtHandler
{
public:
    // The timer ticks every 20 ms, and a UDP socket on a kernel-chosen loopback port gets a short
    // datagram about every 10 ms from a sender thread. Both counters grow only when this thread's
    // event loop dispatches events.
    CLoopWitness() : m_timer(this)
    {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ++ticks; });
        Bind(wxEVT_SOCKET, &CLoopWitness::OnUdp, this);
        wxIPV4address a;
        a.Hostname("127.0.0.1");
        a.Service(0);
        m_udp = new wxDatagramSocket(a, wxSOCKET_NOWAIT);
        // Reads back the port the kernel chose for the bind to port 0, which the sender thread
        // then targets.
        m_udp->GetLocal(a);
        const int port = a.Service();
        m_udp->SetEventHandler(*this);
        m_udp->SetNotify(wxSOCKET_INPUT_FLAG);
        m_udp->Notify(true);
        m_timer.Start(20);
        m_sender = std::thread([this, port] {
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<uint16_t>(port));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            while (!m_stop)
            {
                ::sendto(fd, "#KV@x", 5, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::close(fd);
        });
    }
    // The sender is stopped and joined first, and only then are the timer and socket shut down;
    // Destroy lets wx delete the socket later instead of at once.
    ~CLoopWitness() override
    {
        m_stop = true;
        m_sender.join();
        m_timer.Stop();
        m_udp->Notify(false);
        m_udp->Destroy();
    }
    void Reset() { ticks = datagrams = 0; }

    int ticks = 0;
    int datagrams = 0;

private:
    // Each event drains every queued datagram until a read returns 0 bytes, so datagrams counts
    // datagrams rather than events.
    void OnUdp(wxSocketEvent&)
    {
        char b[64];
        wxIPV4address from;
        for (;;)
        {
            m_udp->RecvFrom(from, b, sizeof b);
            if (m_udp->LastReadCount() == 0)
                break;
            ++datagrams;
        }
    }

    wxTimer m_timer;
    wxDatagramSocket* m_udp;
    std::thread m_sender;
    std::atomic<bool> m_stop{false};
};

const char* kConnectOrient = "raw-send 0A060000004F7269656E74";

struct BadClient
{
    const char* name;
    bool connected;                  // completes a connect first
    std::vector<const char*> steps;  // raw client commands after that
    bool closes;                     // the client closes its end itself
    const char* reason;              // the service's console line
};

// For rows with connected set, a connect is completed and its reply checked first; steps are sent
// next. Rows with closes set close their own end, so no end of file is awaited from the server.
// reason must appear in the service's drop line.
const BadClient kBadClients[] = {
    {"silent", false, {}, false, "silent client"},
    {"garbage", false, {"raw-send 68656C6C6F20776F726C64"}, false, "malformed message"},
    {"length 0xFFFFFFFF", false, {"raw-send 0AFFFFFFFF"}, false, "string too long"},
    {"topic of 257 bytes", false, {"raw-send 0A01010000"}, false, "string too long"},
    {"half a connect, then silent", false, {"raw-send 0A060000004F72"}, false, "silent client"},
    {"closes mid-message", false, {"raw-send 0A060000004F72", "raw-close"}, true, "closed mid-message"},
    {"tool sends a huge item", true, {"raw-send 04FFFFFFFF"}, false, "string too long"},
    {"tool stops mid-message", true, {"raw-send 040500000031"}, false, "silent client"},
    {"tool sends an unknown code", true, {"raw-send 63"}, false, "malformed message"},
    {"tool closes mid-message", true, {"raw-send 0405000000", "raw-close"}, true, "closed mid-message"},
};
}

using IPCRobustness = IPCServerFixture;

TEST_F(IPCRobustness, BadClientsAreDroppedAndTheNextToolIsServed)
{
    CLoopWitness witness;
    for (const BadClient& bad : kBadClients)
    {
        SCOPED_TRACE(bad.name);
        // A fresh rogue and tool for each row; both are destroyed at the end of the iteration.
        ipct::CClientProcess rogue, tool;
        ::testing::internal::CaptureStdout();
        witness.Reset();
        ASSERT_EQ(RawOpen(rogue), "raw-open 1");
        if (bad.connected)
        {
            rogue.Call(kConnectOrient, "raw-sent");
            ASSERT_EQ(rogue.Call("raw-read 500", "raw-read"), "raw-read 0A open");
        }
        work.clear();
        for (const char* step : bad.steps)
            rogue.Call(step, "raw");
        // A client still to finish its connect does not keep the next one out.
        if (!bad.connected)
        {
            // For these rows the tool connects while the rogue's connect is still unfinished.
            EXPECT_EQ(Connect(tool, "Orient"), "connect 1");
        }
        if (!bad.closes)
        {
            // Waits up to 6 s for the server to close the rogue; the last word of the reply must
            // be eof.
            const std::string read = rogue.Call("raw-read 6000", "raw-read");
            EXPECT_EQ(read.substr(read.size() - 4), " eof") << read;
        }
        else
            ipct::Pump(200);
        // Taken before the tool's start, so the counts cover only the time spent waiting for the
        // drop.
        const int ticks = witness.ticks, datagrams = witness.datagrams;
        if (bad.connected)
        {
            EXPECT_EQ(Connect(tool, "Orient"), "connect 1");
        }
        EXPECT_EQ(tool.Call("start 9", "start"), "start 1");
        const std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(console.find(std::string("**KVLog**IPC client dropped>>") + bad.reason + "\n"), std::string::npos)
            << console;
        if (bad.connected)
        {
            // A dropped tool counts as gone: its calibration and size test end.
            const Commands expected{{END_ORIENT, 0}, {SIZE_TEST, 0}, {START_ORIENT, 9}};
            EXPECT_EQ(work.commands(), expected);
        }
        if (std::string(bad.reason) == "silent client")
        {
            // The loop kept turning while it waited for the silent one.
            EXPECT_GE(ticks, 10);
            EXPECT_GE(datagrams, 10);
        }
    }
}

// Five warm-up cycles come before the baseline count; after 1000 connect-and-close cycles, allowed
// up to 300 s, the descriptor count must fall back to that baseline within 5 s.
TEST_F(IPCRobustness, ThousandConnectionsLeaveNoDescriptorBehind)
{
    // With no board running, the DriversSet start in each cycle sends no command.
    work.running = false;
    ipct::CClientProcess client;
    const std::string cycle = " 127.0.0.1 " + std::to_string(port) + " DriversSet data";
    ASSERT_EQ(client.Call("cycle 5" + cycle, "cycled"), "cycled 5");
    ipct::Pump(100);
    const int before = th::OpenFdCount();
    ASSERT_EQ(client.Call("cycle 1000" + cycle, "cycled", 300000), "cycled 1000");
    EXPECT_TRUE(ipct::PumpUntil([&] { return th::OpenFdCount() <= before; }, 5000));
    EXPECT_EQ(th::OpenFdCount(), before);
}
