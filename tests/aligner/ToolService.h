#pragma once

// The tools with the real service: touchhub runs the emulated NUK board
// (umockdev hidraw through the real hidapi) in a tool folder of its own, a
// UDP peer stands in for the whiteboard application, and the tools are
// started under the assertion trap. Needs the umockdev preload.
#include "E2EHarness.h"
#include "TestSupport.h"
#include "ToolFixture.h"
#include "ToolHarness.h"
#include "ToolLock.h"
#include "UmockBoard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tools
{
class ServiceTest : public ToolTest
{
protected:
    // The shipped settings with the test's port; a test changes more here.
    virtual std::string Tune(std::string xml) { return xml; }
    // Where the programs find their settings: a tool folder of the test's
    // own here, the current folder while the test runs.
    virtual void LayOut(const std::string& xml) { m_folder = std::make_unique<ToolFolder>(xml); }
    // The service, started once the board is there.
    virtual void StartService()
    {
        m_service = std::make_unique<e2e::Process>(std::vector<std::string>{TH_TOUCHHUB_PROGRAM});
    }
    // The command line that runs a tool built at program.
    virtual std::vector<std::string> ToolCommand(const std::string& program) { return {program}; }

    void SetUp() override
    {
        if (!th::UmockdevPreloaded())
            GTEST_SKIP() << "needs the umockdev preload";
        ToolTest::SetUp();
        if (IsSkipped())
            return;
        if (::access("/usr/share/Morvane/NUK", F_OK) == 0)
            GTEST_SKIP() << "an installed service folder would be used instead of the test folder";
        for (const char* lock : {"/tmp/quickbar", "/tmp/aligner", "/tmp/pentuner", "/tmp/CKVBoardAppNUk"})
            if (const pid_t other = qb::WaitLockFree(lock))
                GTEST_SKIP() << "another copy (pid " << other << ") holds " << lock;
        std::signal(SIGHUP, SIG_IGN);
        OpenScreen();
        ASSERT_TRUE(m_x->ok());
        ASSERT_TRUE(m_udp.ok()) << "UDP port 10000 is taken";
        const int port = e2e::FreeTcpPort();
        ASSERT_GT(port, 0);
        ASSERT_NO_FATAL_FAILURE(
            LayOut(Tune(e2e::SetAttribute(e2e::ShippedConfig(), "Global", "port", "num", std::to_string(port)))));

        m_board = std::make_unique<th::UmockBoard>();
        ASSERT_FALSE(m_board->AddHidBoard(0x3F2A, 0x1103).empty());
        m_ptm = m_board->DevFd("/dev/hidraw0");
        ASSERT_GE(m_ptm, 0);
        ASSERT_NO_FATAL_FAILURE(StartService());
        ASSERT_TRUE(m_service);
        ASSERT_TRUE(m_service->WaitFor("nuk entry")) << m_service->Tail();
        ASSERT_TRUE(m_udp.WaitFor("#KV@IsStart")) << m_service->Tail();
    }
    void TearDown() override
    {
        EndTools();
        if (m_service)
        {
            EXPECT_EQ(m_service->Terminate(), 0) << m_service->Tail();
        }
        m_service.reset();
        m_board.reset();
        m_folder.reset();
    }

    e2e::Process& StartTool(const char* program) { return ToolTest::StartTool(ToolCommand(program)); }
    void Write(const e2e::Bytes& report)
    {
        ASSERT_EQ(::write(m_ptm, report.data(), report.size()), static_cast<ssize_t>(report.size()));
    }
    // A connection to the display; Xvfb now and then refuses one while
    // a tool's connections go away, so a refused one is tried again.
    void OpenScreen()
    {
        for (int i = 0; i < 50 && !(m_x && m_x->ok()); ++i)
        {
            if (m_x)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            m_x = std::make_unique<Screen>();
        }
    }
    std::string ConfigText() { return th::ReadFile(m_folder->path() + "/Config/config.xml"); }

    std::unique_ptr<Screen> m_x;
    e2e::UdpPeer m_udp;
    std::unique_ptr<ToolFolder> m_folder;
    std::unique_ptr<th::UmockBoard> m_board;
    int m_ptm = -1;
    std::unique_ptr<e2e::Process> m_service;
};
}
