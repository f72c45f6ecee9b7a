#pragma once

// What the end-to-end tests put around the real service: a machine that can
// serve an emulated board (the umockdev preload, an X display), the X pointer
// read back, the whiteboard application's UDP end, a working folder with the
// shipped settings on a free IPC port, the emulated board and the service
// process, ended with SIGTERM at the test's end.
#include "DeviceInfo.h"
#include "E2EHarness.h"
#include "UmockBoard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace e2e
{
// Skips the test where the machine cannot serve an emulated board (see
// IsSkipped). hidapi and the serial layer open the pty-backed nodes without
// O_NOCTTY: their hang-up must end no one.
inline void NeedBoardServing()
{
    if (!th::UmockdevPreloaded())
        GTEST_SKIP() << "needs the umockdev preload";
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    std::signal(SIGHUP, SIG_IGN);
}

// The shipped settings with the service's IPC port (a free one when 0).
inline std::string ServiceSettings(int port = 0)
{
    const std::string xml = ShippedConfig();
    return xml.empty() ? xml : SetAttribute(xml, "Global", "port", "num", std::to_string(port ? port : FreeTcpPort()));
}

// A board for the service program's command line ("--board" takes it):
// ids in hex, its kind (DeviceInfo), BoardType and line speed.
inline std::string BoardArg(int vid, int pid, int kind, int type, int baud = 0)
{
    char arg[64];
    std::snprintf(arg, sizeof(arg), "%04X:%04X:%d:%d:%d", vid, pid, kind, type, baud);
    return arg;
}

// The pointer goes where the board puts it, so that it can be compared with
// the conversion.
inline std::string Unsmoothed(std::string xml, const std::string& section)
{
    xml = SetAttribute(xml, section, "Constants", "RC1", "1.0");
    return SetAttribute(xml, section, "Constants", "RC2", "0");
}

class ServiceTest : public ::testing::Test
{
protected:
    // NeedBoardServing, then the pointer and the UDP end are there; false
    // when the test is skipped or has failed.
    bool Prepare()
    {
        NeedBoardServing();
        if (IsSkipped())
            return false;
        [this] {
            ASSERT_TRUE(m_x.ok());
            ASSERT_TRUE(m_udp.ok()) << "UDP port 10000 is taken";
        }();
        return !HasFatalFailure();
    }
    // The process works in a fresh folder with these settings (the shipped
    // file was read).
    void EnterFolder(const std::string& xml)
    {
        ASSERT_FALSE(xml.empty());
        m_folder = std::make_unique<WorkFolder>(xml);
    }
    // An emulated HID board or USB-serial bridge; its far end in m_ptm.
    void PlugHid(int vid, int pid) { Plug(!Board().AddHidBoard(vid, pid).empty(), "/dev/hidraw0"); }
    void PlugSerial(int vid, int pid) { Plug(!Board().AddSerialBridge(vid, pid).empty(), "/dev/ttyUSB0"); }
    void Serve(const std::vector<std::string>& argv)
    {
        m_service = std::make_unique<Process>(argv);
        ASSERT_GT(m_service->pid(), 0);
    }
    void Write(const Bytes& report)
    {
        ASSERT_EQ(::write(m_ptm, report.data(), report.size()), static_cast<ssize_t>(report.size()));
    }
    // SIGTERM: the service ends cleanly.
    void StopService()
    {
        if (m_service)
        {
            EXPECT_EQ(m_service->Terminate(), 0) << m_service->Tail();
        }
        m_service.reset();
    }
    void TearDown() override
    {
        StopService();
        m_board.reset();
        m_folder.reset();
    }

    PointerProbe m_x;
    UdpPeer m_udp;
    std::unique_ptr<WorkFolder> m_folder;
    std::unique_ptr<th::UmockBoard> m_board;
    int m_ptm = -1;
    std::unique_ptr<Process> m_service;

private:
    th::UmockBoard& Board()
    {
        if (!m_board)
            m_board = std::make_unique<th::UmockBoard>();
        return *m_board;
    }
    void Plug(bool added, const char* node)
    {
        ASSERT_TRUE(added) << node;
        m_ptm = m_board->DevFd(node);
        ASSERT_GE(m_ptm, 0);
        // The service must not hold the board's end too, or closing it would
        // not hang the node up.
        ::fcntl(m_ptm, F_SETFD, ::fcntl(m_ptm, F_GETFD) | FD_CLOEXEC);
    }
};
}
