// The NUK read loop on its own thread while the main thread sends commands,
// as the IPC server and the UDP link do.
#include "NukFixture.h"

#include "WorkCommand.h"

#include <chrono>
#include <thread>

using namespace nuk;

namespace
{
class NukThread : public Board
{
};

TEST_F(NukThread, CommandsWhileReportsFlow)
{
    Settings s;
    s.gesture = 1;
    Start(s);
    // Two contacts down on every read: all three modes have work to do.
    dev->setIdle(Report().c1(7, 1, 9000, 5000, 200, 200).c2(7, 2, 12000, 6000, 200, 200).bytes);
    RunLoop();
    WaitReads(5);   // the loop is under way before the commands race it
    for (int i = 0; i < 200; ++i)
    {
        board->Command(i % 2 ? START_DUAL : START_DUAL_SPLIT, 7000 + i);
        board->Command(SET_SPLIT_MID, i % 3 ? 500 : -1);
        board->Command(SIZE_TEST, i % 2);
        if (i % 10 == 0)
        {
            board->Command(RELOAD_DRIVERSET, 0);
            board->Command(RELOAD_SIDEKEY, 0);
        }
        if (i % 4 == 3)
            board->Command(STOP_DUAL, 0);
    }
    // The race leaves the modes as the last commands set them: end with reads
    // in common mode (STOP_DUAL came last), then in dual full mode.
    WaitReads(25);
    board->Command(START_DUAL, 7000);
    WaitReads(25);
    board->RequestStop();
    board->Wait();
    EXPECT_FALSE(mouse->log().empty());
    EXPECT_FALSE(rec.callsOf("SendDualPointer").empty());
}

// The service stops while a finger is on the board: the thread lets the
// button go before it ends.
TEST_F(NukThread, TheStopLiftsTheTouchInProgress)
{
    Start();
    dev->setIdle(Down(5000, 5000).bytes);
    RunLoop();
    WaitReads(5);
    board->RequestStop();
    board->Wait();
    const auto log = mouse->log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "down"), 1);
    EXPECT_EQ(log.back(), "up");
}
}
