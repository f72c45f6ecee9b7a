// The real service with an emulated NUC and NUMOW board named on its command
// line: each board's own loop starts on the emulated hidraw node.
#include "E2EHarness.h"
#include "UmockBoard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>

using namespace e2e;

namespace
{
struct Served
{
    const char* name;
    const char* board;   // VID:PID:KIND:TYPE:BAUD
    int pid;
    const char* entry;   // the board loop's first line
};

class NucService : public ::testing::TestWithParam<Served>
{
protected:
    void SetUp() override
    {
        if (!th::UmockdevPreloaded())
            GTEST_SKIP() << "needs the umockdev preload";
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        std::signal(SIGHUP, SIG_IGN);
        std::string xml = ShippedConfig();
        ASSERT_FALSE(xml.empty());
        xml = SetAttribute(xml, "Global", "port", "num", std::to_string(FreeTcpPort()));
        m_folder = std::make_unique<WorkFolder>(xml);
    }
    void TearDown() override
    {
        if (m_service)
        {
            EXPECT_EQ(m_service->Terminate(), 0) << m_service->Tail();
        }
        m_service.reset();
        m_board.reset();
    }
    std::unique_ptr<WorkFolder> m_folder;
    std::unique_ptr<th::UmockBoard> m_board;
    std::unique_ptr<Process> m_service;
};

TEST_P(NucService, BoardLoopStarts)
{
    m_board = std::make_unique<th::UmockBoard>();
    ASSERT_FALSE(m_board->AddHidBoard(0x1D2C, GetParam().pid).empty());
    int ptm = m_board->DevFd("/dev/hidraw0");
    ASSERT_GE(ptm, 0);
    ::fcntl(ptm, F_SETFD, ::fcntl(ptm, F_GETFD) | FD_CLOEXEC);
    m_service = std::make_unique<Process>(
        std::vector<std::string>{TH_BOARD_SERVICE_PROGRAM, "--board", GetParam().board});
    ASSERT_TRUE(m_service->WaitFor(GetParam().entry)) << m_service->Tail();
}

INSTANTIATE_TEST_SUITE_P(
    Boards, NucService,
    ::testing::Values(Served{"nuc", "1D2C:1106:1:12:0", 0x1106, "**Tarvoquen**KVBoardWorkNUC::Entry()"},
                      Served{"numow", "1D2C:0A0C:1:27:0", 0x0A0C, "**Tarvoquen**KVBoardWorkNUMOW::Entry()"}),
    [](const auto& info) { return std::string(info.param.name); });
}
