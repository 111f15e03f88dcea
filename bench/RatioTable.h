#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace tolmeca {

// Shows the usual console output and keeps each benchmark's time per
// iteration, the fastest of its repetitions, so that the ratios can be printed
// at the end of the same run. Work done in this process is compared by its
// processor time, which another load on a shared machine disturbs far less
// than the wall clock; the manually timed arrangement and the start of child
// processes by the wall clock.
class RatioTable : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Prints the ratios with their goals; returns whether every goal was met.
    bool Print() const;

private:
    static void Keep(std::map<std::string, double>& times, const std::string& name, double seconds);
    // Seconds per iteration of the first run whose name starts with prefix.
    double Seconds(const std::string& prefix, bool processorTime = true) const;

    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_cpuSeconds;
};

} // namespace tolmeca
