#pragma once

#include "DateTime.h"

#include <vector>

namespace tolmeca {

struct TTaskSpan
{
    TDateTime Start = 0;
    TDateTime Finish = 0;
};

// Two tasks overlap when either one's start lies within the other's closed
// interval; a task whose start is after its finish has an empty interval.
bool SpansOverlap(const TTaskSpan& a, const TTaskSpan& b);

// The tasks connected through overlaps, as lists of indices into spans. Each
// group is seeded by its first task in list order and grows breadth-first:
// every member in turn adds the not yet grouped tasks that overlap it, in list
// order. Groups come in the list order of their seeds. O(n log n).
//
// With tails, tails[i] is the last task of i's group once i has added its
// tasks: which tasks it added, if any, can be read off from it.
std::vector<std::vector<int>> GroupOverlappingTasks(const std::vector<TTaskSpan>& spans,
                                                    std::vector<int>* tails = nullptr);

} // namespace tolmeca
