#include "RatioTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tolmeca {

void RatioTable::ReportRuns(const std::vector<Run>& runs)
{
    std::vector<Run> shown;
    for (const Run& run : runs) {
        // With repetitions only their summary is shown, to keep the table
        // readable; every repetition still counts below.
        if (run.repetitions <= 1 || run.run_type == Run::RT_Aggregate)
            shown.push_back(run);
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0)
            continue;
        const double iterations = static_cast<double>(run.iterations);
        Keep(m_seconds, run.benchmark_name(), run.real_accumulated_time / iterations);
        Keep(m_cpuSeconds, run.benchmark_name(), run.cpu_accumulated_time / iterations);
    }
    if (!shown.empty())
        ConsoleReporter::ReportRuns(shown);
}

void RatioTable::Keep(std::map<std::string, double>& times, const std::string& name, double seconds)
{
    // Other load on the machine only ever adds time, so the fastest
    // repetition is the truest measure of the work itself.
    const auto [it, added] = times.emplace(name, seconds);
    if (!added)
        it->second = std::min(it->second, seconds);
}

double RatioTable::Seconds(const std::string& prefix, bool processorTime) const
{
    for (const auto& [name, seconds] : processorTime ? m_cpuSeconds : m_seconds)
        if (name == prefix || name.rfind(prefix + "/", 0) == 0)
            return seconds;
    return NAN;
}

bool RatioTable::Print() const
{
    struct Row
    {
        const char* what;
        double ratio;
        const char* goal;
        bool met;
    };
    const auto ratio = [this](const char* a, const char* b) { return Seconds(a) / Seconds(b); };
    const auto wallRatio = [this](const char* a, const char* b) { return Seconds(a, false) / Seconds(b, false); };
    const double g1k = ratio("BM_GroupingLiteral/1000", "BM_GroupingOurs/1000");
    const double g10k = ratio("BM_GroupingLiteral/10000", "BM_GroupingOurs/10000");
    const double g100k = ratio("BM_GroupingLiteral/100000", "BM_GroupingOurs/100000");
    const double arrange = Seconds("BM_ArrangeAfterScroll10k", false) / Seconds("BM_FreshGrouping10k");
    const double repaint = ratio("BM_RepaintPlanner/1", "BM_RepaintTable");
    const double grid = ratio("BM_RepaintPlanner/0", "BM_RepaintTable");
    const double scroll = ratio("BM_ScrollPlanner", "BM_ScrollTable");
    const double drag = ratio("BM_DragStepPlanner", "BM_ScrollPlanner");
    const double startup = wallRatio("BM_StartupTolmeca", "BM_StartupEmptyWindow");
    const double startupText = wallRatio("BM_StartupTolmeca", "BM_StartupTextWindow");
    const double startup10k = wallRatio("BM_StartupTolmeca10k", "BM_StartupTolmeca");
    const double import10k = wallRatio("BM_ImportIcs10k", "BM_ParseIcs10k");
    const double update100k = wallRatio("BM_UpdateOneOf100k", "BM_BareSqliteUpdate100k");
    const double sync1k = wallRatio("BM_IncrementalSync1k", "BM_FirstSync1k");
    const std::vector<Row> rows = {
        {"Grouping, 1k tasks: literal / ours", g1k, "-", true},
        {"Grouping, 10k tasks: literal / ours", g10k, ">= 10", g10k >= 10},
        {"Grouping, 100k tasks: literal / ours", g100k, ">= 100", g100k >= 100},
        {"Arrange after a one-row scroll / fresh grouping (10k)", arrange, "<= 0.02", arrange <= 0.02},
        {"Full repaint 1920x1080 with boxes / QTableWidget", repaint, "<= 1.0", repaint <= 1.0},
        {"Full repaint 1920x1080 grid only / QTableWidget", grid, "<= 0.5", grid <= 0.5},
        {"One-row scroll step / QTableWidget", scroll, "<= 1.5", scroll <= 1.5},
        {"Box drag, one pointer-move step / one-row scroll step", drag, "<= 1.0", drag <= 1.0},
        {"Start to first frame / empty QMainWindow", startup, "<= 1.25", startup <= 1.25},
        {"Start to first frame / QMainWindow with one label", startupText, "-", true},
        {"Start to first frame, 10,000 stored tasks / empty calendar", startup10k, "<= 1.5", startup10k <= 1.5},
        {"Import of 10,000 events / libical parse alone", import10k, "<= 2", import10k <= 2},
        {"One update among 100,000 tasks / bare SQLite UPDATE", update100k, "<= 5", update100k <= 5},
        {"Sync with one change among 1,000 tasks / first sync of 1,000", sync1k, "<= 0.05", sync1k <= 0.05},
    };
    bool all = true;
    std::printf("\n| Measure | Ratio | Goal | Met |\n|---|---|---|---|\n");
    for (const Row& row : rows) {
        const bool met = row.met && !std::isnan(row.ratio);
        all = all && met;
        std::printf("| %s | %.3g | %s | %s |\n", row.what, row.ratio, row.goal, met ? "yes" : "NO");
    }
    std::fflush(stdout);
    return all;
}

} // namespace tolmeca
