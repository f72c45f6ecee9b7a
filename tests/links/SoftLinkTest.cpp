// The UDP link over real loopback sockets: a peer on 127.0.0.1:10000 plays
// the whiteboard application.
#include "BoardList.h"
#include "KVBoardIPCSock.h"
#include "KVGlobals.h"
#include "RecordingWork.h"
#include "SocketPeers.h"
#include "WorkCommand.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <ostream>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using links::UdpPeer;
using Commands = std::vector<std::pair<int, int>>;

namespace
{
// The link sends this word after the datagrams under test, so the peer's RecvUntil returns just
// what the link sent before it; an empty result means the link answered nothing.
const std::string kSync = "sync";

class SoftLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.ok()) << "127.0.0.1:10000 is taken";
        ::testing::internal::CaptureStdout();
        bool opened = link.Open();
        openLine = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(opened);
        g_bSoftStarted = false;
        g_bInBoardFrame = false;
        g_nDualPort = -1;
    }
    // Resets the globals again so tests outside this fixture, which share them, start from the
    // same values.
    void TearDown() override
    {
        g_bSoftStarted = false;
        g_bInBoardFrame = false;
        g_nDualPort = -1;
    }

    // Sends bytes from the peer, lets the link take one datagram; the console
    // of that, and the datagrams the link answered with.
    std::string Deliver(const std::string& bytes, std::vector<std::string>* replies = nullptr)
    {
        EXPECT_TRUE(peer.SendTo(bytes));
        // Waiting for the link's descriptor first keeps Receive from finding nothing, which
        // ReceiveWithNothingWaiting shows returns false.
        EXPECT_TRUE(links::WaitReadable(link.GetDescriptor()));
        ::testing::internal::CaptureStdout();
        // Only Receive runs inside the capture, so the sync send and the peer's reads add nothing
        // to the returned console text.
        EXPECT_TRUE(link.Receive());
        std::string out = ::testing::internal::GetCapturedStdout();
        link.SendRaw(kSync.data(), static_cast<int>(kSync.size()));
        std::vector<std::string> got = peer.RecvUntil(kSync);
        if (replies)
            *replies = got;
        return out;
    }

    // Declared before link, so the peer is built before the link opens in SetUp and destroyed
    // after the link.
    UdpPeer peer;
    th::RecordingWork work;
    CKVBoardIPCSock link;
    std::string openLine;
};

// One row of the message table. The console field holds only what follows the "OnRecv>>" echo
// line, which the test builds itself from the datagram.
struct MessageCase
{
    const char* name;
    std::string datagram;
    int style;                 // style of the link when it arrives
    bool frameBefore;          // g_bInBoardFrame before
    bool softStarted;          // g_bSoftStarted after (false before)
    bool inFrame;              // g_bInBoardFrame after
    int dualPort;              // g_nDualPort after (-1 before)
    Commands commands;         // to the work thread
    std::vector<std::string> replies;
    std::string console;       // also printed, besides the OnRecv line
};

// Fills the middle with '0' so the result is size bytes long; e.g. head "#KV@StartDual@" (14) and
// tail "70" (2) at size 50 give 34 zeros between them.
std::string Padded(const std::string& head, std::size_t size, const std::string& tail)
{
    return head + std::string(size - head.size() - tail.size(), '0') + tail;
}

// In the WorkRect rows the expected mid is the first field plus the third halved with integer
// division (100 + 801/2 = 500, -3 + (-5)/2 = -5). A field that fails to parse ends the parse and
// leaves it and the fields after it 0. The overflowing port row expects 2147483647 in the console.
const MessageCase kMessages[] = {
    {"StartWithStyle", "#KV@Start", 11, false, true, false, -1, {}, {"#KV@Connect@StyleNUKLJ"}, ""},
    {"StartNoStyle", "#KV@Start", -1, false, true, false, -1, {}, {"#KV@DisConnect"}, ""},
    {"StartStyleWithoutName", "#KV@Start", 30, false, true, false, -1, {}, {"#KV@Connect"}, ""},
    {"Close", "#KV@Close", 11, false, false, false, -1, {{STOP_DUAL, 0}}, {}, ""},
    {"StartDual", "#KV@StartDual@7000", 11, false, false, false, 7000, {{START_DUAL, 7000}}, {}, "hehe1\n"},
    {"StartDualSplit", "#KV@StartDualSplit@7000", 11, false, false, false, 7000, {{START_DUAL_SPLIT, 7000}}, {},
     "hehe2\n"},
    {"StartDualPortAfterBlanks", "#KV@StartDual@ 10086", 11, false, false, false, 10086, {{START_DUAL, 10086}}, {},
     "hehe1\n"},
    {"ShutDownDual", "#KV@ShutDownDual", 11, false, false, false, -1, {{STOP_DUAL, 0}}, {}, ""},
    {"ShutDownDualPrefix", "#KV@ShutDownDualNow", 11, false, false, false, -1, {{STOP_DUAL, 0}}, {}, ""},
    {"WorkRect", "#KV@WorkRect@100,0,801,600", 11, false, false, false, -1, {{SET_SPLIT_MID, 500}}, {},
     "str=100,0,801,600  (100, 0, 801, 600) mid = 500\nhehe3\n"},
    {"WorkRectNegative", "#KV@WorkRect@-3,0,-5,0", 11, false, false, false, -1, {{SET_SPLIT_MID, -5}}, {},
     "str=-3,0,-5,0  (-3, 0, -5, 0) mid = -5\nhehe3\n"},
    {"WorkRectNotNumbers", "#KV@WorkRect@a,b", 11, false, false, false, -1, {{SET_SPLIT_MID, 0}}, {},
     "str=a,b  (0, 0, 0, 0) mid = 0\nhehe3\n"},
    {"WorkRectStopsAtBadField", "#KV@WorkRect@10,x,40,5", 11, false, false, false, -1, {{SET_SPLIT_MID, 10}}, {},
     "str=10,x,40,5  (10, 0, 0, 0) mid = 10\nhehe3\n"},
    {"Earea", "#KV@Earea", 11, false, false, false, -1, {}, {}, ""},
    {"Mouse", "#KV@Mouse", 11, false, false, false, -1, {}, {}, ""},
    {"Pen", "#KV@Pen", 11, false, false, false, -1, {}, {}, ""},
    {"InBoardFrm", "#KV@InBoardFrm", 11, false, false, true, -1, {}, {}, ""},
    {"NotInBoardFrm", "#KV@NotInBoardFrm", 11, true, false, false, -1, {}, {}, ""},
    {"Bytes0And3NotExamined", "xKVyInBoardFrm", 11, false, false, true, -1, {}, {}, ""},
    {"WordAfterNulIgnored", std::string("#KV@InBoardFrm\0Close", 20), 11, false, false, true, -1, {}, {}, ""},
    // Near misses: nothing happens.
    {"StartX", "#KV@StartX", 11, false, false, false, -1, {}, {}, ""},
    {"WrongPrefix", "#XY@Start", 11, false, false, false, -1, {}, {}, ""},
    {"LowerCase", "#KV@start", 11, false, false, false, -1, {}, {}, ""},
    {"TooShort", "#K", 11, false, false, false, -1, {}, {}, ""},
    {"PrefixOnly", "#KV@", 11, false, false, false, -1, {}, {}, ""},
    {"InBoardFrmTrailing", "#KV@InBoardFrm ", 11, false, false, false, -1, {}, {}, ""},
    // Dual-link ports outside 1..65535 change nothing.
    {"StartDualNoPort", "#KV@StartDual", 11, false, false, false, -1, {}, {},
     "**Tarvoquen**dual-link port 0 is not 1..65535: message ignored\n"},
    {"StartDualPortZero", "#KV@StartDual@0", 11, false, false, false, -1, {}, {},
     "**Tarvoquen**dual-link port 0 is not 1..65535: message ignored\n"},
    {"StartDualPortTooHigh", "#KV@StartDual@65536", 11, false, false, false, -1, {}, {},
     "**Tarvoquen**dual-link port 65536 is not 1..65535: message ignored\n"},
    {"StartDualSplitNegative", "#KV@StartDualSplit@-7000", 11, false, false, false, -1, {}, {},
     "**Tarvoquen**dual-link port -7000 is not 1..65535: message ignored\n"},
    {"StartDualPortOverflow", "#KV@StartDual@4294977296", 11, false, false, false, -1, {}, {},
     "**Tarvoquen**dual-link port 2147483647 is not 1..65535: message ignored\n"},
    {"StartDualHighestPort", "#KV@StartDual@65535", 11, false, false, false, 65535, {{START_DUAL, 65535}}, {},
     "hehe1\n"},
    // 50 bytes: the last one is not looked at.
    {"FiftyBytes", Padded("#KV@StartDual@", 50, "70"), 11, false, false, false, 7, {{START_DUAL, 7}}, {},
     "hehe1\n"},
};

// gtest prints a failing parameter with this, so a failure names its row instead of dumping the
// struct's bytes.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class MessageTable : public SoftLinkTest, public ::testing::WithParamInterface<MessageCase>
{
};

TEST_P(MessageTable, EffectsOnFlagsCommandsAndReplies)
{
    const MessageCase& c = GetParam();
    link.SetStyle(c.style);
    g_bInBoardFrame = c.frameBefore;

    std::vector<std::string> replies;
    std::string out = Deliver(c.datagram, &replies);

    // The expected echo stops at the first NUL and at 49 bytes. For FiftyBytes that drops the
    // final "0", leaving port 7 from the trailing "7".
    const std::string seen = c.datagram.substr(0, c.datagram.find('\0')).substr(0, 49);
    EXPECT_EQ(out, "**Tarvoquen**OnRecv>>" + seen + "\n" + c.console);
    EXPECT_EQ(g_bSoftStarted.load(), c.softStarted);
    EXPECT_EQ(g_bInBoardFrame.load(), c.inFrame);
    EXPECT_EQ(g_nDualPort.load(), c.dualPort);
    EXPECT_EQ(work.commands(), c.commands);
    EXPECT_EQ(replies, c.replies);
}

// The row's name becomes the test's name, so names must stay unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Links, MessageTable, ::testing::ValuesIn(kMessages),
                         [](const ::testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

TEST_F(SoftLinkTest, OpenPrintsOk)
{
    EXPECT_EQ(openLine, "**Tarvoquen**SoftIPCSocket is ok >>0\n");
}

TEST_F(SoftLinkTest, CommandsWithoutWorkThreadOnlyChangeFlags)
{
    // With the work thread marked as not running, the link still sets the dual port from
    // StartDual, yet RecordingWork records no command for any of the three messages.
    work.running = false;
    Deliver("#KV@StartDual@7000");
    Deliver("#KV@WorkRect@100,0,801,600");
    Deliver("#KV@Close");
    EXPECT_EQ(g_nDualPort.load(), 7000);
    EXPECT_TRUE(work.commands().empty());
}

TEST_F(SoftLinkTest, ReceiveWithNothingWaiting)
{
    // Nothing was sent to the link, so its socket holds no datagram and Receive reports false.
    EXPECT_FALSE(link.Receive());
}

// Every style name of the board list, byte for byte, without a terminating
// NUL; the style table runs from BoardType 0 to 28, and each of them names one.
TEST_F(SoftLinkTest, ConnectCarriesTheStyleOfEveryBoardType)
{
    // The loop runs two types past each end of 0..28, so the unnamed types are checked on both
    // sides of the table.
    for (int type = -2; type <= 33; ++type)
    {
        const BoardTypeFacts* facts = FindBoardType(type);
        const char* style = facts ? facts->style : nullptr;
        const bool named = type >= 0 && type <= 28;
        // A board type has a style exactly when it lies in 0..28; any other type must make
        // FindBoardType return null or a null style.
        ASSERT_EQ(style != nullptr, named) << type;
        if (style)
        {
            EXPECT_EQ(std::string(style).rfind("Style", 0), 0u) << style;
        }
        link.SetStyle(type);
        // Index 1 sends the connect word and 0 the disconnect word. Both are read in that order,
        // because the peer takes one datagram at a time.
        link.SendCommand(1);
        link.SendCommand(0);
        std::string connect, disconnect;
        ASSERT_TRUE(peer.Recv(connect));
        ASSERT_TRUE(peer.Recv(disconnect));
        EXPECT_EQ(connect, named ? std::string("#KV@Connect@") + style : "#KV@Connect") << type;
        EXPECT_EQ(disconnect, named ? std::string("#KV@DisConnect@") + style : "#KV@DisConnect") << type;
    }
}

TEST_F(SoftLinkTest, IsStartHasNoStyle)
{
    link.SetStyle(11);
    // Even with style 11 set, index 4 sends the bare word with no style appended.
    link.SendCommand(4);
    std::string got;
    ASSERT_TRUE(peer.Recv(got));
    EXPECT_EQ(got, "#KV@IsStart");
}

TEST_F(SoftLinkTest, IndexesWithoutWordSendNothing)
{
    // None of these indexes has a word, so the sync marker must be the first datagram the peer
    // sees.
    for (int index : {-1, 2, 3, 5, 11})
        link.SendCommand(index);
    link.SendRaw(kSync.data(), static_cast<int>(kSync.size()));
    EXPECT_TRUE(peer.RecvUntil(kSync).empty());
}

TEST_F(SoftLinkTest, RawBytesGoAsTheyAre)
{
    // The lengths are given explicitly, so the NUL inside withNul is sent and compared as part of
    // the datagram.
    const std::string word("pend", 4);
    const std::string withNul("ab\0cd", 5);
    link.SendRaw(word.data(), 4);
    link.SendRaw(withNul.data(), 5);
    std::string a, b;
    ASSERT_TRUE(peer.Recv(a));
    ASSERT_TRUE(peer.Recv(b));
    EXPECT_EQ(a, word);
    EXPECT_EQ(b, withNul);
}

// Senders on the work thread and elsewhere while the main thread receives.
TEST_F(SoftLinkTest, SendsFromSeveralThreadsArriveWhole)
{
    constexpr int kThreads = 4;
    // 4 threads × 40 words = 160 datagrams for the peer to receive.
    constexpr int kEach = 40;   // well inside what the peer's queue holds
    std::atomic<bool> stop{false};
    // The receiver drains the link's own socket while the senders run; it waits at most 10 ms at a
    // time, so it checks stop often.
    std::thread receiver([&] {
        while (!stop)
            if (links::WaitReadable(link.GetDescriptor(), 10))
            {
                ::testing::internal::CaptureStdout();
                link.Receive();
                ::testing::internal::GetCapturedStdout();
            }
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
            {
                char word[16];
                // Each word is "w", the thread, "-" and a three-digit index, e.g. "w3-039", always
                // 6 bytes, so any size other than 6 means a datagram arrived cut or merged.
                int n = std::snprintf(word, sizeof(word), "w%d-%03d", t, i);
                link.SendRaw(word, n);
            }
        });
    // These 50 datagrams give the receiver thread something to take while the other threads send.
    for (int i = 0; i < 50; ++i)
        peer.SendTo("#KV@InBoardFrm");
    // Read while they send, so the peer's queue never overflows.
    int got = 0;
    std::string d;
    // The loop ends once all 160 words are counted, or when Recv waits 5 s without a datagram; the
    // second case shows up in the final count check.
    while (got < kThreads * kEach && peer.Recv(d))
    {
        EXPECT_EQ(d.size(), 6u) << d;
        EXPECT_EQ(d[0], 'w');
        ++got;
    }
    for (auto& s : senders)
        s.join();
    // stop is set only after every sender has joined, so the receiver keeps draining until sending
    // is over.
    stop = true;
    receiver.join();
    EXPECT_EQ(got, kThreads * kEach);
}

TEST(SoftLinkOpen, FailedBindIsReported)
{
    // A socket on 9999 without address reuse keeps the link from binding.
    int blocker = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = links::Ipv4("127.0.0.1", 9999);
    // Binding without SO_REUSEADDR leaves the link's own bind on 9999 failing with EADDRINUSE, 98
    // on Linux, which the expected line prints.
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);

    CKVBoardIPCSock link;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(link.Open());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "**Tarvoquen**SoftIPCSocket is not ok >>98\n");
    EXPECT_FALSE(link.IsOpen());
    // After a failed Open, sending and receiving are expected to do nothing: no datagram goes out,
    // and Receive reports false.
    link.SendRaw("pend", 4);   // quietly nothing
    link.SendCommand(1);
    EXPECT_FALSE(link.Receive());
    ::close(blocker);
}

TEST(SoftLinkOpen, ClosingReleasesThePort)
{
    {
        // The link is destroyed at the end of this block, before the probe tries to bind 9999.
        CKVBoardIPCSock link;
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(link.Open());
        ::testing::internal::GetCapturedStdout();
    }
    int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = links::Ipv4("127.0.0.1", 9999);
    EXPECT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ::close(probe);
}

// The sender filter as a function.
struct SenderCase
{
    const char* address;
    bool local;
};

TEST(SenderFilter, OnlyLoopbackAddresses)
{
    const SenderCase cases[] = {
        {"127.0.0.1", true},  {"127.255.255.254", true}, {"127.1.2.3", true},  {"126.255.255.255", false},
        {"128.0.0.1", false}, {"10.77.0.1", false},      {"192.0.2.2", false}, {"0.0.0.0", false},
    };
    for (const SenderCase& c : cases)
    {
        sockaddr_in a = links::Ipv4(c.address, 10000);
        EXPECT_EQ(IsLocalSender(reinterpret_cast<sockaddr*>(&a), sizeof(a)), c.local) << c.address;
        // A length one byte short of sockaddr_in is rejected even for loopback.
        EXPECT_FALSE(IsLocalSender(reinterpret_cast<sockaddr*>(&a), sizeof(a) - 1)) << c.address;
    }
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    // IPv6 loopback is rejected, as is a null address of length 0.
    EXPECT_FALSE(IsLocalSender(reinterpret_cast<sockaddr*>(&v6), sizeof(v6)));
    EXPECT_FALSE(IsLocalSender(nullptr, 0));
}

// A sender on a non-loopback address of this host: run in a network
// namespace of its own (needs root), where the address lives on its own lo.
int RunForeignSenderCheck(const std::string& consoleFile)
{
    // 77 tells the parent there is no namespace to test in; each other nonzero code names the step
    // that failed.
    if (::unshare(CLONE_NEWNET) != 0)
        return 77;
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq up{};
    std::snprintf(up.ifr_name, IFNAMSIZ, "lo");
    // A new network namespace starts with lo down, so it is brought up before an address is added.
    if (::ioctl(s, SIOCGIFFLAGS, &up) != 0)
        return 10;
    up.ifr_flags |= IFF_UP;
    if (::ioctl(s, SIOCSIFFLAGS, &up) != 0)
        return 11;
    ifreq alias{};
    std::snprintf(alias.ifr_name, IFNAMSIZ, "lo:1");
    sockaddr_in foreign = links::Ipv4("10.77.0.1", 0);
    std::memcpy(&alias.ifr_addr, &foreign, sizeof(foreign));
    if (::ioctl(s, SIOCSIFADDR, &alias) != 0)
        return 12;
    ::close(s);

    // The child's stdout goes to a file because the parent's gtest cannot capture another
    // process's console.
    if (!std::freopen(consoleFile.c_str(), "w", stdout))
        return 13;
    th::RecordingWork work;
    CKVBoardIPCSock link;
    if (!link.Open())
        return 14;
    g_bInBoardFrame = false;
    UdpPeer foreignPeer("10.77.0.1", 0);
    UdpPeer localPeer("127.0.0.1", 0);
    if (!foreignPeer.ok() || !localPeer.ok())
        return 15;

    foreignPeer.SendTo("#KV@InBoardFrm");
    if (!links::WaitReadable(link.GetDescriptor()) || !link.Receive())
        return 16;
    // The foreign datagram must leave the flag false; the local one that follows must set it.
    if (g_bInBoardFrame)
        return 17;   // acted on a foreign datagram
    localPeer.SendTo("#KV@InBoardFrm");
    if (!links::WaitReadable(link.GetDescriptor()) || !link.Receive())
        return 18;
    if (!g_bInBoardFrame)
        return 19;
    // The child leaves through _exit, which skips stdio flushing, so the console file would lose
    // its last lines without this.
    std::fflush(stdout);
    return 0;
}

TEST(SenderFilter, DatagramFromNonLoopbackAddressIsIgnored)
{
    char folder[] = "/tmp/th-links-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string console = std::string(folder) + "/console.txt";
    // Flushing before fork keeps the parent's buffered output from being written a second time by
    // the child.
    std::fflush(stdout);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(RunForeignSenderCheck(console));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 77 is the child's code for a failed unshare; the test skips and removes the empty folder.
    if (WEXITSTATUS(status) == 77)
    {
        ::rmdir(folder);
        GTEST_SKIP() << "no network namespace here (needs root)";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    FILE* f = std::fopen(console.c_str(), "r");
    std::string text;
    if (f)
    {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    ::unlink(console.c_str());
    ::rmdir(folder);
    // The three lines come from Open, the dropped foreign datagram, and the local datagram, in
    // that order.
    EXPECT_EQ(text, "**Tarvoquen**SoftIPCSocket is ok >>0\n"
                    "**Tarvoquen**OnRecv dropped a datagram from 10.77.0.1: not a local sender\n"
                    "**Tarvoquen**OnRecv>>#KV@InBoardFrm\n");
}
}
