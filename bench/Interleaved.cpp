/*
 * Measures competing pieces of work alternately and prints how they compare. Callers Add each
 * side, Run, take each side's times through Of and pass them to PrintComparison or PrintAgainst.
 * Run first calibrates each side's count so that one slice lasts seconds / SLICES, then every
 * repetition runs each side SLICES times in a turning order and stores nanoseconds per iteration.
 * The printers refuse sides with too few or non-positive figures, pair the repetitions into ratios
 * and print medians, ranges and the spread of those ratios.
 */
#include "Interleaved.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace bench
{
namespace
{
// The value of "--name=value", or nullptr.
const char* Value(const char* arg, const char* name)
{
    const size_t n = std::strlen(name);
    // With name "--seconds", "--seconds=0.5" gives "0.5", while "--seconds" alone or
    // "--secondsX=1" gives nullptr.
    return std::strncmp(arg, name, n) == 0 && arg[n] == '=' ? arg + n + 1 : nullptr;
}

bool ReadNumber(const char* text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text, &end);
    // The whole text must be the number: "3x" and an empty value both fail.
    return end != text && *end == '\0';
}

struct Range
{
    double median = 0, low = 0, high = 0;
};

Range RangeOf(const std::vector<double>& v)
{
    Range r;
    // An empty list gives all zeros.
    if (v.empty())
        return r;
    r.median = Median(v);
    r.low = *std::min_element(v.begin(), v.end());
    r.high = *std::max_element(v.begin(), v.end());
    return r;
}

// Enough figures, each above zero.
bool Measured(const Figures& f)
{
    return f.values.size() >= static_cast<size_t>(MIN_REPETITIONS)
           && std::all_of(f.values.begin(), f.values.end(), [](double v) { return v > 0; });
}

// A figure with the digits that mean something: whole units from 100 on.
std::string Num(double v)
{
    char text[40];
    // 1234.6 prints as 1235, 12.345 as 12.3.
    std::snprintf(text, sizeof(text), v >= 100 ? "%.0f" : "%.3g", v);
    return text;
}

// Ratios near 1 to three decimals, small ones to three digits.
std::string RatioText(double v)
{
    char text[40];
    // 1.04567 prints as 1.046, 0.0123456 as 0.0123.
    std::snprintf(text, sizeof(text), v >= 0.1 ? "%.3f" : "%.3g", v);
    return text;
}

std::string Side(const Figures& f, const char* unit)
{
    const Range r = RangeOf(f.values);
    return f.name + " " + Num(r.median) + " " + unit + " (" + Num(r.low) + "-" + Num(r.high) + ")";
}

bool PrintRatios(const std::string& what, const std::string& sides, double ratio, const std::vector<double>& ratios)
{
    const Range r = RangeOf(ratios);
    // The spread is half the ratios' range relative to the ratio of medians: ratios 0.95-1.05
    // around 1.0 give +-5.0 %.
    std::printf("%s: %s, ratio of medians %s (repetitions' ratios %s-%s, spread +-%.1f %%, %zu interleaved "
                "repetitions)\n",
                what.c_str(), sides.c_str(), RatioText(ratio).c_str(), RatioText(r.low).c_str(),
                RatioText(r.high).c_str(), 50 * (r.high - r.low) / ratio, ratios.size());
    return true;
}

bool Nothing(const std::string& what, const Figures& f)
{
    std::printf("%s: %s measured nothing (%zu repetitions, at least %d needed, each above zero)\n", what.c_str(),
                f.name.c_str(), f.values.size(), MIN_REPETITIONS);
    // Returns false so that callers can return it as the comparison's result.
    return false;
}
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // An even count averages the middle two: {1, 3, 5, 7} gives 4. Only the copy is sorted, not
    // the caller's vector.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* a = argv[i];
        const char* v = nullptr;
        double x = 0;
        bool ok = true;
        // Arguments are read in order, so a --repetitions or --seconds after --quick overrides it.
        if (std::strcmp(a, "--quick") == 0)
        {
            o.quick = true;
            o.repetitions = MIN_REPETITIONS;
            o.seconds = 0.01;
        }
        else if ((v = Value(a, "--repetitions")))
        {
            // Fractions are refused: "7.5" fails, as does anything outside 5 to 1000.
            ok = ReadNumber(v, x) && x >= MIN_REPETITIONS && x <= 1000 && x == static_cast<int>(x);
            o.repetitions = static_cast<int>(x);
        }
        else if ((v = Value(a, "--seconds")))
        {
            ok = ReadNumber(v, x) && x > 0 && x <= 60;
            o.seconds = x;
        }
        else if ((v = Value(a, "--count")))
        {
            ok = ReadNumber(v, x) && x >= 1 && x <= 1e9 && x == static_cast<long>(x);
            o.count = static_cast<long>(x);
        }
        else
            ok = false;
        if (!ok)
        {
            // The defaults shown come from a fresh Options.
            std::printf("%s: cannot use \"%s\"\n"
                        "usage: %s [--repetitions=N (at least %d, default %d)] [--seconds=S (per side and "
                        "repetition, default %g)] [--count=N (the program's own count)] [--quick]\n",
                        argv[0], a, argv[0], MIN_REPETITIONS, Options().repetitions, Options().seconds);
            return false;
        }
    }
    return true;
}

bool PrintComparison(const std::string& what, const Figures& a, const Figures& b, const char* unit)
{
    if (!Measured(a))
        return Nothing(what, a);
    if (!Measured(b))
        return Nothing(what, b);
    // Ratios pair repetition i of a with repetition i of b, so both sides need the same number.
    if (a.values.size() != b.values.size())
    {
        std::printf("%s: %zu repetitions of %s against %zu of %s, not measured alike\n", what.c_str(),
                    a.values.size(), a.name.c_str(), b.values.size(), b.name.c_str());
        return false;
    }
    std::vector<double> ratios;
    for (size_t i = 0; i < a.values.size(); ++i)
        ratios.push_back(a.values[i] / b.values[i]);
    // The headline ratio is of the medians; the per-repetition ratios only give its range and
    // spread.
    return PrintRatios(what, Side(a, unit) + ", " + Side(b, unit), Median(a.values) / Median(b.values), ratios);
}

bool PrintAgainst(const std::string& what, const Figures& a, const std::string& fixedName, double fixed,
                  const char* unit)
{
    if (!Measured(a))
        return Nothing(what, a);
    std::vector<double> ratios;
    for (double v : a.values)
        ratios.push_back(v / fixed);
    return PrintRatios(what, Side(a, unit) + ", " + fixedName + " " + Num(fixed) + " " + unit,
                       Median(a.values) / fixed, ratios);
}

int CInterleavedRuns::Add(const std::string& name, Work work)
{
    m_sides.push_back({name, std::move(work), 0, {}});
    // The index is the side's position, the key that Of takes later.
    return static_cast<int>(m_sides.size()) - 1;
}

double CInterleavedRuns::Now() const
{
    timespec t{};
    // WALL reads the monotonic clock, which clock changes do not move; THREAD_CPU reads only this
    // thread's CPU time.
    clock_gettime(m_clock == Clock::WALL ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double CInterleavedRuns::Time(Side& s, long n) const
{
    const double t0 = Now();
    // A failed work gives -1, which every caller treats as failure.
    if (!s.work(n))
        return -1;
    return Now() - t0;
}

bool CInterleavedRuns::Calibrate(Side& s) const
{
    // A first run outside the figures: caches, lazy set-up.
    if (Time(s, 1) < 0)
        return false;
    // Each slice should take seconds / SLICES: 0.2 s gives 0.025 s.
    const double target = m_options.seconds / SLICES;
    long n = 1;
    for (;;)
    {
        const double t = Time(s, n);
        if (t < 0)
            return false;
        // Once a run reaches a quarter of the target the count is scaled linearly: 1000 iterations
        // in 0.01 s against 0.025 s give 2500.
        if (t >= target / 4 || n >= 1000000000L)
        {
            s.count = std::max(1L, static_cast<long>(static_cast<double>(n) * target / std::max(t, 1e-9)));
            return true;
        }
        // At most a hundredfold per step: a first run may be slow.
        const double grow = t > 0 ? std::clamp(target / 2 / t, 2.0, 100.0) : 100.0;
        // Growth aims at half the target: 0.0001 s against 0.025 s asks 125-fold and is held to
        // 100, a zero time also grows 100-fold, and n never passes 10^9.
        n = std::min(1000000000L, static_cast<long>(static_cast<double>(n) * grow));
    }
}

bool CInterleavedRuns::Run()
{
    // All sides are calibrated, one after another, before any repetition counts.
    for (Side& s : m_sides)
        if (!Calibrate(s))
        {
            std::printf("%s: could not run\n", s.name.c_str());
            return false;
        }
    const size_t n = m_sides.size();
    for (int r = 0; r < m_options.repetitions; ++r)
    {
        // Each repetition in slices, the sides taking turns slice by slice:
        // a change of the machine's load within it falls on all of them.
        // Every other slice runs them in the opposite order, so that each
        // side follows each other one as often (what a side leaves behind,
        // the X server's or the disk's work, falls on the next one).
        std::vector<double> seconds(n, 0.0);
        for (int slice = 0; slice < SLICES; ++slice)
            for (size_t k = 0; k < n; ++k)
            {
                // With three sides and r = 0 the slices run 0,1,2 then 1,0,2 then 2,0,1 then
                // 0,2,1, and so on.
                const size_t first = static_cast<size_t>(r + slice) % n;
                const size_t i = slice % 2 ? (first + n - k) % n : (first + k) % n;
                Side& s = m_sides[i];
                const double t = Time(s, s.count);
                if (t < 0)
                {
                    std::printf("%s: could not run\n", s.name.c_str());
                    return false;
                }
                seconds[i] += t;
            }
        // Per-iteration nanoseconds: 0.2 s over 2500 iterations times 8 slices gives 10000 ns.
        for (size_t i = 0; i < n; ++i)
            m_sides[i].ns.push_back(seconds[i] * 1e9 / static_cast<double>(m_sides[i].count * SLICES));
    }
    return true;
}

Figures CInterleavedRuns::Of(int side, double scale) const
{
    Figures f;
    // An unknown side gives empty Figures, which the printers report as measured nothing.
    if (side < 0 || static_cast<size_t>(side) >= m_sides.size())
        return f;
    const Side& s = m_sides[static_cast<size_t>(side)];
    f.name = s.name;
    // A scale of 1000 turns nanoseconds into microseconds.
    for (double v : s.ns)
        f.values.push_back(v / scale);
    return f;
}
}
