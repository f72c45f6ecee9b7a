// One NUC dual full report (six moving contacts) through the board's loop
// step, against the tracker alone on the same contacts, and against the time
// one report may take at 200 reports a second.
#include "FakeDevice.h"
#include "KVBoardWorkMultiTouch.h"
#include "KVClock.h"
#include "MouseCtrlBase.h"
#include "PointTracker.h"
#include "RatioReporter.h"
#include "RecordingServices.h"
#include "TestSupport.h"
#include "WorkCommand.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr double BUDGET_NS = 1e9 / 200;
constexpr int CONTACTS = 6;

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

// Six contacts drawing side by side, turning back every 200 reports.
std::vector<unsigned char> Report(long report)
{
    const long phase = report % 400;
    const int t = static_cast<int>(phase < 200 ? phase : 400 - phase);
    std::vector<unsigned char> r(64, 0);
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
    }
    r[61] = CONTACTS;
    return r;
}

void BM_NucDualFullStep(benchmark::State& state)
{
    th::RecordingServices services;
    std::unique_ptr<CKVBoardWorkBase> board(CKVBoardWorkBase::CreateWorkThread(static_cast<int>(state.range(0))));
    auto* dev = new th::FakeDevice;
    board->Init(dev);
    delete board->m_pMouse;
    board->m_pMouse = new SilentMouse;
    board->OnCommand(START_DUAL, 7000);
    std::vector<std::vector<unsigned char>> reports;
    for (long i = 0; i < 400; ++i)
        reports.push_back(Report(i));
    long i = 0;
    for (auto _ : state)
    {
        dev->script(reports[static_cast<size_t>(i++ % 400)], 64);
        board->ReadStep();
        if (i % 4096 == 0)
        {
            state.PauseTiming();
            services.clear();
            state.ResumeTiming();
        }
    }
}

void BM_TrackerAlone(benchmark::State& state)
{
    PointTracker tracker;
    std::vector<TrackPoint> v;
    v.reserve(2 * PointTracker::MAX_POINTS);
    long i = 0;
    for (auto _ : state)
    {
        const long phase = i++ % 400;
        const double t = static_cast<double>(phase < 200 ? phase : 400 - phase);
        v.clear();
        for (int k = 0; k < CONTACTS; ++k)
            v.push_back(MakeTrackPoint(100 + 250 * k + 3 * t, 300 + 40 * (k % 3) + 2 * t));
        tracker.Track(v);
        benchmark::DoNotOptimize(v.data());
    }
}

BENCHMARK(BM_NucDualFullStep)->Arg(12)->Arg(15)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TrackerAlone)->Unit(benchmark::kNanosecond);
}

int main(int argc, char** argv)
{
    wxInitializer wx;
    // The board reads and writes Config/config.xml in the current folder:
    // a copy of the shipped file in a folder of its own.
    th::ConfigFolder folder;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double floor = reporter.Ns("BM_TrackerAlone");
    std::printf("budget of one report at 200 reports/s: %.0f ns\n", BUDGET_NS);
    for (int type : {12, 15})
    {
        const double ns = reporter.Ns("BM_NucDualFullStep/" + std::to_string(type));
        if (ns > 0 && floor > 0)
            std::printf("BoardType %d dual full report: %.1f ns, %.2f x the tracker alone (%.1f ns), %.6f of the budget\n",
                         type, ns, ns / floor, floor, ns / BUDGET_NS);
    }
    benchmark::Shutdown();
    return 0;
}
