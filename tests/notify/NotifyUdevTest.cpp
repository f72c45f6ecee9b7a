// The notifier thread against an emulated sysfs and uevents (umockdev): the
// real libudev enumeration and monitor, the real hidapi open, and a recording
// board lifecycle.
#include "HookClock.h"
#include "KVBoardNotifyLinux.h"
#include "RecordingLifecycle.h"
#include "TestSupport.h"
#include "UmockBoard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
const int kVid = 0x3F2A;
const int kPid = 0x1103;
const std::string kUsb = "/devices/pci0000:00/0000:00:14.0/usb1/1-1";

// The count once it holds still: the emulator closes its end of a node
// connection on its own thread, a moment after ours.
int SettledFdCount()
{
    int last = th::OpenFdCount();
    for (int i = 0; i < 30; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int now = th::OpenFdCount();
        if (now == last)
            return now;
        last = now;
    }
    return last;
}

class NotifyUdev : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!th::UmockdevPreloaded())
            GTEST_SKIP() << "needs the umockdev preload";
        std::signal(SIGHUP, SIG_IGN);
        m_board = std::make_unique<th::UmockBoard>();
    }
    void TearDown() override
    {
        Stop();
        m_clock.reset();
        m_board.reset();
    }
    // The service's pauses cut to 5 ms at most, on the real clock, so that
    // many arrivals fit in a test (until its end, after the stop).
    void ShortenPauses()
    {
        m_clock = std::make_unique<th::HookClock>();
        m_clock->realTime = true;
        m_clock->onSleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms > 5 ? 5 : ms)); };
    }

    void Start()
    {
        m_notify.reset(static_cast<CKVBoardNotifyLinux*>(CreateBoardNotify(m_app)));
        ASSERT_TRUE(m_notify->Create());
        ASSERT_TRUE(m_notify->RegisterDevices());
        ASSERT_TRUE(m_notify->Run());
    }
    bool WaitMonitoring()
    {
        for (int i = 0; i < 1000 && !m_notify->IsMonitoring(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_notify->IsMonitoring();
    }
    void Stop()
    {
        if (m_notify)
            m_notify->StopAndWait();
        m_notify.reset();
    }
    // Waits until the running flag settles on the expected value.
    bool WaitBoardRunning(bool on)
    {
        for (int i = 0; i < 1000 && m_notify->IsBoardRunning() != on; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_notify->IsBoardRunning() == on;
    }

    std::unique_ptr<th::UmockBoard> m_board;
    std::unique_ptr<th::HookClock> m_clock;
    th::RecordingLifecycle m_app;
    std::unique_ptr<CKVBoardNotifyLinux> m_notify;
};

TEST_F(NotifyUdev, BoardPresentAtStartIsTakenAtItsFirstInterface)
{
    const std::string intf = m_board->AddHidBoard(kVid, kPid);
    const std::string second = m_board->AddInterface("1-1", 1);
    ASSERT_FALSE(second.empty());
    Start();
    ASSERT_TRUE(m_app.WaitCreated(1));
    ASSERT_TRUE(WaitMonitoring());
    Stop();
    const auto created = m_app.created();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].type, 11);
    EXPECT_EQ(created[0].kind, KIND_HID);
    EXPECT_EQ(created[0].path, intf);
    EXPECT_TRUE(m_app.running());
}

TEST_F(NotifyUdev, UnsupportedBoardIsLeftAlone)
{
    const std::string other = m_board->AddHidBoard(kVid, 0x1104, "1-1", 0);
    Start();
    ASSERT_TRUE(WaitMonitoring());
    m_board->Uevent(other, "add");
    m_board->Uevent(other, "remove");
    // Events are handled in order: once this board is taken, those were seen.
    const std::string intf = m_board->AddHidBoard(kVid, kPid, "1-3", 1);
    ASSERT_TRUE(m_app.WaitCreated(1));
    Stop();
    ASSERT_EQ(m_app.created().size(), 1u);
    EXPECT_EQ(m_app.created()[0].path, intf);
    EXPECT_TRUE(m_app.destroyCalls().empty());   // not running: the removal is not looked at
}

TEST_F(NotifyUdev, UnplugDuringTheStartEnumerationIsNotLost)
{
    const std::string intf = m_board->AddHidBoard(kVid, kPid);
    // The board goes while the start-up walk is still starting it.
    m_app.SetOnCreate([&] { m_board->Uevent(intf, "remove"); });
    Start();
    ASSERT_TRUE(m_app.WaitCreated(1));
    ASSERT_TRUE(m_app.WaitDestroyCalls(1));
    EXPECT_EQ(m_app.destroyCalls()[0], intf);
    EXPECT_TRUE(WaitBoardRunning(false));
}

TEST_F(NotifyUdev, BoardPluggedLaterIsTakenOnItsAddEvent)
{
    Start();
    ASSERT_TRUE(WaitMonitoring());
    EXPECT_TRUE(m_app.created().empty());
    const std::string intf = m_board->AddHidBoard(kVid, kPid);   // emits the add events
    ASSERT_TRUE(m_app.WaitCreated(1));
    EXPECT_EQ(m_app.created()[0].path, intf);
    EXPECT_EQ(m_app.created()[0].type, 11);
    EXPECT_TRUE(WaitBoardRunning(true));
}

TEST_F(NotifyUdev, RemovalOfItsInterfaceStopsTheBoardAndOthersDoNot)
{
    const std::string intf = m_board->AddHidBoard(kVid, kPid);
    const std::string second = m_board->AddInterface("1-1", 1);
    Start();
    ASSERT_TRUE(m_app.WaitCreated(1));
    ASSERT_TRUE(WaitMonitoring());

    m_board->Uevent(second, "remove");
    ASSERT_TRUE(m_app.WaitDestroyCalls(1));
    EXPECT_EQ(m_app.destroyCalls()[0], second);
    EXPECT_TRUE(m_notify->IsBoardRunning());
    EXPECT_TRUE(m_app.running());

    m_board->Uevent(intf, "remove");
    ASSERT_TRUE(m_app.WaitDestroyCalls(2));
    EXPECT_EQ(m_app.destroyCalls()[1], intf);
    EXPECT_TRUE(WaitBoardRunning(false));
    EXPECT_EQ(m_app.stopped(), 1);
    EXPECT_FALSE(m_app.running());
}

TEST_F(NotifyUdev, AddWhileRunningIsIgnoredAndReplugIsTaken)
{
    const std::string intf = m_board->AddHidBoard(kVid, kPid);
    Start();
    ASSERT_TRUE(m_app.WaitCreated(1));
    ASSERT_TRUE(WaitMonitoring());
    m_board->Uevent(intf, "add");
    m_board->Uevent(intf, "remove");
    ASSERT_TRUE(m_app.WaitDestroyCalls(1));
    EXPECT_EQ(m_app.created().size(), 1u);
    ASSERT_TRUE(WaitBoardRunning(false));
    m_board->Uevent(intf, "add");
    ASSERT_TRUE(m_app.WaitCreated(2));
    EXPECT_EQ(m_app.created()[1].path, intf);
}

TEST_F(NotifyUdev, ChangeAndBindDoNothingWhileIdle)
{
    const std::string intf = m_board->AddHidBoard(kVid, kPid);
    m_app.SetCreateResult(false);   // the board fails to start at enumeration
    Start();
    ASSERT_TRUE(m_app.WaitCreated(1));
    ASSERT_TRUE(WaitMonitoring());
    EXPECT_FALSE(m_notify->IsBoardRunning());
    m_app.SetCreateResult(true);
    m_board->Uevent(intf, "change");
    m_board->Uevent(intf, "bind");
    m_board->Uevent(intf, "add");   // events are handled in order: this one comes last
    ASSERT_TRUE(m_app.WaitCreated(2));
    Stop();
    EXPECT_EQ(m_app.created().size(), 2u);
    EXPECT_TRUE(m_app.destroyCalls().empty());
}

TEST_F(NotifyUdev, RemovalAfterTheUsbDeviceLeftStillStopsTheBoard)
{
    const std::string intf = m_board->AddHidBoard(kVid, kPid);
    Start();
    ASSERT_TRUE(m_app.WaitCreated(1));
    ASSERT_TRUE(WaitMonitoring());
    // The parent no longer answers as a USB device: the lookup of the
    // parent fails, as it does once the kernel removed it from sysfs.
    m_board->SetProperty(kUsb, "DEVTYPE", "gone");
    m_board->Uevent(intf, "remove");
    ASSERT_TRUE(m_app.WaitDestroyCalls(1));
    EXPECT_EQ(m_app.destroyCalls()[0], intf);
    EXPECT_TRUE(WaitBoardRunning(false));
}

TEST_F(NotifyUdev, BoardThatCannotBeOpenedIsNotStarted)
{
    // The USB device and interface without their hidraw node.
    const std::string intf = m_board->AddInterface("1-1", 0);
    Start();
    ASSERT_TRUE(WaitMonitoring());
    Stop();
    EXPECT_TRUE(m_app.created().empty());
}

// A second arrival that got past the unlocked "board running" test (an
// enumeration on the main thread racing the add event) starts nothing.
TEST_F(NotifyUdev, ArrivalWhileABoardRunsStartsNothing)
{
    ShortenPauses();
    const std::string intf = m_board->AddHidBoard(kVid, kPid);
    Start();
    ASSERT_TRUE(m_app.WaitCreated(1));
    ASSERT_TRUE(WaitBoardRunning(true));
    DeviceInfo info;
    info.vid = kVid;
    info.pid = kPid;
    info.kind = KIND_HID;
    info.type = 11;
    info.pDevPath = intf;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_notify->OnDeviceArrived(info));
    // The running board's own thread may print meanwhile.
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                testing::HasSubstr("**KVLog**a board runs already: arrival of " + intf + " ignored\n"));
    Stop();
    EXPECT_EQ(m_app.created().size(), 1u);
    EXPECT_TRUE(m_app.running());
}

// Serial bridges that open but cannot be used: a speed the bridge has no
// setting for, and a controller that never names its model. Each is closed
// and freed, and no board starts.
TEST_F(NotifyUdev, BridgeThatFailsSetUpOrModelDetectionIsClosed)
{
    ShortenPauses();
    const std::string intf = m_board->AddSerialBridge(0x10C4, 0xEA60);
    const int ptm = m_board->DevFd("/dev/ttyUSB0");
    ASSERT_GE(ptm, 0);
    CKVBoardNotifyLinux notify(m_app);
    DeviceInfo info;
    info.vid = 0x10C4;
    info.pid = 0xEA60;
    info.kind = KIND_COM;
    info.type = 31;
    info.pDevPath = intf;
    const int before = SettledFdCount();

    info.baud = 12345;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(notify.OnDeviceArrived(info));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Server]com speed 12345 cannot be set"), std::string::npos) << out;
    EXPECT_NE(out.find("[Server].........com closed!"), std::string::npos) << out;
    EXPECT_EQ(SettledFdCount(), before);

    // Twenty answers that are no model.
    info.baud = 19200;
    const std::vector<unsigned char> noModel(8 * 20, 0);
    ASSERT_EQ(::write(ptm, noModel.data(), noModel.size()), static_cast<ssize_t>(noModel.size()));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(notify.OnDeviceArrived(info));
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("quit\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[Server].........com closed!"), std::string::npos) << out;
    EXPECT_EQ(SettledFdCount(), before);

    EXPECT_TRUE(m_app.created().empty());
    EXPECT_FALSE(notify.IsBoardRunning());
}

TEST_F(NotifyUdev, EnumerationFromAnotherThreadTakesABoardLeftIdle)
{
    Start();
    ASSERT_TRUE(WaitMonitoring());
    m_app.SetCreateResult(false);
    const std::string intf = m_board->AddHidBoard(kVid, kPid);
    ASSERT_TRUE(m_app.WaitCreated(1));   // the add event: the board failed to start
    ASSERT_TRUE(WaitBoardRunning(false));
    m_app.SetCreateResult(true);
    m_notify->Enumerate("video4linux");
    EXPECT_EQ(m_app.created().size(), 1u);
    m_notify->Enumerate("usb");   // this thread, its own udev context
    ASSERT_EQ(m_app.created().size(), 2u);
    EXPECT_EQ(m_app.created()[1].path, intf);
    EXPECT_TRUE(m_notify->IsBoardRunning());
    m_notify->Enumerate("usb");   // a board runs: the walk stops at once
    Stop();
    EXPECT_EQ(m_app.created().size(), 2u);
}

TEST_F(NotifyUdev, HundredPlugCyclesLeaveTheDescriptorCountUnchanged)
{
    ShortenPauses();
    const std::string intf = m_board->AddHidBoard(kVid, kPid);
    Start();
    ASSERT_TRUE(m_app.WaitCreated(1));
    ASSERT_TRUE(WaitMonitoring());
    m_board->Uevent(intf, "remove");
    ASSERT_TRUE(m_app.WaitDestroyCalls(1));
    ASSERT_TRUE(WaitBoardRunning(false));
    const int before = SettledFdCount();
    for (size_t i = 0; i < 100; ++i)
    {
        m_board->Uevent(intf, "add");
        ASSERT_TRUE(m_app.WaitCreated(i + 2)) << i;
        ASSERT_TRUE(WaitBoardRunning(true)) << i;
        m_board->Uevent(intf, "remove");
        ASSERT_TRUE(m_app.WaitDestroyCalls(i + 2)) << i;
        ASSERT_TRUE(WaitBoardRunning(false)) << i;
    }
    EXPECT_EQ(SettledFdCount(), before);
    EXPECT_EQ(m_app.stopped(), 101);
}
}
