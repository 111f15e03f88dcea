#pragma once

#include "TaskRecord.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace tolmeca {

// Bounds that keep a rule from elsewhere from hanging the program: a series
// yields at most this many occurrences on any one day (a rule every second
// shows the first ones of each day, not all 86,400), rules libical cannot
// follow in bounded time are left out (see ruleCanBeFollowed)...
inline constexpr int OccurrencesPerDayCap = 100;
// ...and a series whose occurrences must be counted from its start (a rule
// with COUNT) is followed for at most this many of them; it shows none that
// lie further on.
inline constexpr int RuleStepCap = 100000;

// The occurrences of the task stored as `calendarText` that overlap
// [from, to), in order of start. A task that does not repeat is itself its
// only occurrence. A series is expanded in its own time zone (a weekly 9:00
// stays at 9:00 across a clock change), from its DTSTART, RRULEs and RDATEs
// (dates, date-times and periods), less its EXDATEs (whatever their form);
// an override (a VEVENT with RECURRENCE-ID) replaces its occurrence, wherever
// it moved it, and one with STATUS:CANCELLED removes it. A task without
// length counts when its start lies in the range. Throws StoreError for a
// text that holds no readable task.
std::vector<TaskRecord> occurrencesIn(const QString& calendarText, const QDateTime& from, const QDateTime& to);

// The occurrence of the task whose start in the series (RECURRENCE-ID) is
// `id`, wherever an override moved it; the task itself, for an invalid `id`
// and a task that does not repeat. None when there is no such occurrence.
std::optional<TaskRecord> occurrenceAt(const QString& calendarText, const QDateTime& id);

// The occurrences of the series that were changed alone (its overrides),
// wherever they lie; those cancelled are none.
std::vector<TaskRecord> changedOccurrences(const QString& calendarText);

// How many starts the series' first RRULE gives before `id`, counting from
// DTSTART and those EXDATE or overrides took away, as COUNT counts them; at
// most RuleStepCap.
int ruleStartsBefore(const QString& calendarText, const QDateTime& id);

// Whether the task has an occurrence left at all.
bool hasOccurrences(const QString& calendarText);

// The first `count` starts a repeat rule (an RRULE value) gives from `from`
// on, for a series starting at the local time `start`; just `start` for a
// rule that cannot be read.
std::vector<QDateTime> ruleStartsFrom(const QString& rule, const QDateTime& start, const QDateTime& from, int count);

// Where the task's last occurrence ends; none for a series without end, or
// with more occurrences than RuleStepCap.
std::optional<QDateTime> lastEnd(const QString& calendarText);

} // namespace tolmeca
