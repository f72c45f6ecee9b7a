// The service program that takes extra boards on its command line: a board
// whose ids the shipped table does not list is served once it is named.
#include "ServiceFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>

using namespace e2e;

namespace
{
class BoardService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NeedBoardServing();
        if (IsSkipped())
            return;
        const std::string xml = ServiceSettings();
        ASSERT_FALSE(xml.empty());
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

TEST_F(BoardService, NamedBoardOfUnlistedIdsIsServed)
{
    m_board = std::make_unique<th::UmockBoard>();
    ASSERT_FALSE(m_board->AddHidBoard(0x1D2C, 0x0A0B).empty());
    int ptm = m_board->DevFd("/dev/hidraw0");
    ASSERT_GE(ptm, 0);
    ::fcntl(ptm, F_SETFD, ::fcntl(ptm, F_GETFD) | FD_CLOEXEC);
    m_service = std::make_unique<Process>(
        std::vector<std::string>{TH_BOARD_SERVICE_PROGRAM, "--board", "1D2C:0A0B:1:11:0"});
    ASSERT_TRUE(m_service->WaitFor("nuk entry")) << m_service->Tail();
}

TEST_F(BoardService, MalformedBoardArgumentEndsWithALine)
{
    m_service = std::make_unique<Process>(std::vector<std::string>{TH_BOARD_SERVICE_PROGRAM, "--board", "1D2C:0A0B:1"});
    EXPECT_EQ(m_service->WaitExit(), 2);
    EXPECT_NE(m_service->Output().find("bad --board '1D2C:0A0B:1'"), std::string::npos) << m_service->Output();
    m_service.reset();
}
}
