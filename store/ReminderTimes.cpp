/*
 * Works out a task's next reminder and the one due now, in whole epoch seconds. Both queries first
 * reduce the task to a start, a step and a last index, and give none if it does not remind. A live
 * snooze then goes before the regular times, which are computed by index, not walked one by one.
 */
#include "ReminderTimes.h"

#include <algorithm>
#include <limits>

namespace tolmeca {

namespace {

struct Series
{
    qint64 start = 0;
    qint64 step = 0;
    qint64 last = 0; // index of the last reminder
};

std::optional<Series> seriesOf(const TaskRecord& task)
{
    if (task.state != StateActive || task.remindEvery <= 0 || !task.start.isValid() || !task.finish.isValid())
        return std::nullopt;
    const qint64 start = task.start.toSecsSinceEpoch();
    return Series{start, qint64(task.remindEvery) * 60,
                  reminderRepeats(task.finish.toSecsSinceEpoch() - start, task.remindEvery)};
}

// Floor division: instants before the start give a negative index.
qint64 indexAtOrBefore(const Series& s, qint64 time)
{
    const qint64 offset = time - s.start;
    // Plain division rounds toward zero and would put one second before the start at index 0, as
    // if already reached; with step 1800, offset -1 gives -(1800 / 1800) = -1.
    return offset >= 0 ? offset / s.step : -((-offset + s.step - 1) / s.step);
}

std::optional<qint64> firstAfter(const Series& s, qint64 time)
{
    const qint64 k = std::max<qint64>(0, indexAtOrBefore(s, time) + 1);
    if (k > s.last)
        return std::nullopt;
    return s.start + k * s.step;
}

std::optional<qint64> lastAtOrBefore(const Series& s, qint64 time)
{
    const qint64 k = std::min(indexAtOrBefore(s, time), s.last);
    if (k < 0)
        return std::nullopt;
    return s.start + k * s.step;
}

// Half the minimum leaves room to subtract a start and negate the result without overflow.
qint64 secondsOf(const QDateTime& time)
{
    // An invalid instant lies before every reminder.
    return time.isValid() ? time.toSecsSinceEpoch() : std::numeric_limits<qint64>::min() / 2;
}

QDateTime instant(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// A snooze ends once handledUntil reaches it, even if the field stays set.
bool snoozed(const ReminderState& state)
{
    return state.snoozedUntil.isValid() && secondsOf(state.snoozedUntil) > secondsOf(state.handledUntil);
}

} // namespace

qint64 reminderRepeats(qint64 lengthSeconds, int remindEvery)
{
    if (lengthSeconds <= 0 || remindEvery <= 0)
        return 0;
    // The - 1 keeps a reminder off the finish itself: 3600 seconds at every 30 minutes gives 3599
    // / 1800 = 1 repeat, not 2.
    return (lengthSeconds - 1) / (qint64(remindEvery) * 60);
}

std::optional<QDateTime> nextReminder(const TaskRecord& task, const ReminderState& state)
{
    const std::optional<Series> series = seriesOf(task);
    if (!series)
        return std::nullopt;
    if (snoozed(state))
        return instant(secondsOf(state.snoozedUntil));
    if (const std::optional<qint64> next = firstAfter(*series, secondsOf(state.handledUntil)))
        return instant(*next);
    return std::nullopt;
}

std::optional<QDateTime> dueReminder(const TaskRecord& task, const ReminderState& state, const QDateTime& now)
{
    const std::optional<Series> series = seriesOf(task);
    if (!series)
        return std::nullopt;
    const qint64 at = now.toSecsSinceEpoch();
    if (snoozed(state)) {
        const qint64 snooze = secondsOf(state.snoozedUntil);
        if (snooze > at)
            return std::nullopt;
        const std::optional<qint64> later = lastAtOrBefore(*series, at);
        // A regular reminder that came after the snooze ran out covers it.
        return instant(later && *later > snooze ? *later : snooze);
    }
    const std::optional<qint64> latest = lastAtOrBefore(*series, at);
    if (!latest || *latest <= secondsOf(state.handledUntil))
        return std::nullopt;
    return instant(*latest);
}

} // namespace tolmeca
