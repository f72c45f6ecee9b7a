#pragma once

// The whole service as a separate process: touchhub under X with an
// emulated NUK board, a UDP peer standing in for the whiteboard application,
// and the X pointer read back. Used by the end-to-end test and the latency
// benchmark; it needs no test framework.
#include "PointI.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

typedef struct _XDisplay Display;
class CConversionBase;

namespace e2e
{
using Bytes = std::vector<unsigned char>;

// A 64-byte NUK input report (report id 0x05, two contacts).
struct Contact
{
    int status = 0;
    int id = 1;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};
Bytes NukReport(const Contact& c1, const Contact& c2 = Contact{0, 2});
inline Bytes Down(int x, int y, int w = 30, int h = 30) { return NukReport({7, 1, x, y, w, h}); }
inline Bytes Up(int x, int y) { return NukReport({0, 1, x, y, 0, 0}); }
// A pen-tray key report (code 0x0A to 0x0D in byte 1).
inline Bytes TrayKey(int code) { return NukReport({code, 0, 0, 0, 0, 0}); }

// The shipped settings file with one attribute changed (key element of the
// section); unchanged when the section, key or attribute is not there.
std::string SetAttribute(const std::string& xml, const std::string& section, const std::string& key,
                         const std::string& attr, const std::string& value);
std::string ShippedConfig();   // Config/config.xml of the source tree
int FreeTcpPort();             // a loopback port nobody listens on right now

// A fresh folder with Config/config.xml; the process works in it while it lives.
class WorkFolder
{
public:
    explicit WorkFolder(const std::string& xml);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::string& path() const { return m_path; }
    std::string ConfigText() const;

private:
    std::string m_path;
    std::string m_oldCwd;
};

// A child process (the current folder and environment are inherited) whose
// standard output and error are collected. It is killed when the thread that
// started it ends: start it from the test's main thread.
class Process
{
public:
    explicit Process(const std::vector<std::string>& argv);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return m_pid; }
    bool WaitFor(const std::string& text, int times = 1, int ms = 20000);
    int Count(const std::string& text);
    std::string Output();
    std::string Tail(size_t n = 3000);
    // Writes one line to the child's standard input.
    void Send(const std::string& line);
    // Waits for the child to end by itself; its exit code, -1 on a signal or time-out.
    int WaitExit(int ms = 20000);
    // SIGTERM, then SIGKILL after 10 s; the exit code (-1 when killed).
    int Terminate();
    // User + system CPU time so far, in clock ticks (/proc/<pid>/stat).
    long CpuTicks() const;
    bool Running();

private:
    int CountLocked(const std::string& text) const;
    void ReadLoop();
    bool Reap(int options);

    pid_t m_pid = -1;
    int m_out = -1;
    int m_in = -1;
    int m_status = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::string m_text;
    bool m_bEnded = false;   // the reader has met the end of the output
};

// The whiteboard application's end of the UDP link: receives on 10000,
// sends to the service's 9999.
class UdpPeer
{
public:
    UdpPeer();
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;
    bool ok() const { return m_fd >= 0; }
    bool WaitFor(const std::string& datagram, int times = 1, int ms = 20000);
    // A datagram that begins with prefix, whatever follows.
    bool WaitForPrefix(const std::string& prefix, int ms = 20000);
    int Count(const std::string& datagram);
    std::vector<std::string> Datagrams();
    void Send(const std::string& datagram);

private:
    void ReadLoop();
    bool WaitUntil(const std::function<bool(const std::vector<std::string>&)>& got, int ms);
    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_got;
};

// The application's end of the dual link: accepts connections one after the
// other and counts the 20-byte records.
class DualPeer
{
public:
    DualPeer();
    ~DualPeer();
    DualPeer(const DualPeer&) = delete;
    DualPeer& operator=(const DualPeer&) = delete;
    int port() const { return m_port; }
    int Connections();
    int Records();
    bool WaitRecords(int n, int ms = 20000);
    // At least `connections` were accepted and every one has been closed.
    bool WaitAllClosed(int connections, int ms = 20000);
    bool AllPointerRecords();   // every record starts with -1, -1 and a command 0..3
    bool WaitConnections(int n, int ms = 20000);
    using Record = std::array<std::int32_t, 5>;
    std::vector<Record> RecordList();   // every record so far, in arrival order

private:
    void Loop();
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_connections = 0;
    int m_open = 0;
    std::vector<std::int32_t> m_fields;
    bool m_bad = false;
};

// The X pointer as the server sees it.
class PointerProbe
{
public:
    PointerProbe();
    ~PointerProbe();
    PointerProbe(const PointerProbe&) = delete;
    PointerProbe& operator=(const PointerProbe&) = delete;
    bool ok() const { return m_display != nullptr; }
    struct State
    {
        int x = -1;
        int y = -1;
        bool button1 = false;
    };
    State Query();
    // Polls until the pointer is at p with button 1 as given; the last state seen.
    bool WaitAt(PointI p, bool button1, State* last = nullptr, int ms = 10000);
    void Warp(int x, int y);
    int Width() const { return m_w; }
    int Height() const { return m_h; }

private:
    Display* m_display = nullptr;
    int m_w = 0;
    int m_h = 0;
};

// The calibration read from the settings file in the current folder, applied
// with the service's own conversion code on a screen of w x h.
class Mapping
{
public:
    Mapping(int w, int h, const char* workType = "KVBoardWorkNUK");
    ~Mapping();
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    PointI Convert(double x, double y);

private:
    CConversionBase* m_conv = nullptr;
};

std::string Hex(const Bytes& bytes);
}
