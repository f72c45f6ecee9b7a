// The tracker's cost per report against the time one report may take at
// 200 reports a second.
#include "PointTracker.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr double BUDGET_NS = 1e9 / 200;
const int COUNTS[] = {2, 6, 10, 16};

// count contacts drawing side by side, a few pixels a report, turning back
// every 200 reports: every report matches all of them.
void FillStroke(std::vector<TrackPoint>& v, int count, long report)
{
    const long phase = report % 400;
    const double t = static_cast<double>(phase < 200 ? phase : 400 - phase);
    v.clear();
    for (int i = 0; i < count; ++i)
        v.push_back(MakeTrackPoint(100 + 110 * i + 3 * t, 300 + 40 * (i % 3) + 2 * t));
}

// jumps: all contacts lift and land elsewhere on every other report (new
// ids, lifted contacts, a table without window weights).
void TrackReports(benchmark::State& state, bool jumps)
{
    const int count = static_cast<int>(state.range(0));
    PointTracker tracker;
    std::vector<TrackPoint> v;
    v.reserve(2 * PointTracker::MAX_POINTS);
    long report = 0;
    for (auto _ : state)
    {
        FillStroke(v, count, jumps ? 0 : report);
        if (jumps && report % 2)
            for (TrackPoint& p : v)
                p.m_dY += 600;
        ++report;
        tracker.Track(v);
        benchmark::DoNotOptimize(v.data());
    }
}

void BM_TrackStroke(benchmark::State& state) { TrackReports(state, false); }
void BM_TrackJumps(benchmark::State& state) { TrackReports(state, true); }

BENCHMARK(BM_TrackStroke)->Arg(2)->Arg(6)->Arg(10)->Arg(16)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TrackJumps)->Arg(2)->Arg(6)->Arg(10)->Arg(16)->Unit(benchmark::kNanosecond);
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("budget of one report at 200 reports/s: %.0f ns\n", BUDGET_NS);
    for (const char* kind : {"BM_TrackStroke", "BM_TrackJumps"})
        for (int count : COUNTS)
        {
            const double ns = reporter.Ns(std::string(kind) + "/" + std::to_string(count));
            if (ns > 0)
                std::printf("%-15s %2d contacts: %10.1f ns per report, %.6f of the budget\n", kind + 3, count, ns,
                            ns / BUDGET_NS);
        }
    benchmark::Shutdown();
    return 0;
}
