// Latency of the whole service: from a NUK report becoming readable on the
// emulated board to the X pointer having moved to its converted point, at
// 200 reports/s, and touchhub's CPU time per report. The moment the pointer
// moved is the X server's own MotionNotify to that point on a root-window
// selection, taken as it arrives (no polling of the pointer).
// Its floor: the same emulation, X server and measurement, with the reports
// of a second emulated board read by a bare loop in a process of its own, as
// touchhub is (hidapi read, decode, the service's conversion and pointer
// control: its smoothing, one XTest motion and a flush per report). The two
// take turns report by report, so that the load of the machine falls on both;
// each repetition gives both sides' median and 99th percentile.
// A floor in the benchmark's own process would be unfairly light: the
// emulated read then wakes a thread of the same process, not another one.
//
// Runs by itself: it adds the umockdev preload and re-executes when that is
// missing, and starts a private Xvfb when no DISPLAY is set.
#include "E2EHarness.h"
#include "Interleaved.h"
#include "MotionWatch.h"
#include "MouseCtrlBase.h"
#include "NukDecoder.h"
#include "PrivateDisplay.h"
#include "TestSupport.h"
#include "UmockBoard.h"

#include <X11/Xlib.h>
#include <hidapi/hidapi.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <ctime>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace
{
const int kReportsPerRepetition = 200;
const int kQuickReports = 20;
const int kRatePerSecond = 200;
const int kMissLimit = 10;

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
    // Per repetition: the median and the 99th percentile of its reports.
    std::vector<double> medians, p99s;
    size_t repetitionStart = 0;
    void EndRepetition()
    {
        const std::vector<double> last(us.begin() + static_cast<long>(repetitionStart), us.end());
        if (!last.empty())
        {
            medians.push_back(Percentile(last, 0.5));
            p99s.push_back(Percentile(last, 0.99));
        }
        repetitionStart = us.size();
    }
};

// One reader of an emulated board: where its reports go and where each must
// put the pointer.
struct Reader
{
    const char* name;
    int ptm;
    std::vector<std::pair<int, int>> raw;
    std::vector<PointI> want;
    Series series;
};

// Writes report i and waits for the X server's motion to its point.
void MeasureOne(Reader& r, bench::CMotionWatch& x, size_t i)
{
    const Bytes report = Down(r.raw[i].first, r.raw[i].second);
    x.Drain();
    const auto t0 = Clock::now();
    if (write(r.ptm, report.data(), report.size()) != static_cast<ssize_t>(report.size()))
    {
        std::perror("report");
        ++r.series.missed;
        return;
    }
    Clock::time_point t1;
    if (x.WaitFor(r.want[i], t0 + std::chrono::seconds(1), t1))
        r.series.us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    else
        ++r.series.missed;
}

// Both readers in turns, each at the rate (a due report is written once the
// one before it has been seen), the first of each pair alternating, so that
// what the rest of the machine does falls on both alike; the reports in
// repetitions of perRepetition. Seconds taken.
double Measure(Reader& a, Reader& b, bench::CMotionWatch& x, size_t perRepetition)
{
    const auto begin = Clock::now();
    const auto slot = std::chrono::microseconds(1000000 / kRatePerSecond / 2);
    for (size_t i = 0; i < a.raw.size(); ++i)
    {
        Reader& first = i % 2 ? b : a;
        Reader& second = i % 2 ? a : b;
        std::this_thread::sleep_until(begin + static_cast<long>(2 * i) * slot);
        MeasureOne(first, x, i);
        std::this_thread::sleep_until(begin + static_cast<long>(2 * i + 1) * slot);
        MeasureOne(second, x, i);
        if ((i + 1) % perRepetition == 0)
        {
            a.series.EndRepetition();
            b.series.EndRepetition();
        }
        // Each miss waits a second: a run that sees nothing ends early.
        if (a.series.missed + b.series.missed >= kMissLimit)
        {
            std::printf("%d reports missed: measuring stopped\n", a.series.missed + b.series.missed);
            break;
        }
    }
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

void Print(const char* who, const Series& s)
{
    std::printf("%s: report readable -> X pointer moved: median %.0f us, p99 %.0f us, max %.0f us (%zu measured, %d missed)\n",
                who, Percentile(s.us, 0.5), Percentile(s.us, 0.99), Percentile(s.us, 1.0), s.us.size(), s.missed);
}

// The least a driver must do per report, in a process of its own like the
// service: read, decode, the service's conversion and pointer control (its
// smoothing and X calls), nothing else. Runs until it is killed.
int FloorMain(const char* node)
{
    std::signal(SIGHUP, SIG_IGN);
    PointerProbe screen;
    hid_device* dev = hid_open_path(node);
    std::unique_ptr<CMouseCtrlBase> mouse(CreateMouseCtrl("KVBoardWorkNUK"));
    if (!screen.ok() || !dev || !mouse)
    {
        std::printf("the floor loop could not open %s\n", screen.ok() ? node : "the display");
        return 1;
    }
    mouse->LoadConfig();
    Mapping map(screen.Width(), screen.Height());
    unsigned char buf[NUK_REPORT_LEN];
    std::printf("floor ready\n");
    std::fflush(stdout);
    for (;;)
    {
        const int n = hid_read_timeout(dev, buf, sizeof(buf), 500);
        BoardFrame frame;
        if (n <= 0 || !DecodeNukReport(buf, n, frame))
            continue;
        const ::Contact& c = frame.contacts[0];
        const PointI p = map.Convert(c.x, c.y);
        const int action = c.status == CONTACT_DOWN ? CMouseCtrlBase::ACTION_TOUCH : CMouseCtrlBase::ACTION_RELEASE;
        mouse->MouseEvent(p.x, p.y, action);
    }
}

int Run(const bench::Options& options)
{
    std::signal(SIGHUP, SIG_IGN);   // the hidraw pty's hangups
    PointerProbe x;
    bench::CMotionWatch motions;
    if (!x.ok() || !motions.ok())
    {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const size_t perRepetition =
        options.count > 0 ? static_cast<size_t>(options.count) : options.quick ? kQuickReports : kReportsPerRepetition;
    const int reports = static_cast<int>(perRepetition) * options.repetitions;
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

    // touchhub's board, and one whose ids it does not drive for the floor.
    th::UmockBoard board;
    if (board.AddHidBoard(0x3F2A, 0x1103).empty() || board.AddHidBoard(0x3F2A, 0x7FFF, "1-2", 1).empty())
        return 1;
    Process service({TH_TOUCHHUB_PROGRAM});
    if (!service.WaitFor("nuk entry"))
    {
        std::fprintf(stderr, "touchhub did not start the NUK board:\n%s\n", service.Tail().c_str());
        return 1;
    }
    Reader hub{"touchhub", board.DevFd("/dev/hidraw0"), {}, {}, {}};
    th::ReadExactly(hub.ptm, 64, 2000);   // the start report
    Process floorLoop({"/proc/self/exe", "--floor", "/dev/hidraw1"});
    if (!floorLoop.WaitFor("floor ready"))
    {
        std::fprintf(stderr, "the floor loop did not start:\n%s\n", floorLoop.Tail().c_str());
        return 1;
    }
    Reader floor{"floor   ", board.DevFd("/dev/hidraw1"), {}, {}, {}};

    // Zig-zags whose consecutive screen points all differ, in bands of
    // their own, so that neither reader finds the pointer already there.
    Mapping map(x.Width(), x.Height());
    auto zigzag = [&map, reports](Reader& r, int y0) {
        for (int i = 0; i < reports; ++i)
        {
            int rx = 3000 + (i % 500) * 50;
            int ry = y0 + (i / 500 % 4) * 6000 + (i % 2) * 40;
            PointI p = map.Convert(rx, ry);
            while (!r.want.empty() && p == r.want.back())
                p = map.Convert(rx += 20, ry);
            r.raw.emplace_back(rx, ry);
            r.want.push_back(p);
        }
    };
    zigzag(hub, 8000);
    zigzag(floor, 11000);

    const long hub0 = service.CpuTicks();
    const long floor0 = floorLoop.CpuTicks();
    const double elapsed = Measure(hub, floor, motions, perRepetition);
    const long hubTicks = service.CpuTicks() - hub0;
    const long floorTicks = floorLoop.CpuTicks() - floor0;
    for (const Reader* r : {&hub, &floor})
    {
        const Bytes up = Up(r->raw.back().first, r->raw.back().second);
        if (write(r->ptm, up.data(), up.size()) < 0)
            std::perror("lift");
    }

    timespec res{};
    clock_getres(CLOCK_MONOTONIC, &res);
    const double tick = 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf("reports: %d to each reader at %d/s, in turns, %d repetitions of %zu (%.2f s); each timed from its "
                "write to the X server's MotionNotify to its point as it arrives (a root-window selection, no "
                "polling), clock resolution %.0f ns\n",
                reports, kRatePerSecond, options.repetitions, perRepetition, elapsed,
                static_cast<double>(res.tv_sec) * 1e9 + static_cast<double>(res.tv_nsec));
    Print(hub.name, hub.series);
    Print(floor.name, floor.series);
    bool ok = bench::PrintComparison("end-to-end latency, median of each repetition, touchhub against the floor loop",
                                     {"touchhub", hub.series.medians}, {"floor", floor.series.medians}, "us");
    ok = bench::PrintComparison("end-to-end latency, 99th percentile of each repetition, touchhub against the floor "
                                "loop",
                                {"touchhub", hub.series.p99s}, {"floor", floor.series.p99s}, "us")
         && ok;
    std::printf("CPU time per report (user + system, in ticks of %.0f us): touchhub %.0f us, floor %.0f us\n", tick,
                static_cast<double>(hubTicks) * tick / reports, static_cast<double>(floorTicks) * tick / reports);
    if (!ok)
        return 1;
    return hub.series.missed == 0 && floor.series.missed == 0 ? 0 : 2;
}
}

int main(int argc, char** argv)
{
    if (!EnsurePreload(argv))
        return 1;
    if (argc > 1 && std::strcmp(argv[1], "--floor") == 0)
        return FloorMain(argc > 2 ? argv[2] : "/dev/hidraw1");
    bench::Options options;
    if (!bench::ParseOptions(argc, argv, options))
        return 2;
    const bench::CPrivateDisplay display(1920, 1080);
    if (!display.ok())
        return 1;
    return Run(options);
}
