// Latency of the whole service: from a NUK report becoming readable on the
// emulated board to the X pointer having moved to its converted point,
// 1,000 reports at 200 reports/s, and touchhub's CPU time per report.
// Its floor: the same board, X server and measurement, with the reports read
// by a bare loop (hidapi read, decode, convert, one XTest motion, flush).
//
// Runs by itself: it adds the umockdev preload and re-executes when that is
// missing, and starts a private Xvfb when no DISPLAY is set.
#include "E2EHarness.h"
#include "NukDecoder.h"
#include "UmockBoard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <hidapi/hidapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace
{
const int kReports = 1000;
const int kRatePerSecond = 200;

bool EnsurePreload(char** argv)
{
    if (th::UmockdevPreloaded())
        return true;
    const char* old = std::getenv("LD_PRELOAD");
    std::string preload = "libumockdev-preload.so.0";
    if (old && *old)
        preload += std::string(":") + old;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror("re-executing with the umockdev preload");
    return false;
}

// A private X server when none is given; killed at the end.
pid_t StartXvfb()
{
    if (std::getenv("DISPLAY"))
        return 0;
    for (int n = 200; n < 300; ++n)
    {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        struct stat st;
        if (stat(lock.c_str(), &st) == 0)
            continue;
        const std::string display = ":" + std::to_string(n);
        const pid_t pid = fork();
        if (pid == 0)
        {
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        setenv("DISPLAY", display.c_str(), 1);
        for (int i = 0; i < 100; ++i)
        {
            if (Display* d = XOpenDisplay(nullptr))
            {
                XCloseDisplay(d);
                std::printf("private Xvfb on %s\n", display.c_str());
                return pid;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        unsetenv("DISPLAY");
    }
    return -1;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

struct Series
{
    std::vector<double> us;
    int missed = 0;
    double elapsed = 0;
};

// Writes each report when it is due and waits for the pointer at its point.
Series Measure(int ptm, PointerProbe& x, const std::vector<std::pair<int, int>>& raw, const std::vector<PointI>& want)
{
    Series out;
    const auto begin = Clock::now();
    const auto period = std::chrono::microseconds(1000000 / kRatePerSecond);
    for (int i = 0; i < kReports; ++i)
    {
        std::this_thread::sleep_until(begin + i * period);
        const Bytes report = Down(raw[static_cast<size_t>(i)].first, raw[static_cast<size_t>(i)].second);
        const auto t0 = Clock::now();
        if (write(ptm, report.data(), report.size()) != static_cast<ssize_t>(report.size()))
        {
            std::perror("report");
            out.missed += kReports - i;
            break;
        }
        const PointI target = want[static_cast<size_t>(i)];
        bool seen = false;
        while (Clock::now() - t0 < std::chrono::seconds(1))
        {
            const PointerProbe::State s = x.Query();
            if (s.x == target.x && s.y == target.y)
            {
                seen = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        const auto t1 = Clock::now();
        if (seen)
            out.us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        else
            ++out.missed;
    }
    out.elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    return out;
}

void Print(const char* who, const Series& s)
{
    std::printf("%s: report readable -> X pointer moved: median %.0f us, p99 %.0f us, max %.0f us (%zu measured, %d missed)\n",
                who, Percentile(s.us, 0.5), Percentile(s.us, 0.99), Percentile(s.us, 1.0), s.us.size(), s.missed);
}

// The least a driver must do per report, on its own thread.
class BareLoop
{
public:
    BareLoop(int w, int h) : m_map(w, h) {}
    ~BareLoop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_dev)
            hid_close(m_dev);
        if (m_display)
            XCloseDisplay(m_display);
    }
    BareLoop(const BareLoop&) = delete;
    BareLoop& operator=(const BareLoop&) = delete;

    bool Start()
    {
        m_display = XOpenDisplay(nullptr);
        m_dev = hid_open_path("/dev/hidraw0");
        if (!m_display || !m_dev)
        {
            std::fprintf(stderr, "the floor loop could not open %s\n", m_display ? "/dev/hidraw0" : "the display");
            return false;
        }
        unsigned char buf[NUK_REPORT_LEN];
        while (hid_read_timeout(m_dev, buf, sizeof(buf), 0) > 0)
        {
        }   // what touchhub left unread
        m_thread = std::thread([this] { Loop(); });
        return true;
    }

private:
    void Loop()
    {
        unsigned char buf[NUK_REPORT_LEN];
        while (!m_stop)
        {
            const int n = hid_read_timeout(m_dev, buf, sizeof(buf), 100);
            BoardFrame frame;
            if (n <= 0 || !DecodeNukReport(buf, n, frame))
                continue;
            const PointI p = m_map.Convert(frame.contacts[0].x, frame.contacts[0].y);
            XTestFakeMotionEvent(m_display, DefaultScreen(m_display), p.x, p.y, 0);
            XFlush(m_display);
        }
    }

    Mapping m_map;
    Display* m_display = nullptr;
    hid_device* m_dev = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

int Run()
{
    std::signal(SIGHUP, SIG_IGN);   // the hidraw pty's hangups
    PointerProbe x;
    if (!x.ok())
    {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const int port = FreeTcpPort();
    std::string xml = ShippedConfig();
    if (xml.empty())
    {
        std::fprintf(stderr, "the shipped Config/config.xml was not found\n");
        return 1;
    }
    xml = SetAttribute(xml, "Global", "port", "num", std::to_string(port));
    // Every report moves the pointer straight to its converted point.
    xml = SetAttribute(xml, "KVBoardWorkNUK", "DriverSet", "GESTURE_T", "0");
    xml = SetAttribute(xml, "KVBoardWorkNUK", "Constants", "RC1", "1.0");
    xml = SetAttribute(xml, "KVBoardWorkNUK", "Constants", "RC2", "0");
    WorkFolder folder(xml);
    UdpPeer udp;   // the whiteboard application's end; optional for the figures

    th::UmockBoard board;
    if (board.AddHidBoard(0x3F2A, 0x1103).empty())
        return 1;
    const int ptm = board.DevFd("/dev/hidraw0");
    Process service({TH_TOUCHHUB_PROGRAM});
    if (!service.WaitFor("nuk entry"))
    {
        std::fprintf(stderr, "touchhub did not start the NUK board:\n%s\n", service.Tail().c_str());
        return 1;
    }
    th::ReadExactly(ptm, 64, 2000);   // the start report

    // A zig-zag whose consecutive screen points all differ.
    Mapping map(x.Width(), x.Height());
    std::vector<std::pair<int, int>> raw;
    std::vector<PointI> want;
    for (int i = 0; i < kReports; ++i)
    {
        int rx = 3000 + (i % 500) * 50;
        int ry = 8000 + (i / 500) * 6000 + (i % 2) * 40;
        PointI p = map.Convert(rx, ry);
        while (!want.empty() && p == want.back())
            p = map.Convert(rx += 20, ry);
        raw.emplace_back(rx, ry);
        want.push_back(p);
    }

    const long ticks0 = service.CpuTicks();
    const Series hub = Measure(ptm, x, raw, want);
    const long ticks1 = service.CpuTicks();
    const Bytes up = Up(raw.back().first, raw.back().second);
    if (write(ptm, up.data(), up.size()) < 0)
        std::perror("lift");
    const double cpuUsPerReport =
        static_cast<double>(ticks1 - ticks0) * 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK)) / kReports;
    service.Terminate();

    // The floor, on the device touchhub has let go.
    Series floor;
    {
        BareLoop loop(x.Width(), x.Height());
        if (!loop.Start())
            return 1;
        floor = Measure(ptm, x, raw, want);
    }

    std::printf("reports: %d at %d/s (%.2f s)\n", kReports, kRatePerSecond, hub.elapsed);
    Print("touchhub", hub);
    Print("floor   ", floor);
    std::printf("touchhub / floor: median %.2f, p99 %.2f\n", Percentile(hub.us, 0.5) / Percentile(floor.us, 0.5),
                Percentile(hub.us, 0.99) / Percentile(floor.us, 0.99));
    std::printf("touchhub CPU time per report: %.1f us (user + system, %ld ticks of 1/%ld s)\n", cpuUsPerReport,
                ticks1 - ticks0, sysconf(_SC_CLK_TCK));
    return hub.missed == 0 && floor.missed == 0 ? 0 : 2;
}
}

int main(int, char** argv)
{
    if (!EnsurePreload(argv))
        return 1;
    const pid_t xvfb = StartXvfb();
    if (xvfb < 0)
    {
        std::fprintf(stderr, "no DISPLAY and no Xvfb could be started\n");
        return 1;
    }
    const int rc = Run();
    if (xvfb > 0)
    {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    return rc;
}
