/*
 * Watches USB and video devices come and go through libudev on its own thread. Entry opens a udev
 * context and the netlink monitor, walks the usb and video4linux devices already present, then
 * waits on the monitor until TestDestroy. Every device found passes through HandleDevice, which
 * keeps USB interfaces and video4linux nodes and copies their properties, and those of the parent
 * USB device, into a UdevDeviceInfo for HandleRecord. HandleRecord sends additions to processAdd,
 * which matches vendor and product id against m_arrDevInfo for OnDeviceArrived, and removals to
 * processRemove, which names the device by path for OnDeviceRemoved.
 */
#include "KVBoardNotifyLinux.h"

#include "BoardLifecycle.h"
#include "BoardList.h"
#include "KVClock.h"

#include <libudev.h>
#include <sys/select.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

CKVBoardNotifyBase* CreateBoardNotify(CBoardLifecycle& app) { return new CKVBoardNotifyLinux(app); }

namespace
{
// Keeps a null from libudev apart from an empty string.
std::optional<std::string> Text(const char* value)
{
    if (!value)
        return std::nullopt;
    return std::string(value);
}

bool Is(const std::optional<std::string>& value, const char* text) { return value && *value == text; }

bool ParseHex(const std::optional<std::string>& text, int& value)
{
    if (!text)
        return false;
    const char* start = text->c_str();
    char* end = nullptr;
    errno = 0;
    // Reads base 16 and ignores trailing characters: "0483" gives 0x483 and "12zz" gives 0x12. No
    // digits, an overflow, or a value outside 0 to 0xFFFF is refused.
    const long parsed = std::strtol(start, &end, 16);
    if (end == start || errno != 0 || parsed < 0 || parsed > 0xFFFF)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

void Flush() { std::fflush(stdout); }
}

CKVBoardNotifyLinux::CKVBoardNotifyLinux(CBoardLifecycle& app) : CKVBoardNotifyBase(app) {}

CKVBoardNotifyLinux::~CKVBoardNotifyLinux()
{
    // The thread must stop before the context and the monitor it uses are released.
    StopAndWait();
    if (m_pMonitor)
        udev_monitor_unref(m_pMonitor);
    if (m_pUdev)
        udev_unref(m_pUdev);
}

int CKVBoardNotifyLinux::Entry()
{
    if (m_pUdev)
        udev_unref(m_pUdev);
    m_pUdev = udev_new();
    // Listen before looking: a board that comes or goes while the present
    // ones are handled is then still seen.
    OpenMonitor();
    if (m_pUdev)
    {
        EnumerateWith(m_pUdev, "usb");
        EnumerateWith(m_pUdev, "video4linux");
    }
    MonitorLoop();
    return 0;
}

void CKVBoardNotifyLinux::Enumerate(const char* subsystem)
{
    // Called from the main thread: libudev objects are not shared between
    // threads, so this walk uses a context of its own.
    udev* context = udev_new();
    if (!context)
        return;
    EnumerateWith(context, subsystem);
    udev_unref(context);
}

void CKVBoardNotifyLinux::EnumerateWith(udev* context, const char* subsystem)
{
    udev_enumerate* walk = udev_enumerate_new(context);
    if (!walk)
        return;
    udev_enumerate_add_match_subsystem(walk, subsystem);
    udev_enumerate_scan_devices(walk);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(walk))
    {
        udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (!device)
            continue;
        const bool taken = HandleDevice(device, true);
        udev_device_unref(device);
        // The walk stops at the first device whose handling returns true. With m_brun set, that is
        // the first USB interface or video node under a USB device; otherwise it is the first
        // OnDeviceArrived that returns true.
        if (taken)
            break;
    }
    udev_enumerate_unref(walk);
}

int CKVBoardNotifyLinux::SelectMonitor(int fd, timeval* timeout)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    return select(fd + 1, &readable, nullptr, nullptr, timeout);
}

void CKVBoardNotifyLinux::OpenMonitor()
{
    if (m_pMonitor)
        udev_monitor_unref(m_pMonitor);
    // Without a context there is no monitor. A monitor that cannot start receiving is dropped, and
    // MonitorLoop then tries to open it once more.
    m_pMonitor = m_pUdev ? udev_monitor_new_from_netlink(m_pUdev, "udev") : nullptr;
    if (m_pMonitor && udev_monitor_enable_receiving(m_pMonitor) < 0)
    {
        udev_monitor_unref(m_pMonitor);
        m_pMonitor = nullptr;
    }
}

void CKVBoardNotifyLinux::MonitorLoop()
{
    if (!m_pMonitor)
        OpenMonitor();
    udev_monitor* monitor = m_pMonitor;
    // The loop takes the monitor over and releases it itself on exit; the member is cleared so
    // that it is not released twice.
    m_pMonitor = nullptr;
    const int fd = monitor ? udev_monitor_get_fd(monitor) : -1;
    // select cannot watch a descriptor at or above FD_SETSIZE. With no usable descriptor, the
    // thread only sleeps until it is asked to stop.
    if (fd < 0 || fd >= FD_SETSIZE)
    {
        std::printf("[Server]udev monitor not available\n");
        Flush();
        while (!TestDestroy())
            KVClock::SleepMs(MONITOR_RETRY_PAUSE_MS);
        if (monitor)
            udev_monitor_unref(monitor);
        return;
    }
    m_bMonitoring = true;
    while (!TestDestroy())
    {
        // One second and 500 microseconds, set anew each round because select may change it; the
        // timeout lets TestDestroy be checked.
        timeval timeout{1, 500};
        const int ready = SelectMonitor(fd, &timeout);
        if (ready < 0)
        {
            std::printf("select: %s\n", std::strerror(errno));
            Flush();
            // A descriptor that keeps failing must not turn this into a spin.
            KVClock::SleepMs(MONITOR_RETRY_PAUSE_MS);
            continue;
        }
        if (ready == 0)
            continue;
        udev_device* device = udev_monitor_receive_device(monitor);
        if (!device)
        {
            KVClock::SleepMs(1);
            continue;
        }
        HandleDevice(device, false);
        udev_device_unref(device);
    }
    m_bMonitoring = false;
    udev_monitor_unref(monitor);
}

bool CKVBoardNotifyLinux::HandleDevice(udev_device* device, bool bEnum)
{
    const char* subsystem = udev_device_get_subsystem(device);
    if (!subsystem)
        return false;
    const char* devtype = udev_device_get_devtype(device);
    // Only the interface of a USB device counts, not the device itself, so one board is handled
    // once for each of its interfaces.
    const bool usbInterface = std::strcmp(subsystem, "usb") == 0 && devtype && std::strcmp(devtype, "usb_interface") == 0;
    const bool video = std::strcmp(subsystem, "video4linux") == 0;
    if (!usbInterface && !video)
        return false;
    const char* action = udev_device_get_action(device);
    // By the time a removal arrives the USB device may have left sysfs: a
    // removal is matched by its path, so it needs no parent.
    const bool removal = action && std::strcmp(action, "remove") == 0;
    // The parent USB device carries idVendor, idProduct and product.
    udev_device* parent = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
    if (!parent && !removal)
        return false;

    UdevDeviceInfo record;
    record.action = Text(action);
    record.nodename = Text(udev_device_get_devnode(device));
    record.devtype = Text(devtype);
    record.subsystem = Text(subsystem);
    record.devPath = Text(udev_device_get_devpath(device));
    if (parent)
    {
        record.idProduct = Text(udev_device_get_sysattr_value(parent, "idProduct"));
        record.idVendor = Text(udev_device_get_sysattr_value(parent, "idVendor"));
        record.product = Text(udev_device_get_sysattr_value(parent, "product"));
    }
    return HandleRecord(record, bEnum);
}

bool CKVBoardNotifyLinux::HandleRecord(const UdevDeviceInfo& record, bool bEnum)
{
    const bool running = m_brun;
    std::printf("m_brun:%d bEnum:%d\n", running ? 1 : 0, bEnum ? 1 : 0);
    Flush();
    if (running)
        return Is(record.action, "remove") ? processRemove(record) : true;
    if (Is(record.action, "add") || bEnum)
        return processAdd(record);
    return true;
}

bool CKVBoardNotifyLinux::processAdd(const UdevDeviceInfo& record)
{
    std::printf("CKVBoardNotifyLinux::processAdd------\n");
    Flush();
    int pid = 0;
    int vid = 0;
    if (!ParseHex(record.idProduct, pid) || !ParseHex(record.idVendor, vid))
        return false;
    const DeviceInfo* entry = nullptr;
    // The first entry with this vendor and product id wins.
    for (const DeviceInfo& candidate : m_arrDevInfo)
        if (candidate.pid == pid && candidate.vid == vid)
        {
            entry = &candidate;
            break;
        }
    if (!entry)
        return false;

    DeviceInfo info = *entry;
    const BoardTypeFacts* facts = FindBoardType(info.type);
    if (facts && facts->arrivalLine)
    {
        std::printf("**KVLog**processAdd>>%d\n", info.type);
        Flush();
    }
    if (info.kind == KIND_CAM)
    {
        // A camera's path is its video node, taken only from a video4linux event whose USB device
        // calls itself "USB 2.0 Camera". Other boards use the devpath, which is what processRemove
        // matches. When neither applies, the entry's own path stays, and an empty path ends with
        // false.
        if (Is(record.subsystem, "video4linux") && Is(record.product, "USB 2.0 Camera") && record.nodename)
            info.pDevPath = *record.nodename;
    }
    else if (record.devPath)
        info.pDevPath = *record.devPath;
    if (info.pDevPath.empty())
        return false;

    // The count goes with the device, so the board has it before its
    // thread reads the first report.
    info.contacts = ProductContactCount(info.type, info.pid);
    return OnDeviceArrived(info);
}

bool CKVBoardNotifyLinux::processRemove(const UdevDeviceInfo& record)
{
    std::printf("CKVBoardNotifyLinux::processRemove----\n");
    Flush();
    DeviceInfo info;
    // Makes the same choice as processAdd: the video node for a video4linux device, otherwise the
    // devpath.
    if (record.nodename && Is(record.subsystem, "video4linux"))
    {
        std::printf("pDevInfo->nodename----------\n");
        info.pDevPath = *record.nodename;
    }
    else if (record.devPath)
    {
        std::printf("pDevInfo->devPath----------\n");
        info.pDevPath = *record.devPath;
    }
    else
        return false;
    Flush();
    return OnDeviceRemoved(info);
}
