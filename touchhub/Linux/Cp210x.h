#pragma once

// The serial-bridge calls of the device layer, over the kernel's USB-serial
// tty. Results: handles are null on failure; the others return 0 (or a byte
// count) on success and -1 on failure.
struct cp210x_device;

// The first tty whose USB device has this vendor and product id.
cp210x_device* cp210x_open(int vid, int pid, int reserved);
// A given tty node (tests use a pseudo-terminal).
cp210x_device* cp210x_open_path(const char* path);
void cp210x_close(cp210x_device* dev);

// The kernel driver enables the bridge's interface on open: always 0.
int cp210x_set_IFC(cp210x_device* dev, int enable);
// Control flags in the Linux c_cflag encoding.
int cp210x_get_termios(cp210x_device* dev, unsigned int* flags);
// Applies the flags and the speed in bits per second; an unknown speed keeps
// the speed bits of flags and gives -1.
int cp210x_set_termios(cp210x_device* dev, unsigned int flags, int speed);

// Waits at most CP210X_READ_TIMEOUT_MS for length bytes; returns what
// arrived (0 on time-out), -1 when the line failed with nothing read.
int cp210x_read(cp210x_device* dev, unsigned char* buffer, int length);
// The same with a wait of its own (0: only what has arrived already).
int cp210x_read_timeout(cp210x_device* dev, unsigned char* buffer, int length, int timeoutMs);
int cp210x_write(cp210x_device* dev, const unsigned char* data, int length);
// 1 once a read found the line hung up (POLLHUP, end of file) or the device
// gone (ENODEV); 0 while failures are the passing kind.
int cp210x_hung_up(cp210x_device* dev);

constexpr int CP210X_READ_TIMEOUT_MS = 500;
