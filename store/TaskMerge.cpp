/*
 * Settles two edited versions of one stored task. The merge compares both sides with their common
 * base field by field on the parsed records, starting from their version and moving my changes
 * onto it. When a clash is reported, the other version can be kept through a copy that is made on
 * the calendar text instead, then read back into a record.
 */
#include "TaskMerge.h"

#include "IcsDocument.h"
#include "TaskMapping.h"

namespace tolmeca {

namespace {

// The times are whole seconds in the stored text, whatever zone they were
// read in; with them go their form and zone.
bool sameTimes(const TaskRecord& a, const TaskRecord& b)
{
    // A zone counts only for timed tasks: all-day and floating ones keep their wall-clock time
    // wherever they are read.
    return a.start.toSecsSinceEpoch() == b.start.toSecsSinceEpoch() && a.finish.toSecsSinceEpoch() == b.finish.toSecsSinceEpoch()
           && a.allDay == b.allDay && a.floating == b.floating && (a.allDay || a.floating || a.zone == b.zone);
}

template <typename Field>
void mergeField(MergedTask& merged, const TaskRecord& base, const TaskRecord& mine, const TaskRecord& theirs, Field field)
{
    // Either way `merged` already holds the right value, since it starts as theirs.
    if (mine.*field == base.*field || mine.*field == theirs.*field)
        return;
    // With base priority 1 and mine 2, theirs at 1 gives 2; theirs at 0 is a clash and stays 0.
    if (theirs.*field == base.*field)
        merged.task.*field = mine.*field;
    else
        merged.clash = true;
}

} // namespace

MergedTask mergeTasks(const TaskRecord& base, const TaskRecord& mine, const TaskRecord& theirs)
{
    // `component` stays their text too, so my changes are in the fields only until the task is
    // written.
    MergedTask merged{theirs, false};
    // The five time fields move as one, so a start never ends up with the other side's zone or
    // all-day form.
    if (!sameTimes(mine, base) && !sameTimes(mine, theirs)) {
        if (sameTimes(theirs, base)) {
            merged.task.start = mine.start;
            merged.task.finish = mine.finish;
            merged.task.allDay = mine.allDay;
            merged.task.zone = mine.zone;
            merged.task.floating = mine.floating;
        } else {
            merged.clash = true;
        }
    }
    mergeField(merged, base, mine, theirs, &TaskRecord::description);
    mergeField(merged, base, mine, theirs, &TaskRecord::place);
    mergeField(merged, base, mine, theirs, &TaskRecord::notes);
    mergeField(merged, base, mine, theirs, &TaskRecord::remindEvery);
    mergeField(merged, base, mine, theirs, &TaskRecord::isPrivate);
    mergeField(merged, base, mine, theirs, &TaskRecord::type);
    mergeField(merged, base, mine, theirs, &TaskRecord::state);
    mergeField(merged, base, mine, theirs, &TaskRecord::priority);
    mergeField(merged, base, mine, theirs, &TaskRecord::rule);
    return merged;
}

bool sameProperties(const TaskRecord& a, const TaskRecord& b)
{
    // UID, sequence, modification time, calendar and component are left out, so versions differing
    // only there count as the same.
    return sameTimes(a, b) && a.description == b.description && a.place == b.place && a.notes == b.notes
           && a.remindEvery == b.remindEvery && a.isPrivate == b.isPrivate && a.type == b.type && a.state == b.state
           && a.priority == b.priority && a.rule == b.rule;
}

TaskRecord conflictedCopy(const QString& text, const QDateTime& now)
{
    IcsComponent calendar = parseCalendar(text);
    const QString uid = newTaskUid();
    // Overrides are VEVENTs of their own, so each gets the same new UID; otherwise they would no
    // longer belong to the copied series.
    for (IcsComponent& child : calendar.children) {
        if (child.name != u"VEVENT")
            continue;
        child.removeProperties(QStringLiteral("UID"));
        child.properties.insert(child.properties.begin(), makeProperty(QStringLiteral("UID:") + uid));
    }
    const QString copyText = calendar.toText();
    TaskRecord copy = readTask(copyText);
    copy.description = copy.description.isEmpty() ? QStringLiteral("(conflicted copy)")
                                                  : copy.description + QStringLiteral(" (conflicted copy)");
    // `copy` differs from `copyText` in its description alone, so only that property is rewritten.
    // Reading the result again makes the record's component match its fields.
    return readTask(writeTask(copy, copyText, now));
}

} // namespace tolmeca
