#pragma once

#include "IcsImport.h"
#include "ReminderState.h"
#include "SeriesEdits.h"
#include "TaskRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlDatabase;

namespace tolmeca {

class WriterLock;

// How many tasks a search gives at most: a screenful, and what a user reads
// before typing more.
inline constexpr int FindingsShown = 100;

// What became of a change based on a version that may have been superseded.
struct BasedWrite
{
    enum class Outcome { Written, Merged, Conflicted, Recreated };
    Outcome outcome = Outcome::Written;
    TaskRecord stored;                  // the task as stored now
    std::optional<TaskRecord> replaced; // the version the write replaced, if it replaced one
    std::optional<TaskRecord> copy;     // the change, kept apart where it clashed
};

// What a change to occurrences of a series came to.
struct SeriesWrite
{
    std::optional<TaskRecord> replaced;  // the series as it was stored
    std::optional<TaskRecord> stored;    // the series now; none when no occurrence was left
    std::optional<TaskRecord> following; // the new series that a change to this and the following started
    bool recreated = false;              // the series was removed meanwhile, and the change brought it back
};

struct RestoreReport
{
    int exact = 0;                // tasks put back as the step had them
    int merged = 0;               // tasks changed since, with the step taken off
    int left = 0;                 // tasks removed, made or changed since, left as they are (a clash too)
    std::vector<TaskRecord> copies; // the step's versions that clashed with a later change
};

// The calendar file: an SQLite database of tasks, each kept as its iCalendar
// text. Opening takes the calendar's lock file; one store writes at a time.
// Every change is one transaction: it happens whole or, with a StoreError,
// not at all. Lists come in the calendar's order: start, finish, UID.
class CalendarStore
{
public:
    // Opens the calendar, creating it when the file does not exist. Refuses,
    // without writing to it, a file that is not a calendar, is damaged or
    // comes from a newer Tolmeca, and a calendar another Tolmeca has open.
    // A write-protected file opens read-only.
    explicit CalendarStore(const QString& path);
    ~CalendarStore();
    CalendarStore(const CalendarStore&) = delete;
    CalendarStore& operator=(const CalendarStore&) = delete;

    const QString& path() const { return m_path; }
    bool isReadOnly() const { return m_readOnly; }

    // The clock that stamps changes (LAST-MODIFIED, and from when a changed
    // task's reminders count); the system's clock unless replaced.
    void setClock(std::function<QDateTime()> now);

    // Stores a new task, written onto task.component when that holds one,
    // and returns it as stored. An empty UID gets a fresh one.
    TaskRecord add(const TaskRecord& task);
    // Writes the task's fields onto the stored text of the task with its UID.
    TaskRecord update(const TaskRecord& task);
    // A change made to the version of the task stored as `basedOn`, which
    // another writer (a sync, another planner's undo) may have changed or
    // removed since. Never written blindly over a later version: changes to
    // different properties are merged, a clash leaves the stored version as
    // it is and keeps the change as a conflicted copy, and a task removed
    // meanwhile comes back with the change.
    BasedWrite update(const TaskRecord& task, const QString& basedOn);
    void remove(const QString& uid);
    // Changes occurrences of a series (see changeOccurrences): `change` is
    // the occurrence named by its `occurrence`, as the user left it, read from
    // the series stored as `basedOn`. The change goes onto the series as
    // stored now, so what a sync stored meanwhile stays; a series removed
    // meanwhile comes back with it. Removing occurrences of a series removed
    // meanwhile changes nothing.
    SeriesWrite changeOccurrences(const TaskRecord& change, const QString& basedOn, SeriesScope scope);
    SeriesWrite removeOccurrences(const QString& uid, const QDateTime& occurrence, const QString& basedOn, SeriesScope scope);
    // An undo or a redo, in one transaction: the tasks with these UIDs become
    // `tasks`, stored text and all, and those not among `tasks` go, where
    // each is still as `expected` (the other side of the step) has it. A
    // task changed since has the step taken off it property by property (a
    // clash keeps it as it is, with the step's version as a conflicted
    // copy); one removed since stays removed, and one changed or made since
    // is not removed.
    RestoreReport restore(const std::vector<QString>& uids, const std::vector<TaskRecord>& tasks,
                          const std::vector<TaskRecord>& expected);

    std::optional<TaskRecord> find(const QString& uid) const;
    std::vector<TaskRecord> all() const;
    // The tasks that overlap [from, to), a series once when any of its
    // occurrences does; a task without length counts when its start lies in
    // the range.
    std::vector<TaskRecord> range(const QDateTime& from, const QDateTime& to) const;
    // What shows in [from, to): the tasks that do not repeat and each
    // occurrence of a series (see occurrencesIn), in the calendar's order.
    // A series without end gives its occurrences up to `endless` at most,
    // when that is given.
    std::vector<TaskRecord> occurrences(const QDateTime& from, const QDateTime& to, const QDateTime& endless = {}) const;
    // What a search for typed words finds (see TaskSearch): the tasks and
    // occurrences nearest to `around`, past or future, nearest first; at
    // most `limit` of them, with `more` set when others match too.
    struct Findings
    {
        std::vector<TaskRecord> tasks;
        bool more = false;
    };
    Findings search(const QString& typed, const QDateTime& around, int limit) const;
    int count() const;
    // Changes when another connection (the sync's) commits a write to the
    // file; this store's own writes leave it as it is.
    qint64 writesFromElsewhere() const;

    // Imports every event of an iCalendar text, or nothing.
    ImportReport importCalendar(const QByteArray& text);
    ImportReport importFile(const QString& fileName);
    // Writes every task, or those overlapping [from, to), as one VCALENDAR.
    void exportFile(const QString& fileName) const;
    void exportFile(const QString& fileName, const QDateTime& from, const QDateTime& to) const;

    // Reminders. A task that has any is added, or has its times, its
    // interval or its state changed, at the store's `now`: its state starts
    // over from that instant and no reminder due before it comes.

    // The tasks with reminders whose finish or snooze lies after what is
    // handled, each with its state; of a series, its next occurrence that
    // reminds.
    std::vector<PendingReminder> pendingReminders() const;
    // Keeps the state of a task with reminders; a task without any (or none
    // at all) is left alone.
    void setReminderState(const QString& uid, const ReminderState& state);

private:
    QSqlDatabase database() const;
    void open();
    std::vector<TaskRecord> select(const QString& condition, const QVariantList& values) const;
    template <typename Body>
    void write(const QString& action, Body&& body);
    void writeExport(const QString& fileName, const std::vector<TaskRecord>& tasks) const;

    QString m_path;
    QString m_connection;
    bool m_readOnly = false;
    std::function<QDateTime()> m_now;
    std::unique_ptr<WriterLock> m_lock;
};

} // namespace tolmeca
