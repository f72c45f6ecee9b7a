// The camera's hot-plug path: an emulated "USB 2.0 Camera" video4linux
// device (umockdev) found by the real notifier, up to the camera device's
// Open on the fake camera.
#include "DeviceCam.h"
#include "FakeCameraSys.h"
#include "KVBoardNotifyLinux.h"
#include "KVClock.h"
#include "RecordingLifecycle.h"
#include "UmockBoard.h"

#include <umockdev.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

namespace
{
// The ids written into the emulated USB device and registered as supported in Start; every camera
// these tests add carries this same pair.
const int kVid = 0x1B3F;
const int kPid = 0x2002;

class CameraHotplug : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The umockdev testbed only shows its devices to a process run under its preload, so
        // without it these tests skip rather than fail.
        if (!th::UmockdevPreloaded())
            GTEST_SKIP() << "needs the umockdev preload";
        std::signal(SIGHUP, SIG_IGN);
        // The fake system's node matches the DEVNAME the tests give the video4linux node, so the
        // camera device's Open, ioctls and mappings counted below all land on m_sys.
        m_sys.path = "/dev/video0";
        CDeviceCam::UseSystem(&m_sys);
        m_board = std::make_unique<th::UmockBoard>();
    }
    void TearDown() override
    {
        // The notifier's thread is stopped and joined first, so it no longer calls into the
        // lifecycle or the fake system while they are reset.
        if (m_notify)
            m_notify->StopAndWait();
        m_notify.reset();
        m_app.reset();
        CDeviceCam::UseSystem(nullptr);
        m_board.reset();
    }

    // USB device with its interface and video4linux node; the syspath of the node.
    std::string AddCamera(const char* product)
    {
        const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-3";
        const std::string intf = usb + "/1-3:1.0";
        char ids[64];
        std::snprintf(ids, sizeof(ids), "A: idVendor=%04x\nA: idProduct=%04x\n", kVid, kPid);
        // Three records in umockdev's text form: the USB device with ids and product, its
        // interface 00, and the video4linux node beneath that interface.
        std::string text = "P: " + usb + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n" + ids
                           + "A: product=" + product + "\n\n";
        text += "P: " + intf + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceNumber=00\n\n";
        text += "P: " + intf + "/video4linux/video0\nN: video0\nE: SUBSYSTEM=video4linux\nE: DEVNAME=/dev/video0\n"
                "A: dev=81:0\nA: name=" + product + "\n";
        GError* error = nullptr;
        // A failed add is only reported; the node's syspath is still returned, so the waits later
        // time out.
        EXPECT_TRUE(umockdev_testbed_add_from_string(m_board->testbed(), text.c_str(), &error))
            << (error ? error->message : "");
        if (error)
            g_error_free(error);
        return intf + "/video4linux/video0";
    }

    void Start()
    {
        m_notify.reset(static_cast<CKVBoardNotifyLinux*>(CreateBoardNotify(*m_app)));
        ASSERT_TRUE(m_notify->Create());
        ASSERT_TRUE(m_notify->RegisterDevices());
        // The 17 registered here comes back as the created board's type, which the first test
        // checks.
        m_notify->AddSupportedDevice(kVid, kPid, KIND_CAM, 17, 0);
        ASSERT_TRUE(m_notify->Run());
    }
    bool WaitMonitoring()
    {
        // Polls for up to 1000 × 10 ms, ten seconds, before giving up.
        for (int i = 0; i < 1000 && !m_notify->IsMonitoring(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_notify->IsMonitoring();
    }

    th::FakeCameraSys m_sys;
    std::unique_ptr<th::UmockBoard> m_board;
    std::unique_ptr<th::RecordingLifecycle> m_app = std::make_unique<th::RecordingLifecycle>();
    std::unique_ptr<CKVBoardNotifyLinux> m_notify;
};

TEST_F(CameraHotplug, CameraPresentAtStartIsOpenedOnItsNode)
{
    // The camera exists before Start, so it is found by the notifier's first scan rather than by
    // an add event.
    AddCamera("USB 2.0 Camera");
    Start();
    ASSERT_TRUE(m_app->WaitCreated(1, 20000));
    const auto created = m_app->created();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].type, 17);
    EXPECT_EQ(created[0].kind, KIND_CAM);
    EXPECT_EQ(created[0].path, "/dev/video0");
    EXPECT_TRUE(m_app->running());
    EXPECT_EQ(m_sys.OpenFds(), 1);
    EXPECT_EQ(m_sys.IoctlCalls(VIDIOC_STREAMON), 1);
    // The flag follows the lifecycle's answer, a moment after it.
    for (int i = 0; i < 1000 && !m_notify->IsBoardRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(m_notify->IsBoardRunning());
}

TEST_F(CameraHotplug, ArrivingCameraIsOpenedAndItsRemovalClosesIt)
{
    Start();
    ASSERT_TRUE(WaitMonitoring());
    // Added only after monitoring began, so this camera arrives through an add event.
    const std::string node = AddCamera("USB 2.0 Camera");
    ASSERT_TRUE(m_app->WaitCreated(1, 20000));
    EXPECT_EQ(m_app->created()[0].path, "/dev/video0");
    EXPECT_EQ(m_sys.OpenFds(), 1);
    m_board->Uevent(node, "remove");
    ASSERT_TRUE(m_app->WaitDestroyCalls(1, 20000));
    EXPECT_EQ(m_app->destroyCalls()[0], "/dev/video0");
    EXPECT_EQ(m_app->stopped(), 1);
    EXPECT_EQ(m_sys.OpenFds(), 0);
    EXPECT_EQ(m_sys.Mapped(), 0);
}

TEST_F(CameraHotplug, OtherVideoDevicesAreLeftAlone)
{
    // Same ids, another product name: nothing is created and nothing is opened, so the name takes
    // part in the match.
    AddCamera("HD Webcam");
    Start();
    ASSERT_TRUE(WaitMonitoring());
    EXPECT_TRUE(m_app->created().empty());
    EXPECT_EQ(m_sys.OpenFds(), 0);
}
}
