// One NUC dual full report (six moving contacts) through the board's loop
// step, against the tracker alone on the same contacts, in CPU time: the
// tracker side gets, report by report, the very points the board's tracker
// gets (the report's six contacts through the board's own conversion), and
// the board reads six contacts on every type (type 12 reads as many as its
// contact count, set to six). Before timing, the board's first report must
// put five pens down on those points, or the run fails. Also each step
// against the time one report may take at 200 reports a second.
//
// The board's transport and services cost nothing here: a device that
// copies out the next report, services that only count the pen records.
#include "BoardServices.h"
#include "Conversion.h"
#include "FakeDevice.h"
#include "Interleaved.h"
#include "KVBoardWorkMultiTouch.h"
#include "MouseCtrlBase.h"
#include "PointTracker.h"
#include "TestSupport.h"
#include "WorkCommand.h"

#include <wx/init.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double BUDGET_NS = 1e9 / 200;
constexpr int CONTACTS = 6;
constexpr int REPORTS = 400;
constexpr int REPORT_LEN = 64;
constexpr int SCREEN_W = 1920, SCREEN_H = 1080;
using Report = std::array<unsigned char, REPORT_LEN>;

class SilentMouse : public CMouseCtrlBase
{
public:
    SilentMouse() : CMouseCtrlBase("KVBoardWorkNUC") {}
    void LeftDown() override {}
    void RightDown() override {}
    void LeftUp() override {}
    void RightUp() override {}
    void LeftDownAlt() override {}
    void MoveTo(int, int) override {}
};

// The reports in turn, forever.
class ReplayDevice : public CDeviceBase
{
public:
    explicit ReplayDevice(const std::vector<Report>& reports)
        : CDeviceBase(th::FakeDevice::DefaultInfo()), m_reports(reports)
    {
    }
    bool Open() override { return true; }
    bool Init() override
    {
        m_bOpened = 1;
        return true;
    }
    void Close() override { m_bOpened = 0; }
    int Read(unsigned char* buffer, int length) override
    {
        const Report& r = m_reports[m_next++ % m_reports.size()];
        const int n = std::min(length, REPORT_LEN);
        std::memcpy(buffer, r.data(), static_cast<size_t>(n));
        return n;
    }
    int ReadRaw(unsigned char* buffer, int length) override { return Read(buffer, length); }
    int Write(const unsigned char*, int length) override { return length; }
    int WriteRaw(const unsigned char*, int length) override { return length; }

private:
    const std::vector<Report>& m_reports;
    size_t m_next = 0;
};

struct PenRecord
{
    int slot, record, x, y;
};

class CountingServices : public CFixedScreenServices
{
public:
    CountingServices() : CFixedScreenServices(SCREEN_W, SCREEN_H) { SetBoardServices(this); }
    ~CountingServices() override { SetBoardServices(nullptr); }
    bool CreateDualSock(int) override { return true; }
    void SendDualValues(int slot, int record, int x, int y) override
    {
        ++m_iRecords;
        if (m_pKeep)
            m_pKeep->push_back({slot, record, x, y});
    }
    long m_iRecords = 0;
    std::vector<PenRecord>* m_pKeep = nullptr;
};

// Six contacts drawing side by side, turning back every 200 reports.
Report MakeReport(long report, std::vector<std::pair<int, int>>& raw)
{
    const long phase = report % REPORTS;
    const int t = static_cast<int>(phase < 200 ? phase : 400 - phase);
    Report r{};
    raw.clear();
    for (int k = 0; k < CONTACTS; ++k)
    {
        const int x = 1000 + 2500 * k + 30 * t;
        const int y = 3000 + 400 * (k % 3) + 20 * t;
        unsigned char* s = &r[static_cast<size_t>(1 + 10 * k)];
        s[0] = 7;
        s[1] = static_cast<unsigned char>(k + 1);
        s[2] = static_cast<unsigned char>(x & 0xFF);
        s[3] = static_cast<unsigned char>(x >> 8);
        s[4] = static_cast<unsigned char>(y & 0xFF);
        s[5] = static_cast<unsigned char>(y >> 8);
        raw.emplace_back(x, y);
    }
    r[61] = CONTACTS;
    return r;
}

// One board type in dual full mode, and what its tracker is given.
struct Board
{
    int type = 0;
    std::vector<Report> reports;
    std::unique_ptr<CKVBoardWorkBase> board;
    // Per report, the screen points the board's tracker gets, each made a
    // TrackPoint on the tracker side as the board makes it.
    std::vector<std::vector<PointI>> points;
    PointTracker tracker;
    std::vector<TrackPoint> v;
    size_t next = 0;

    bool Start(CountingServices& services)
    {
        std::vector<std::pair<int, int>> raw;
        for (long i = 0; i < REPORTS; ++i)
            reports.push_back(MakeReport(i, raw));
        board.reset(CKVBoardWorkBase::CreateWorkThread(type));
        if (!board || !board->Init(new ReplayDevice(reports)) || !board->m_pConversion)
        {
            std::printf("BoardType %d: the board did not start\n", type);
            return false;
        }
        delete board->m_pMouse;
        board->m_pMouse = new SilentMouse;
        board->SetContactCount(CONTACTS);
        board->OnCommand(START_DUAL, 7000);
        for (long i = 0; i < REPORTS; ++i)
        {
            MakeReport(i, raw);
            std::vector<PointI> report;
            for (const auto& [x, y] : raw)
            {
                const PointI p = board->m_pConversion->Convert(x, y);
                if (p.x < 1 || p.x >= SCREEN_W || p.y < 1 || p.y >= SCREEN_H)
                {
                    std::printf("BoardType %d: contact (%d, %d) is off the screen at (%d, %d)\n", type, x, y, p.x, p.y);
                    return false;
                }
                report.push_back(p);
            }
            points.push_back(std::move(report));
        }
        v.reserve(2 * PointTracker::MAX_POINTS);
        return FirstReportAsTracked(services);
    }

    // The first report puts a pen down on five of its points (the sixth is
    // the pointer): the board tracks the points the tracker side gets.
    bool FirstReportAsTracked(CountingServices& services)
    {
        std::vector<PenRecord> got;
        services.m_pKeep = &got;
        board->ReadStep();
        services.m_pKeep = nullptr;
        int onPoints = 0;
        for (const PenRecord& r : got)
            onPoints += r.record == 0 && std::any_of(points[0].begin(), points[0].end(),
                                                     [&r](const PointI& p) { return p.x == r.x && p.y == r.y; });
        if (got.size() != CONTACTS - 1 || onPoints != CONTACTS - 1)
        {
            std::printf("BoardType %d: the first report gave %zu pen records, %d of them down on its points; %d "
                        "expected\n",
                        type, got.size(), onPoints, CONTACTS - 1);
            return false;
        }
        // The tracker side starts where the board goes on.
        next = 0;
        TrackAlone(1);
        return true;
    }

    bool Step(long n)
    {
        for (long i = 0; i < n; ++i)
            board->ReadStep();
        return true;
    }

    bool TrackAlone(long n)
    {
        for (long i = 0; i < n; ++i)
        {
            v.clear();
            for (const PointI& p : points[next++ % points.size()])
                v.push_back(MakeTrackPoint(p.x, p.y));
            tracker.Track(v);
            benchmark::DoNotOptimize(v.data());
        }
        return true;
    }
};
}

int main(int argc, char** argv)
{
    bench::Options options;
    if (!bench::ParseOptions(argc, argv, options))
        return 2;
    wxInitializer wx;
    // The board reads and writes Config/config.xml in the current folder:
    // a copy of the shipped file in a folder of its own.
    th::ConfigFolder folder;
    CountingServices services;
    std::vector<Board> boards(2);
    boards[0].type = 12;
    boards[1].type = 15;
    bench::CInterleavedRuns runs(options, bench::Clock::THREAD_CPU);
    std::vector<std::pair<int, int>> sides;
    for (Board& b : boards)
    {
        if (!b.Start(services))
            return 1;
        const std::string name = std::to_string(b.type);
        sides.emplace_back(runs.Add("step " + name, [&b](long n) { return b.Step(n); }),
                           runs.Add("tracker alone", [&b](long n) { return b.TrackAlone(n); }));
    }
    const long before = services.m_iRecords;
    bool ok = runs.Run();
    std::printf("pen records sent while measured: %ld\n", services.m_iRecords - before);
    for (size_t k = 0; k < boards.size(); ++k)
    {
        const std::string type = std::to_string(boards[k].type);
        ok = bench::PrintComparison("BoardType " + type + " dual full report (6 contacts) through the loop step "
                                        "against the tracker alone on the same points, " + runs.ClockName(),
                                    runs.Of(sides[k].first), runs.Of(sides[k].second), "ns")
             && ok;
        ok = bench::PrintAgainst("BoardType " + type + " dual full report against the budget of one report at 200 "
                                                       "reports/s",
                                 runs.Of(sides[k].first), "budget", BUDGET_NS, "ns")
             && ok;
    }
    return ok ? 0 : 1;
}
