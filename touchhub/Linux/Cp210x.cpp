/*
 * Implements the serial-bridge calls over an ordinary tty. cp210x_open finds the node through udev
 * by the USB vendor and product id, and cp210x_open_path opens it and makes it raw. The handle
 * owns the descriptor until cp210x_close. Reads and writes are non-blocking calls driven by poll
 * against a deadline. A read that meets end of file or a vanished device sets the flag
 * cp210x_hung_up reports.
 */
#include "Cp210x.h"

#include <libudev.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

struct cp210x_device
{
    int fd = -1;
    bool hungUp = false;
};

namespace
{
using Clock = std::chrono::steady_clock;

// sysfs ids are hex without a prefix, so "00ff" parses as 255. Null text, or text with no hex
// digit, never matches.
bool HexEquals(const char* text, int value)
{
    if (!text)
        return false;
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 16);
    return end != text && parsed == value;
}

// Never negative: a passed deadline gives 0, which makes poll return at once.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

struct SpeedEntry
{
    int baud;
    speed_t speed;
};

const SpeedEntry kSpeeds[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {500000, B500000}, {921600, B921600},
};

bool SpeedOf(int baud, speed_t& speed)
{
    for (const SpeedEntry& e : kSpeeds)
        if (e.baud == baud)
        {
            speed = e.speed;
            return true;
        }
    return false;
}
}

cp210x_device* cp210x_open_path(const char* path)
{
    if (!path || !*path)
        return nullptr;
    // O_NONBLOCK makes read and write return EAGAIN instead of blocking, which the poll loops rely
    // on. O_NOCTTY keeps the port from becoming the controlling terminal.
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
    {
        ::close(fd);
        return nullptr;
    }
    // Reports are binary: no line discipline. The control flags stay as
    // they are until set_termios.
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // A read returns whatever is buffered, possibly nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &tio);
    // Discards bytes queued before the open.
    tcflush(fd, TCIOFLUSH);
    auto* dev = new cp210x_device;
    dev->fd = fd;
    return dev;
}

cp210x_device* cp210x_open(int vid, int pid, int)
{
    udev* context = udev_new();
    if (!context)
        return nullptr;
    cp210x_device* dev = nullptr;
    udev_enumerate* walk = udev_enumerate_new(context);
    if (walk)
    {
        udev_enumerate_add_match_subsystem(walk, "tty");
        udev_enumerate_scan_devices(walk);
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(walk))
        {
            udev_device* tty = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
            if (!tty)
                continue;
            udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device");
            const char* node = udev_device_get_devnode(tty);
            if (usb && node && HexEquals(udev_device_get_sysattr_value(usb, "idVendor"), vid)
                && HexEquals(udev_device_get_sysattr_value(usb, "idProduct"), pid))
                dev = cp210x_open_path(node);
            udev_device_unref(tty);
            if (dev)
                break;
        }
        udev_enumerate_unref(walk);
    }
    udev_unref(context);
    return dev;
}

void cp210x_close(cp210x_device* dev)
{
    if (!dev)
        return;
    if (dev->fd >= 0)
        ::close(dev->fd);
    delete dev;
}

int cp210x_set_IFC(cp210x_device* dev, int) { return dev ? 0 : -1; }

int cp210x_get_termios(cp210x_device* dev, unsigned int* flags)
{
    termios tio{};
    if (!dev || !flags || tcgetattr(dev->fd, &tio) != 0)
        return -1;
    *flags = tio.c_cflag;
    return 0;
}

int cp210x_set_termios(cp210x_device* dev, unsigned int flags, int speed)
{
    termios tio{};
    if (!dev || tcgetattr(dev->fd, &tio) != 0)
        return -1;
    // The flags replace c_cflag whole. On Linux the speed bits live there too, so for an unknown
    // speed those in flags stand.
    tio.c_cflag = flags;
    speed_t s = 0;
    const bool known = SpeedOf(speed, s);
    if (known)
    {
        cfsetospeed(&tio, s);
        cfsetispeed(&tio, s);
    }
    if (tcsetattr(dev->fd, TCSANOW, &tio) != 0)
        return -1;
    return known ? 0 : -1;
}

int cp210x_read(cp210x_device* dev, unsigned char* buffer, int length)
{
    return cp210x_read_timeout(dev, buffer, length, CP210X_READ_TIMEOUT_MS);
}

int cp210x_read_timeout(cp210x_device* dev, unsigned char* buffer, int length, int timeoutMs)
{
    if (!dev || !buffer || length < 0)
        return -1;
    // A non-positive timeout makes the deadline now, so polls wait 0 and only bytes already
    // waiting are taken.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    int got = 0;
    while (got < length)
    {
        const int wait = RemainingMs(deadline);
        pollfd p{dev->fd, POLLIN, 0};
        // Each poll waits only the time remaining, so partial reads together stay within
        // timeoutMs.
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            return got > 0 ? got : -1;
        }
        if (ready == 0)
            break;
        const ssize_t n = ::read(dev->fd, buffer + got, static_cast<size_t>(length - got));
        if (n > 0)
            got += static_cast<int>(n);
        else if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        else
        {
            // read returning 0 after poll reported readable is end of file on the tty.
            if (n == 0 || errno == ENODEV || (p.revents & (POLLHUP | POLLNVAL)))
                dev->hungUp = true;
            return got > 0 ? got : -1;
        }
    }
    return got;
}

int cp210x_write(cp210x_device* dev, const unsigned char* data, int length)
{
    if (!dev || !data || length < 0)
        return -1;
    // On EAGAIN, poll waits for output room until 500 ms after the call began. Any other failure
    // returns the partial count, or -1 if nothing was sent.
    const auto deadline = Clock::now() + std::chrono::milliseconds(CP210X_READ_TIMEOUT_MS);
    int sent = 0;
    while (sent < length)
    {
        const ssize_t n = ::write(dev->fd, data + sent, static_cast<size_t>(length - sent));
        if (n > 0)
        {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
        {
            const int wait = RemainingMs(deadline);
            pollfd p{dev->fd, POLLOUT, 0};
            if (wait > 0 && ::poll(&p, 1, wait) >= 0)
                continue;
        }
        return sent > 0 ? sent : -1;
    }
    return sent;
}

int cp210x_hung_up(cp210x_device* dev) { return dev && dev->hungUp ? 1 : 0; }
