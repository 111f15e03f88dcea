/*
 * Collects timings and counters while the benchmarks run, then turns them into ratios checked
 * against goals. ReportRuns fills three maps keyed by benchmark name, which Seconds and Counter
 * search by prefix and Ratios combines into rows. A measure that was not run yields NaN, which
 * passes through the division and fails in GoalMet. PrintMedianTable joins files written by
 * WriteRatios in earlier runs, so the format of the two must change together.
 */
#include "RatioTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tolmeca {

void RatioTable::ReportRuns(const std::vector<Run>& runs)
{
    std::vector<Run> shown;
    for (const Run& run : runs) {
        // With repetitions only their summary is shown, to keep the table
        // readable; every repetition still counts below.
        if (run.repetitions <= 1 || run.run_type == Run::RT_Aggregate)
            shown.push_back(run);
        // Means, medians and other aggregates only sum up the same repetitions, so they are not
        // kept. The test of iterations keeps zero out of the divisions below.
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0)
            continue;
        const double iterations = static_cast<double>(run.iterations);
        // The accumulated times are seconds summed over all iterations: 0.5 s over 100 iterations
        // is kept as 0.005. For a benchmark that times itself the library puts the manual time
        // into real_accumulated_time, so m_seconds holds that.
        Keep(m_seconds, run.benchmark_name(), run.real_accumulated_time / iterations);
        Keep(m_cpuSeconds, run.benchmark_name(), run.cpu_accumulated_time / iterations);
        // All counters share one map, so the key joins both names with '#', and Counter splits it
        // again at the last one. Keep leaves the smallest value of the repetitions here too.
        for (const auto& [name, counter] : run.counters)
            Keep(m_counters, run.benchmark_name() + "#" + name, counter.value);
    }
    if (!shown.empty())
        ConsoleReporter::ReportRuns(shown);
}

void RatioTable::Keep(std::map<std::string, double>& values, const std::string& name, double value)
{
    // Other load on the machine only ever adds time, so the fastest
    // repetition is the truest measure of the work itself.
    const auto [it, added] = values.emplace(name, value);
    // emplace leaves an existing entry alone, so a later repetition has to be compared: 5, 4 and 6
    // ms in turn leave 4 ms.
    if (!added)
        it->second = std::min(it->second, value);
}

double RatioTable::Seconds(const std::string& prefix, bool processorTime) const
{
    // The library appends arguments and settings to a name after slashes, hence the slash in the
    // test. Without it BM_WeekStep/1000 would also match BM_WeekStep/100000. If several names
    // match, the first in the map's order is taken.
    for (const auto& [name, seconds] : processorTime ? m_cpuSeconds : m_seconds)
        if (name == prefix || name.rfind(prefix + "/", 0) == 0)
            return seconds;
    return NAN;
}

double RatioTable::Counter(const std::string& prefix, const std::string& counter) const
{
    for (const auto& [name, value] : m_counters) {
        const size_t mark = name.rfind('#');
        const std::string run = name.substr(0, mark);
        if (name.substr(mark + 1) == counter && (run == prefix || run.rfind(prefix + "/", 0) == 0))
            return value;
    }
    return NAN;
}

std::vector<Ratio> RatioTable::Ratios() const
{
    const auto ratio = [this](const char* a, const char* b) { return Seconds(a) / Seconds(b); };
    // The startup benchmarks spend their time in a child process, which the processor time of this
    // one does not count, so their rows read m_seconds, where their manual time is kept.
    const auto wallRatio = [this](const char* a, const char* b) { return Seconds(a, false) / Seconds(b, false); };
    // The arrangement is timed by hand, in processor time, as its manual time.
    const auto arrange = [this](const char* a) { return Seconds(a, false); };
    // GoalMet relies on the form of a goal: a two-character comparison, one space, a number. The
    // description also identifies the measure in PrintMedianTable, so two rows must not share one,
    // and a reworded row no longer matches older files.
    return {
        {"Grouping, 1k tasks: literal / ours", ratio("BM_GroupingLiteral/1000", "BM_GroupingOurs/1000"), "-"},
        {"Grouping, 10k tasks: literal / ours", ratio("BM_GroupingLiteral/10000", "BM_GroupingOurs/10000"), ">= 10"},
        {"Grouping, 100k tasks: literal / ours", ratio("BM_GroupingLiteral/100000", "BM_GroupingOurs/100000"),
         ">= 100"},
        {"Add one task among 100k, with its Arrange / fresh grouping of 100k",
         ratio("BM_AddOne/100000", "BM_FreshGrouping/100000"), "<= 0.02"},
        {"Delete one task among 100k, with its Arrange / fresh grouping of 100k",
         ratio("BM_DeleteOne/100000", "BM_FreshGrouping/100000"), "<= 0.02"},
        {"Arrange after a one-row scroll / fresh grouping (10k)",
         arrange("BM_ArrangeAfterScroll/10000/0") / Seconds("BM_FreshGrouping/10000"), "<= 0.01"},
        {"Arrange after a one-row scroll, 100k and a year-long task / without it",
         arrange("BM_ArrangeAfterScroll/100000/1") / arrange("BM_ArrangeAfterScroll/100000/0"), "<= 1.2"},
        {"Full repaint 1920x1080 with boxes / QTableWidget", ratio("BM_RepaintPlanner/1", "BM_RepaintTable"),
         "<= 1.0"},
        {"Full repaint 1920x1080 grid only / QTableWidget", ratio("BM_RepaintPlanner/0", "BM_RepaintTable"),
         "<= 0.5"},
        {"One-row scroll step, 10k tasks / QTableWidget", ratio("BM_ScrollPlanner/10000/0", "BM_ScrollTable"),
         "<= 1.0"},
        {"One-row scroll step, 100k tasks / QTableWidget", ratio("BM_ScrollPlanner/100000/0", "BM_ScrollTable"),
         "<= 1.2"},
        {"One-row scroll step, 100k and a year-long task / without it",
         ratio("BM_ScrollPlanner/100000/1", "BM_ScrollPlanner/100000/0"), "<= 1.2"},
        {"Box drag, one pointer-move step / one-row scroll step (10k)",
         ratio("BM_DragStepPlanner", "BM_ScrollPlanner/10000/0"), "<= 1.0"},
        {"Week step, 100k tasks / 1k tasks (same boxes shown)", ratio("BM_WeekStep/100000", "BM_WeekStep/1000"),
         "<= 1.5"},
        {"Heap per box made, KB (a week of one-slot tasks)", Counter("BM_BoxMemory", "bytes_per_box") / 1024, "<= 1.5"},
        {"Start to first frame, a working week's calendar / the same grid in plain Qt widgets",
         wallRatio("BM_StartupTolmecaWeek", "BM_StartupPlainWindow"), "<= 1.0"},
        {"Start to first frame / QMainWindow with one label", wallRatio("BM_StartupTolmeca", "BM_StartupTextWindow"),
         "-"},
        {"Start to first frame, 10,000 stored tasks / empty calendar",
         wallRatio("BM_StartupTolmeca10k", "BM_StartupTolmeca"), "<= 1.5"},
        {"Start to first frame, 100,000 stored tasks / empty calendar",
         wallRatio("BM_StartupTolmeca100k", "BM_StartupTolmeca"), "<= 1.2"},
        {"Resident memory after the first frame, 100,000 stored tasks / empty calendar",
         Counter("BM_StartupTolmeca100k", "resident_bytes") / Counter("BM_StartupTolmeca", "resident_bytes"), "<= 1.3"},
        {"A week of 1,000 weekly series shown / the same week of 1,000 single tasks",
         ratio("BM_RepeatWeek/1", "BM_RepeatWeek/0"), "<= 1.5"},
        {"The week ten years after 1,000 series began shown / their first week",
         ratio("BM_RepeatWeek/2", "BM_RepeatWeek/1"), "<= 1.2"},
        {"Find among 100,000 tasks, each keystroke's list / a bare SQLite query of the index",
         wallRatio("BM_FindTyped100k", "BM_FindBareSqlite100k"), "<= 3"},
        {"Find among 100,000 tasks, each keystroke's list / the same search reading every task",
         wallRatio("BM_FindTyped100k", "BM_FindReadingEvery100k"), "<= 0.2"},
        {"Import of 10,000 events / libical parse alone", wallRatio("BM_ImportIcs10k", "BM_ParseIcs10k"), "<= 2"},
        {"One update among 100,000 tasks / bare SQLite UPDATE", wallRatio("BM_UpdateOneOf100k", "BM_BareSqliteUpdate100k"),
         "<= 5"},
        {"Sync with one change among 1,000 tasks / first sync of 1,000", wallRatio("BM_IncrementalSync1k", "BM_FirstSync1k"),
         "<= 0.05"},
    };
}

bool GoalMet(const Ratio& ratio)
{
    // Tested before the "-" case, so a measure without a goal still counts as not met when it has
    // no value.
    if (std::isnan(ratio.value))
        return false;
    if (ratio.goal == "-")
        return true;
    // Skips the comparison and its space: ">= 100" gives 100. A goal other than "-" without a
    // number there makes substr or std::stod throw.
    const double bound = std::stod(ratio.goal.substr(3));
    return ratio.goal.rfind("<=", 0) == 0 ? ratio.value <= bound : ratio.value >= bound;
}

bool PrintRatios(const std::vector<Ratio>& ratios)
{
    bool all = true;
    std::printf("\n| Measure | Ratio | Goal | Met |\n|---|---|---|---|\n");
    for (const Ratio& ratio : ratios) {
        const bool met = GoalMet(ratio);
        all = all && met;
        // Three significant digits are shown, but GoalMet compares the full value: 1.0004 against
        // "<= 1.0" prints as 1 and NO.
        std::printf("| %s | %.3g | %s | %s |\n", ratio.what.c_str(), ratio.value, ratio.goal.c_str(), met ? "yes" : "NO");
    }
    std::fflush(stdout);
    return all;
}

bool WriteRatios(const std::string& path, const std::vector<Ratio>& ratios)
{
    // Tabs part the fields, so neither a description nor a goal may contain a tab or a line break.
    // A NaN is written as text, which strtod reads back as NaN.
    std::ofstream file(path);
    for (const Ratio& ratio : ratios)
        file << ratio.what << '\t' << ratio.value << '\t' << ratio.goal << '\n';
    // Closing flushes the buffer, so a write that fails as late as that still shows in the test of
    // the stream.
    file.close();
    if (!file) {
        std::fprintf(stderr, "Cannot write the ratios to %s\n", path.c_str());
        return false;
    }
    return true;
}

bool PrintMedianTable(const std::vector<std::string>& paths)
{
    // The measures in the order of the first file, each with its values.
    std::vector<Ratio> rows;
    std::vector<std::vector<double>> values;
    for (const std::string& path : paths) {
        std::ifstream file(path);
        if (!file) {
            std::fprintf(stderr, "Cannot read the ratios of %s\n", path.c_str());
            return false;
        }
        std::string line;
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            Ratio ratio;
            std::string value;
            if (!std::getline(fields, ratio.what, '\t') || !std::getline(fields, value, '\t')
                || !std::getline(fields, ratio.goal)) {
                std::fprintf(stderr, "%s: not a line of ratios: %s\n", path.c_str(), line.c_str());
                return false;
            }
            ratio.value = std::strtod(value.c_str(), nullptr);
            // Measures are matched by description, not by line, so the files may list them in
            // different orders. The goal used is that of the measure's first appearance.
            const auto it = std::find_if(rows.begin(), rows.end(), [&](const Ratio& r) { return r.what == ratio.what; });
            if (it == rows.end()) {
                rows.push_back(ratio);
                values.push_back({ratio.value});
            } else {
                values[static_cast<size_t>(it - rows.begin())].push_back(ratio.value);
            }
        }
    }
    bool all = true;
    std::printf("\n| Measure | Median of %zu runs | Spread | Goal | Met |\n|---|---|---|---|---|\n", paths.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<double>& runs = values[i];
        // A measure that failed in a run counts as not met.
        const bool complete = runs.size() == paths.size()
                              && std::none_of(runs.begin(), runs.end(), [](double v) { return std::isnan(v); });
        // Has to wait for the test above, since NaN breaks the ordering std::sort relies on. Once
        // sorted, the ends of runs give the spread.
        if (complete)
            std::sort(runs.begin(), runs.end());
        Ratio median = rows[i];
        // Of five sorted values this takes index 2, the middle one. Of four it takes index 2 as
        // well, the upper of the middle two, without averaging.
        median.value = complete ? runs[runs.size() / 2] : NAN;
        const bool met = complete && GoalMet(median);
        all = all && met;
        std::printf("| %s | %.3g | %.3g - %.3g | %s | %s |\n", median.what.c_str(), median.value, runs.front(), runs.back(),
                    median.goal.c_str(), met ? "yes" : "NO");
    }
    std::fflush(stdout);
    return all;
}

} // namespace tolmeca
