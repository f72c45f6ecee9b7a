#pragma once

#include <mutex>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;

namespace th
{
// True when the umockdev preload is in force (checked without asking
// umockdev, which would cache a "no" before the first testbed exists).
bool UmockdevPreloaded();

// An emulated sysfs with the boards a test needs. Each object is its own
// testbed; the hidraw nodes answer the descriptor ioctls that hid_open needs
// and record feature reports.
class UmockBoard
{
public:
    UmockBoard();
    ~UmockBoard();
    UmockBoard(const UmockBoard&) = delete;
    UmockBoard& operator=(const UmockBoard&) = delete;

    // USB device usb1/<port> with vid:pid, interface <port>:1.0, its hid
    // device and /dev/hidraw<index>. Returns the interface's udev device path
    // ("/devices/...", as udev reports it).
    std::string AddHidBoard(int vid, int pid, const std::string& port = "1-1", int hidrawIndex = 0,
                            bool withProduct = true);
    // A second interface <port>:1.1 (no hidraw) of an existing board.
    std::string AddInterface(const std::string& port, int number);
    // USB-serial bridge vid:pid at <port> with /dev/ttyUSB0.
    std::string AddSerialBridge(int vid, int pid, const std::string& port = "1-2");

    // The test end of a device node (pty master).
    int DevFd(const std::string& node);
    void Uevent(const std::string& devPath, const char* action);
    void SetProperty(const std::string& devPath, const char* name, const char* value);
    void Remove(const std::string& devPath);

    std::vector<std::vector<unsigned char>> Features() const;

    UMockdevTestbed* testbed() const { return m_tb; }

    static std::string SysPrefix() { return "/sys"; }

private:
    void AttachHidIoctl(const std::string& node);
    static int OnIoctl(UMockdevIoctlBase* handler, void* client, void* self);

    UMockdevTestbed* m_tb = nullptr;
    std::vector<UMockdevIoctlBase*> m_handlers;
    mutable std::mutex m_mutex;
    std::vector<std::vector<unsigned char>> m_features;
};

// Reads exactly n bytes from fd within timeoutMs; what arrived.
std::vector<unsigned char> ReadExactly(int fd, size_t n, int timeoutMs = 2000);

// The board goes: its end of the pty (ptm) becomes /dev/null, so the node
// hangs up under whoever reads it. False when that could not be done.
bool HangUp(int ptm);
}
