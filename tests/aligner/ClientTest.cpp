// The tools' IPC client (one copy for every tool) against a recording
// server: answers, advises that come before an answer, silence and drops.
#include "E2EHarness.h"
#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using tools::FakeServer;

// The probe's command line, always on topic "Orient"; the steps follow port and topic.
std::vector<std::string> Probe(int port, const std::vector<std::string>& steps)
{
    std::vector<std::string> argv = {CLIENT_PROBE, std::to_string(port), "Orient"};
    argv.insert(argv.end(), steps.begin(), steps.end());
    return argv;
}

TEST(ToolClient, AnAdviseJustBeforeTheAnswerIsAnAdviseAndTheAnswerStillCounts)
{
    FakeServer::Options o;
    o.adviseBeforeAnswer = true;
    FakeServer server(o);
    // The size tool's pattern: stop and start again while advises flow.
    e2e::Process probe(Probe(server.port(), {"start:data", "stop:data", "start:data", "start:save", "wait:4"}));
    // The probe's output rides along on each failure, for the reason it stopped.
    EXPECT_EQ(probe.WaitExit(), 0) << probe.Output();
    const std::string out = probe.Output();
    EXPECT_NE(out.find("connect 1\nstart:data 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("stop:data 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("start:save 1\n"), std::string::npos) << out;
    // Four advises in all: the wait:4 step ends the loop at the fourth.
    EXPECT_EQ(probe.Count("advise fin"), 4) << out;
    EXPECT_TRUE(probe.WaitFor("done"));
    // The server logs requests in order; disconnect and gone follow once the probe's client is
    // destroyed after "done".
    EXPECT_EQ(server.Lines(), (std::vector<std::string>{"connect Orient", "start data", "stop data", "start data",
                                                        "start save", "disconnect", "gone"}));
}

TEST(ToolClient, AServerThatNeverAnswersEndsTheWaitWithFalse)
{
    FakeServer::Options o;
    o.silent = true;
    FakeServer server(o);
    e2e::Process probe(Probe(server.port(), {"start:4", "stop:4"}));
    // A longer wait than the default, since both steps must wait for an answer that never comes.
    EXPECT_EQ(probe.WaitExit(30000), 0) << probe.Output();
    EXPECT_TRUE(probe.WaitFor("start:4 0")) << probe.Output();
    EXPECT_TRUE(probe.WaitFor("stop:4 0")) << probe.Output();
    // The message is looked for once per step, start and stop.
    EXPECT_TRUE(probe.WaitFor("no answer from the server", 2)) << probe.Output();
}

TEST(ToolClient, RefusedTopicOrNoServerMakesNoConversation)
{
    FakeServer::Options o;
    o.acceptTopics = false;
    FakeServer server(o);
    e2e::Process refused(Probe(server.port(), {"start:4"}));
    EXPECT_EQ(refused.WaitExit(), 0);
    EXPECT_TRUE(refused.WaitFor("connect 0")) << refused.Output();
    // A failed connect skips every step, so neither the probe nor the server shows the start.
    EXPECT_EQ(refused.Count("start:4"), 0);
    EXPECT_EQ(server.Count("start 4"), 0);

    // A free port that no server listens on.
    e2e::Process none(Probe(e2e::FreeTcpPort(), {}));
    EXPECT_EQ(none.WaitExit(), 0);
    EXPECT_TRUE(none.WaitFor("connect 0")) << none.Output();
}

TEST(ToolClient, TheServerEndingTheConversationIsADisconnect)
{
    FakeServer server;
    e2e::Process probe(Probe(server.port(), {"start:4", "end"}));
    // The advise goes out only after the server has seen the start, so it comes inside the
    // conversation.
    ASSERT_TRUE(server.WaitFor("start 4"));
    ASSERT_TRUE(server.Advise("fin"));
    ASSERT_TRUE(probe.WaitFor("advise fin")) << probe.Output();
    // Dropping the client ends the probe's end step through OnDisconnect, which prints
    // "disconnected".
    server.DropClient();
    EXPECT_EQ(probe.WaitExit(), 0) << probe.Output();
    EXPECT_TRUE(probe.WaitFor("disconnected")) << probe.Output();
    EXPECT_TRUE(probe.WaitFor("done"));
}
}
