// The application object's link helpers, with the real main loop delivering
// the UDP input.
#include "KVBoardApp.h"
#include "KVBoardDualSock.h"
#include "KVBoardIPCSock.h"
#include "KVClock.h"
#include "KVGlobals.h"
#include "SocketPeers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <wx/evtloop.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using links::TcpListener;
using links::UdpPeer;

namespace
{
CKVBoardApp& App() { return *static_cast<CKVBoardApp*>(wxApp::GetInstance()); }

// Runs the main loop until done() or 20 s.
bool Pump(const std::function<bool()>& done)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end)
    {
        App().ProcessPendingEvents();
        loop.DispatchTimeout(20);
    }
    return done();
}

std::string PointerText(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", p);
    return text;
}

bool PortFree(int port)
{
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = links::Ipv4("127.0.0.1", port);
    bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    ::close(s);
    return ok;
}

class RecordingClock : public KVClock::Source
{
public:
    RecordingClock() { KVClock::SetSource(this); }
    ~RecordingClock() override { KVClock::SetSource(nullptr); }
    void SleepMs(int ms) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sleeps.push_back(ms);
    }
    std::uint64_t NowMs() override { return 0; }
    std::vector<int> sleeps;

private:
    std::mutex m_mutex;
};

class AppLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.ok()) << "127.0.0.1:10000 is taken";
        App().CloseSoftLink();
        App().IPCSocketTimes = 0;
        g_bSoftStarted = false;
        g_bInBoardFrame = false;
    }
    void TearDown() override
    {
        App().m_bRunning = false;
        App().CloseSoftLink();
        App().DestroyDualSock();
        Pump([] { return PortFree(9999); });
        g_bSoftStarted = false;
        g_bInBoardFrame = false;
        g_nDualPort = -1;
    }
    UdpPeer peer;
};

TEST_F(AppLinks, OnSendOpensTheLinkOnceAndLogsEachSend)
{
    ::testing::internal::CaptureStdout();
    App().OnSend("pend", 4);
    std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(App().m_pIPCSocket, nullptr);
    EXPECT_EQ(out, "**Tarvoquen**SoftIPCSocket is ok >>0\n"
                   "SendConnectToSoft: 1--m_pIPCSocket: " + PointerText(App().m_pIPCSocket) + "\n"
                   "**KVLog**CKVBoardApp:OnSend>>pend........IPCSocketTimes----->  :1\n");

    ::testing::internal::CaptureStdout();
    App().OnSend("moue", 4);
    App().OnSend(std::string("ab\0cd", 5).data(), 5);
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "**KVLog**CKVBoardApp:OnSend>>moue........IPCSocketTimes----->  :1\n"
                   "**KVLog**CKVBoardApp:OnSend>>ab........IPCSocketTimes----->  :1\n");

    // No board runs: nothing announced, only the words.
    std::string a, b, c;
    ASSERT_TRUE(peer.Recv(a));
    ASSERT_TRUE(peer.Recv(b));
    ASSERT_TRUE(peer.Recv(c));
    EXPECT_EQ(a, "pend");
    EXPECT_EQ(b, "moue");
    EXPECT_EQ(c, std::string("ab\0cd", 5));
    EXPECT_EQ(App().IPCSocketTimes.load(), 1);
}

TEST_F(AppLinks, NewLinkAnnouncesARunningBoard)
{
    App().m_bRunning = true;   // no work object: its BoardType reads -1
    ::testing::internal::CaptureStdout();
    App().OnSend("earh", 4);
    App().SendConnectToSoft(false);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(peer.RecvUntil("#KV@DisConnect"), (std::vector<std::string>{"#KV@Connect", "#KV@IsStart", "earh"}));
}

TEST_F(AppLinks, SendConnectToSoftWithoutLink)
{
    ::testing::internal::CaptureStdout();
    App().SendConnectToSoft(false);
    App().SendConnectToSoft(true);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "SendConnectToSoft: 0--m_pIPCSocket: 0\nSendConnectToSoft: 1--m_pIPCSocket: 0\n");
    EXPECT_EQ(App().m_pIPCSocket, nullptr);
}

TEST_F(AppLinks, OnSendGivesUpWhenTheLinkCannotOpen)
{
    int blocker = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = links::Ipv4("127.0.0.1", 9999);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    RecordingClock clock;

    ::testing::internal::CaptureStdout();
    App().OnSend("pend", 4);
    std::string out = ::testing::internal::GetCapturedStdout();
    const std::string notOk = "**Tarvoquen**SoftIPCSocket is not ok >>98\n";
    EXPECT_EQ(out, notOk + notOk + notOk +
                       "**KVLog**CKVBoardApp:OnSend>>no link to the whiteboard application: message dropped\n");
    EXPECT_EQ(clock.sleeps, (std::vector<int>{500, 500}));
    EXPECT_EQ(App().m_pIPCSocket, nullptr);
    EXPECT_EQ(App().IPCSocketTimes.load(), 0);
    EXPECT_FALSE(App().OpenSoftLink());
    ::close(blocker);

    // Once the port is free the next send gets through.
    App().OnSend("pend", 4);
    std::string got;
    ASSERT_TRUE(peer.Recv(got));
    EXPECT_EQ(got, "pend");
}

TEST_F(AppLinks, DatagramsArriveThroughTheMainLoop)
{
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(App().OpenSoftLink());
    ASSERT_TRUE(App().OpenSoftLink());   // the same link again
    CKVBoardIPCSock* first = App().m_pIPCSocket;
    EXPECT_TRUE(peer.SendTo("#KV@InBoardFrm"));
    EXPECT_TRUE(Pump([] { return g_bInBoardFrame.load(); }));
    EXPECT_TRUE(peer.SendTo("#KV@Start"));
    EXPECT_TRUE(Pump([] { return g_bSoftStarted.load(); }));
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "**Tarvoquen**SoftIPCSocket is ok >>0\n"
                   "**Tarvoquen**OnRecv>>#KV@InBoardFrm\n"
                   "**Tarvoquen**OnRecv>>#KV@Start\n");
    std::string reply;
    ASSERT_TRUE(peer.Recv(reply));
    EXPECT_EQ(reply, "#KV@DisConnect");
    EXPECT_EQ(App().m_pIPCSocket, first);
}

// Opened and dropped on the hot-plug thread: the main loop still hears the
// link, and the port is let go once the main loop has run.
TEST_F(AppLinks, LinkOpenedAndClosedOnAnotherThread)
{
    ::testing::internal::CaptureStdout();
    std::thread([] { App().OpenSoftLink(); }).join();
    g_bInBoardFrame = true;
    EXPECT_TRUE(peer.SendTo("#KV@NotInBoardFrm"));
    EXPECT_TRUE(Pump([] { return !g_bInBoardFrame.load(); }));

    std::thread([] { App().CloseSoftLink(); }).join();
    EXPECT_EQ(App().m_pIPCSocket, nullptr);
    EXPECT_FALSE(PortFree(9999));   // the descriptor is closed on the main thread
    EXPECT_TRUE(Pump([] { return PortFree(9999); }));
    ::testing::internal::GetCapturedStdout();
}

TEST_F(AppLinks, DualLinkHelpers)
{
    TcpListener listener;
    EXPECT_TRUE(App().CreateDualSock(listener.port()));
    int peerFd = listener.Accept();
    ASSERT_GE(peerFd, 0);
    App().SendDualValues(2, 1, 640, 480);
    App().SendDualPointer(2, 10, 20);
    unsigned char got[40];
    ASSERT_TRUE(TcpListener::ReadExactly(peerFd, got, 40));
    const unsigned char expected[40] = {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x80, 0x02, 0, 0,
                                        0xE0, 0x01, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0,
                                        0,    0,    10,   0,    0,    0,    20,   0,    0,    0};
    EXPECT_EQ(std::vector<unsigned char>(got, got + 40), std::vector<unsigned char>(expected, expected + 40));
    App().DestroyDualSock();
    EXPECT_EQ(App().m_pDualSock, nullptr);
    unsigned char c;
    EXPECT_EQ(::recv(peerFd, &c, 1, 0), 0);
    ::close(peerFd);

    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(App().CreateDualSock(0));
    App().SendDualValues(1, 0, 0, 0);   // dropped: nothing connected
    App().SendDualPointer(0, 0, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "**Tarvoquen**DualSock port 0 is not 1..65535: not connected\n");
    App().DestroyDualSock();
    App().DestroyDualSock();
    App().SendDualValues(1, 0, 0, 0);
}

TEST_F(AppLinks, LaunchersStartNothingWithoutTheirFiles)
{
    th::TempDir dir;
    th::ScopedCwd cwd(dir.path());
    wxCommandEvent event;
    App().OnRunOrient(event);
    App().OnRunNotTouch(event);
    App().OnStartWhiteboard(event);
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}
}
