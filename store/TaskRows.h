#pragma once

#include "TaskRecord.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace tolmeca {

// How a writer of the calendar file (the planners' store, an undo, the
// sync) puts a task's row in or takes it out, inside its own transaction.
// The rows that hang off a task follow it: the sync's change list by the
// file's triggers, the reminder row here, so that no writer can leave a
// task without reminders or a reminder without its task. An import writes
// its rows in batches of its own and keeps the reminder rows with
// keepReminderRow.

// The row's `reach`: where the task's last occurrence ends, NoEnd for a
// series without one, and none for a task that does not repeat.
std::optional<qint64> rowReach(const QString& component, bool recurring);

// `old` is the task as it was stored before, if it was; `now` is when the
// write happens, from which changed reminders count. The row goes into the
// task's `calendar`; without one a task keeps its calendar, and a new one
// goes into the first.
void putTaskRow(QSqlDatabase& db, const TaskRecord& stored, const TaskRecord* old, const QDateTime& now, const QString& action);
// The calendar of the stored task; 0 when there is none.
qint64 calendarOfTask(QSqlDatabase& db, const QString& uid, const QString& action);
// Returns whether the task was there.
bool deleteTaskRow(QSqlDatabase& db, const QString& uid, const QString& action);

// For a writer that puts the task's row in itself (an import's batches):
// keeps the reminder row in step with a write of the task.
void keepReminderRow(QSqlDatabase& db, const TaskRecord& stored, const TaskRecord* old, const QDateTime& now, const QString& action);

} // namespace tolmeca
