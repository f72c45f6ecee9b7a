// The service program that takes extra boards on its command line: a board
// whose ids the shipped table does not list is served once it is named.
#include "ServiceFixture.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace
{
class BoardService : public ServiceTest
{
protected:
    void SetUp() override
    {
        if (Prepare())
            EnterFolder(ServiceSettings());
    }
};

TEST_F(BoardService, NamedBoardOfUnlistedIdsIsServed)
{
    ASSERT_NO_FATAL_FAILURE(PlugHid(0x1D2C, 0x0A0B));
    ASSERT_NO_FATAL_FAILURE(Serve({TH_BOARD_SERVICE_PROGRAM, "--board", BoardArg(0x1D2C, 0x0A0B, KIND_HID, 11)}));
    ASSERT_TRUE(m_service->WaitFor("nuk entry")) << m_service->Tail();
}

TEST_F(BoardService, MalformedBoardArgumentEndsWithALine)
{
    ASSERT_NO_FATAL_FAILURE(Serve({TH_BOARD_SERVICE_PROGRAM, "--board", "1D2C:0A0B:1"}));
    EXPECT_EQ(m_service->WaitExit(), 2);
    EXPECT_NE(m_service->Output().find("bad --board '1D2C:0A0B:1'"), std::string::npos) << m_service->Output();
    m_service.reset();
}
}
