#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace tolmeca {

// One measure of the table: a ratio (or a size) and its goal, "<= 0.02",
// ">= 10" or "-" for none.
struct Ratio
{
    std::string what;
    double value = 0;
    std::string goal;
};

// Shows the usual console output and keeps each benchmark's time per
// iteration, the fastest of its repetitions, so that the ratios can be printed
// at the end of the same run. Work done in this process is compared by the
// processor time of the whole process, which another load on a shared machine
// disturbs far less than the wall clock; the start of child processes and the
// disk-bound store rows by the wall clock.
class RatioTable : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    std::vector<Ratio> Ratios() const;

private:
    static void Keep(std::map<std::string, double>& values, const std::string& name, double value);
    // Seconds per iteration of the first run whose name starts with prefix.
    double Seconds(const std::string& prefix, bool processorTime = true) const;
    double Counter(const std::string& prefix, const std::string& counter) const;

    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_cpuSeconds;
    std::map<std::string, double> m_counters;
};

bool GoalMet(const Ratio& ratio);
// Prints one run's table; returns whether every goal was met.
bool PrintRatios(const std::vector<Ratio>& ratios);
// Keeps one run's ratios in a file, one a line, for PrintMedianTable.
bool WriteRatios(const std::string& path, const std::vector<Ratio>& ratios);
// Prints per measure the median of the runs kept in the files, their spread
// and whether the median meets the goal; returns whether every goal was met,
// or false with a message when a file cannot be read.
bool PrintMedianTable(const std::vector<std::string>& paths);

} // namespace tolmeca
