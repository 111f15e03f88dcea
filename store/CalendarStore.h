#pragma once

#include "CalendarEntry.h"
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
    // Which calendars' tasks a read gives: the planners show the tasks of
    // the calendars shown, an export or a listing those of every calendar.
    enum class Showing { All, Shown };
    bool isReadOnly() const { return m_readOnly; }

    // The clock that stamps changes (LAST-MODIFIED, and from when a changed
    // task's reminders count); the system's clock unless replaced.
    void setClock(std::function<QDateTime()> now);

    // Stores a new task, written onto task.component when that holds one,
    // and returns it as stored. An empty UID gets a fresh one. It goes into
    // its `calendar`, or into the first without one.
    TaskRecord add(const TaskRecord& task);
    // Writes the task's fields onto the stored text of the task with its UID;
    // a task that names a calendar (an update based on a version too) moves
    // there in the same write.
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
    std::vector<TaskRecord> occurrences(const QDateTime& from, const QDateTime& to, const QDateTime& endless = {},
                                        Showing which = Showing::All) const;
    // What a search for typed words finds (see TaskSearch): the tasks and
    // occurrences nearest to `around`, past or future, nearest first; at
    // most `limit` of them, with `more` set when others match too.
    struct Findings
    {
        std::vector<TaskRecord> tasks;
        bool more = false;
    };
    Findings search(const QString& typed, const QDateTime& around, int limit, Showing which = Showing::All) const;
    int count() const;
    // Changes when another connection (the sync's) commits a write to the
    // file; this store's own writes leave it as it is.
    qint64 writesFromElsewhere() const;

    // Imports every event of an iCalendar text, or nothing. New tasks go
    // into the calendar `into` (0: the first); a task that replaces one
    // stays in that one's calendar.
    ImportReport importCalendar(const QByteArray& text, qint64 into = 0);
    ImportReport importFile(const QString& fileName, qint64 into = 0);
    // Writes every task, those overlapping [from, to), or those of one
    // calendar, as one VCALENDAR.
    void exportFile(const QString& fileName) const;
    void exportFile(const QString& fileName, const QDateTime& from, const QDateTime& to) const;
    void exportFile(const QString& fileName, qint64 calendar) const;

    // Calendars, in the order they were made. A name is unique regardless of
    // case; the file keeps at least one calendar, and the first takes the new
    // tasks that name none.
    std::vector<CalendarEntry> calendars() const;
    std::optional<CalendarEntry> calendarNamed(const QString& name) const;
    CalendarEntry addCalendar(const QString& name, const QString& color = {});
    void renameCalendar(qint64 id, const QString& name);
    void setCalendarColor(qint64 id, const QString& color);
    void setCalendarShown(qint64 id, bool shown);
    int calendarTaskCount(qint64 id) const;
    // Removes the calendar with all its tasks; returns how many went.
    int removeCalendar(qint64 id);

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
    CalendarEntry calendarWithId(QSqlDatabase& db, qint64 id, const QString& action) const;

    QString m_path;
    QString m_connection;
    bool m_readOnly = false;
    std::function<QDateTime()> m_now;
    std::unique_ptr<WriterLock> m_lock;
};

} // namespace tolmeca
