#pragma once

#include "TaskRecord.h"

namespace tolmeca {

struct MergedTask
{
    TaskRecord task; // their version with my changes on it
    bool clash = false; // we both changed one property, each another way
};

// A three-way merge of two versions of a task made from one base, property
// by property (the two times count as one): each change either side made
// stays. Where both changed the same property alike, that is no clash.
// Bookkeeping and the stored text come from `theirs`.
MergedTask mergeTasks(const TaskRecord& base, const TaskRecord& mine, const TaskRecord& theirs);

// Whether two versions say the same in every property the planner shows.
bool sameProperties(const TaskRecord& a, const TaskRecord& b);

// A task's stored text under a new UID, its description marked
// "(conflicted copy)": a version that lost a clash, kept for the user to
// choose from. `now` stamps it.
TaskRecord conflictedCopy(const QString& text, const QDateTime& now);

} // namespace tolmeca
