// The V4L2 capture over a fake camera behind its system calls.
#include "FakeCameraSys.h"
#include "cameraV4L2.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <poll.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <vector>

namespace
{
using th::FakeCameraSys;

// A fresh FakeCameraSys per test and, once Open is called, a CameraV4L2 built over it. TearDown
// checks the fake's record of refused requests and of calls made after the descriptor was closed,
// whatever the test body did.
class Capture : public ::testing::Test
{
protected:
    // Whatever a test did, the capture never asked what this camera refuses.
    void TearDown() override
    {
        // The camera is destroyed before the checks so that its destructor's stream-off, unmap and
        // close calls are on the fake's record. Checking first would miss anything refused or late
        // during teardown.
        m_cam.reset();
        EXPECT_EQ(m_sys.Violations(), std::vector<std::string>{});
        EXPECT_EQ(m_sys.CallsAfterClose(), 0);
    }
    // Replaces any earlier capture with a new one over the same fake and opens the fake's own path
    // at 320x240 and 90 frames per second.
    bool Open()
    {
        m_cam = std::make_unique<CameraV4L2>(m_sys);
        return m_cam->Open(m_sys.path.c_str(), 320, 240, 90);
    }
    FakeCameraSys m_sys;
    std::unique_ptr<CameraV4L2> m_cam;
};

struct Pixel
{
    int r, g, b;
};

// One YUYV group (two luma samples sharing one u and one v), repeated over the whole frame, with
// the two RGB pixels it should turn into.
struct YuyvCase
{
    const char* name;
    unsigned char y0, u, y1, v;
    Pixel p1, p2;
};

TEST_F(Capture, YuyvGroupsBecomeTwoRgbPixels)
{
    // Worked cases. With u = v = 128 there is no chroma, so each pixel is its luma in all three
    // bytes: TwoLumas shows 16 and 235 come out unscaled. All 255 clamps R and B at 255 and gives
    // G 113. All 0 clamps R and B at 0 and gives G 144. In RedShift, v = 200 lifts R from 100 to
    // 208 and drops G to 46, while B stays 100 because u is neutral.
    const YuyvCase cases[] = {
        {"Neutral", 0x80, 0x80, 0x80, 0x80, {128, 128, 128}, {128, 128, 128}},
        {"AllHighClamped", 255, 255, 255, 255, {255, 113, 255}, {255, 113, 255}},
        {"AllLowClamped", 0, 0, 0, 0, {0, 144, 0}, {0, 144, 0}},
        {"TwoLumas", 16, 128, 235, 128, {16, 16, 16}, {235, 235, 235}},
        {"RedShift", 100, 128, 100, 200, {208, 46, 100}, {208, 46, 100}},
    };
    ASSERT_TRUE(Open());
    for (const YuyvCase& c : cases)
    {
        // Each case queues one uniform frame and waits for it before both conversions read the
        // same buffer.
        m_sys.QueueFrame(FakeCameraSys::Uniform(320, 240, c.y0, c.u, c.y1, c.v));
        ASSERT_TRUE(m_cam->WaitFrame(10000, 500)) << c.name;
        // The output is pre-filled with 7, so a byte the conversion never wrote shows as 7 rather
        // than as a matching zero.
        std::vector<unsigned char> rgb(320 * 240 * 3, 7);
        m_cam->GetRGB(rgb.data());
        // Checks the first pair at offset 0 and the last pair at 230400 - 6 = 230394, so both ends
        // of the frame were converted.
        for (size_t at : {size_t(0), rgb.size() - 6})
        {
            EXPECT_EQ(rgb[at + 0], c.p1.r) << c.name;
            EXPECT_EQ(rgb[at + 1], c.p1.g) << c.name;
            EXPECT_EQ(rgb[at + 2], c.p1.b) << c.name;
            EXPECT_EQ(rgb[at + 3], c.p2.r) << c.name;
            EXPECT_EQ(rgb[at + 4], c.p2.g) << c.name;
            EXPECT_EQ(rgb[at + 5], c.p2.b) << c.name;
        }
        // Gray output uses the same three bytes per pixel. Bytes 0 and 2 carry the first pixel's
        // luma and bytes 3 and 5 the second's, so each pixel repeats its own luma.
        std::vector<unsigned char> gray(320 * 240 * 3, 7);
        m_cam->GetGray(gray.data());
        EXPECT_EQ(gray[0], c.y0) << c.name;
        EXPECT_EQ(gray[2], c.y0) << c.name;
        EXPECT_EQ(gray[3], c.y1) << c.name;
        EXPECT_EQ(gray[5], c.y1) << c.name;
    }
}

// Every way Open can fail: its line, and nothing left mapped or open, also
// once the camera is gone.
TEST_F(Capture, OpenFailuresSayWhyAndLeaveNothingBehind)
{
    // mkstemp leaves a real regular file, so Open meets a path that exists but is no device. The
    // descriptor is closed at once because only the name is used; the file is unlinked at the end.
    char regular[] = "/tmp/camera-regular-XXXXXX";
    const int fd = mkstemp(regular);
    ASSERT_GE(fd, 0);
    close(fd);
    // Each row sets up a fresh fake to refuse in one way. An empty path means the fake's own path.
    // An empty line means stderr is not checked for that row.
    struct Row
    {
        const char* name;
        std::function<void(FakeCameraSys&)> setUp;
        std::string path;   // empty: the fake camera
        std::string line;
    };
    // The expected lines are built from a default fake's path, so every row's fresh fake must
    // carry this same path.
    const std::string dev = FakeCameraSys().path;
    // OneBuffer grants too few buffers. Missing must report errno 2 in its line. OtherFormat and
    // OtherSize name what was granted against what was asked. BufferQueryFails fails a buffer
    // query during setup; its line goes to stdout and is checked separately below.
    const Row rows[] = {
        {"OneBuffer", [](FakeCameraSys& s) { s.grantBuffers = 1; }, "", "Insufficient buffer memory on " + dev},
        {"RegularFile", [](FakeCameraSys&) {}, regular, std::string(regular) + " is no device"},
        {"Missing", [](FakeCameraSys&) {}, "/nonexistent/video9", "Cannot identify '/nonexistent/video9' :2, "},
        {"NoCapture", [](FakeCameraSys& s) { s.capabilities = V4L2_CAP_STREAMING; }, "",
         dev + " is no video capture device"},
        {"NoStreaming", [](FakeCameraSys& s) { s.capabilities = V4L2_CAP_VIDEO_CAPTURE; }, "",
         dev + " does not support streaming i/o"},
        {"OtherFormat", [](FakeCameraSys& s) { s.grantFormat = V4L2_PIX_FMT_MJPEG; }, "",
         dev + " granted MJPG 320x240, not YUYV 320x240"},
        {"OtherSize", [](FakeCameraSys& s) { s.grantWidth = 640, s.grantHeight = 480; }, "",
         dev + " granted YUYV 640x480, not YUYV 320x240"},
        {"BufferQueryFails", [](FakeCameraSys& s) { s.failQueryBufAt = 2; }, "", ""},
    };
    for (const Row& row : rows)
    {
        FakeCameraSys sys;
        row.setUp(sys);
        auto cam = std::make_unique<CameraV4L2>(sys);
        // Both streams are captured around Open alone, so each row's error text is matched on its
        // own.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const bool opened = cam->Open(row.path.empty() ? sys.path.c_str() : row.path.c_str(), 320, 240, 90);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(opened) << row.name;
        EXPECT_FALSE(cam->IsStreaming()) << row.name;
        if (!row.line.empty())
        {
            EXPECT_NE(err.find(row.line), std::string::npos) << row.name << ": " << err;
        }
        // After a failed Open, WaitFrame must say no frame, not touch buffers that are not mapped.
        EXPECT_FALSE(cam->WaitFrame(10000, 500)) << row.name;
        // Destroying the capture before counting shows whether its destructor releases anything
        // twice or leaves a mapping or descriptor behind after the failed Open.
        cam.reset();
        EXPECT_EQ(sys.Mapped(), 0) << row.name;
        EXPECT_EQ(sys.DoubleUnmaps(), 0) << row.name;
        EXPECT_EQ(sys.OpenFds(), 0) << row.name;
        EXPECT_EQ(sys.IoctlCalls(VIDIOC_STREAMON), 0) << row.name;
        // Error 22 is EINVAL. Closes() equal to 1 means the descriptor was closed once across both
        // the failed Open and the destructor.
        if (std::string(row.name) == "BufferQueryFails")
        {
            EXPECT_NE(out.find("VIDIOC_QUERYBUF error 22, "), std::string::npos) << out;
            EXPECT_EQ(sys.Closes(), 1);
        }
    }
    unlink(regular);
}

TEST_F(Capture, OpenStreamsFourBuffersAndTheControlRanges)
{
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Open());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(m_cam->IsStreaming());
    // m_iBuffers is the capture's count of buffers in use: four mapped and four queued before
    // streaming starts.
    EXPECT_EQ(m_cam->m_iBuffers, 4);
    EXPECT_EQ(m_sys.Mapped(), 4);
    EXPECT_EQ(m_sys.IoctlCalls(VIDIOC_QBUF), 4);
    EXPECT_TRUE(m_sys.Streaming());
    // These ranges are the ones the fake's control table reports during Open. A control the camera
    // lacks answers 0 and gets an "is not supported" line.
    EXPECT_EQ(m_cam->GetControlMin(CAM_CTRL_GAIN), 0);
    EXPECT_EQ(m_cam->GetControlMax(CAM_CTRL_GAIN), 100);
    EXPECT_EQ(m_cam->GetControlDefault(CAM_CTRL_EXPOSURE), 156);
    EXPECT_EQ(m_cam->GetControlMax(CAM_CTRL_SHARPNESS), 0);   // not supported
    EXPECT_NE(out.find("4 is not supported"), std::string::npos);
    // An index outside the table answers -1, unlike an unsupported control's 0.
    EXPECT_EQ(m_cam->GetControlMin(7), -1);
    EXPECT_EQ(m_cam->GetControlMax(-1), -1);
    // Destruction alone must stop the stream, unmap all four buffers and close the descriptor.
    m_cam.reset();
    EXPECT_FALSE(m_sys.Streaming());
    EXPECT_EQ(m_sys.Mapped(), 0);
    EXPECT_EQ(m_sys.OpenFds(), 0);
    EXPECT_EQ(m_sys.DoubleUnmaps(), 0);
}

TEST_F(Capture, ControlsOutsideTheTableOrTheirRangeSendNothing)
{
    ASSERT_TRUE(Open());
    struct Row
    {
        int index, value;
        bool sent;
    };
    // Gain values one past either end (101 and -1) are refused while 100 is sent, so the range is
    // inclusive; -64 shows a negative value passes. Unsupported sharpness takes only 0, its whole
    // range. Indices 7 and -1 are refused outright.
    const Row rows[] = {
        {7, 0, false},  {-1, 0, false}, {CAM_CTRL_GAIN, 101, false}, {CAM_CTRL_GAIN, -1, false},
        {CAM_CTRL_GAIN, 100, true},     {CAM_CTRL_BRIGHTNESS, -64, true},
        {CAM_CTRL_SHARPNESS, 1, false}, {CAM_CTRL_SHARPNESS, 0, true},   // unsupported: only 0
    };
    for (const Row& row : rows)
    {
        // Counting every ioctl around the call shows a refused value reaches no system call and an
        // accepted one exactly one.
        const int before = m_sys.IoctlTotal();
        EXPECT_EQ(m_cam->SetControl(row.index, row.value), row.sent) << row.index << " " << row.value;
        EXPECT_EQ(m_sys.IoctlTotal() - before, row.sent ? 1 : 0) << row.index << " " << row.value;
        if (row.sent)
        {
            const auto sent = m_sys.SetControls();
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.back().value, row.value);
            // The id sent must be the one the capture stored for that index in m_ctrl.
            EXPECT_EQ(sent.back().id, m_cam->m_ctrl[row.index].id);
        }
    }
}

TEST_F(Capture, StalledCameraGivesUpEachHalfSecondAndClosesPastOneSecond)
{
    ASSERT_TRUE(Open());
    // WaitedUs is the fake's clock of time spent waiting; it is read after Open so that only the
    // wait is measured.
    const long long waited0 = m_sys.WaitedUs();
    EXPECT_FALSE(m_cam->WaitFrame(10000, 500));
    // At 11000 µs of fake time per poll, 45 polls make 495000 µs, still under half a second. 46
    // make 506000, the first count past 500 ms, so the limit is checked after each poll.
    EXPECT_EQ(m_sys.Polls(), 46);
    EXPECT_EQ(m_sys.WaitedUs() - waited0, 46 * 11000);   // about half a second
    EXPECT_TRUE(m_cam->IsStreaming());

    testing::internal::CaptureStdout();
    // 45 more polls bring the total to 91: 91 × 11000 = 1001000 µs, the first total past 1 s,
    // since 90 gives 990000. The stream closes inside this wait, one poll short of a full half
    // second.
    EXPECT_FALSE(m_cam->WaitFrame(10000, 500));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(m_sys.Polls(), 91);   // past 1 s of failed waits in all
    EXPECT_FALSE(m_cam->IsStreaming());
    EXPECT_NE(out.find("camera " + m_sys.path + " gave no frame for 1 s: stream closed, opening it again in 1 s"),
              std::string::npos)
        << out;
    // Closing the stall stops the stream once and releases buffers and descriptor while the object
    // lives. Closes() equal to 1 after reset shows the destructor does not close again.
    EXPECT_EQ(m_sys.IoctlCalls(VIDIOC_STREAMOFF), 1);
    EXPECT_EQ(m_sys.Mapped(), 0);
    EXPECT_EQ(m_sys.OpenFds(), 0);
    m_cam.reset();
    EXPECT_EQ(m_sys.DoubleUnmaps(), 0);
    EXPECT_EQ(m_sys.Closes(), 1);
}

// A closed stream is opened again 1 s after the stall, then after 2, 4, 8,
// 16 and 30 s while the node is gone; the camera that comes back (a USB
// reset) streams, and the back-off starts again at 1 s.
TEST_F(Capture, AStalledCameraIsOpenedAgainWithABackOff)
{
    ASSERT_TRUE(Open());
    testing::internal::CaptureStdout();
    // Failed waits are repeated until the stall closes the stream; their lines are discarded.
    while (m_cam->IsStreaming())
        m_cam->WaitFrame(10000, 500);
    testing::internal::GetCapturedStdout();
    const long long stalled = m_sys.WaitedUs();
    // With the node gone, every reopen fails, which exposes the back-off.
    m_sys.Unplug();
    std::vector<long long> tries;   // waited until each failed open
    // The 400-call cap turns a missing back-off into a failure instead of a hang. Each "did not
    // open" line records the fake clock at that failed try.
    for (int call = 0; call < 400 && tries.size() < 7; ++call)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(m_cam->WaitFrame(10000, 500));
        const std::string out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        if (out.find("did not open; next try in") != std::string::npos)
            tries.push_back(m_sys.WaitedUs());
    }
    ASSERT_EQ(tries.size(), 7u);
    // The delay doubles from 1 s and is capped at 30 s. Each gap must be at least its delay and
    // under the delay plus 11000 µs, one poll, so the reopen comes on the first poll past due.
    const long long expected[] = {1, 2, 4, 8, 16, 30, 30};
    long long from = stalled;
    for (size_t i = 0; i < tries.size(); ++i)
    {
        const long long gap = tries[i] - from;
        EXPECT_GE(gap, expected[i] * 1000000) << i;
        EXPECT_LT(gap, expected[i] * 1000000 + 11000) << i;
        from = tries[i];
    }
    // Failed reopens leave the count at one open; the successful one below makes it two.
    EXPECT_EQ(m_sys.Opens(), 1);

    m_sys.Replug();
    // Luma 90 with neutral chroma must reach rgb[0] as 90, proving the reopened buffers are read.
    m_sys.QueueFrame(FakeCameraSys::Uniform(320, 240, 90, 128, 90, 128));
    testing::internal::CaptureStdout();
    bool got = false;
    for (int call = 0; call < 200 && !got; ++call)
        got = m_cam->WaitFrame(10000, 500);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(got);
    EXPECT_NE(out.find("camera " + m_sys.path + " streams again"), std::string::npos) << out;
    EXPECT_EQ(m_sys.Opens(), 2);
    // m_iReopened counts reopenings that succeeded.
    EXPECT_EQ(m_cam->m_iReopened, 1);
    std::vector<unsigned char> rgb(320 * 240 * 3);
    m_cam->GetRGB(rgb.data());
    EXPECT_EQ(rgb[0], 90);
    EXPECT_EQ(m_sys.Mapped(), 4);

    testing::internal::CaptureStdout();
    // Stalling again must report a 1 s delay, so a successful reopen resets the back-off.
    while (m_cam->IsStreaming())
        m_cam->WaitFrame(10000, 500);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("opening it again in 1 s"), std::string::npos) << out;
}

// Unplugged while streaming: the wait wakes with an error and a hang-up,
// the dequeue says ENODEV, and the stream is closed at once with its line.
TEST_F(Capture, AnUnpluggedCameraIsClosedAtOnce)
{
    ASSERT_TRUE(Open());
    m_sys.QueueFrame(FakeCameraSys::Uniform(320, 240, 1, 2, 3, 4));
    ASSERT_TRUE(m_cam->WaitFrame(10000, 500));
    m_sys.Unplug();
    // One poll only: an error and hang-up wake is acted on at once, not waited out for half a
    // second.
    const int polls = m_sys.Polls();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_cam->WaitFrame(10000, 500));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(m_sys.Polls() - polls, 1);
    EXPECT_FALSE(m_cam->IsStreaming());
    EXPECT_NE(out.find("camera " + m_sys.path + " has gone: stream closed"), std::string::npos) << out;
    EXPECT_EQ(m_sys.Mapped(), 0);
    EXPECT_EQ(m_sys.OpenFds(), 0);
    EXPECT_EQ(m_sys.DoubleUnmaps(), 0);
}

// A frame shorter than the format or flagged as damaged goes back to the
// driver unused; the next whole frame is the one delivered, no buffer is
// lost, and the count comes with the capture's next line.
TEST_F(Capture, ShortOrFlaggedFramesAreSkippedAndCounted)
{
    struct Row
    {
        const char* name;
        FakeCameraSys::Meta meta;
    };
    // A whole frame is 320 × 240 × 2 = 153600 bytes. Short uses half of it, and OneByteShort uses
    // 153599, which shows the length check is exact.
    const Row rows[] = {
        {"Short", {320 * 240, false}},
        {"OneByteShort", {320 * 240 * 2 - 1, false}},
        {"Flagged", {-1, true}},
    };
    for (const Row& row : rows)
    {
        FakeCameraSys sys;
        auto cam = std::make_unique<CameraV4L2>(sys);
        ASSERT_TRUE(cam->Open(sys.path.c_str(), 320, 240, 90));
        sys.QueueFrame(FakeCameraSys::Uniform(320, 240, 50, 128, 50, 128));
        sys.QueueFrame(FakeCameraSys::Uniform(320, 240, 200, 128, 200, 128), row.meta);
        sys.QueueFrame(FakeCameraSys::Uniform(320, 240, 70, 128, 70, 128));
        std::vector<unsigned char> rgb(320 * 240 * 3);
        // Three frames are queued and two waits succeed: the first delivers 50, and the second
        // skips the bad 200 frame inside the same wait and delivers 70.
        ASSERT_TRUE(cam->WaitFrame(10000, 500)) << row.name;
        ASSERT_TRUE(cam->WaitFrame(10000, 500)) << row.name;
        cam->GetRGB(rgb.data());
        EXPECT_EQ(rgb[0], 70) << row.name;
        EXPECT_EQ(rgb.back(), 70) << row.name;
        // Twelve frames, three rounds of four buffers, would stall if the skipped frame's buffer
        // had not been queued again.
        for (int i = 0; i < 12; ++i)   // every buffer went back: frames go on
        {
            sys.QueueFrame(FakeCameraSys::Uniform(320, 240, 80, 128, 80, 128));
            ASSERT_TRUE(cam->WaitFrame(10000, 500)) << row.name << " " << i;
        }
        // The skip count is printed when the capture is destroyed, so stdout is captured around
        // reset.
        testing::internal::CaptureStdout();
        cam.reset();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("camera " + sys.path + " closed; 1 short or flagged frames skipped"), std::string::npos)
            << row.name << ": " << out;
        EXPECT_EQ(sys.Violations(), std::vector<std::string>{}) << row.name;
    }
}

// Rows padded by the driver: each row is taken from its own start.
TEST_F(Capture, PaddedRowsAreReadRowByRow)
{
    // Each row holds 640 bytes of pixels and 64 of padding, 704 in all, so the buffer is 704 × 240
    // = 168960 bytes.
    m_sys.padBytesPerLine = 64;
    m_sys.bufferLength = (640 + 64) * 240;
    ASSERT_TRUE(Open());
    // Padding is filled with 0xEE, so pixels read from padding show a wrong luma.
    std::vector<unsigned char> frame(m_sys.bufferLength, 0xEE);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 640; x += 2)
        {
            // Row y has luma 16 + y % 200: row 0 gives 16 and row 199 gives 215. A row read from
            // the wrong offset picks up another row's value or 0xEE.
            frame[y * 704 + x] = static_cast<unsigned char>(16 + y % 200);
            frame[y * 704 + x + 1] = 128;
        }
    m_sys.QueueFrame(frame);
    ASSERT_TRUE(m_cam->WaitFrame(10000, 500));
    std::vector<unsigned char> rgb(320 * 240 * 3);
    m_cam->GetRGB(rgb.data());
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            wrong += rgb[(y * 320 + x) * 3] != 16 + y % 200;
    EXPECT_EQ(wrong, 0);
    // A frame of unpadded rows is short for this format.
    m_sys.QueueFrame(FakeCameraSys::Uniform(320, 240, 1, 128, 1, 128), {320 * 240 * 2, false});
    EXPECT_FALSE(m_cam->WaitFrame(10000, 20));
}

// What the capture asks for, as the strict camera recorded it.
TEST_F(Capture, OpenAsksForYuyvInterlacedAt90FpsInFourMappedBuffers)
{
    ASSERT_TRUE(Open());
    // The fake records the capture's own requests, separately from what it grants.
    const v4l2_format f = m_sys.AskedFormat();
    EXPECT_EQ(f.type, V4L2_BUF_TYPE_VIDEO_CAPTURE);
    EXPECT_EQ(f.fmt.pix.pixelformat, static_cast<uint32_t>(V4L2_PIX_FMT_YUYV));
    EXPECT_EQ(f.fmt.pix.field, static_cast<uint32_t>(V4L2_FIELD_INTERLACED));
    EXPECT_EQ(f.fmt.pix.width, 320u);
    EXPECT_EQ(f.fmt.pix.height, 240u);
    const v4l2_streamparm p = m_sys.AskedParm();
    EXPECT_EQ(p.type, V4L2_BUF_TYPE_VIDEO_CAPTURE);
    EXPECT_EQ(p.parm.capture.timeperframe.numerator, 1u);
    EXPECT_EQ(p.parm.capture.timeperframe.denominator, 90u);
    const v4l2_requestbuffers r = m_sys.AskedBuffers();
    EXPECT_EQ(r.type, V4L2_BUF_TYPE_VIDEO_CAPTURE);
    EXPECT_EQ(r.memory, static_cast<uint32_t>(V4L2_MEMORY_MMAP));
    EXPECT_EQ(r.count, 4u);
}

// The camera refuses what it is not: a capture asking for any of these
// fails to open, and the request is on record.
TEST(StrictCamera, RefusesRequestsOfAnotherCamera)
{
    // Each row alters one field of one request on its way to the fake, and names the violation the
    // strict fake should record.
    struct Row
    {
        const char* name;
        unsigned long request;
        std::function<void(void*)> change;   // of the capture's own argument
        const char* violation;
    };
    const Row rows[] = {
        {"Mjpeg", VIDIOC_S_FMT, [](void* a) { static_cast<v4l2_format*>(a)->fmt.pix.pixelformat = V4L2_PIX_FMT_MJPEG; },
         "another pixel format"},
        {"FieldNone", VIDIOC_S_FMT, [](void* a) { static_cast<v4l2_format*>(a)->fmt.pix.field = V4L2_FIELD_NONE; },
         "field order 1"},
        {"ThirtyFps", VIDIOC_S_PARM,
         [](void* a) { static_cast<v4l2_streamparm*>(a)->parm.capture.timeperframe.denominator = 30; }, "1/30 s"},
        {"UserPointers", VIDIOC_REQBUFS,
         [](void* a) { static_cast<v4l2_requestbuffers*>(a)->memory = V4L2_MEMORY_USERPTR; }, "memory 2"},
        {"TwoBuffers", VIDIOC_REQBUFS, [](void* a) { static_cast<v4l2_requestbuffers*>(a)->count = 2; },
         "2 buffers"},
    };
    for (const Row& row : rows)
    {
        // The capture's calls, with one argument changed on its way.
        struct Changing : FakeCameraSys
        {
            const Row* row = nullptr;
            // The change is applied before the base fake sees the argument, so the fake judges a
            // request the capture never made.
            int Ioctl(int fd, unsigned long request, void* arg) override
            {
                if (request == row->request)
                    row->change(arg);
                return FakeCameraSys::Ioctl(fd, request, arg);
            }
        } sys;
        sys.row = &row;
        CameraV4L2 cam(sys);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(cam.Open(sys.path.c_str(), 320, 240, 90)) << row.name;
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        const auto v = sys.Violations();
        // Exactly one violation: after the refusal the capture stops and asks for nothing more
        // that is refused.
        ASSERT_EQ(v.size(), 1u) << row.name;
        EXPECT_NE(v[0].find(row.violation), std::string::npos) << row.name << ": " << v[0];
    }
    // A buffer queued twice.
    FakeCameraSys sys;
    CameraV4L2 cam(sys);
    ASSERT_TRUE(cam.Open(sys.path.c_str(), 320, 240, 90));
    // After Open all four buffers are queued, so queuing index 1 again must fail with EINVAL and
    // be recorded.
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = 1;
    EXPECT_EQ(sys.Ioctl(FakeCameraSys::FD, VIDIOC_QBUF, &buf), -1);
    EXPECT_EQ(errno, EINVAL);
    ASSERT_EQ(sys.Violations().size(), 1u);
    EXPECT_NE(sys.Violations()[0].find("queued already"), std::string::npos);
}

// Failed dequeues and requeues inside a frame wait: each costs one try,
// and frames go on with the buffers that are left.
TEST_F(Capture, DequeueAndRequeueFailuresCostATry)
{
    ASSERT_TRUE(Open());
    // The failed dequeue costs one poll; the frame is taken on the second, hence 2 polls.
    m_sys.FailNext(VIDIOC_DQBUF, EIO);
    m_sys.QueueFrame(FakeCameraSys::Uniform(320, 240, 60, 128, 60, 128));
    const int polls = m_sys.Polls();
    ASSERT_TRUE(m_cam->WaitFrame(10000, 500));
    EXPECT_EQ(m_sys.Polls() - polls, 2);

    // With the next requeue failing, frame 61's buffer is not given back and 61 is not delivered;
    // 62 is. The eight frames after that prove streaming goes on with the buffers left.
    m_sys.FailNext(VIDIOC_QBUF, EIO);
    m_sys.QueueFrame(FakeCameraSys::Uniform(320, 240, 61, 128, 61, 128));
    m_sys.QueueFrame(FakeCameraSys::Uniform(320, 240, 62, 128, 62, 128));
    ASSERT_TRUE(m_cam->WaitFrame(10000, 500));
    std::vector<unsigned char> rgb(320 * 240 * 3);
    m_cam->GetRGB(rgb.data());
    EXPECT_EQ(rgb[0], 62);   // the frame whose buffer did not go back is not used
    for (int i = 0; i < 8; ++i)
    {
        m_sys.QueueFrame(FakeCameraSys::Uniform(320, 240, 63, 128, 63, 128));
        ASSERT_TRUE(m_cam->WaitFrame(10000, 500)) << i;
    }
    EXPECT_TRUE(m_cam->IsStreaming());
}

TEST_F(Capture, AControlTheCameraRefusesSaysSo)
{
    ASSERT_TRUE(Open());
    // The refusal lasts one call only: the same value is accepted right after.
    m_sys.FailNext(VIDIOC_S_CTRL, EIO);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_cam->SetControl(CAM_CTRL_GAIN, 50));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("5error setting"), std::string::npos) << err;
    EXPECT_TRUE(m_cam->SetControl(CAM_CTRL_GAIN, 50));
}

// A driver that grants more buffers than asked: only the four asked for are
// mapped and queued, and frames flow through them.
TEST_F(Capture, MoreBuffersGrantedThanAsked)
{
    // Six granted, yet four are mapped. After 20 frames the last luma is 40 + 19 = 59.
    m_sys.grantBuffers = 6;
    ASSERT_TRUE(Open());
    EXPECT_EQ(m_cam->m_iBuffers, 4);
    EXPECT_EQ(m_sys.Mapped(), 4);
    for (int i = 0; i < 20; ++i)
    {
        m_sys.QueueFrame(FakeCameraSys::Uniform(320, 240, 40 + i, 128, 40 + i, 128));
        ASSERT_TRUE(m_cam->WaitFrame(10000, 500)) << i;
    }
    std::vector<unsigned char> rgb(320 * 240 * 3);
    m_cam->GetRGB(rgb.data());
    EXPECT_EQ(rgb[0], 59);
    m_cam.reset();
    EXPECT_EQ(m_sys.Mapped(), 0);
}

// The wait works for any descriptor number, also above the select limit.
TEST(CameraSys, PollWaitsOnADescriptorAboveTheSelectLimit)
{
    // Select cannot take descriptors at or above FD_SETSIZE, but poll can. The soft limit is
    // raised to FD_SETSIZE + 101 so that dup2 can reach FD_SETSIZE + 100; the check is skipped
    // when the hard limit is lower.
    rlimit lim{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
    const int high = FD_SETSIZE + 100;
    if (lim.rlim_cur <= static_cast<rlim_t>(high))
    {
        rlimit raised = lim;
        raised.rlim_cur = std::min<rlim_t>(lim.rlim_max, high + 1);
        if (raised.rlim_cur <= static_cast<rlim_t>(high) || setrlimit(RLIMIT_NOFILE, &raised) != 0)
            GTEST_SKIP() << "descriptors are limited to " << lim.rlim_max;
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(dup2(fds[0], high), high);
    short revents = -1;
    // An empty pipe makes Poll return 0; after one byte is written it returns 1 with POLLIN set.
    EXPECT_EQ(CCameraSys::Real().Poll(high, 1000, &revents), 0);   // nothing yet
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(CCameraSys::Real().Poll(high, 1000000, &revents), 1);
    EXPECT_TRUE(revents & POLLIN);
    close(high);
    close(fds[0]);
    close(fds[1]);
    // Restores the original descriptor limit for the rest of the run.
    setrlimit(RLIMIT_NOFILE, &lim);
}

TEST_F(Capture, AFrameResetsTheFailedTime)
{
    ASSERT_TRUE(Open());
    // One failed wait adds about 506000 µs of failed time. The frame then sets m_iFailUs to 0, so
    // the next failed wait stays near half a second and the stream is kept; without the reset the
    // total would pass 1 s.
    EXPECT_FALSE(m_cam->WaitFrame(10000, 500));
    m_sys.QueueFrame(FakeCameraSys::Uniform(320, 240, 1, 2, 3, 4));
    EXPECT_TRUE(m_cam->WaitFrame(10000, 500));
    EXPECT_EQ(m_cam->m_iFailUs, 0);
    EXPECT_FALSE(m_cam->WaitFrame(10000, 500));
    EXPECT_TRUE(m_cam->IsStreaming());   // 0.5 s since the frame, not 1 s
}

TEST_F(Capture, InterruptedCallsAreRetriedUpToTheHundredth)
{
    struct Row
    {
        int interrupted;
        bool opens;
    };
    // 99 interruptions end with the 100th try succeeding; 100 interruptions use all 100 tries, and
    // Open fails with error 4, EINTR.
    for (const Row row : {Row{99, true}, Row{100, false}})
    {
        FakeCameraSys sys;
        sys.eintrRequest = VIDIOC_S_FMT;
        sys.eintrLeft = row.interrupted;
        CameraV4L2 cam(sys);
        testing::internal::CaptureStdout();
        EXPECT_EQ(cam.Open(sys.path.c_str(), 320, 240, 90), row.opens) << row.interrupted;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(sys.IoctlCalls(VIDIOC_S_FMT), 100) << row.interrupted;
        if (!row.opens)
        {
            EXPECT_NE(out.find("VIDIOC_S_FMT error 4, "), std::string::npos) << out;
        }
    }
}

// A driver that maps more than a frame: the copy stops at the frame buffer
// (ASan shows an over-copy).
TEST_F(Capture, LargerMappedBufferIsNotCopiedPastTheFrame)
{
    // The mapping is 315392 bytes, more than twice the 153600-byte frame. Every byte is 0x80, so
    // both ends of the output must be 128.
    m_sys.bufferLength = 320 * 240 * 4 + 8192;
    ASSERT_TRUE(Open());
    std::vector<unsigned char> frame(m_sys.bufferLength, 0x80);
    m_sys.QueueFrame(frame);
    ASSERT_TRUE(m_cam->WaitFrame(10000, 500));
    std::vector<unsigned char> rgb(320 * 240 * 3);
    m_cam->GetRGB(rgb.data());
    EXPECT_EQ(rgb[0], 128);
    EXPECT_EQ(rgb.back(), 128);
}
}
