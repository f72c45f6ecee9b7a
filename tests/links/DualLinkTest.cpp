// The dual link against a TCP listener standing in for the whiteboard
// application.
#include "KVBoardDualSock.h"
#include "SocketPeers.h"
#include "TestUsers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <tuple>
#include <algorithm>
#include <future>
#include <string>
#include <thread>
#include <vector>

using links::TcpListener;

namespace
{
using Bytes = std::vector<unsigned char>;

// Reads one whole record from the peer. An empty vector means ReadExactly gave up first (time-out,
// end of stream or error), so comparisons fail plainly instead of seeing a partial record.
Bytes ReadRecord(int fd)
{
    Bytes b(CKVBoardDualSock::kRecordSize);
    if (!TcpListener::ReadExactly(fd, b.data(), static_cast<int>(b.size())))
        b.clear();
    return b;
}

// Runs f with standard output captured and returns what it printed, so tests can compare the
// link's diagnostic lines exactly and keep them off the console.
std::string Quiet(const std::function<void()>& f)
{
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

// One expected record: which send to make, its arguments, and the exact bytes the peer must read
// for it.
struct RecordCase
{
    // true selects SendPointer, which takes only v[0..2]; false selects SendValues with all four.
    bool pointer;
    int v[4];
    Bytes bytes;
};

TEST(DualLink, RecordBytes)
{
    // The last case writes INT_MIN as -2147483647 - 1 because the literal 2147483648 does not fit
    // in int.
    const RecordCase cases[] = {
        {false, {2, 1, 640, 480}, {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,
                                   0x00, 0x00, 0x80, 0x02, 0x00, 0x00, 0xE0, 0x01, 0x00, 0x00}},
        {true, {3, -5, 70000, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x00,
                                   0x00, 0x00, 0xFB, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
        {true, {0, 1919, 1079, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                    0x00, 0x00, 0x7F, 0x07, 0x00, 0x00, 0x37, 0x04, 0x00, 0x00}},
        {false, {-2147483647 - 1, 2147483647, 0, -1}, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF,
                                                       0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    TcpListener listener;
    CKVBoardDualSock dual;
    ASSERT_TRUE(dual.Connect(listener.port()));
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    // All cases share one connection. Each record is read right after its send, so a record of the
    // wrong length would shift every later comparison.
    for (const RecordCase& c : cases)
    {
        bool sent = c.pointer ? dual.SendPointer(c.v[0], c.v[1], c.v[2]) : dual.SendValues(c.v[0], c.v[1], c.v[2], c.v[3]);
        EXPECT_TRUE(sent);
        EXPECT_EQ(ReadRecord(peer), c.bytes);
    }
    ::close(peer);
}

TEST(DualLink, RefusedConnectSendsNothing)
{
    // A bound socket that does not listen refuses connections.
    int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 makes the kernel pick a free port, which getsockname then reports.
    sockaddr_in a = links::Ipv4("127.0.0.1", 0);
    socklen_t len = sizeof(a);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const int port = ntohs(a.sin_port);

    // Because holder never listens, a connect to its port is refused. Holder stays open to the
    // end, which keeps the port from being taken by anyone else.
    CKVBoardDualSock dual;
    bool connected = true;
    std::string out = Quiet([&] { connected = dual.Connect(port); });
    EXPECT_FALSE(connected);
    // The part after the colon is the system's message for the refused connect.
    EXPECT_EQ(out, "**Tarvoquen**DualSock connect to port " + std::to_string(port) + " failed: Connection refused\n");
    EXPECT_FALSE(dual.IsConnected());
    // A failed Connect leaves the link closed, and both kinds of send return false.
    EXPECT_FALSE(dual.SendValues(2, 1, 640, 480));
    EXPECT_FALSE(dual.SendPointer(0, 1, 2));
    ::close(holder);
}

TEST(DualLink, PortsOutsideRangeAreNotTried)
{
    // 0 and 65536 lie just outside 1..65535, and the int extremes lie far outside it. Each must be
    // rejected before any connect, with one line naming the port.
    for (int port : {0, -1, 65536, 2147483647, -2147483647 - 1})
    {
        CKVBoardDualSock dual;
        bool connected = true;
        std::string out = Quiet([&] { connected = dual.Connect(port); });
        EXPECT_FALSE(connected) << port;
        EXPECT_EQ(out, "**Tarvoquen**DualSock port " + std::to_string(port) + " is not 1..65535: not connected\n");
        EXPECT_FALSE(dual.SendValues(0, 0, 0, 0));
    }
}

TEST(DualLink, ReconnectDropsTheOldConnection)
{
    TcpListener first, second;
    CKVBoardDualSock dual;
    ASSERT_TRUE(dual.Connect(first.port()));
    int a = first.Accept();
    ASSERT_GE(a, 0);
    // A second Connect replaces the first connection rather than adding to it.
    ASSERT_TRUE(dual.Connect(second.port()));
    int b = second.Accept();
    ASSERT_GE(b, 0);
    EXPECT_TRUE(dual.SendValues(1, 0, 10, 20));
    EXPECT_EQ(ReadRecord(b).size(), 20u);
    unsigned char c;
    // recv returning 0 is the old peer's end of stream, so the first connection was closed; the
    // record went only to b.
    EXPECT_EQ(::recv(a, &c, 1, 0), 0);   // end of stream on the old one
    ::close(a);
    ::close(b);
}

// A peer that reads nothing: once the buffers are full every record waits
// at most the time-out and is dropped; the sender never hangs.
TEST(DualLink, StalledPeerDoesNotBlockTheSender)
{
    // A 4096-byte receive buffer makes the kernel buffers fill after fewer records, so the first
    // loop reaches a dropped record sooner.
    TcpListener listener(4096);
    CKVBoardDualSock dual;
    ASSERT_TRUE(dual.Connect(listener.port()));
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);

    // Sending runs on another thread so the main thread can report a hang after 60 s instead of
    // waiting forever.
    auto run = std::async(std::launch::async, [&] {
        std::string out;
        ::testing::internal::CaptureStdout();
        long accepted = 0;
        // Sends until the first drop, which prints one line. With the three drops below, that
        // makes 1 + 3 = 4 lines expected in out. The 10,000,000 cap ends the loop if no send ever
        // fails.
        while (accepted < 10000000 && dual.SendValues(1, 1, 2, 3))
            ++accepted;
        // Full now: three more dropped after the wait. The kernel may still
        // move queued bytes to the peer and free some room meanwhile, so a
        // send in between can pass.
        int dropped = 0;
        long passed = 0;
        double slowestMs = 0;
        // Sends in between may pass because the kernel can move queued bytes to the peer and free
        // some room.
        while (dropped < 3 && passed < 10000000)
        {
            auto t0 = std::chrono::steady_clock::now();
            if (dual.SendValues(1, 1, 2, 3))
                ++passed;
            else
                ++dropped;
            // Records the slowest single send, to show that a drop waits a bounded time.
            slowestMs = std::max(slowestMs, std::chrono::duration<double, std::milli>(
                                                std::chrono::steady_clock::now() - t0).count());
        }
        out = ::testing::internal::GetCapturedStdout();
        return std::make_tuple(accepted, dropped, slowestMs, out);
    });
    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "sender hangs";
    auto [accepted, dropped, slowestMs, out] = run.get();
    EXPECT_GT(accepted, 0);
    // Reaching the cap would mean no send was ever dropped.
    EXPECT_LT(accepted, 10000000);
    EXPECT_EQ(dropped, 3);
    // Loose bound only: the wait itself is 100 ms.
    EXPECT_LT(slowestMs, 5000.0);
    const std::string line = "**Tarvoquen**DualSock send timed out: record dropped\n";
    EXPECT_EQ(out, line + line + line + line);
    // A timed-out send drops the record but keeps the connection open.
    EXPECT_TRUE(dual.IsConnected());

    // What did arrive is whole records.
    Bytes r = ReadRecord(peer);
    // The first 20 bytes must be exactly the record of SendValues(1, 1, 2, 3), with nothing cut or
    // mixed in.
    EXPECT_EQ(r, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    ::close(peer);
}

TEST(DualLink, PeerGoneClosesTheLink)
{
    TcpListener listener;
    CKVBoardDualSock dual;
    ASSERT_TRUE(dual.Connect(listener.port()));
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    ::close(peer);
    std::string out = Quiet([&] {
        // Sends up to 1000 times, 1 ms apart, until the link sees the closed peer. Writes right
        // after the close can still be accepted locally, so a single send would not be enough.
        for (int i = 0; i < 1000 && dual.IsConnected(); ++i)
        {
            dual.SendPointer(1, i, i);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_FALSE(dual.IsConnected());
    // Only the fixed start of the failure line is compared; the text in parentheses is not.
    EXPECT_NE(out.find("**Tarvoquen**DualSock send failed ("), std::string::npos) << out;
    // Once closed, the link refuses sends without trying.
    EXPECT_FALSE(dual.SendPointer(1, 0, 0));
}

// Records from several threads while the link is replaced: each arrives
// whole (the sends, Connect and destruction are serialised).
TEST(DualLink, ConcurrentSendsKeepRecordsWhole)
{
    TcpListener listener;
    CKVBoardDualSock dual;
    ASSERT_TRUE(dual.Connect(listener.port()));
    std::vector<int> peers;
    peers.push_back(listener.Accept());
    ASSERT_GE(peers.back(), 0);

    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                dual.SendValues(t, 1, i, -i);
        });
    ::testing::internal::CaptureStdout();
    // Three more Connects during the sends give four peers in all, each receiving the records sent
    // while it was current.
    for (int k = 0; k < 3; ++k)
    {
        ASSERT_TRUE(dual.Connect(listener.port()));
        peers.push_back(listener.Accept());
    }
    for (auto& s : senders)
        s.join();
    ::testing::internal::GetCapturedStdout();
    // Connect(0) is rejected, and it is relied on to close the current connection so the last peer
    // also reaches end of stream.
    Quiet([&] { dual.Connect(0); });   // closes the last connection, so every peer ends

    long records = 0;
    for (int p : peers)
    {
        ASSERT_GE(p, 0);
        Bytes all;
        unsigned char buf[4096];
        ssize_t n;
        // Reads each peer until recv returns 0 or fails, or until WaitReadable gives up.
        while (links::WaitReadable(p) && (n = ::recv(p, buf, sizeof(buf), 0)) > 0)
            all.insert(all.end(), buf, buf + n);
        ::close(p);
        // A record cut in two by a swap would break both the 20-byte multiple and the fixed-offset
        // checks: offsets 0 and 3 hold 0xFF, offset 4 a thread number below kThreads, and offset 8
        // the constant 1.
        ASSERT_EQ(all.size() % 20, 0u);
        for (std::size_t at = 0; at < all.size(); at += 20)
        {
            ASSERT_EQ(all[at], 0xFF);
            ASSERT_EQ(all[at + 3], 0xFF);
            ASSERT_LT(all[at + 4], kThreads);
            ASSERT_EQ(all[at + 8], 1);
            ++records;
        }
    }
    // 4 × 500 = 2000: every record of every thread arrives exactly once across all peers, so none
    // is lost in a swap.
    EXPECT_EQ(records, kThreads * kEach);
}

// A TCP listener of user uid at address (IPv4, or IPv6 taking IPv4 too) on
// a free port, -1 when it cannot be made; its port in *port.
int ListenerOf(uid_t uid, const char* address, int* port)
{
    // The socket is made inside th::OpenedBy with uid, and the resulting descriptor is used here
    // to read the port and later to accept.
    const int fd = th::OpenedBy(uid, [=] {
        // Any colon marks an IPv6 literal such as "::".
        const bool v6 = std::string(address).find(':') != std::string::npos;
        const int s = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage at{};
        socklen_t length = 0;
        if (v6)
        {
            const int off = 0;
            ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
            auto* a6 = reinterpret_cast<sockaddr_in6*>(&at);
            a6->sin6_family = AF_INET6;
            ::inet_pton(AF_INET6, address, &a6->sin6_addr);
            length = sizeof(sockaddr_in6);
        }
        else
        {
            *reinterpret_cast<sockaddr_in*>(&at) = links::Ipv4(address, 0);
            length = sizeof(sockaddr_in);
        }
        // Both branches bind port 0, so the kernel picks a free port. If socket, bind or listen
        // fails, the result is -1 with no descriptor left open.
        if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&at), length) == 0 && ::listen(s, 4) == 0)
            return s;
        if (s >= 0)
            ::close(s);
        return -1;
    });
    sockaddr_storage at{};
    socklen_t length = sizeof(at);
    // *port is written only for a valid descriptor, reading the port field that matches the bound
    // family.
    if (fd >= 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) == 0)
        *port = ntohs(at.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&at)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&at)->sin_port);
    return fd;
}

bool ConnectionWaiting(int listener)
{
    pollfd p{listener, POLLIN, 0};
    // A time-out of 0 makes poll return at once, so this only asks whether a connection is already
    // queued.
    return ::poll(&p, 1, 0) > 0;
}

struct ListenerCase
{
    // Shown by SCOPED_TRACE, so a failure names the case.
    const char* name;
    uid_t owner;
    const char* address;
};

// The port comes in a datagram; the records go only where the service's
// user listens. A stranger's listener is not even connected to.
TEST(DualLinkPeers, RecordsGoOnlyToAListenerOfTheServiceUser)
{
    if (!th::CanActAsUsers())
        GTEST_SKIP() << "needs root to act as two users";
    const ListenerCase cases[] = {
        {"the user's, at the loopback", th::kServiceUser, "127.0.0.1"},
        {"the user's, at every address of IPv6", th::kServiceUser, "::"},
        {"a stranger's, at the loopback", th::kStranger, "127.0.0.1"},
        {"a stranger's, at every address", th::kStranger, "0.0.0.0"},
        {"a stranger's, at every address of IPv6", th::kStranger, "::"},
    };
    const Bytes record = {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,
                          0x00, 0x00, 0x80, 0x02, 0x00, 0x00, 0xE0, 0x01, 0x00, 0x00};
    for (const ListenerCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        int port = 0;
        const int listener = ListenerOf(c.owner, c.address, &port);
        // Only the "::" cases may be skipped when IPv6 cannot be bound; any other failure to
        // listen stops the test.
        if (listener < 0 && std::string(c.address) == "::")
            continue;   // no IPv6 here
        ASSERT_GE(listener, 0);
        const bool ours = c.owner == th::kServiceUser;
        // The service user's own listener must print nothing. A stranger's must print one line
        // naming the port and the stranger's uid.
        const std::string line = ours ? "" : "**Tarvoquen**DualSock port " + std::to_string(port) + " listens for user " +
                                                 std::to_string(th::kStranger) + ": not connected\n";
        // The link runs in a process of the service user; its failures reach this process only
        // through the exit value, hence 1 on any failure.
        const int result = th::RunAs(th::kServiceUser, [&] {
            CKVBoardDualSock dual;
            // connected starts opposite to the expected result, so a Connect that never sets it
            // fails the check.
            bool connected = !ours;
            EXPECT_EQ(Quiet([&] { connected = dual.Connect(port); }), line);
            EXPECT_EQ(connected, ours);
            EXPECT_EQ(dual.SendValues(2, 1, 640, 480), ours);
            return ::testing::Test::HasFailure() ? 1 : 0;
        });
        EXPECT_EQ(result, 0) << "see the failures of the service user's process above";
        if (ours)
        {
            // Connect already succeeded, so the connection is queued and accept4 needs no wait
            // before reading the record.
            const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            ASSERT_GE(peer, 0);
            EXPECT_EQ(ReadRecord(peer), record);
            ::close(peer);
        }
        else
        {
            // Nothing in the queue shows that no connection was made at all, not even one closed
            // right away.
            EXPECT_FALSE(ConnectionWaiting(listener));
        }
        ::close(listener);
    }
}

// Where the kernel's socket table cannot be read, no listener can be told
// from a stranger's: the link connects to none.
TEST(DualLinkPeers, WithoutTheSocketTableNothingIsConnected)
{
    if (!th::CanActAsUsers())
        GTEST_SKIP() << "needs root to act as two users";
    int port = 0;
    const int listener = ListenerOf(th::kServiceUser, "127.0.0.1", &port);
    ASSERT_GE(listener, 0);
    // th::HideSocketTables is passed so that /proc/net/tcp cannot be read in the service user's
    // process, matching the expected error.
    const int result = th::RunAs(
        th::kServiceUser,
        [&] {
            CKVBoardDualSock dual;
            bool connected = true;
            EXPECT_EQ(Quiet([&] { connected = dual.Connect(port); }),
                      "**Tarvoquen**DualSock cannot read the socket table (/proc/net/tcp: No such file or directory): "
                      "not connected\n");
            EXPECT_FALSE(connected);
            return ::testing::Test::HasFailure() ? 1 : 0;
        },
        th::HideSocketTables);
    EXPECT_EQ(result, 0) << "see the failures of the service user's process above";
    // With the table unreadable, the link makes no connection even to the service user's own
    // listener.
    EXPECT_FALSE(ConnectionWaiting(listener));
    ::close(listener);
}
}
