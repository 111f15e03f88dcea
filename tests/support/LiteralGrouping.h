#pragma once

#include "TaskGrouping.h"

#include <vector>

namespace tolmeca {

// The grouping as first written: every member of a growing group is compared
// with every task not yet grouped. Quadratic; kept as the reference that the
// fast grouping must match group for group and member for member.
inline std::vector<std::vector<int>> LiteralGroupOverlappingTasks(const std::vector<TTaskSpan>& spans)
{
    const int n = static_cast<int>(spans.size());
    std::vector<char> grouped(static_cast<size_t>(n), 0);
    std::vector<std::vector<int>> groups;
    for (int seed = 0; seed < n; ++seed) {
        if (grouped[static_cast<size_t>(seed)])
            continue;
        std::vector<int> group{seed};
        grouped[static_cast<size_t>(seed)] = 1;
        for (size_t k = 0; k < group.size(); ++k) {
            const TTaskSpan& member = spans[static_cast<size_t>(group[k])];
            for (int j = 0; j < n; ++j) {
                if (!grouped[static_cast<size_t>(j)] && SpansOverlap(spans[static_cast<size_t>(j)], member)) {
                    group.push_back(j);
                    grouped[static_cast<size_t>(j)] = 1;
                }
            }
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

} // namespace tolmeca
