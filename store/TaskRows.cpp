/*
 * Keeps a task's rows in the calendar database in step with its record. A write first works out
 * how far the task reaches in time, then stores the task row, then its reminder row, and last its
 * search row with the same reach. Whether an earlier version is passed in decides between updating
 * and inserting, and whether reminders start afresh.
 */
#include "TaskRows.h"

#include "Occurrences.h"
#include "SqlSupport.h"
#include "StoreSchema.h"
#include "TaskSearch.h"

#include <algorithm>

namespace tolmeca {

std::optional<qint64> rowReach(const QString& component, bool recurring)
{
    // Overrides alone make a series too: of one that lost its rule elsewhere.
    if (!recurring && !component.contains(QLatin1String("RECURRENCE-ID")))
        return std::nullopt;
    const std::optional<QDateTime> end = lastEnd(component);
    // A series without a last end gets NoEnd, and a real end is capped there, so no reach lies
    // beyond it.
    return end ? std::min(end->toSecsSinceEpoch(), NoEnd) : NoEnd;
}

void putTaskRow(QSqlDatabase& db, const TaskRecord& stored, const TaskRecord* old, const QDateTime& now, const QString& action)
{
    const std::optional<qint64> reach = rowReach(stored.component, stored.recurring);
    // Zero becomes a typed NULL, which lets COALESCE below fall back to the row's present
    // calendar, or to the lowest calendar id for a new task.
    const QVariant calendar = stored.calendar != 0 ? QVariant(stored.calendar) : QVariant(QMetaType::fromType<qint64>());
    // Both statements take their placeholders in the same order, uid last, so one list of values
    // serves either.
    runSql(db,
           old ? QStringLiteral("UPDATE tasks SET start = ?, finish = ?, reach = ?, component = ?, calendar = COALESCE(?, calendar) WHERE uid = ?")
               : QStringLiteral("INSERT INTO tasks (start, finish, reach, component, calendar, uid)"
                                " VALUES (?, ?, ?, ?, COALESCE(?, (SELECT min(id) FROM calendars)), ?)"),
           {stored.start.toSecsSinceEpoch(), stored.finish.toSecsSinceEpoch(), reach ? QVariant(*reach) : QVariant(QMetaType::fromType<qint64>()),
            stored.component, calendar, stored.uid},
           action);
    keepReminderRow(db, stored, old, now, action);
    SearchRows(db, action).put(stored.uid, stored.start.toSecsSinceEpoch(), reach, stored.finish.toSecsSinceEpoch(), searchWordsOf(stored),
                               !old);
}

qint64 calendarOfTask(QSqlDatabase& db, const QString& uid, const QString& action)
{
    QSqlQuery query = runSql(db, QStringLiteral("SELECT calendar FROM tasks WHERE uid = ?"), {uid}, action);
    return query.next() ? query.value(0).toLongLong() : 0;
}

bool deleteTaskRow(QSqlDatabase& db, const QString& uid, const QString& action)
{
    const bool removed = runSql(db, QStringLiteral("DELETE FROM tasks WHERE uid = ?"), {uid}, action).numRowsAffected() > 0;
    // Runs even when no task row was found, so a leftover reminder row goes too.
    runSql(db, QStringLiteral("DELETE FROM reminders WHERE uid = ?"), {uid}, action);
    return removed;
}

void keepReminderRow(QSqlDatabase& db, const TaskRecord& stored, const TaskRecord* old, const QDateTime& now, const QString& action)
{
    if (stored.remindEvery == 0) {
        // Skips the delete when the earlier version had no reminders either.
        if (!old || old->remindEvery != 0)
            runSql(db, QStringLiteral("DELETE FROM reminders WHERE uid = ?"), {stored.uid}, action);
        return;
    }
    // A changed description keeps the reminder row with its snooze; a finish moved from 10:00 to
    // 11:00 replaces it, counting from `now` with the snooze cleared.
    const bool startsOver = !old || old->start != stored.start || old->finish != stored.finish
                            || old->remindEvery != stored.remindEvery || old->state != stored.state;
    // IGNORE leaves an existing row untouched and only fills in a missing one.
    runSql(db,
           startsOver ? QStringLiteral("INSERT OR REPLACE INTO reminders (uid, handled_until, snoozed_until) VALUES (?, ?, NULL)")
                      : QStringLiteral("INSERT OR IGNORE INTO reminders (uid, handled_until, snoozed_until) VALUES (?, ?, NULL)"),
           {stored.uid, now.toSecsSinceEpoch()}, action);
}

} // namespace tolmeca
