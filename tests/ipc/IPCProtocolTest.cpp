// The tool protocol against the real server, with the stock wx client in a
// second process.
#include "IPCFixture.h"
#include "WorkCommand.h"

#include <wx/socket.h>

#include <algorithm>

namespace
{
// One StartAdvise case: connect with topic, send "start" with item, then compare the reply, the
// recorded board commands, the captured stdout and the stored item against these fields.
struct StartRow
{
    const char* topic;
    const char* item;
    Commands commands;   // what the running board receives
    const char* console; // what the service prints
    bool result;         // the client's StartAdvise result
};

// Read as traced: 4, 9, 12 and 20 are accepted Orient counts, while an empty item, 7, 25 and -9
// are refused and logged with the parsed value. "99999999999" is logged as 2147483647, so an
// overflowing count saturates at INT_MAX and is refused. SideKey turns 0, -1 and an empty item
// into a reload. Unmatched DriversSet items such as "Save" or "auto4" are accepted but send
// nothing.
const StartRow kStartRows[] = {
    {"Orient", "4", {{START_ORIENT, 4}}, "", true},
    {"Orient", "9", {{START_ORIENT, 9}}, "", true},
    {"Orient", "12", {{START_ORIENT, 12}}, "", true},
    {"Orient", "20", {{START_ORIENT, 20}}, "", true},
    // Item parsing: blanks and a sign lead, reading stops at a non-digit.
    {"Orient", " 12", {{START_ORIENT, 12}}, "", true},
    {"Orient", "+4", {{START_ORIENT, 4}}, "", true},
    {"Orient", "4x", {{START_ORIENT, 4}}, "", true},
    // Counts the collector cannot hold are refused.
    {"Orient", "", {}, "**KVLog**IPC refused Orient point count>>0\n", false},
    {"Orient", "7", {}, "**KVLog**IPC refused Orient point count>>7\n", false},
    {"Orient", "25", {}, "**KVLog**IPC refused Orient point count>>25\n", false},
    {"Orient", "-9", {}, "**KVLog**IPC refused Orient point count>>-9\n", false},
    {"Orient", "99999999999", {}, "**KVLog**IPC refused Orient point count>>2147483647\n", false},
    {"SideKey", "4", {{START_KEY_ORIENT, 4}}, "", true},
    {"SideKey", "+4", {{START_KEY_ORIENT, 4}}, "", true},
    {"SideKey", "0", {{RELOAD_SIDEKEY, 0}}, "", true},
    {"SideKey", "-1", {{RELOAD_SIDEKEY, 0}}, "", true},
    {"SideKey", "", {{RELOAD_SIDEKEY, 0}}, "", true},
    {"SideKey", "3", {}, "**KVLog**IPC refused SideKey point count>>3\n", false},
    {"SideKey", "9", {}, "**KVLog**IPC refused SideKey point count>>9\n", false},
    {"PENSET", "anything", {{RELOAD_PENSET, 0}}, "PENSET\n", true},
    {"PENTRAYSET", "", {{PENTRAY_SET, 0}}, "PENTRAYSET\n", true},
    {"SetSpeed", "3", {{SET_SPEED_FIRST, 3}}, "", true},
    {"SetSpeed", "fast", {{SET_SPEED_FIRST, 0}}, "", true},
    {"DriversSet", "save", {{RELOAD_DRIVERSET, 0}}, "", true},
    {"DriversSet", "data", {{SIZE_TEST, 1}}, "", true},
    {"DriversSet", "auto0", {{SIZE_AUTO, 0}}, "", true},
    {"DriversSet", "auto1", {{SIZE_AUTO, 1}}, "auto1\n", true},
    {"DriversSet", "auto2", {{SIZE_AUTO, 2}}, "", true},
    {"DriversSet", "auto3", {{SIZE_AUTO, 3}}, "", true},
    {"DriversSet", "dat", {}, "", true},
    {"DriversSet", "Save", {}, "", true},
    {"DriversSet", "auto4", {}, "", true},
    {"CAMVIEWER", "any", {}, "", true},
};

// One StopAdvise case: after connecting with topic, "stop" with item must answer 1 and record
// exactly these commands.
struct StopRow
{
    const char* topic;
    const char* item;
    Commands commands;
};

// Only Orient, SideKey and the "data" item of DriversSet send anything on stop; the other rows
// check that a stop still succeeds while sending no command.
const StopRow kStopRows[] = {
    {"Orient", "9", {{END_ORIENT, 0}}},
    {"SideKey", "-1", {{END_ORIENT, 0}}},
    {"DriversSet", "data", {{SIZE_TEST, 0}}},
    {"DriversSet", "save", {}},
    {"PENSET", "x", {}},
    {"SetSpeed", "3", {}},
};
}

using IPCProtocol = IPCServerFixture;

// Every row reconnects the same client; a refused row expects an empty stored item, so each row
// starts from a fresh connection.
TEST_F(IPCProtocol, StartAdviseTable)
{
    ipct::CClientProcess client;
    for (const StartRow& row : kStartRows)
    {
        SCOPED_TRACE(std::string(row.topic) + " / '" + row.item + "'");
        ASSERT_EQ(Connect(client, row.topic), "connect 1");
        work.clear();
        ::testing::internal::CaptureStdout();
        // Stdout is captured around this call alone, so console holds only what this start made
        // the service print.
        const std::string reply = client.Call(std::string("start ") + row.item, "start");
        const std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(reply, row.result ? "start 1" : "start 0");
        EXPECT_EQ(work.commands(), row.commands);
        EXPECT_EQ(console, row.console);
        // Asserted rather than expected, since the next line dereferences the connection.
        ASSERT_NE(server->m_pConnection, nullptr);
        EXPECT_EQ(server->m_pConnection->m_item.ToStdString(), row.result ? row.item : "");
    }
}

TEST_F(IPCProtocol, StopAdviseTable)
{
    ipct::CClientProcess client;
    for (const StopRow& row : kStopRows)
    {
        SCOPED_TRACE(std::string(row.topic) + " / '" + row.item + "'");
        ASSERT_EQ(Connect(client, row.topic), "connect 1");
        work.clear();
        // Every stop is answered 1, and the stored item is cleared afterwards whatever the topic.
        EXPECT_EQ(client.Call(std::string("stop ") + row.item, "stop"), "stop 1");
        EXPECT_EQ(work.commands(), row.commands);
        EXPECT_EQ(server->m_pConnection->m_item.ToStdString(), "");
    }
    // Nothing reaches a board that does not run; the answer stays true.
    work.running = false;
    ASSERT_EQ(Connect(client, "Orient"), "connect 1");
    EXPECT_EQ(client.Call("stop 9", "stop"), "stop 1");
}

// A refused start stores no item, so a later advise has nothing to be sent on.
TEST_F(IPCProtocol, StartAdviseWithoutBoardIsRefusedAndStoresNothing)
{
    work.running = false;
    ipct::CClientProcess client;
    ASSERT_EQ(Connect(client, "Orient"), "connect 1");
    EXPECT_EQ(client.Call("start 9", "start"), "start 0");
    EXPECT_TRUE(work.commands().empty());
    EXPECT_EQ(server->m_pConnection->m_item.ToStdString(), "");

    server->SendToClient("fin");
    ipct::Pump(20);
    // Events() pings first, so an advise sent after the "fin" payload would already be among the
    // queued lines.
    const auto events = client.Events();
    EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const std::string& e) { return e.rfind("advise", 0) == 0; }));
}

// Both ways of leaving must end the calibration and then the size test, in that order.
TEST_F(IPCProtocol, ToolGoingAwayEndsCalibrationThenSizeTest)
{
    // With the disconnect message, and a tool that dies without one.
    for (const bool kill : {false, true})
    {
        SCOPED_TRACE(kill ? "killed" : "disconnect");
        ipct::CClientProcess client;
        ASSERT_EQ(Connect(client, "Orient"), "connect 1");
        ASSERT_EQ(client.Call("start 9", "start"), "start 1");
        // Cleared after the start, so only the commands caused by leaving are recorded.
        work.clear();
        if (kill)
            client.Kill();
        else
            ASSERT_EQ(client.Call("disconnect", "closed"), "closed");
        ASSERT_TRUE(ipct::PumpUntil([&] { return work.commands().size() >= 2; }, 5000));
        // The extra pump lets any third command arrive, and the exact comparison below would then
        // fail.
        ipct::Pump(20);
        EXPECT_EQ(work.commands(), (Commands{{END_ORIENT, 0}, {SIZE_TEST, 0}}));
        // With a board running, leaving does not start a camera search.
        EXPECT_EQ(host.enumerated, 0);
        // The object stays until the next connection replaces it.
        ASSERT_NE(server->m_pConnection, nullptr);
        // The connection object outlives the tool, still holding item "9".
        EXPECT_EQ(server->m_pConnection->m_item.ToStdString(), "9");
    }
}

// Without a board, the viewer leaving makes one camera search and sends no command.
TEST_F(IPCProtocol, ToolGoingAwayWithoutBoardLooksForCameras)
{
    work.running = false;
    ipct::CClientProcess client;
    ASSERT_EQ(Connect(client, "CAMVIEWER"), "connect 1");
    ASSERT_EQ(client.Call("disconnect", "closed"), "closed");
    ASSERT_TRUE(ipct::PumpUntil([&] { return host.enumerated == 1; }, 5000));
    EXPECT_TRUE(work.commands().empty());
    EXPECT_EQ(host.released, 0);
}

// With host.camera true, connecting as CAMVIEWER releases the board once and notes one 2000 ms
// pause. A later start is accepted but sends nothing.
TEST_F(IPCProtocol, CameraViewerReleasesTheRunningBoardAndPauses)
{
    ipct::CClientProcess client;
    ASSERT_EQ(Connect(client, "CAMVIEWER"), "connect 1");
    EXPECT_EQ(host.released, 1);
    EXPECT_EQ(clock.Sleeps(), std::vector<int>{2000});
    EXPECT_EQ(client.Call("start x", "start"), "start 1");
    EXPECT_TRUE(work.commands().empty());
}

// A touch board is not the viewer's camera: it runs on, and the main thread
// does not pause for it.
TEST_F(IPCProtocol, CameraViewerLeavesABoardThatIsNoCameraRunningWithoutAPause)
{
    // ReleaseRunningCamera is still asked once; it returns false, so nothing is released and no
    // pause is noted.
    host.camera = false;
    ipct::CClientProcess client;
    ASSERT_EQ(Connect(client, "CAMVIEWER"), "connect 1");
    EXPECT_EQ(host.asked, 1);
    EXPECT_EQ(host.released, 0);
    EXPECT_TRUE(clock.Sleeps().empty());
}

TEST_F(IPCProtocol, SecondClientDropsTheFirstWhateverItsTopic)
{
    // One accepted and one refused topic: the first tool is dropped in both cases.
    for (const char* topic : {"SideKey", "NoSuchTopic"})
    {
        SCOPED_TRACE(topic);
        ipct::CClientProcess first, second;
        ASSERT_EQ(Connect(first, "Orient"), "connect 1");
        ASSERT_EQ(first.Call("start 9", "start"), "start 1");
        work.clear();
        // Only "NoSuchTopic" is refused among these topics, so only that connect answers 0.
        const bool accepted = std::string(topic) != "NoSuchTopic";
        EXPECT_EQ(Connect(second, topic), accepted ? "connect 1" : "connect 0");
        EXPECT_TRUE(first.TakeEvent("disconnected"));
        // The drop ends what the first tool started, as its own disconnect does.
        EXPECT_EQ(work.commands(), (Commands{{END_ORIENT, 0}, {SIZE_TEST, 0}}));
        if (accepted)
        {
            EXPECT_EQ(server->m_pConnection->GetTopic().ToStdString(), topic);
        }
        else
        {
            // A refused topic leaves the server with no connection at all.
            EXPECT_EQ(server->m_pConnection, nullptr);
        }
        // An advise now goes to the second tool or nowhere, never to the first.
        server->SendToClient("fin");
        ipct::Pump(20);
        const auto events = first.Events();
        EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const std::string& e) { return e.rfind("advise", 0) == 0; }));
    }
}

// A tool that left on its own was reset then; the next tool's arrival
// sends nothing more.
TEST_F(IPCProtocol, ToolThatLeftIsNotResetAgainByTheNext)
{
    // The first tool's disconnect records three commands: the START_ORIENT 4 of its start, then
    // END_ORIENT and SIZE_TEST.
    ipct::CClientProcess first, second;
    ASSERT_EQ(Connect(first, "Orient"), "connect 1");
    ASSERT_EQ(first.Call("start 4", "start"), "start 1");
    ASSERT_EQ(first.Call("disconnect", "closed"), "closed");
    ASSERT_TRUE(ipct::PumpUntil([&] { return work.commands().size() == 3; }, 5000));
    work.clear();
    EXPECT_EQ(Connect(second, "SideKey"), "connect 1");
    ipct::Pump(20);
    // The second connect records nothing further.
    EXPECT_TRUE(work.commands().empty());
}

// Advises carry the item of the last accepted start, here "auto2" after "data"; the fields after
// the item are compared exactly as the client prints them.
TEST_F(IPCProtocol, AdvisePayloadsOnTheLastAcceptedItem)
{
    ipct::CClientProcess client;
    ASSERT_EQ(Connect(client, "DriversSet"), "connect 1");
    ASSERT_EQ(client.Call("start data", "start"), "start 1");
    ASSERT_EQ(client.Call("start auto2", "start"), "start 1");
    server->SendToClient("fin");
    server->SendToClient("7");
    server->SendToClient("1234");
    EXPECT_TRUE(client.TakeEvent("advise auto2 20 66696E00"));
    EXPECT_TRUE(client.TakeEvent("advise auto2 20 37000000"));
    EXPECT_TRUE(client.TakeEvent("advise auto2 20 31323300"));

    // A refused request leaves the item as it was.
    ASSERT_EQ(Connect(client, "Orient"), "connect 1");
    ASSERT_EQ(client.Call("start 9", "start"), "start 1");
    // 7 is a refused Orient count, so the stored item stays "9".
    ASSERT_EQ(client.Call("start 7", "start"), "start 0");
    server->SendToClient("fin");
    EXPECT_TRUE(client.TakeEvent("advise 9 20 66696E00"));

    // Nothing after the tool has gone.
    work.clear();
    ASSERT_EQ(client.Call("disconnect", "closed"), "closed");
    // Waiting for END_ORIENT and SIZE_TEST makes sure the disconnect was handled before the
    // payload is sent.
    ASSERT_TRUE(ipct::PumpUntil([&] { return work.commands().size() >= 2; }, 5000));
    server->SendToClient("fin");
    ipct::Pump(20);
    // Events() pings first, so an empty list means no advise reached the client.
    EXPECT_TRUE(client.Events().empty());
}

// Requests are not served: the stock client's Request gets its failure, and
// what it sends next (its format byte read with the request) is answered.
TEST_F(IPCProtocol, RequestIsRefusedAndTheConversationGoesOn)
{
    ipct::CClientProcess client;
    ASSERT_EQ(Connect(client, "Orient"), "connect 1");
    work.clear();
    // The request answers 0, and the start that follows is still served on the same connection.
    EXPECT_EQ(client.Call("request data", "request"), "request 0");
    EXPECT_EQ(client.Call("start 9", "start"), "start 1");
    EXPECT_EQ(work.commands(), (Commands{{START_ORIENT, 9}}));
    EXPECT_EQ(server->m_pConnection->m_item.ToStdString(), "9");
    const auto events = client.Events();
    EXPECT_TRUE(std::find(events.begin(), events.end(), "disconnected") == events.end());
}

TEST_F(IPCProtocol, BothHostSpellingsOfTheToolsConnect)
{
    // Both the numeric address and the "localhost" name must reach the server.
    for (const char* name : {"127.0.0.1", "localhost"})
    {
        ipct::CClientProcess client;
        EXPECT_EQ(Connect(client, "Orient", name), "connect 1") << name;
    }
}

TEST_F(IPCProtocol, ListensOnLoopbackOnly)
{
    wxIPV4address local;
    ASSERT_TRUE(server->GetLocalAddress(local));
    EXPECT_EQ(local.IPAddress().ToStdString(), "127.0.0.1");
    EXPECT_EQ(int(local.Service()), port);
    bool listening = false;
    EXPECT_TRUE(ipct::ListensOnLoopbackOnly(port, listening));
    EXPECT_TRUE(listening);

    const std::string outside = ipct::NonLoopbackAddress();
    // The rest of the test needs a second local address and is skipped without one.
    if (outside.empty())
        GTEST_SKIP() << "no non-loopback address on this machine";
    ipct::CClientProcess client;
    // Not reachable at the machine's own address...
    EXPECT_EQ(client.Call("raw-open " + outside + " " + std::to_string(port), "raw-open"), "raw-open 0");
    // ...and a connection to 127.0.0.1 from that address is not served.
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(RawOpen(client, outside), "raw-open 1");
    client.Call("raw-send 0A060000004F7269656E74", "raw-sent");
    EXPECT_EQ(client.Call("raw-read 3000", "raw-read"), "raw-read - eof");
    ipct::Pump(20);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("non-local address"), std::string::npos);
    EXPECT_EQ(server->m_pConnection, nullptr);
}

// Destroying the server drops the tool, yet records no command, unlike a tool that leaves on its
// own.
TEST_F(IPCProtocol, ServerDeletionDropsTheTool)
{
    ipct::CClientProcess client;
    ASSERT_EQ(Connect(client, "Orient"), "connect 1");
    ASSERT_EQ(client.Call("start 9", "start"), "start 1");
    work.clear();
    server.reset();
    EXPECT_TRUE(client.TakeEvent("disconnected"));
    EXPECT_TRUE(work.commands().empty());
}
