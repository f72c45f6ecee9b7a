// The UDP link obeys only datagrams sent from a socket of the service's own
// user, and no other user can bind its port beside it. The link runs in a
// process of the test's service user; the senders' sockets are made by
// processes of that user and of a stranger.
#include "KVBoardIPCSock.h"
#include "KVGlobals.h"
#include "RecordingWork.h"
#include "SocketPeers.h"
#include "TestUsers.h"
#include "WorkCommand.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

using Commands = std::vector<std::pair<int, int>>;

namespace
{
const std::string kSync = "sync";

// A UDP socket of user uid bound to address:port (a free port when 0), with
// address reuse when asked; -1 when it cannot be made.
int UdpSocketOf(uid_t uid, const char* address = "127.0.0.1", int port = 0, bool reuse = false)
{
    return th::OpenedBy(uid, [=] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        if (fd >= 0 && reuse)
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        const sockaddr_in a = links::Ipv4(address, port);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    });
}

int PortOf(int fd)
{
    sockaddr_in a{};
    socklen_t length = sizeof(a);
    return ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0 ? ntohs(a.sin_port) : -1;
}

// Sends bytes from the socket fd to the link and lets the link take them;
// what it printed.
std::string Deliver(CKVBoardIPCSock& link, int fd, const std::string& bytes)
{
    const sockaddr_in to = links::Ipv4("127.0.0.1", CKVBoardIPCSock::kBindPort);
    EXPECT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)),
              static_cast<ssize_t>(bytes.size()));
    EXPECT_TRUE(links::WaitReadable(link.GetDescriptor()));
    ::testing::internal::CaptureStdout();
    const bool taken = link.Receive();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(taken);
    return out;
}

// The link as the service opens it, in the process of its user.
bool Open(CKVBoardIPCSock& link)
{
    ::testing::internal::CaptureStdout();
    const bool opened = link.Open();
    ::testing::internal::GetCapturedStdout();
    g_bSoftStarted = false;
    g_bInBoardFrame = false;
    g_nDualPort = -1;
    return opened;
}

const char* const kEveryKind[] = {"#KV@StartDual@7000", "#KV@StartDualSplit@7000", "#KV@Start",
                                  "#KV@InBoardFrm",     "#KV@WorkRect@100,0,801,600", "#KV@Close"};
}

TEST(SoftLinkPeers, OnlyTheServiceUsersDatagramsAreObeyed)
{
    if (!th::CanActAsUsers())
        GTEST_SKIP() << "needs root to act as two users";
    links::UdpPeer app;
    ASSERT_TRUE(app.ok()) << "127.0.0.1:10000 is taken";
    const int stranger = UdpSocketOf(th::kStranger);
    const int own = UdpSocketOf(th::kServiceUser);
    // A stranger bound beside the user's own socket (both reuse the
    // address): what comes from that port may be the stranger's.
    const int shared = UdpSocketOf(th::kServiceUser, "127.0.0.1", 0, true);
    ASSERT_GE(shared, 0);
    const int besideShared = UdpSocketOf(th::kStranger, "0.0.0.0", PortOf(shared), true);
    ASSERT_GE(stranger, 0);
    ASSERT_GE(own, 0);
    ASSERT_GE(besideShared, 0);
    const std::string strangerLine =
        "**Tarvoquen**OnRecv dropped a datagram from user " + std::to_string(th::kStranger) + ": not the service's user\n";

    const int result = th::RunAs(th::kServiceUser, [&] {
        th::RecordingWork work;
        CKVBoardIPCSock link;
        if (!Open(link))
            return 2;
        link.SetStyle(11);
        for (const char* datagram : kEveryKind)
        {
            SCOPED_TRACE(datagram);
            EXPECT_EQ(Deliver(link, stranger, datagram), strangerLine);
            EXPECT_EQ(Deliver(link, shared, datagram), strangerLine);
        }
        // A socket that closed before its datagram was read has no owner to tell.
        const int gone = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in to = links::Ipv4("127.0.0.1", CKVBoardIPCSock::kBindPort);
        EXPECT_EQ(::sendto(gone, "#KV@InBoardFrm", 14, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)), 14);
        const int gonePort = PortOf(gone);
        ::close(gone);
        EXPECT_TRUE(links::WaitReadable(link.GetDescriptor()));
        ::testing::internal::CaptureStdout();
        link.Receive();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "**Tarvoquen**OnRecv dropped a datagram from port " + std::to_string(gonePort) + ": its sender is gone\n");

        link.SendRaw(kSync.data(), static_cast<int>(kSync.size()));
        EXPECT_TRUE(app.RecvUntil(kSync).empty()) << "answered a stranger";
        EXPECT_FALSE(g_bSoftStarted.load());
        EXPECT_FALSE(g_bInBoardFrame.load());
        EXPECT_EQ(g_nDualPort.load(), -1);
        EXPECT_TRUE(work.commands().empty());

        // The user's own are obeyed.
        EXPECT_EQ(Deliver(link, own, "#KV@StartDual@7001"), "**Tarvoquen**OnRecv>>#KV@StartDual@7001\nhehe1\n");
        EXPECT_EQ(Deliver(link, own, "#KV@Start"), "**Tarvoquen**OnRecv>>#KV@Start\n");
        EXPECT_EQ(work.commands(), (Commands{{START_DUAL, 7001}}));
        EXPECT_EQ(g_nDualPort.load(), 7001);
        EXPECT_TRUE(g_bSoftStarted.load());
        link.SendRaw(kSync.data(), static_cast<int>(kSync.size()));
        EXPECT_EQ(app.RecvUntil(kSync), std::vector<std::string>{"#KV@Connect@StyleNUKLJ"});
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(result, 0) << "see the failures of the service user's process above";
    for (int fd : {stranger, own, shared, besideShared})
        ::close(fd);
}

// The link's port takes no second socket, so no other user receives what is
// sent to the service.
TEST(SoftLinkPeers, AStrangerCannotBindThePortBesideTheLink)
{
    if (!th::CanActAsUsers())
        GTEST_SKIP() << "needs root to act as two users";
    CKVBoardIPCSock link;
    ASSERT_TRUE(Open(link));
    struct Attempt
    {
        const char* address;
        bool reuseAddress;
        bool reusePort;
    };
    const Attempt attempts[] = {
        {"127.0.0.1", false, false}, {"127.0.0.1", true, false}, {"0.0.0.0", true, false}, {"127.0.0.1", true, true}};
    for (const Attempt& a : attempts)
    {
        SCOPED_TRACE(std::string(a.address) + (a.reuseAddress ? " reusing the address" : "") +
                     (a.reusePort ? " reusing the port" : ""));
        const int bound = th::RunAs(th::kStranger, [&] {
            const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            const int on = 1;
            if (a.reuseAddress)
                ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
            if (a.reusePort)
                ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on));
            const sockaddr_in at = links::Ipv4(a.address, CKVBoardIPCSock::kBindPort);
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof(at)) == 0)
                return 1;
            return errno == EADDRINUSE ? 0 : 2;
        });
        EXPECT_EQ(bound, 0) << (bound == 1 ? "the stranger bound the port" : "another error");
    }
}

// Where the kernel's socket table cannot be read, no sender can be told from
// a stranger: nothing is obeyed.
TEST(SoftLinkPeers, WithoutTheSocketTableNothingIsObeyed)
{
    if (!th::CanActAsUsers())
        GTEST_SKIP() << "needs root to act as two users";
    const int result = th::RunAs(
        th::kServiceUser,
        [] {
            th::RecordingWork work;
            CKVBoardIPCSock link;
            if (!Open(link))
                return 2;
            const int own = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            EXPECT_EQ(Deliver(link, own, "#KV@StartDual@7001"),
                      "**Tarvoquen**OnRecv dropped a datagram: cannot read the socket table (/proc/net/udp: No such "
                      "file or directory)\n");
            ::close(own);
            EXPECT_EQ(g_nDualPort.load(), -1);
            EXPECT_TRUE(work.commands().empty());
            return ::testing::Test::HasFailure() ? 1 : 0;
        },
        th::HideSocketTables);
    EXPECT_EQ(result, 0) << "see the failures of the service user's process above";
}
