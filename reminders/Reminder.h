#pragma once

#include "TaskRecord.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

namespace tolmeca {

// One reminder of a task, as it is shown.
struct Reminder
{
    QString uid;
    QString description;
    QString place;
    QDateTime start;  // local time
    QDateTime finish; // local time
    QDateTime due;    // the instant it was due

    static Reminder of(const TaskRecord& task, const QDateTime& due);
};

// What a person can do with a reminder.
enum class ReminderAction { Complete, Snooze, Open };

// The texts both the desktop notification and Tolmeca's own window show.
QString reminderTitle(const Reminder& reminder);
// The task's times, and its place on a second line when it has one.
QString reminderBody(const Reminder& reminder);
// "3 reminders while Tolmeca was closed".
QString missedTitle(qsizetype count);
// One line per missed reminder: when it was due and the task's description.
QString missedBody(const QList<Reminder>& reminders);

} // namespace tolmeca

Q_DECLARE_METATYPE(tolmeca::Reminder)
