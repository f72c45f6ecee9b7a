/*
 * Builds umockdev testbeds that stand in for USB boards in tests. Each Add method writes a
 * sysfs/udev description as text and hands it to umockdev_testbed_add_from_string. It returns the
 * interface path without the /sys prefix, which Uevent, SetProperty and Remove add back. For a HID
 * board, the hidraw node first gets an OnIoctl handler that serves the report descriptor from
 * kDescriptor and appends each feature report it receives to m_features under m_mutex; Features
 * copies that list out under the same lock. HangUp and ReadExactly are free helpers for the test
 * end of a node.
 */
#include "UmockBoard.h"

#include <umockdev.h>

#include <linux/hidraw.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace th
{
namespace
{
// A vendor-defined collection with 63-byte input and output reports.
const unsigned char kDescriptor[] = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
    0x95, 0x3F, 0x09, 0x01, 0x81, 0x02, 0x95, 0x3F, 0x09, 0x01, 0x91, 0x02, 0xC0,
};

// Gives lower-case hex of n bytes, two digits each with no separator. b holds two digits plus the
// terminator, so {0x06, 0xFF} gives "06ff".
std::string Hex(const unsigned char* bytes, size_t n)
{
    std::string out;
    char b[3];
    for (size_t i = 0; i < n; ++i)
    {
        std::snprintf(b, sizeof(b), "%02x", bytes[i]);
        out += b;
    }
    return out;
}

// Masks v to its low 16 bits and zero-pads it to four lower-case digits: 0x1D2C gives "1d2c", and
// 0x11D2C also gives "1d2c".
std::string Hex4(int v)
{
    char b[8];
    std::snprintf(b, sizeof(b), "%04x", v & 0xFFFF);
    return b;
}

// Upper-cases only a to f, which covers every letter Hex4 can produce; other characters pass
// through unchanged.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Parent of every USB device the Add methods create, so boards in one testbed differ only by port.
const char* kUsbRoot = "/devices/pci0000:00/0000:00:14.0/usb1";
}

// Looks for the library name anywhere in LD_PRELOAD, so a preload list with other entries still
// counts.
bool UmockdevPreloaded()
{
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload");
}

UmockBoard::UmockBoard() { m_tb = umockdev_testbed_new(); }

// Handlers are released before the testbed they were attached to.
UmockBoard::~UmockBoard()
{
    for (UMockdevIoctlBase* h : m_handlers)
        g_object_unref(h);
    if (m_tb)
        g_object_unref(m_tb);
}

// Returns the interface path, or an empty string after printing the umockdev error. The text holds
// four records separated by blank lines: the USB device, its interface, the hid device with the
// descriptor as hex, and the hidraw node.
std::string UmockBoard::AddHidBoard(int vid, int pid, const std::string& port, int hidrawIndex, bool withProduct)
{
    const std::string usb = std::string(kUsbRoot) + "/" + port;
    const std::string intf = usb + "/" + port + ":1.0";
    // With vid 0x1D2C, pid 0x0A0B, port "1-1" and index 0, the hid directory is
    // ".../usb1/1-1/1-1:1.0/0003:1D2C:0A0B.0001" and the node is hidraw0.
    const std::string hidName = "0003:" + Upper(Hex4(vid)) + ":" + Upper(Hex4(pid)) + ".000" + std::to_string(hidrawIndex + 1);
    const std::string hid = intf + "/" + hidName;
    const std::string node = "hidraw" + std::to_string(hidrawIndex);
    std::string text;
    text += "P: " + usb + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
    text += "A: idVendor=" + Hex4(vid) + "\nA: idProduct=" + Hex4(pid) + "\nA: bcdDevice=0100\n";
    text += "A: manufacturer=Test Maker\n";
    // Leaving out the product attribute lets a test present a board with no product string.
    if (withProduct)
        text += "A: product=Test Board\n";
    text += "\n";
    text += "P: " + intf + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceNumber=00\n\n";
    text += "P: " + hid + "\nE: SUBSYSTEM=hid\nE: HID_ID=0003:0000" + Upper(Hex4(vid)) + ":0000" + Upper(Hex4(pid)) + "\n";
    text += "E: HID_NAME=Test Board\nE: HID_UNIQ=\nH: report_descriptor=" + Hex(kDescriptor, sizeof(kDescriptor)) + "\n\n";
    text += "P: " + hid + "/hidraw/" + node + "\nN: " + node + "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/" + node + "\n";
    // Seen from the node's directory, the link climbs back to the interface and names the hid
    // device directory.
    text += "A: dev=247:" + std::to_string(hidrawIndex) + "\nL: device=../../../" + hidName + "\n";
    // The node answers its ioctls before it exists: adding it sends "add"
    // at once, and a running monitor may open it before this call returns.
    AttachHidIoctl("/dev/" + node);
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(m_tb, text.c_str(), &error))
    {
        std::fprintf(stderr, "umockdev: %s\n", error ? error->message : "?");
        if (error)
            g_error_free(error);
        return {};
    }
    return intf;
}

std::string UmockBoard::AddInterface(const std::string& port, int number)
{
    // For port "1-1" and number 1 this gives ".../1-1/1-1:1.1" with bInterfaceNumber=01. Unlike
    // the other Add methods, a failure returns an empty string without printing.
    const std::string intf = std::string(kUsbRoot) + "/" + port + "/" + port + ":1." + std::to_string(number);
    const std::string text = "P: " + intf + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceNumber=0"
                             + std::to_string(number) + "\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(m_tb, text.c_str(), &error))
    {
        if (error)
            g_error_free(error);
        return {};
    }
    return intf;
}

std::string UmockBoard::AddSerialBridge(int vid, int pid, const std::string& port)
{
    const std::string usb = std::string(kUsbRoot) + "/" + port;
    const std::string intf = usb + "/" + port + ":1.0";
    std::string text;
    text += "P: " + usb + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
    text += "A: idVendor=" + Hex4(vid) + "\nA: idProduct=" + Hex4(pid) + "\nA: product=Serial Bridge\n\n";
    text += "P: " + intf + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceNumber=00\n\n";
    // The node name is fixed at ttyUSB0 whatever the port or ids.
    text += "P: " + intf + "/ttyUSB0\nE: SUBSYSTEM=usb-serial\n\n";
    text += "P: " + intf + "/ttyUSB0/tty/ttyUSB0\nN: ttyUSB0\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/ttyUSB0\nA: dev=188:0\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(m_tb, text.c_str(), &error))
    {
        std::fprintf(stderr, "umockdev: %s\n", error ? error->message : "?");
        if (error)
            g_error_free(error);
        return {};
    }
    return intf;
}

// Returns umockdev's descriptor for the node, the end the test reads and writes.
int UmockBoard::DevFd(const std::string& node) { return umockdev_testbed_get_dev_fd(m_tb, node.c_str()); }

void UmockBoard::Uevent(const std::string& devPath, const char* action)
{
    // devPath is the udev form returned by the Add methods; the testbed wants the sysfs path,
    // hence the prefix.
    umockdev_testbed_uevent(m_tb, (SysPrefix() + devPath).c_str(), action);
}

void UmockBoard::SetProperty(const std::string& devPath, const char* name, const char* value)
{
    umockdev_testbed_set_property(m_tb, (SysPrefix() + devPath).c_str(), name, value);
}

void UmockBoard::Remove(const std::string& devPath) { umockdev_testbed_remove_device(m_tb, (SysPrefix() + devPath).c_str()); }

std::vector<std::vector<unsigned char>> UmockBoard::Features() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copied under the lock because OnIoctl appends to the same list whenever a feature report
    // arrives.
    return m_features;
}

void UmockBoard::AttachHidIoctl(const std::string& node)
{
    UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(&UmockBoard::OnIoctl), this);
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(m_tb, node.c_str(), handler, &error))
    {
        std::fprintf(stderr, "umockdev ioctl: %s\n", error ? error->message : "?");
        if (error)
            g_error_free(error);
    }
    // Kept even when attaching failed, so the destructor releases every handler created.
    m_handlers.push_back(handler);
}

// Returning TRUE means the request was completed here; FALSE leaves it unhandled. Each branch
// resolves the caller's argument memory at offset 0 for the size it needs. A resolve failure
// clears the error and returns FALSE.
int UmockBoard::OnIoctl(UMockdevIoctlBase*, void* clientPtr, void* selfPtr)
{
    auto* client = static_cast<UMockdevIoctlClient*>(clientPtr);
    auto* self = static_cast<UmockBoard*>(selfPtr);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    GError* error = nullptr;
    if (request == HIDIOCGRDESCSIZE)
    {
        UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(int), &error);
        if (!data)
        {
            g_clear_error(&error);
            return FALSE;
        }
        // The caller receives the byte count of kDescriptor as an int.
        const int size = sizeof(kDescriptor);
        std::memcpy(data->data, &size, sizeof(size));
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(data);
        return TRUE;
    }
    if (request == HIDIOCGRDESC)
    {
        // Resolves the whole hidraw_report_descriptor, so both its size field and its value buffer
        // are written back to the caller.
        UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(hidraw_report_descriptor), &error);
        if (!data)
        {
            g_clear_error(&error);
            return FALSE;
        }
        auto* desc = reinterpret_cast<hidraw_report_descriptor*>(data->data);
        desc->size = sizeof(kDescriptor);
        std::memcpy(desc->value, kDescriptor, sizeof(kDescriptor));
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(data);
        return TRUE;
    }
    // The 'H' request numbered 6: its size field gives the length n, those n bytes become one
    // entry of m_features, and the call completes with n as its result.
    if (_IOC_TYPE(request) == 'H' && _IOC_NR(request) == 6)
    {
        const size_t n = _IOC_SIZE(request);
        UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, n, &error);
        if (!data)
        {
            g_clear_error(&error);
            return FALSE;
        }
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            self->m_features.emplace_back(data->data, data->data + n);
        }
        umockdev_ioctl_client_complete(client, static_cast<long>(n), 0);
        g_object_unref(data);
        return TRUE;
    }
    if (error)
        g_error_free(error);
    return FALSE;
}

bool HangUp(int ptm)
{
    // dup2 drops ptm's reference to the pty master and leaves ptm open on /dev/null, so the owner
    // can still close ptm later without hitting an unrelated descriptor.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return false;
    const bool ok = ::dup2(null, ptm) >= 0;
    ::close(null);
    return ok;
}

// Polls in 50 ms slices and counts only slices with nothing to read toward timeoutMs. With the
// default 2000 ms, that allows up to 40 empty polls, and time spent reading comes on top. End of
// file or a read error stops early; each read asks for at most 256 bytes and never past n.
std::vector<unsigned char> ReadExactly(int fd, size_t n, int timeoutMs)
{
    std::vector<unsigned char> out;
    unsigned char buf[256];
    int waited = 0;
    while (out.size() < n && waited < timeoutMs)
    {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, 50);
        if (r <= 0)
        {
            waited += 50;
            continue;
        }
        const size_t want = std::min(n - out.size(), sizeof(buf));
        const ssize_t got = ::read(fd, buf, want);
        if (got <= 0)
            break;
        out.insert(out.end(), buf, buf + got);
    }
    return out;
}
}
