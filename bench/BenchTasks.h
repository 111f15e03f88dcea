#pragma once

#include "DateTime.h"
#include "TaskGrouping.h"

#include <memory>
#include <vector>

namespace tolmeca {

class TTaskObject;

// First day of the year the benchmark's tasks are spread over; a Monday.
TDateTime BenchYearStart();

// Tasks of 15 minutes to 3 hours spread over a year, 3 % of them with the
// start after the finish; the same list for the same count on every run.
std::vector<TTaskSpan> BenchSpans(int count);
std::vector<std::unique_ptr<TTaskObject>> BenchTasks(int count);

} // namespace tolmeca
