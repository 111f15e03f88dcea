#pragma once

#include "ReminderState.h"
#include "TaskRecord.h"

#include <QDateTime>
#include <optional>

namespace tolmeca {

// A task with remindEvery N > 0 and state Active reminds at its start and
// then every N minutes while its finish is still ahead: at start + k·N for
// k = 0 and every k with start + k·N before the finish. The times are
// instants, so a change of the zone or of daylight saving time in between
// moves none of them. Everything here counts whole seconds.

// How many reminders come after the first one (the VALARM's REPEAT).
qint64 reminderRepeats(qint64 lengthSeconds, int remindEvery);

// The first reminder after state.handledUntil: a snooze, or the next of the
// task's reminders. None when the task does not remind (any more).
std::optional<QDateTime> nextReminder(const TaskRecord& task, const ReminderState& state);

// The latest reminder due at `now` and not yet handled; none when nothing is
// due. Older reminders that were also missed are covered by this one.
std::optional<QDateTime> dueReminder(const TaskRecord& task, const ReminderState& state, const QDateTime& now);

} // namespace tolmeca
