// The camera device over the fake camera: open, records through Read, and
// Close while the image thread waits for a frame that never comes.
#include "CameraPenRecord.h"
#include "DeviceCam.h"
#include "FakeCameraSys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
using th::FakeCameraSys;

DeviceInfo CameraInfo(const std::string& path)
{
    DeviceInfo info;
    info.vid = 0x1B3F;
    info.pid = 0x2002;
    info.kind = KIND_CAM;
    info.type = 17;
    info.pDevPath = path;
    return info;
}

// YUYV frame, luma y everywhere but in the box (x0..x1, y0..y1).
std::vector<unsigned char> Frame(unsigned char y, int x0 = -1, int y0 = -1, int x1 = -1, int y1 = -1,
                                 unsigned char spot = 200)
{
    std::vector<unsigned char> f = FakeCameraSys::Uniform(320, 240, y, 128, y, 128);
    for (int row = std::max(y0, 0); row <= y1; ++row)
        for (int col = std::max(x0, 0); col <= x1; ++col)
            f[(row * 320 + col) * 2] = spot;
    return f;
}

class DeviceCam : public ::testing::Test
{
protected:
    void SetUp() override { CDeviceCam::UseSystem(&m_sys); }
    void TearDown() override
    {
        m_dev.reset();
        CDeviceCam::UseSystem(nullptr);
    }
    FakeCameraSys m_sys;
    std::unique_ptr<CDeviceCam> m_dev;
};

TEST_F(DeviceCam, TheFactoryMakesTheCameraDevice)
{
    std::unique_ptr<CDeviceBase> dev(CreateDevice(CameraInfo(m_sys.path)));
    ASSERT_NE(dev, nullptr);
    EXPECT_NE(dynamic_cast<CDeviceCam*>(dev.get()), nullptr);
}

TEST_F(DeviceCam, WithoutAPathOpenDoesNothing)
{
    m_dev = std::make_unique<CDeviceCam>(CameraInfo(""));
    EXPECT_TRUE(m_dev->Open());
    EXPECT_TRUE(m_dev->Init());
    unsigned char buf[24];
    EXPECT_EQ(m_dev->Read(buf, 24), 0);
    EXPECT_EQ(m_dev->Write(buf, 8), 0);
    EXPECT_EQ(m_sys.IoctlTotal(), 0);
    EXPECT_EQ(m_dev->m_pCamera, nullptr);
}

TEST_F(DeviceCam, ACameraThatFailsToOpenLeavesNoThread)
{
    m_sys.grantBuffers = 1;
    m_dev = std::make_unique<CDeviceCam>(CameraInfo(m_sys.path));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_dev->Open());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_dev->m_pCamera, nullptr);
    EXPECT_EQ(m_dev->m_pProcess, nullptr);
    EXPECT_EQ(m_sys.OpenFds(), 0);
}

// The image thread reads its settings from the program's folder: here a
// short start-up, detection from the 24th frame.
class ShortStartUp
{
public:
    ShortStartUp()
    {
        char folder[] = "/tmp/camera-device-XXXXXX";
        if (!mkdtemp(folder))
            return;
        m_folder = folder;
        const std::string config = m_folder + "/Config";
        mkdir(config.c_str(), 0700);
        std::ofstream f(config + "/config.xml");
        f << "<?xml version=\"1.0\" ?>\n<Root>\n<KVBoardWorkKE>\n<CAMERSET ExpCount=\"22\" />\n"
             "</KVBoardWorkKE>\n</Root>\n";
        f.close();
        m_ok = getcwd(m_previous, sizeof(m_previous)) && chdir(folder) == 0;
    }
    ~ShortStartUp()
    {
        if (m_ok)
            (void)chdir(m_previous);
        std::filesystem::remove_all(m_folder);
    }
    bool ok() const { return m_ok; }
    static constexpr int FRAMES = 23;   // before the first detection

private:
    std::string m_folder;
    char m_previous[4096] = {};
    bool m_ok = false;
};

// The next record within a few seconds, else a record with status -1.
CameraPenRecord NextRecord(CDeviceCam& dev)
{
    unsigned char buf[24];
    for (int i = 0; i < 2000; ++i)
    {
        if (dev.Read(buf, 24) == 24)
        {
            CameraPenRecord rec;
            std::memcpy(&rec, buf, sizeof(rec));
            return rec;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    CameraPenRecord none;
    none.s1 = -1;
    return none;
}

// The short start-up's frames, then one with a pen spot, all at once (a
// stall between them would start the sequence again).
void QueueStartUpAndPen(FakeCameraSys& sys, int x0, int y0)
{
    std::vector<std::vector<unsigned char>> frames(ShortStartUp::FRAMES, Frame(5));
    frames.push_back(Frame(5, x0, y0, x0 + 10, y0 + 12));
    sys.QueueFrames(frames);
}

TEST_F(DeviceCam, ReadGivesOneRecordPerResultThenNothing)
{
    ShortStartUp startUp;
    ASSERT_TRUE(startUp.ok());
    QueueStartUpAndPen(m_sys, 100, 100);
    m_dev = std::make_unique<CDeviceCam>(CameraInfo(m_sys.path));
    ASSERT_TRUE(m_dev->Open());
    const CameraPenRecord rec = NextRecord(*m_dev);
    ASSERT_EQ(rec.s1, CAM_PEN_DOWN);
    EXPECT_EQ(rec.x1, 1050);
    EXPECT_EQ(rec.y1, 1060);
    // No frame follows: the stalled camera lets the pen go, then nothing.
    testing::internal::CaptureStdout();
    EXPECT_EQ(NextRecord(*m_dev).s1, CAM_PEN_LIFTED);
    testing::internal::GetCapturedStdout();
    unsigned char buf[24];
    EXPECT_EQ(m_dev->Read(buf, 24), 0);
    m_dev->SetRegion(320, 0, 0, 240);
    m_dev->Close();
    EXPECT_EQ(m_dev->Read(buf, 24), 0);
    EXPECT_EQ(m_sys.OpenFds(), 0);
    EXPECT_EQ(m_sys.Mapped(), 0);
}

// A pen is down when the camera stops: the pen is released then, not when
// frames come back; the camera is opened again, runs its start-up again
// (its controls were reset) and the pen is seen anew.
TEST_F(DeviceCam, AStalledCameraReleasesThePenAndComesBack)
{
    ShortStartUp startUp;
    ASSERT_TRUE(startUp.ok());
    QueueStartUpAndPen(m_sys, 100, 100);
    m_dev = std::make_unique<CDeviceCam>(CameraInfo(m_sys.path));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(m_dev->Open());
    EXPECT_EQ(NextRecord(*m_dev).s1, CAM_PEN_DOWN);
    const CameraPenRecord released = NextRecord(*m_dev);   // no dark frame came
    EXPECT_EQ(released.s1, CAM_PEN_LIFTED);
    EXPECT_EQ(released.x1, 1050);
    const size_t controls = m_sys.SetControls().size();

    QueueStartUpAndPen(m_sys, 200, 150);
    const CameraPenRecord again = NextRecord(*m_dev);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(again.s1, CAM_PEN_DOWN);
    EXPECT_EQ(again.x1, 2050);
    EXPECT_GE(m_sys.Opens(), 2);   // the fake's time runs fast: it may have stalled again meanwhile
    EXPECT_GT(m_sys.SetControls().size(), controls);   // the start-up's controls again
    EXPECT_NE(out.find("gave no frame for 1 s"), std::string::npos) << out;
    EXPECT_NE(out.find("streams again"), std::string::npos) << out;
    m_dev->Close();
    EXPECT_EQ(m_sys.OpenFds(), 0);
    EXPECT_EQ(m_sys.Mapped(), 0);
    EXPECT_EQ(m_sys.Violations(), std::vector<std::string>{});
}

// The image thread sits in a frame wait of up to half a second when the
// device closes: Close waits for it, and the camera goes only afterwards
// (ASan shows a use of the freed camera, the fake any call after its close).
TEST_F(DeviceCam, CloseDuringAStalledWaitJoinsTheImageThread)
{
    m_sys.realWaits = true;
    m_dev = std::make_unique<CDeviceCam>(CameraInfo(m_sys.path));
    ASSERT_TRUE(m_dev->Open());
    ASSERT_TRUE(m_sys.WaitPolling(10000));
    m_dev->Close();
    EXPECT_EQ(m_sys.CallsAfterClose(), 0);
    EXPECT_EQ(m_sys.OpenFds(), 0);
    EXPECT_EQ(m_sys.Mapped(), 0);
    EXPECT_EQ(m_dev->m_pCamera, nullptr);
    m_dev->Close();                        // again: nothing to do
    EXPECT_EQ(m_sys.Closes(), 1);
}
}
