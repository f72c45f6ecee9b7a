/*
 * Runs TestBoard on its own wxThread against a CountingDevice that answers every read with the
 * same report, checking that stop, join and delete finish cleanly and release the device once. The
 * thread must be created, bound with Init and run in that order; RequestStop and Wait come before
 * delete.
 */
#include "SpineSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
// The real thread: created, bound, run, asked to stop, joined and deleted,
// again and again, with a device that keeps delivering reports.
TEST(WorkThread, CreateRunStopDelete200Times)
{
    th::ConfigFolder folder{spine::ConfigXml()};
    th::RecordingServices services;
    std::atomic<int> closes{0};
    const int destroyed = th::FakeDevice::s_destroyed;
    testing::internal::CaptureStdout();
    // Every fourth board waits for three parsed reports before the stop; the others are stopped
    // right after Run.
    for (int i = 0; i < 200; ++i)
    {
        auto* board = new spine::TestBoard();
        auto* dev = new spine::CountingDevice(closes);
        dev->setIdle(spine::Report(static_cast<unsigned char>(i % 10)));
        ASSERT_EQ(board->Create(), wxTHREAD_NO_ERROR);
        ASSERT_TRUE(board->Init(dev));
        ASSERT_EQ(board->Run(), wxTHREAD_NO_ERROR);
        // Let some of them read, stop others at once.
        if (i % 4 == 0)
            while (board->reports < 3)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        board->RequestStop();
        board->Wait();
        EXPECT_FALSE(board->IsAlive());
        delete board;
    }
    testing::internal::GetCapturedStdout();
    // Each board's deletion closed and destroyed its device exactly once.
    EXPECT_EQ(closes, 200);
    EXPECT_EQ(th::FakeDevice::s_destroyed - destroyed, 200);
}

TEST(WorkThread, LoopDispatchesOnItsThreadUntilStopped)
{
    th::ConfigFolder folder{spine::ConfigXml()};
    th::RecordingServices services;
    std::atomic<int> closes{0};
    auto* board = new spine::TestBoard();
    auto* dev = new spine::CountingDevice(closes);
    dev->setIdle(spine::Report(0));
    ASSERT_EQ(board->Create(), wxTHREAD_NO_ERROR);
    ASSERT_TRUE(board->Init(dev));
    testing::internal::CaptureStdout();
    ASSERT_EQ(board->Run(), wxTHREAD_NO_ERROR);
    // Each idle report gives "Check" then "OnTouchT", so 50 parsed reports mean at least 100
    // events.
    while (board->reports < 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    board->RequestStop();
    board->Wait();
    testing::internal::GetCapturedStdout();
    auto events = board->Events();
    ASSERT_GE(events.size(), 100u);
    EXPECT_EQ(events[0], "Check");
    EXPECT_EQ(events[1], "OnTouchT");
    // Still 0 after the thread is joined: the device is closed only when the board is deleted.
    EXPECT_EQ(closes, 0);
    delete board;
    EXPECT_EQ(closes, 1);
}
}
