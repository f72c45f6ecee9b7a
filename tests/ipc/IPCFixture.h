/*
 * Gives each IPC test a real CKVMorvaneIPC server, built over a CRecordingHost, on a loopback port
 * that FreePort picked, next to a RecordingWork and a HookClock the tests inspect. SetUp fails the
 * test when no port was found or Create refuses it. TearDown destroys the server before a short
 * pump, so the closing socket events are handled before the next test starts.
 */
#pragma once

#include "HookClock.h"
#include "IPCHarness.h"
#include "KVMorvaneIPC.h"
#include "RecordingWork.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using Commands = std::vector<std::pair<int, int>>;

// A real server on a free loopback port, a recording work thread and host.
class IPCServerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock.realTime = true;   // the sockets' time; the main thread's pauses are only noted
        port = ipct::FreePort();
        ASSERT_GT(port, 0);
        server = std::make_unique<CKVMorvaneIPC>(&host);
        ASSERT_TRUE(server->Create(std::to_string(port)));
    }
    void TearDown() override
    {
        server.reset();
        ipct::Pump(5);
    }

    std::string Connect(ipct::CClientProcess& c, const std::string& topic, const std::string& hostName = "127.0.0.1")
    {
        return c.Call("connect " + hostName + " " + std::to_string(port) + " " + topic, "connect");
    }
    std::string RawOpen(ipct::CClientProcess& c, const std::string& source = "")
    {
        // With no source given the command ends at the port; otherwise source follows as one more
        // word.
        return c.Call("raw-open 127.0.0.1 " + std::to_string(port) + (source.empty() ? "" : " " + source), "raw-open");
    }

    th::RecordingWork work;
    ipct::CRecordingHost host;
    th::HookClock clock;
    std::unique_ptr<CKVMorvaneIPC> server;
    int port = -1;
};
