// The tracker's cost per report, in CPU time, against the time one report
// may take at 200 reports a second.
#include "Interleaved.h"
#include "PointTracker.h"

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

// A side: count contacts on a tracker of its own. jumps: all contacts lift
// and land elsewhere on every other report (new ids, lifted contacts, a
// table without window weights).
struct Tracking
{
    int count = 0;
    bool jumps = false;
    PointTracker tracker;
    std::vector<TrackPoint> v;
    long report = 0;

    bool operator()(long n)
    {
        v.reserve(2 * PointTracker::MAX_POINTS);
        for (long i = 0; i < n; ++i)
        {
            FillStroke(v, count, jumps ? 0 : report);
            if (jumps && report % 2)
                for (TrackPoint& p : v)
                    p.m_dY += 600;
            ++report;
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
    bench::CInterleavedRuns runs(options, bench::Clock::THREAD_CPU);
    std::vector<Tracking> sides(2 * std::size(COUNTS));
    std::vector<int> index;
    for (size_t k = 0; k < sides.size(); ++k)
    {
        Tracking& t = sides[k];
        t.jumps = k >= std::size(COUNTS);
        t.count = COUNTS[k % std::size(COUNTS)];
        index.push_back(runs.Add(std::to_string(t.count) + (t.jumps ? " jumping" : " drawing"),
                                 [&t](long n) { return t(n); }));
    }
    bool ok = runs.Run();
    for (size_t k = 0; k < sides.size(); ++k)
    {
        const Tracking& t = sides[k];
        const std::string what = "tracker per report, " + std::to_string(t.count)
                                 + (t.jumps ? " contacts all lifting and landing elsewhere every other report"
                                            : " contacts drawing (each report matches all)")
                                 + ", " + runs.ClockName() + ", against the budget of one report at 200 reports/s";
        ok = bench::PrintAgainst(what, runs.Of(index[k]), "budget", BUDGET_NS, "ns") && ok;
    }
    return ok ? 0 : 1;
}
