// The result ring between the image thread and the work thread (run under
// ThreadSanitizer too).
#include "CamFrames.h"
#include "ProcessImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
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
        // The writer reads the reader's count from the atomic `read`, so its lead is measured
        // against records already checked.
        for (int i = 1; i <= kCount; ++i)
        {
            // Keep within the ring: a writer 100 ahead would lap the reader.
            while (i - read.load() > 50)
                std::this_thread::yield();
            CamResult r;
            r.has1 = 1;
            // Odd i gives 101 and even i gives 100, so a skipped or repeated record flips the
            // parity and fails the check at 44.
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
        // n is the 1-based index of this record. For n=7, the pushed x was 101, so x1 must be
        // 1010.
        const int n = read.load() + 1;
        whole = whole && rec.s1 == CAM_PEN_DOWN && rec.x1 == (100 + n % 2) * 10 && rec.y1 == rec.x1;
        last = n;
        // The count is stored only after the check, so the writer's gap test counts only records
        // already read.
        read.store(n);
    }
    writer.join();
    EXPECT_TRUE(whole);
    EXPECT_EQ(last, kCount);
    CameraPenRecord rec;
    // Once all 20000 records are read the ring holds nothing, so a further read fails.
    EXPECT_FALSE(proc.ReadPenRecord(&rec));
}

// The image thread keeps calling DetectPens on a frame with a spot at (100,100) while this thread
// changes the region 2000 times. The test has no result to compare; it passes when nothing crashes
// or is reported as a race.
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

namespace
{
// Builds a result with only pen 1 present, at (x, y).
CamResult At(double x, double y)
{
    CamResult r;
    r.has1 = 1;
    r.x1 = x;
    r.y1 = y;
    return r;
}

// The work thread stalls (the calibration's end sleeps 3 s) while the image
// thread goes on: a lapped ring keeps the newest results, and whatever it
// drops, the reader sees a release before them, never a stale pen beside a
// new one.
TEST(CameraRing, AStalledReaderStillSeesTheRelease)
{
    // Each row is one stall: what is pushed while the reader waits, and what the last record read
    // must hold.
    struct Row
    {
        const char* name;
        std::function<void(CProcessImage&)> stalled;   // pushed while the reader waits
        int lastS1;                                    // of the last record read
        int lastX1;
    };
    // The expected x values are ten times the pushed x: 100 becomes 1000 and 250 becomes 2500. The
    // last row ends on a front marker (i=249 is odd), so the expected x is 0.
    const Row rows[] = {
        {"NinetyNineAndARelease",
         [](CProcessImage& p) {
             for (int i = 0; i < 99; ++i)
                 p.PushResult(At(100, 100));
             p.PushResult(p.ReleaseMarker());
         },
         CAM_PEN_LIFTED, 1000},
        {"LappedWithTheReleaseThenAPenFarAway",
         [](CProcessImage& p) {
             for (int i = 0; i < 60; ++i)
                 p.PushResult(At(100, 100));
             p.PushResult(p.ReleaseMarker());
             for (int i = 0; i < 60; ++i)
                 p.PushResult(At(250, 200));
         },
         CAM_PEN_DOWN, 2500},
        {"LappedWhileThePenMovesOn",
         [](CProcessImage& p) {
             for (int i = 1; i <= 150; ++i)
                 p.PushResult(At(100 + i, 100));
         },
         CAM_PEN_DOWN, 2500},
        {"LappedTwiceOver",
         [](CProcessImage& p) {
             for (int i = 0; i < 20; ++i)
                 p.PushResult(At(100, 100));
             p.PushResult(p.ReleaseMarker());
             for (int i = 0; i < 250; ++i)
                 p.PushResult(i % 2 ? p.FrontMarker() : At(250, 200));
         },
         CAM_PEN_FRONT_KEY, 0},
    };
    for (const Row& row : rows)
    {
        th::FrameCamera cam;
        CProcessImage proc(&cam);
        CameraPenRecord rec;
        // Before the stall, the reader has already taken ten records with pen 1 down at (100,100).
        for (int i = 0; i < 10; ++i)
            proc.PushResult(At(100, 100));
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(proc.ReadPenRecord(&rec)) << row.name;
        row.stalled(proc);
        int read = 0, lifted = 0, bothDown = 0;
        CameraPenRecord last;
        while (proc.ReadPenRecord(&rec))
        {
            ++read;
            // Counts records where either pen is lifted. Every row needs at least one, even after
            // the ring has been lapped.
            lifted += rec.s1 == CAM_PEN_LIFTED || rec.s2 == CAM_PEN_LIFTED;
            // A record with both pens down would be a stale pen beside a new one, so it must never
            // appear.
            bothDown += rec.s1 == CAM_PEN_DOWN && rec.s2 == CAM_PEN_DOWN;
            last = rec;
            // However far the writer ran ahead, one stall yields at most RING + 1 records.
            ASSERT_LE(read, CProcessImage::RING + 1) << row.name;
        }
        EXPECT_GE(read, 1) << row.name;
        EXPECT_GE(lifted, 1) << row.name;
        EXPECT_EQ(bothDown, 0) << row.name;
        EXPECT_EQ(last.s1, row.lastS1) << row.name;
        EXPECT_EQ(last.x1, row.lastX1) << row.name;
    }
}
}
