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
                m_ns[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The median of repetitions when there are any.
    double Ns(const std::string& name) const
    {
        for (const std::string& n : {name + "_median", name})
        {
            auto it = m_ns.find(n);
            if (it != m_ns.end())
                return it->second;
        }
        return 0.0;
    }

private:
    std::map<std::string, double> m_ns;
};
