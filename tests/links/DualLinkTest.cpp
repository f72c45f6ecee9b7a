// The dual link against a TCP listener standing in for the whiteboard
// application.
#include "KVBoardDualSock.h"
#include "SocketPeers.h"

#include <gtest/gtest.h>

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

Bytes ReadRecord(int fd)
{
    Bytes b(CKVBoardDualSock::kRecordSize);
    if (!TcpListener::ReadExactly(fd, b.data(), static_cast<int>(b.size())))
        b.clear();
    return b;
}

std::string Quiet(const std::function<void()>& f)
{
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

struct RecordCase
{
    bool pointer;
    int v[4];
    Bytes bytes;
};

TEST(DualLink, RecordBytes)
{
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
    sockaddr_in a = links::Ipv4("127.0.0.1", 0);
    socklen_t len = sizeof(a);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const int port = ntohs(a.sin_port);

    CKVBoardDualSock dual;
    bool connected = true;
    std::string out = Quiet([&] { connected = dual.Connect(port); });
    EXPECT_FALSE(connected);
    EXPECT_EQ(out, "**Tarvoquen**DualSock connect to port " + std::to_string(port) + " failed: Connection refused\n");
    EXPECT_FALSE(dual.IsConnected());
    EXPECT_FALSE(dual.SendValues(2, 1, 640, 480));
    EXPECT_FALSE(dual.SendPointer(0, 1, 2));
    ::close(holder);
}

TEST(DualLink, PortsOutsideRangeAreNotTried)
{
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
    ASSERT_TRUE(dual.Connect(second.port()));
    int b = second.Accept();
    ASSERT_GE(b, 0);
    EXPECT_TRUE(dual.SendValues(1, 0, 10, 20));
    EXPECT_EQ(ReadRecord(b).size(), 20u);
    unsigned char c;
    EXPECT_EQ(::recv(a, &c, 1, 0), 0);   // end of stream on the old one
    ::close(a);
    ::close(b);
}

// A peer that reads nothing: once the buffers are full every record waits
// at most the time-out and is dropped; the sender never hangs.
TEST(DualLink, StalledPeerDoesNotBlockTheSender)
{
    TcpListener listener(4096);
    CKVBoardDualSock dual;
    ASSERT_TRUE(dual.Connect(listener.port()));
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);

    auto run = std::async(std::launch::async, [&] {
        std::string out;
        ::testing::internal::CaptureStdout();
        long accepted = 0;
        while (accepted < 10000000 && dual.SendValues(1, 1, 2, 3))
            ++accepted;
        // Full now: three more dropped after the wait. The kernel may still
        // move queued bytes to the peer and free some room meanwhile, so a
        // send in between can pass.
        int dropped = 0;
        long passed = 0;
        double slowestMs = 0;
        while (dropped < 3 && passed < 10000000)
        {
            auto t0 = std::chrono::steady_clock::now();
            if (dual.SendValues(1, 1, 2, 3))
                ++passed;
            else
                ++dropped;
            slowestMs = std::max(slowestMs, std::chrono::duration<double, std::milli>(
                                                std::chrono::steady_clock::now() - t0).count());
        }
        out = ::testing::internal::GetCapturedStdout();
        return std::make_tuple(accepted, dropped, slowestMs, out);
    });
    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "sender hangs";
    auto [accepted, dropped, slowestMs, out] = run.get();
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 10000000);
    EXPECT_EQ(dropped, 3);
    // Loose bound only: the wait itself is 100 ms.
    EXPECT_LT(slowestMs, 5000.0);
    const std::string line = "**Tarvoquen**DualSock send timed out: record dropped\n";
    EXPECT_EQ(out, line + line + line + line);
    EXPECT_TRUE(dual.IsConnected());

    // What did arrive is whole records.
    Bytes r = ReadRecord(peer);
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
        for (int i = 0; i < 1000 && dual.IsConnected(); ++i)
        {
            dual.SendPointer(1, i, i);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_FALSE(dual.IsConnected());
    EXPECT_NE(out.find("**Tarvoquen**DualSock send failed ("), std::string::npos) << out;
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
    for (int k = 0; k < 3; ++k)
    {
        ASSERT_TRUE(dual.Connect(listener.port()));
        peers.push_back(listener.Accept());
    }
    for (auto& s : senders)
        s.join();
    ::testing::internal::GetCapturedStdout();
    Quiet([&] { dual.Connect(0); });   // closes the last connection, so every peer ends

    long records = 0;
    for (int p : peers)
    {
        ASSERT_GE(p, 0);
        Bytes all;
        unsigned char buf[4096];
        ssize_t n;
        while (links::WaitReadable(p) && (n = ::recv(p, buf, sizeof(buf), 0)) > 0)
            all.insert(all.end(), buf, buf + n);
        ::close(p);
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
    EXPECT_EQ(records, kThreads * kEach);
}
}
