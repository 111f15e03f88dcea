#pragma once

#include "DateTime.h"
#include "TaskGrouping.h"

#include <memory>
#include <vector>

namespace tolmeca {

class TPlanner;
class TTaskObject;

constexpr int Width = 1920;
constexpr int Height = 1080;

// Lets the event loop and deferred deletes run, as after a user's step.
void Settle();

// A shown weekly planner of 1920 x 1080 showing Monday to Sunday at five
// minutes a row, on the week of `date`, without tasks.
std::unique_ptr<TPlanner> MakeBenchPlanner(TDateTime date);

// First day of the year the benchmark's tasks are spread over; a Monday.
TDateTime BenchYearStart();

// Tasks spread over a year on five-minute slots: most of them 15 minutes to 3
// hours long, running past midnight where they fall so, 3 % of them one to
// fourteen days long and 3 % with the start after the finish. The same list
// for the same count and seed on every run.
std::vector<TTaskSpan> BenchSpans(int count, unsigned seed = 20241);
// The same tasks and, last, one that lasts the whole year.
std::vector<TTaskSpan> BenchSpansWithYearTask(int count);
// The tasks of one year and, before them, tasks of the year before: the year
// itself shows the same boxes whatever the count of the others.
std::vector<TTaskSpan> BenchSpansWithHistory(int count, int historyCount);
std::vector<std::unique_ptr<TTaskObject>> BenchTasks(const std::vector<TTaskSpan>& spans);

} // namespace tolmeca
