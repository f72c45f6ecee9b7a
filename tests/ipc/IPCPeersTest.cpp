// The service serves only its own user's tools: touchhub runs as the test's
// service user, the tools as that user and as a stranger (the stock wx
// client, and a raw socket that names its topic at once).
#include "E2EHarness.h"
#include "IPCHarness.h"
#include "TestUsers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const kConnectOrient = "raw-send 0A060000004F7269656E74";

class IPCPeers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!th::CanActAsUsers())
            GTEST_SKIP() << "needs root to act as two users";
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        port = e2e::FreeTcpPort();
        ASSERT_GT(port, 0);
        folder = std::make_unique<e2e::WorkFolder>(ipct::ConfigWithPort(port));
        // The service's user reads its settings there.
        ASSERT_EQ(::chmod(folder->path().c_str(), 0755), 0);
    }
    void TearDown() override
    {
        if (service)
        {
            EXPECT_EQ(service->Terminate(), 0) << service->Tail();
        }
        service.reset();
        folder.reset();
    }

    // touchhub as the service's user (in front of it: a wrapper that runs it
    // another way), serving once its port listens.
    void Serve(const std::vector<std::string>& wrapper = {})
    {
        std::vector<std::string> argv = wrapper;
        for (const std::string& a : th::AsUser(th::kServiceUser, {TH_TOUCHHUB_PROGRAM}))
            argv.push_back(a);
        service = std::make_unique<e2e::Process>(argv);
        bool listening = false;
        ASSERT_TRUE(ipct::PumpUntil(
            [&] { return ipct::ListensOnLoopbackOnly(port, listening) || !service->Running(); }, 20000));
        ASSERT_TRUE(listening) << service->Tail();
    }
    std::string Connect(ipct::CClientProcess& c, const std::string& topic)
    {
        return c.Call("connect 127.0.0.1 " + std::to_string(port) + " " + topic, "connect");
    }
    static std::unique_ptr<ipct::CClientProcess> Client(uid_t uid)
    {
        return std::make_unique<ipct::CClientProcess>(th::AsUser(uid, {TH_IPC_CLIENT}));
    }

    int port = 0;
    std::unique_ptr<e2e::WorkFolder> folder;
    std::unique_ptr<e2e::Process> service;
};

TEST_F(IPCPeers, AStrangerIsClosedBeforeItsTopicAndTheToolStaysConnected)
{
    ASSERT_NO_FATAL_FAILURE(Serve());
    const auto tool = Client(th::kServiceUser);
    const auto stranger = Client(th::kStranger);
    ASSERT_EQ(Connect(*tool, "Orient"), "connect 1") << service->Tail();

    // The stock client's connect fails...
    EXPECT_EQ(Connect(*stranger, "Orient"), "connect 0");
    // ...and a client that names its topic at once is closed unanswered.
    ASSERT_EQ(stranger->Call("raw-open 127.0.0.1 " + std::to_string(port), "raw-open"), "raw-open 1");
    stranger->Call(kConnectOrient, "raw-sent");
    EXPECT_EQ(stranger->Call("raw-read 3000", "raw-read"), "raw-read - eof");
    EXPECT_TRUE(service->WaitFor("**KVLog**IPC refused a client of user " + std::to_string(th::kStranger) + "\n", 2))
        << service->Tail();

    // The user's tool was not dropped: its conversation goes on (no board
    // runs, so its request is answered with a refusal).
    EXPECT_EQ(tool->Call("start 9", "start"), "start 0");
    const auto events = tool->Events();
    EXPECT_TRUE(std::find(events.begin(), events.end(), "disconnected") == events.end());
    // A tool of the user's own still takes the place of the first.
    const auto next = Client(th::kServiceUser);
    EXPECT_EQ(Connect(*next, "SideKey"), "connect 1");
    EXPECT_TRUE(tool->TakeEvent("disconnected"));
}

// Where the kernel's socket table cannot be read, no client can be told
// from a stranger: none is served.
TEST_F(IPCPeers, WithoutTheSocketTableNoClientIsServed)
{
    ASSERT_NO_FATAL_FAILURE(Serve({"/usr/bin/unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                                   "mount -t tmpfs none /proc/$$/net && exec \"$@\"", "sh"}));
    const auto tool = Client(th::kServiceUser);
    EXPECT_EQ(Connect(*tool, "Orient"), "connect 0");
    EXPECT_TRUE(service->WaitFor(
        "**KVLog**IPC refused a client: cannot read the socket table (/proc/net/tcp: No such file or directory)\n"))
        << service->Tail();
}
}
