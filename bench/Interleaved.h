#pragma once

// The benchmarks' one way of measuring. Each side of a comparison is a piece
// of work run n times; every repetition runs all sides in turns, slice by
// slice, the order turning from one slice to the next and every other slice
// reversed, so that what the rest of the machine does, and what one side
// leaves behind, falls on all of them alike. A comparison prints one
// line: what it compares, each side's median and range over the
// repetitions, and the ratio of the medians with the spread of the
// repetitions' own ratios. A side that measured nothing fails the program.
#include <benchmark/benchmark.h>   // DoNotOptimize, ClobberMemory

#include <functional>
#include <string>
#include <vector>

namespace bench
{
constexpr int MIN_REPETITIONS = 5;

struct Options
{
    int repetitions = 7;
    double seconds = 0.2;   // per side and repetition
    long count = 0;         // a program's own count (--count=N), 0 for its default
    bool quick = false;     // --quick: the least that still measures (the test script's run)
};

// Reads --repetitions=N (at least MIN_REPETITIONS), --seconds=S, --count=N
// and --quick (MIN_REPETITIONS repetitions of 0.01 s). On anything else it
// prints the usage and returns false.
bool ParseOptions(int argc, char** argv, Options& options);

// One side's figure in each repetition, in the unit printed.
struct Figures
{
    std::string name;
    std::vector<double> values;
};

// "what: a <median> unit (<low>-<high>), b <median> unit (<low>-<high>),
// ratio of medians R (repetitions' ratios <low>-<high>, spread +-S %, N
// interleaved repetitions)". A side with fewer than MIN_REPETITIONS values,
// or one not above zero, is printed as measured nothing: false.
bool PrintComparison(const std::string& what, const Figures& a, const Figures& b, const char* unit);
// The same against a fixed figure (a budget): the spread is a's alone.
bool PrintAgainst(const std::string& what, const Figures& a, const std::string& fixedName, double fixed,
                  const char* unit);

double Median(std::vector<double> v);

enum class Clock
{
    WALL,         // what a caller waits: another process's work (the X server), the disk
    THREAD_CPU,   // what this thread ran: single-threaded work, whatever else the machine does
};

class CInterleavedRuns
{
public:
    // work(n) runs n iterations; false when it could not (it says why).
    using Work = std::function<bool(long n)>;

    CInterleavedRuns(const Options& options, Clock clock) : m_options(options), m_clock(clock) {}
    // The side's index.
    int Add(const std::string& name, Work work);
    // Finds each side's count for the time asked, then runs the
    // repetitions. False when a side failed.
    bool Run();
    // Side i's time per iteration in each repetition, in ns / scale.
    Figures Of(int side, double scale = 1.0) const;
    const char* ClockName() const { return m_clock == Clock::WALL ? "wall time" : "CPU time of the thread"; }

private:
    // Turns of the sides within one repetition.
    static constexpr int SLICES = 8;
    struct Side
    {
        std::string name;
        Work work;
        long count = 0;
        std::vector<double> ns;   // per iteration, per repetition
    };
    double Now() const;
    // Seconds of work(n), < 0 on failure.
    double Time(Side& s, long n) const;
    bool Calibrate(Side& s) const;

    Options m_options;
    Clock m_clock;
    std::vector<Side> m_sides;
};
}
