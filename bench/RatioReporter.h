#pragma once

// Console output as usual, and each result kept so that a benchmark can
// print its ratios at the end.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred)
            {
                m_ns[r.benchmark_name()] = r.GetAdjustedRealTime();
                m_cpuNs[r.benchmark_name()] = r.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median of repetitions when there are any.
    double Ns(const std::string& name) const { return Find(m_ns, name); }
    // The same in CPU time: for a single thread on a busy machine, the time
    // it ran, not the time it waited.
    double CpuNs(const std::string& name) const { return Find(m_cpuNs, name); }

private:
    static double Find(const std::map<std::string, double>& times, const std::string& name)
    {
        for (const std::string& n : {name + "_median", name})
        {
            auto it = times.find(n);
            if (it != times.end())
                return it->second;
        }
        return 0.0;
    }

    std::map<std::string, double> m_ns, m_cpuNs;
};
