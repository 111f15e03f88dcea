/*
 * Turns tasks into reminders, and reminders into the English texts shown for them. Reminder::of
 * moves a task's start and finish to local time, and the title and body functions then format them
 * without converting again. The due time stays as it was given, so missedBody converts it to local
 * time itself before writing its line.
 */
#include "Reminder.h"

#include <QLocale>
#include <QStringList>

namespace tolmeca {

namespace {

// A long list would not fit a notification bubble; the rest is in the planner.
constexpr qsizetype MaxMissedLines = 8;

const QLocale& english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    return locale;
}

QString dayOf(const QDateTime& time)
{
    return english().toString(time.date(), QStringLiteral("ddd d MMM"));
}

QString timeOf(const QDateTime& time)
{
    return time.toString(QStringLiteral("H:mm"));
}

} // namespace

Reminder Reminder::of(const TaskRecord& task, const QDateTime& due)
{
    return {task.uid, task.description, task.place, task.start.toLocalTime(), task.finish.toLocalTime(), due};
}

QString reminderTitle(const Reminder& reminder)
{
    return reminder.description.trimmed().isEmpty() ? QStringLiteral("Reminder") : reminder.description;
}

QString reminderBody(const Reminder& reminder)
{
    QString times = dayOf(reminder.start) + u' ' + timeOf(reminder.start);
    // A finish at or before the start leaves the start alone. 9:00 to 10:30 on one day reads "Mon
    // 3 Mar 9:00 – 10:30"; when the days differ, the second day is written before its time as
    // well.
    if (reminder.finish > reminder.start) {
        times += QStringLiteral(" \u2013 ");
        if (reminder.finish.date() != reminder.start.date())
            times += dayOf(reminder.finish) + u' ';
        times += timeOf(reminder.finish);
    }
    if (reminder.place.trimmed().isEmpty())
        return times;
    return times + u'\n' + reminder.place;
}

QString missedTitle(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 reminder while Tolmeca was closed")
                      : QStringLiteral("%1 reminders while Tolmeca was closed").arg(count);
}

QString missedBody(const QList<Reminder>& reminders)
{
    QStringList lines;
    for (qsizetype i = 0; i < reminders.size() && i < MaxMissedLines; ++i) {
        const QDateTime due = reminders[i].due.toLocalTime();
        lines << dayOf(due) + u' ' + timeOf(due) + QStringLiteral("  ") + reminderTitle(reminders[i]);
    }
    // With 11 reminders, 8 are listed and a ninth line says "and 3 more".
    if (reminders.size() > MaxMissedLines)
        lines << QStringLiteral("and %1 more").arg(reminders.size() - MaxMissedLines);
    return lines.join(u'\n');
}

} // namespace tolmeca
