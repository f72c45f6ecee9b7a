// The application object's link helpers, with the real main loop delivering
// the UDP input.
#include "KVBoardApp.h"
#include "KVBoardDualSock.h"
#include "ConfigXML.h"
#include "KVBoardIPCSock.h"
#include "KVBoardWorkBase.h"
#include "BoardServices.h"
#include "FakeDevice.h"
#include "HookClock.h"
#include "KVGlobals.h"
#include "SocketPeers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <wx/evtloop.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// 9999 busy: the main thread's own send tries the link once, without a
// pause, and drops the word; the link is then retried from the main loop.
TEST_F(AppLinks, OnSendOnTheMainThreadTriesTheLinkOnce)
{
    int blocker = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = links::Ipv4("127.0.0.1", 9999);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    th::HookClock clock;

    ::testing::internal::CaptureStdout();
    App().OnSend("pend", 4);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "**Tarvoquen**SoftIPCSocket is not ok >>98\n"
                   "**KVLog**CKVBoardApp:OnSend>>no link to the whiteboard application: message dropped\n");
    EXPECT_TRUE(clock.Sleeps().empty());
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

// An 8-byte report of the base loop: byte 1 is its kind.
std::vector<unsigned char> Report(unsigned char kind)
{
    std::vector<unsigned char> r = {0xEE, kind, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 7; ++i)
        r[7] ^= r[i];
    return r;
}

// Sends the word "pend" from the work thread for each report of kind 0;
// other reports only keep the board connected.
class WordBoard : public CKVBoardWorkBase
{
public:
    WordBoard() { m_strWorkType = "KVBoardWorkOMML"; }
    bool ParseReport() override
    {
        if (m_pData[1] != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    int ReportKind() override { return m_pData[1]; }
    void OnTouchT() override
    {
        BoardServices().OnSend("pend", 4);
        ++words;
    }
    std::atomic<int> words{0};
};

CKVBoardWorkBase* MakeWordBoard(int) { return new WordBoard; }

// The pauses of the link (100 ms and more; the read loop's are shorter).
int LinkPauses(const th::HookClock& clock)
{
    const std::vector<int> s = clock.Sleeps();
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](int ms) { return ms >= 100; }));
}

// A word board's start in a folder of its own, with the read loop's short
// pauses real and idle reports between the scripted ones; run is the
// thread's run step (wx's by default).
struct WordBoardStart
{
    explicit WordBoardStart(CKVBoardApp::WorkStep run = nullptr)
    {
        CConfigXML::SetLoadPause(0);
        App().SetWorkHooks(MakeWordBoard, nullptr, run);
        dev->setIdle(Report(99));
        // Real pauses for the read loop's short ones; the link's are only noted.
        clock.onSleep = [](int ms) {
            if (ms < 100)
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        };
    }
    ~WordBoardStart() { App().SetWorkHooks(nullptr, nullptr, nullptr); }
    WordBoardStart(const WordBoardStart&) = delete;
    WordBoardStart& operator=(const WordBoardStart&) = delete;

    th::HookClock clock;
    th::TempDir dir;
    th::ScopedCwd cwd{dir.path()};
    th::FakeDevice* dev = new th::FakeDevice;   // the work's, once started
    const DeviceInfo info = dev->m_info;
};

// A board starts while 9999 is busy: its words are dropped at once, without
// a pause on its thread, and once the port is free the main thread makes the
// link, announces the board, and the board's words arrive.
TEST_F(AppLinks, BusyPortNeverStallsTheBoard)
{
    int blocker = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = links::Ipv4("127.0.0.1", 9999);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    WordBoardStart start;
    const std::vector<unsigned char> touch = Report(0);
    for (int i = 0; i < 20; ++i)
        start.dev->script(touch);

    ::testing::internal::CaptureStdout();
    const bool runs = App().CreateWorkThread(11, start.dev);
    auto* board = static_cast<WordBoard*>(App().m_pWork);
    const bool handled = runs && Pump([board] { return board->words == 20; });
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(handled);
    EXPECT_EQ(LinkPauses(start.clock), 0) << "pauses for the link";
    EXPECT_EQ(App().m_pIPCSocket, nullptr);
    EXPECT_NE(out.find("no link to the whiteboard application: message dropped"), std::string::npos);

    ::close(blocker);
    ::testing::internal::CaptureStdout();
    const bool linked = Pump([] { return App().m_pIPCSocket != nullptr; });
    start.dev->script(touch);
    const std::vector<std::string> got = peer.RecvUntil("pend");
    const bool stopped = App().DestoryWorkThread(start.info);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(linked);
    // Announced with the running board's style.
    EXPECT_EQ(got, (std::vector<std::string>{"#KV@Connect@StyleNUKLJ", "#KV@IsStart"}));
    EXPECT_TRUE(stopped);
}

// The board's thread runs before its start has opened the link; a touch at
// once sends its word in that gap. The run step here lets the word go first.
bool RunUntilFirstWord(CKVBoardWorkBase* work)
{
    if (work->Run() != wxTHREAD_NO_ERROR)
        return false;
    const auto* board = static_cast<WordBoard*>(work);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (board->words == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// That word opens the link itself and goes out, and the start then finds
// the link there and announces the board on it.
TEST_F(AppLinks, ABoardsWordBeforeItsStartOpenedTheLinkGoesOut)
{
    WordBoardStart start(RunUntilFirstWord);
    start.dev->script(Report(0));

    ::testing::internal::CaptureStdout();
    const bool runs = App().CreateWorkThread(11, start.dev);
    const int words = runs ? static_cast<WordBoard*>(App().m_pWork)->words.load() : 0;
    const std::vector<std::string> got = peer.RecvUntil("#KV@IsStart");
    const bool stopped = App().DestoryWorkThread(start.info);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(runs);
    EXPECT_EQ(words, 1);
    EXPECT_EQ(got, (std::vector<std::string>{"pend", "#KV@Connect@StyleNUKLJ"}));
    EXPECT_EQ(out.find("message dropped"), std::string::npos) << out;
    EXPECT_EQ(App().IPCSocketTimes.load(), 1) << "one link";
    EXPECT_TRUE(stopped);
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
