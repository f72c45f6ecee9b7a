// The V4L2 capture over a fake camera behind its system calls.
#include "FakeCameraSys.h"
#include "cameraV4L2.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
using th::FakeCameraSys;

class Capture : public ::testing::Test
{
protected:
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

struct YuyvCase
{
    const char* name;
    unsigned char y0, u, y1, v;
    Pixel p1, p2;
};

TEST_F(Capture, YuyvGroupsBecomeTwoRgbPixels)
{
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
        m_sys.QueueFrame(FakeCameraSys::Uniform(320, 240, c.y0, c.u, c.y1, c.v));
        ASSERT_TRUE(m_cam->WaitFrame(10000, 500)) << c.name;
        std::vector<unsigned char> rgb(320 * 240 * 3, 7);
        m_cam->GetRGB(rgb.data());
        for (size_t at : {size_t(0), rgb.size() - 6})
        {
            EXPECT_EQ(rgb[at + 0], c.p1.r) << c.name;
            EXPECT_EQ(rgb[at + 1], c.p1.g) << c.name;
            EXPECT_EQ(rgb[at + 2], c.p1.b) << c.name;
            EXPECT_EQ(rgb[at + 3], c.p2.r) << c.name;
            EXPECT_EQ(rgb[at + 4], c.p2.g) << c.name;
            EXPECT_EQ(rgb[at + 5], c.p2.b) << c.name;
        }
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
    char regular[] = "/tmp/camera-regular-XXXXXX";
    const int fd = mkstemp(regular);
    ASSERT_GE(fd, 0);
    close(fd);
    struct Row
    {
        const char* name;
        std::function<void(FakeCameraSys&)> setUp;
        std::string path;   // empty: the fake camera
        std::string line;
    };
    const std::string dev = FakeCameraSys().path;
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
        EXPECT_FALSE(cam->WaitFrame(10000, 500)) << row.name;
        cam.reset();
        EXPECT_EQ(sys.Mapped(), 0) << row.name;
        EXPECT_EQ(sys.DoubleUnmaps(), 0) << row.name;
        EXPECT_EQ(sys.OpenFds(), 0) << row.name;
        EXPECT_EQ(sys.IoctlCalls(VIDIOC_STREAMON), 0) << row.name;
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
    EXPECT_EQ(m_cam->m_iBuffers, 4);
    EXPECT_EQ(m_sys.Mapped(), 4);
    EXPECT_EQ(m_sys.IoctlCalls(VIDIOC_QBUF), 4);
    EXPECT_TRUE(m_sys.Streaming());
    EXPECT_EQ(m_cam->GetControlMin(CAM_CTRL_GAIN), 0);
    EXPECT_EQ(m_cam->GetControlMax(CAM_CTRL_GAIN), 100);
    EXPECT_EQ(m_cam->GetControlDefault(CAM_CTRL_EXPOSURE), 156);
    EXPECT_EQ(m_cam->GetControlMax(CAM_CTRL_SHARPNESS), 0);   // not supported
    EXPECT_NE(out.find("4 is not supported"), std::string::npos);
    EXPECT_EQ(m_cam->GetControlMin(7), -1);
    EXPECT_EQ(m_cam->GetControlMax(-1), -1);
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
    const Row rows[] = {
        {7, 0, false},  {-1, 0, false}, {CAM_CTRL_GAIN, 101, false}, {CAM_CTRL_GAIN, -1, false},
        {CAM_CTRL_GAIN, 100, true},     {CAM_CTRL_BRIGHTNESS, -64, true},
        {CAM_CTRL_SHARPNESS, 1, false}, {CAM_CTRL_SHARPNESS, 0, true},   // unsupported: only 0
    };
    for (const Row& row : rows)
    {
        const int before = m_sys.IoctlTotal();
        EXPECT_EQ(m_cam->SetControl(row.index, row.value), row.sent) << row.index << " " << row.value;
        EXPECT_EQ(m_sys.IoctlTotal() - before, row.sent ? 1 : 0) << row.index << " " << row.value;
        if (row.sent)
        {
            const auto sent = m_sys.SetControls();
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.back().value, row.value);
            EXPECT_EQ(sent.back().id, m_cam->m_ctrl[row.index].id);
        }
    }
}

TEST_F(Capture, StalledCameraGivesUpEachHalfSecondAndClosesPastOneSecond)
{
    ASSERT_TRUE(Open());
    const long long waited0 = m_sys.WaitedUs();
    EXPECT_FALSE(m_cam->WaitFrame(10000, 500));
    EXPECT_EQ(m_sys.Selects(), 46);
    EXPECT_EQ(m_sys.WaitedUs() - waited0, 46 * 11000);   // about half a second
    EXPECT_TRUE(m_cam->IsStreaming());

    EXPECT_FALSE(m_cam->WaitFrame(10000, 500));
    EXPECT_EQ(m_sys.Selects(), 91);   // past 1 s of failed waits in all
    EXPECT_FALSE(m_cam->IsStreaming());
    EXPECT_EQ(m_sys.IoctlCalls(VIDIOC_STREAMOFF), 1);
    EXPECT_EQ(m_sys.Mapped(), 0);
    EXPECT_EQ(m_sys.OpenFds(), 0);

    m_sys.QueueFrame(FakeCameraSys::Uniform(320, 240, 1, 2, 3, 4));
    EXPECT_FALSE(m_cam->WaitFrame(10000, 500));
    EXPECT_EQ(m_sys.Selects(), 91);   // at once, nothing reopens
    m_cam.reset();
    EXPECT_EQ(m_sys.DoubleUnmaps(), 0);
    EXPECT_EQ(m_sys.Closes(), 1);
}

TEST_F(Capture, AFrameResetsTheFailedTime)
{
    ASSERT_TRUE(Open());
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
