// The notifier's decisions on one udev record, with the arrival itself
// scripted: what is taken, what is ignored, what stops the running board.
#include "FakeDevice.h"
#include "KVBoardNotifyLinux.h"
#include "RecordingLifecycle.h"

#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Opt = std::optional<std::string>;

// Sysfs path of interface 1.0 of the USB device at 1-1. The running FakeDevice carries this same
// path, so removals of it stop the board.
const char* kIntf = "/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0";

// Replaces the real arrival. It records each DeviceInfo it is handed and, when arrivalResult is
// true, sets m_brun as a real start would. Later HandleRecord calls in the same test therefore see
// a running board.
class ScriptedNotify : public CKVBoardNotifyLinux
{
public:
    using CKVBoardNotifyLinux::CKVBoardNotifyLinux;

    bool OnDeviceArrived(DeviceInfo& info) override
    {
        arrived.push_back(info);
        if (arrivalResult)
            m_brun = true;
        return arrivalResult;
    }
    // Lets a case begin with a board running without going through an arrival.
    void SetBoardRunning(bool on) { m_brun = on; }

    bool arrivalResult = true;
    std::vector<DeviceInfo> arrived;
};

// A udev record of a USB interface. The defaults are the ids (3f2a:1103) and path of the one
// registered board, and any of them can be dropped with std::nullopt.
UdevDeviceInfo UsbInterface(Opt action, Opt vendor = "3f2a", Opt product = "1103", Opt path = kIntf)
{
    UdevDeviceInfo r;
    r.action = std::move(action);
    r.subsystem = "usb";
    r.devtype = "usb_interface";
    r.idVendor = std::move(vendor);
    r.idProduct = std::move(product);
    r.product = "Board";
    r.devPath = std::move(path);
    return r;
}

// One row: the state on entry (board running, enumeration or event), the record, and
// HandleRecord's expected result. It also holds the number of arrivals, the paths handed to the
// app's destroy, and whether a board runs afterwards.
struct RecordCase
{
    const char* name;
    bool running;
    bool bEnum;
    UdevDeviceInfo record;
    bool result;
    int arrivals;
    std::vector<std::string> destroyCalls;
    bool runningAfter;
};

// Makes gtest print the case's name on failure instead of its bytes.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class HandleRecordTable : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(HandleRecordTable, Dispatch)
{
    const RecordCase& c = GetParam();
    th::RecordingLifecycle app;
    ScriptedNotify notify(app);
    // Registering fills the table with the one board, so records with its ids can match.
    ASSERT_TRUE(notify.RegisterDevices());
    if (c.running)
    {
        notify.SetBoardRunning(true);
        app.SetRunning(new th::FakeDevice());   // path kIntf
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(notify.HandleRecord(c.record, c.bEnum), c.result);
    const std::string out = testing::internal::GetCapturedStdout();
    // The first line printed must state the entry state, e.g. "m_brun:1 bEnum:0". rfind at
    // position 0 returns 0 only if the output starts with it.
    EXPECT_EQ(out.rfind(std::string("m_brun:") + (c.running ? "1" : "0") + " bEnum:" + (c.bEnum ? "1" : "0") + "\n", 0), 0u) << out;
    EXPECT_EQ(static_cast<int>(notify.arrived.size()), c.arrivals);
    EXPECT_EQ(app.destroyCalls(), c.destroyCalls);
    EXPECT_EQ(notify.IsBoardRunning(), c.runningAfter);
    // The one taken arrival carries the table entry's kind, type and baud, the ids parsed from the
    // record's hex texts, and the record's path.
    if (c.arrivals == 1)
    {
        const DeviceInfo& a = notify.arrived[0];
        EXPECT_EQ(a.vid, 0x3F2A);
        EXPECT_EQ(a.pid, 0x1103);
        EXPECT_EQ(a.kind, KIND_HID);
        EXPECT_EQ(a.type, 11);
        EXPECT_EQ(a.baud, 0);
        EXPECT_EQ(a.reserved, 0);
        EXPECT_EQ(a.pDevPath, kIntf);
    }
}

// A camera node record. Its devPath is a video4linux child of interface 1-4:1.0, and its node is
// given separately.
UdevDeviceInfo Video(Opt action, Opt node)
{
    UdevDeviceInfo r;
    r.action = std::move(action);
    r.subsystem = "video4linux";
    r.nodename = std::move(node);
    r.devPath = "/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0/video4linux/video0";
    return r;
}

// A removal with neither a devPath nor a nodename, so there is no path to compare or hand on.
UdevDeviceInfo NoPaths()
{
    UdevDeviceInfo r = UsbInterface("remove");
    r.devPath.reset();
    return r;
}

// Interface 1.1 of the same USB device: same ids, a different path from the running board's.
const std::string kOther = "/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.1";

// When idle, an add, an enumerated record without action, or an enumerated change with matching
// ids and a path is taken, and ids compare as hex whatever the case or 0x prefix. Other idle
// actions return true and do nothing. While running, no add starts anything, and each removal with
// a path reaches the app's destroy. Only the running board's path stops it and returns true.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandleRecordTable,
    ::testing::Values(
        RecordCase{"IdleEnumeratedWithoutAction", false, true, UsbInterface(std::nullopt), true, 1, {}, true},
        RecordCase{"IdleAdd", false, false, UsbInterface("add"), true, 1, {}, true},
        RecordCase{"IdleAddHexPrefix", false, false, UsbInterface("add", "0x3f2a", "0x1103"), true, 1, {}, true},
        RecordCase{"IdleAddUpperCase", false, false, UsbInterface("add", "3F2A", "1103"), true, 1, {}, true},
        RecordCase{"IdleEnumeratedChangeIsAnAdd", false, true, UsbInterface("change"), true, 1, {}, true},
        RecordCase{"IdleAddUnknownProduct", false, false, UsbInterface("add", "3f2a", "1104"), false, 0, {}, false},
        RecordCase{"IdleAddUnknownVendor", false, false, UsbInterface("add", "3f2b", "1103"), false, 0, {}, false},
        RecordCase{"IdleAddNoVendor", false, false, UsbInterface("add", std::nullopt), false, 0, {}, false},
        RecordCase{"IdleAddNoProduct", false, false, UsbInterface("add", "3f2a", std::nullopt), false, 0, {}, false},
        RecordCase{"IdleAddGarbageIds", false, false, UsbInterface("add", "zz", "??"), false, 0, {}, false},
        RecordCase{"IdleAddNoPath", false, false, UsbInterface("add", "3f2a", "1103", std::nullopt), false, 0, {}, false},
        RecordCase{"IdleChange", false, false, UsbInterface("change"), true, 0, {}, false},
        RecordCase{"IdleBind", false, false, UsbInterface("bind"), true, 0, {}, false},
        RecordCase{"IdleRemove", false, false, UsbInterface("remove"), true, 0, {}, false},
        RecordCase{"RunningAddIgnored", true, false, UsbInterface("add"), true, 0, {}, true},
        RecordCase{"RunningEnumerationStops", true, true, UsbInterface(std::nullopt), true, 0, {}, true},
        RecordCase{"RunningChange", true, false, UsbInterface("change"), true, 0, {}, true},
        RecordCase{"RunningBind", true, false, UsbInterface("bind"), true, 0, {}, true},
        RecordCase{"RunningRemoveOfItsPath", true, false, UsbInterface("remove"), true, 0, {kIntf}, false},
        // Its USB parent already gone: no ids, the path alone decides.
        RecordCase{"RunningRemoveWithoutParent", true, false, UsbInterface("remove", std::nullopt, std::nullopt), true, 0,
                   {kIntf}, false},
        RecordCase{"RunningRemoveOfAnotherInterface", true, false, UsbInterface("remove", "3f2a", "1103", kOther), false,
                   0, {kOther}, true},
        RecordCase{"RunningRemoveWithoutPaths", true, false, NoPaths(), false, 0, {}, true},
        RecordCase{"RunningRemoveOfACameraNode", true, false, Video("remove", "/dev/video0"), false, 0, {"/dev/video0"},
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// ScriptedNotify sets m_brun only on success, so a failed arrival leaves the board stopped and the
// next add is not skipped as "already running".
TEST(NotifyRecord, FailedArrivalLeavesTheBoardStopped)
{
    th::RecordingLifecycle app;
    ScriptedNotify notify(app);
    notify.RegisterDevices();
    notify.arrivalResult = false;
    EXPECT_FALSE(notify.HandleRecord(UsbInterface("add"), false));
    EXPECT_FALSE(notify.IsBoardRunning());
    // The next matching event tries again.
    notify.arrivalResult = true;
    EXPECT_TRUE(notify.HandleRecord(UsbInterface("add"), false));
    EXPECT_EQ(notify.arrived.size(), 2u);
}

// The unscripted class starts with an empty table. Registering adds exactly one entry, whose path
// stays empty because the path comes from the record at arrival.
TEST(NotifyRecord, DeviceTableHoldsTheOneBoard)
{
    th::RecordingLifecycle app;
    CKVBoardNotifyLinux notify(app);
    EXPECT_EQ(notify.m_iDevCount, 0);
    EXPECT_TRUE(notify.RegisterDevices());
    ASSERT_EQ(notify.m_iDevCount, 1);
    ASSERT_EQ(notify.m_arrDevInfo.size(), 1u);
    const DeviceInfo& e = notify.m_arrDevInfo[0];
    EXPECT_EQ(e.vid, 0x3F2A);
    EXPECT_EQ(e.pid, 0x1103);
    EXPECT_EQ(e.kind, KIND_HID);
    EXPECT_EQ(e.type, 11);
    EXPECT_EQ(e.baud, 0);
    EXPECT_TRUE(e.pDevPath.empty());
    EXPECT_EQ(e.reserved, 0);
    EXPECT_FALSE(notify.IsBoardRunning());
}

// Without RegisterDevices no entry can match, so processAdd returns false and nothing arrives.
TEST(NotifyRecord, EmptyTableTakesNothing)
{
    th::RecordingLifecycle app;
    ScriptedNotify notify(app);
    EXPECT_FALSE(notify.processAdd(UsbInterface("add")));
    EXPECT_TRUE(notify.arrived.empty());
}

// Two entries with the same ids: processAdd hands on the first one added, the COM entry at 19200
// baud, not the HID one.
TEST(NotifyRecord, FirstMatchingEntryWins)
{
    th::RecordingLifecycle app;
    ScriptedNotify notify(app);
    notify.AddSupportedDevice(0x3F2A, 0x1103, KIND_COM, 31, 19200);
    notify.AddSupportedDevice(0x3F2A, 0x1103, KIND_HID, 11, 0);
    ASSERT_TRUE(notify.processAdd(UsbInterface("add")));
    ASSERT_EQ(notify.arrived.size(), 1u);
    EXPECT_EQ(notify.arrived[0].kind, KIND_COM);
    EXPECT_EQ(notify.arrived[0].type, 31);
    EXPECT_EQ(notify.arrived[0].baud, 19200);
}

// Only the types marked true are expected to print the processAdd announcement with their number.
// Every call must still begin with the processAdd banner. A fresh notifier per row keeps each
// capture to one call.
TEST(NotifyRecord, AnnouncesTheBoardTypesOfTheTouchFrames)
{
    struct Row
    {
        int type;
        bool announced;
    };
    const Row rows[] = {{9, false}, {10, true}, {11, true}, {15, true}, {16, false}, {19, false}, {20, true},
                        {23, true}, {24, false}, {27, true}, {28, true}, {29, false}, {1, false}};
    for (const Row& row : rows)
    {
        th::RecordingLifecycle app;
        ScriptedNotify notify(app);
        notify.AddSupportedDevice(0x3F2A, 0x1103, KIND_HID, row.type, 0);
        testing::internal::CaptureStdout();
        notify.processAdd(UsbInterface("add"));
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string line = "**KVLog**processAdd>>" + std::to_string(row.type) + "\n";
        EXPECT_EQ(out.find(line) != std::string::npos, row.announced) << row.type << ": " << out;
        EXPECT_EQ(out.rfind("CKVBoardNotifyLinux::processAdd------\n", 0), 0u);
    }
}

// For type 12 the contact count follows the product id: 0x1104 gives 4, 0x1106 gives 6, and 0x1105
// gives 0. The count travels in the DeviceInfo, so the app's contacts list stays empty.
TEST(NotifyRecord, ContactsPerReportByProductId)
{
    struct Row
    {
        int pid;
        const char* text;
        int contacts;
    };
    // The count travels with the arriving device (the app hands it to the
    // board before its thread runs), never as a call after the start.
    const Row rows[] = {{0x1104, "1104", 4}, {0x1106, "1106", 6}, {0x1105, "1105", 0}};
    for (const Row& row : rows)
    {
        th::RecordingLifecycle app;
        ScriptedNotify notify(app);
        notify.AddSupportedDevice(0x3F2A, row.pid, KIND_HID, 12, 0);
        EXPECT_TRUE(notify.processAdd(UsbInterface("add", "3f2a", row.text)));
        ASSERT_EQ(notify.arrived.size(), 1u);
        EXPECT_EQ(notify.arrived[0].contacts, row.contacts) << row.text;
        EXPECT_TRUE(app.contacts().empty());
    }
    // Not for other board types.
    th::RecordingLifecycle app;
    ScriptedNotify notify(app);
    notify.AddSupportedDevice(0x3F2A, 0x1104, KIND_HID, 11, 0);
    EXPECT_TRUE(notify.processAdd(UsbInterface("add", "3f2a", "1104")));
    ASSERT_EQ(notify.arrived.size(), 1u);
    EXPECT_EQ(notify.arrived[0].contacts, 0);
}

// The camera entry is matched by the ids 1a2b:3c4d. It is taken only when the subsystem is
// video4linux, the product is exactly "USB 2.0 Camera" (a trailing space fails), and a node
// exists. The path handed on is then the node, not the devPath.
TEST(NotifyRecord, CameraTakesItsNodeOnlyFromTheNamedCamera)
{
    struct Row
    {
        const char* name;
        Opt subsystem;
        Opt product;
        Opt node;
        bool taken;
    };
    const Row rows[] = {
        {"NamedCamera", "video4linux", "USB 2.0 Camera", "/dev/video0", true},
        {"OtherProduct", "video4linux", "USB 2.0 Camera ", "/dev/video0", false},
        {"NoProduct", "video4linux", std::nullopt, "/dev/video0", false},
        {"UsbInterface", "usb", "USB 2.0 Camera", "/dev/video0", false},
        {"NoNode", "video4linux", "USB 2.0 Camera", std::nullopt, false},
    };
    for (const Row& row : rows)
    {
        th::RecordingLifecycle app;
        ScriptedNotify notify(app);
        notify.AddSupportedDevice(0x1A2B, 0x3C4D, KIND_CAM, 29, 0);
        UdevDeviceInfo r = Video("add", row.node);
        r.subsystem = row.subsystem;
        r.product = row.product;
        r.idVendor = "1a2b";
        r.idProduct = "3c4d";
        EXPECT_EQ(notify.processAdd(r), row.taken) << row.name;
        ASSERT_EQ(notify.arrived.size(), row.taken ? 1u : 0u) << row.name;
        if (row.taken)
        {
            EXPECT_EQ(notify.arrived[0].pDevPath, "/dev/video0");
        }
    }
}

// No table is registered: the removal still prints its banner and which field it used, the devPath
// for the USB record and the nodename for the camera record.
TEST(NotifyRecord, RemovalPrintsWhichPathItUses)
{
    th::RecordingLifecycle app;
    ScriptedNotify notify(app);
    testing::internal::CaptureStdout();
    notify.processRemove(UsbInterface("remove"));
    notify.processRemove(Video("remove", "/dev/video0"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "CKVBoardNotifyLinux::processRemove----\npDevInfo->devPath----------\n"
              "CKVBoardNotifyLinux::processRemove----\npDevInfo->nodename----------\n");
}

// The arrival itself, with devices that cannot be used.
TEST(NotifyArrival, KindWithoutDeviceClassStartsNothing)
{
    th::RecordingLifecycle app;
    CKVBoardNotifyLinux notify(app);
    DeviceInfo info = th::FakeDevice::DefaultInfo();
    // With kind 7 the arrival returns false, asks the app to create nothing, and leaves the board
    // stopped.
    info.kind = 7;
    EXPECT_FALSE(notify.OnDeviceArrived(info));
    EXPECT_TRUE(app.created().empty());
    EXPECT_FALSE(notify.IsBoardRunning());
}

TEST(NotifyArrival, RemovalOfAStoppedBoardReportsNothingStopped)
{
    th::RecordingLifecycle app;
    CKVBoardNotifyLinux notify(app);
    DeviceInfo info = th::FakeDevice::DefaultInfo();
    // With no board running the removal returns false, yet the path still reaches the app's
    // destroy exactly once.
    EXPECT_FALSE(notify.OnDeviceRemoved(info));
    EXPECT_EQ(app.destroyCalls().size(), 1u);
}

TEST(NotifyThread, StopWithoutRunAndTwice)
{
    th::RecordingLifecycle app;
    std::unique_ptr<CKVBoardNotifyBase> notify(CreateBoardNotify(app));
    ASSERT_NE(notify, nullptr);
    EXPECT_TRUE(notify->Create());
    // Stopping a notifier that never ran, and stopping it twice, must return without hanging.
    // After a stop, Run refuses to start the thread.
    notify->StopAndWait();
    notify->StopAndWait();
    EXPECT_FALSE(notify->Run());   // a stopped notifier does not start again
}
}
