// The KE read loop on its own thread while the main thread sends commands,
// as the IPC server and the UDP link do.
#include "KeFixture.h"

#include "WorkCommand.h"

#include <chrono>
#include <thread>

using namespace ke;

namespace
{
class KeThread : public KeBoard
{
protected:
    // Waits until the camera has been given n regions: every region change
    // asked for so far has been made, and the last one is r.
    void WaitRegions(size_t n, const std::array<int, 4>& r)
    {
        for (int i = 0; i < 20000 && dev->regions().size() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(dev->regions().size(), n);
        ASSERT_EQ(dev->regions().back(), r);
    }
};

TEST_F(KeThread, CommandsWhileRecordsFlow)
{
    Start();
    const std::array<int, 4> calibrated = dev->regions().back();
    const std::array<int, 4> whole{320, 0, 0, 240};
    // The loop sets the region once more as it starts.
    size_t regions = dev->regions().size() + 1;
    // Two pens down on every read: all three modes have work to do.
    dev->setIdle(Bytes(Pens(551, 601, 1, 2351, 1601, 1)));
    RunLoop();
    WaitReads(5);   // the loop is under way before the commands race it
    for (int i = 0; i < 200; ++i)
    {
        board->Command(i % 2 ? START_DUAL : START_DUAL_SPLIT, 7000 + i);
        board->Command(SET_SPLIT_MID, i % 3 ? 500 : -1);
        if (i % 10 == 0)
        {
            board->Command(START_KEY_ORIENT, 4);
            board->Command(END_ORIENT, 0);
            regions += 2;
        }
        if (i % 4 == 3)
            board->Command(STOP_DUAL, 0);
    }
    WaitRegions(regions, calibrated);
    EXPECT_EQ(board->m_state.load(), 0);
    board->Command(START_ORIENT, 4);
    WaitRegions(++regions, whole);
    EXPECT_EQ(board->m_state.load(), 1);
    board->Command(END_ORIENT, 0);
    WaitRegions(++regions, calibrated);
    EXPECT_EQ(board->m_state.load(), 0);
    board->Command(START_DUAL, 7000);
    WaitReads(25);
    board->RequestStop();
    board->Wait();
    EXPECT_FALSE(mouse->log().empty());
    EXPECT_FALSE(rec.callsOf("SendDualPointer").empty());
}
}
