#pragma once

#include "TaskRecord.h"

#include <QDateTime>

namespace tolmeca {

// Where a task's reminders stand, kept beside the task in the calendar.
struct ReminderState
{
    // Every reminder due at or before this instant is behind us: it was shown,
    // or it fell before the task was added or last rescheduled.
    QDateTime handledUntil;
    // A snoozed reminder comes again at this instant, and none comes before
    // it; invalid when nothing is snoozed.
    QDateTime snoozedUntil;

    bool operator==(const ReminderState&) const = default;
};

// A task whose reminders may still come, with their state.
struct PendingReminder
{
    TaskRecord task;
    ReminderState state;
};

} // namespace tolmeca
