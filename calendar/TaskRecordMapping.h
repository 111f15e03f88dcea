#pragma once

#include "DateTime.h"
#include "CalendarTask.h"
#include "TaskRecord.h"

#include <QDateTime>

namespace tolmeca {

// A planner date and time as a local QDateTime, and back.
QDateTime ToQDateTime(TDateTime value);
TDateTime FromQDateTime(const QDateTime& value);

// The planner's Finish is the start of the task's last slot, while DTEND is
// where the task ends: DTEND = Finish + one slot of `scaleMinutes`, and
// reading back Finish = DTEND - one slot, never before the start. A task
// whose planner times were not changed keeps its stored times, so events
// from other programs that end between slots, or take no time at all, stay
// as they were. An all-day task takes whole days: DTSTART is its first
// day, DTEND the day after its last.
tolmeca::TaskRecord TaskToRecord(const TCalendarTask& task, int scaleMinutes);
// Sets the task's UID, fields and times from a stored record.
void TaskFromRecord(TCalendarTask& task, const tolmeca::TaskRecord& record, int scaleMinutes);

} // namespace tolmeca
