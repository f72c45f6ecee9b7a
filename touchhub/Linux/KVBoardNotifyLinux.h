#pragma once

#include "KVBoardNotifyBase.h"

#include <optional>
#include <string>

struct timeval;
struct udev;
struct udev_device;
struct udev_monitor;

// What the udev side keeps of one event or enumerated device. Empty
// optionals stand for values udev does not have.
struct UdevDeviceInfo
{
    std::optional<std::string> subsystem;
    std::optional<std::string> devtype;
    std::optional<std::string> nodename;
    std::optional<std::string> action;
    std::optional<std::string> idProduct;   // of the parent USB device
    std::optional<std::string> idVendor;    // of the parent USB device
    std::optional<std::string> product;     // of the parent USB device
    std::optional<std::string> devPath;
};

// Hot-plug over libudev: enumeration at start, then the netlink monitor.
class CKVBoardNotifyLinux : public CKVBoardNotifyBase
{
public:
    explicit CKVBoardNotifyLinux(CBoardLifecycle& app);
    ~CKVBoardNotifyLinux() override;

    void Enumerate(const char* subsystem) override;

    // The dispatch of one record (HandleDevice step 5 on); public for tests.
    bool HandleRecord(const UdevDeviceInfo& record, bool bEnum);
    bool processAdd(const UdevDeviceInfo& record);
    bool processRemove(const UdevDeviceInfo& record);

    // The monitor is receiving events (tests wait for it before sending some).
    bool IsMonitoring() const { return m_bMonitoring.load(); }

    // Pause after a failed select, and while no monitor is available.
    static constexpr int MONITOR_RETRY_PAUSE_MS = 250;

protected:
    int Entry() override;
    void MonitorLoop();
    // The wait for the monitor descriptor (select); a seam for tests.
    virtual int SelectMonitor(int fd, timeval* timeout);

private:
    bool HandleDevice(udev_device* device, bool bEnum);
    void EnumerateWith(udev* context, const char* subsystem);
    void OpenMonitor();

    udev* m_pUdev = nullptr;
    udev_monitor* m_pMonitor = nullptr;   // opened by Entry, taken over by MonitorLoop
    std::atomic<bool> m_bMonitoring{false};
};
