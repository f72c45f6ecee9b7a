// The result ring between the image thread and the work thread (run under
// ThreadSanitizer too).
#include "CamFrames.h"
#include "ProcessImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
TEST(CameraRing, RecordsCrossThreadsWholeAndInOrder)
{
    th::FrameCamera cam;
    CProcessImage proc(&cam);
    constexpr int kCount = 20000;
    std::atomic<int> read{0};
    std::thread writer([&] {
        for (int i = 1; i <= kCount; ++i)
        {
            // Keep within the ring: a writer 100 ahead would lap the reader.
            while (i - read.load() > 50)
                std::this_thread::yield();
            CamResult r;
            r.has1 = 1;
            r.x1 = r.y1 = 100 + i % 2;
            proc.PushResult(r);
        }
    });
    int last = 0;
    bool whole = true;
    while (read.load() < kCount)
    {
        CameraPenRecord rec;
        if (!proc.ReadPenRecord(&rec))
        {
            std::this_thread::yield();
            continue;
        }
        const int n = read.load() + 1;
        whole = whole && rec.s1 == CAM_PEN_DOWN && rec.x1 == (100 + n % 2) * 10 && rec.y1 == rec.x1;
        last = n;
        read.store(n);
    }
    writer.join();
    EXPECT_TRUE(whole);
    EXPECT_EQ(last, kCount);
    CameraPenRecord rec;
    EXPECT_FALSE(proc.ReadPenRecord(&rec));
}

TEST(CameraRing, RegionSetWhileFramesAreSearched)
{
    th::FrameCamera cam;
    CProcessImage proc(&cam);
    const th::RgbImage frame = th::RgbImage().Spot(100, 100);
    const th::RgbImage background;
    std::atomic<bool> stop{false};
    std::thread image([&] {
        while (!stop)
            proc.DetectPens(frame.data(), background.data());
    });
    for (int i = 0; i < 2000; ++i)
        proc.SetRegion(320 - i % 50, i % 50, i % 40, 240 - i % 40);
    stop = true;
    image.join();
    SUCCEED();
}
}
