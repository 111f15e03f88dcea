/*
 * Keeps a calendar in an SQLite file: it opens the file, and reads, changes, searches, imports and
 * exports its tasks. A task is stored as its iCalendar text in the component column, with start,
 * finish and reach in seconds beside it so that queries need not read the text. The constructor
 * takes the writer lock and opens one named connection, which the methods then fetch by its name.
 * Changes run as a lambda passed to write, which also reads the current rows the change depends
 * on. Edits made on an older text are merged with the stored one, or kept as a copy when they
 * clash.
 */
#include "CalendarStore.h"

#include "IcsExport.h"
#include "NearestFound.h"
#include "Occurrences.h"
#include "ReminderTimes.h"
#include "SqlSupport.h"
#include "SqliteStatement.h"
#include "StoreError.h"
#include "StoreSchema.h"
#include "StoreWrite.h"
#include "TaskMapping.h"
#include "TaskMerge.h"
#include "TaskRows.h"
#include "TaskSearch.h"
#include "WriterLock.h"

#include <QAtomicInt>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSaveFile>
#include <QUrl>
#include <span>

namespace tolmeca {

namespace {

// Long enough to wait out another program's short write, short enough not to
// freeze the planner when one holds the file.
constexpr int BusyTimeoutMs = 1000;

// Qt keeps connections in one table for the whole process, and adding a name again replaces the
// connection under it. The counter lets several stores be open side by side.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("tolmeca-store-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Root may write anywhere, but a calendar whose owner took away every write
// permission is meant to be left alone.
bool isWriteProtected(const QString& path)
{
    const QFileInfo info(path);
    // A file not there yet is not protected, so that a new calendar can be created.
    if (!info.exists())
        return false;
    const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !info.isWritable() || !(info.permissions() & writeBits);
}

// A connection that reads the file as it is on disk. Without a write-ahead
// log beside it the file is complete, and "immutable" keeps SQLite from
// creating one for a file that may yet be refused.
void openForChecking(QSqlDatabase& db, const QString& path, const QString& options)
{
    if (!QFile::exists(path + QStringLiteral("-wal"))) {
        // The path is percent-encoded, since a "?" or "#" in a file name would otherwise end the
        // path part of the URI.
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
        db.setConnectOptions(options + QStringLiteral(";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    } else {
        // Recent commits may still be in the log alone, and an immutable connection would not look
        // there. The plain file name that open has set stays in use.
        db.setConnectOptions(options + QStringLiteral(";QSQLITE_OPEN_READONLY"));
    }
    if (!db.open())
        throw StoreError(QStringLiteral("The calendar %1 cannot be opened: %2").arg(path, db.lastError().text()));
}

// Rows an import writes with one statement: each statement costs SQLite a
// statement journal and a cursor on every index, however many rows it writes.
constexpr std::size_t RowsPerInsert = 100;

// Each row takes six placeholders, so 2 rows have 12 and 100 rows have 600. A row whose uid is
// already stored is skipped instead of failing, so the number of rows written tells the import how
// many were new.
QByteArray insertSql(std::size_t rows)
{
    QByteArray sql = "INSERT INTO tasks (start, finish, reach, component, uid, calendar) VALUES (?, ?, ?, ?, ?, ?)";
    for (std::size_t row = 1; row < rows; ++row)
        sql += ", (?, ?, ?, ?, ?, ?)";
    return sql + " ON CONFLICT (uid) DO NOTHING";
}

// Keeps a large write's pages in memory until it commits: spilled to the log
// halfway, they are written there twice and read back from it in between.
class PagesKeptUntilCommit
{
public:
    explicit PagesKeptUntilCommit(QSqlDatabase& db, const QString& action) : m_db(db)
    {
        runSql(m_db, QStringLiteral("PRAGMA cache_spill = OFF"), {}, action);
    }
    // The setting belongs to the connection and would outlast the import, so it is turned back on
    // even when the import throws. The result of exec is ignored, as a destructor must not throw
    // while another exception is under way.
    ~PagesKeptUntilCommit() { QSqlQuery(m_db).exec(QStringLiteral("PRAGMA cache_spill = ON")); }
    PagesKeptUntilCommit(const PagesKeptUntilCommit&) = delete;
    PagesKeptUntilCommit& operator=(const PagesKeptUntilCommit&) = delete;

private:
    QSqlDatabase& m_db;
};

// Called for events that were added or replaced, not for those passed over as not newer. An event
// without a summary is listed by its uid.
void countTaken(ImportReport& report, const EventFacts& facts)
{
    if (facts.unreadableRule)
        report.unreadableRules << (facts.summary.isEmpty() ? facts.uid : facts.summary);
    report.mended.count(facts.mends);
}

} // namespace

CalendarStore::CalendarStore(const QString& path)
    : m_path(path), m_connection(nextConnectionName()), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    // The lock comes before open looks at the file. When open throws, the destructor does not run,
    // so the connection has to be closed and taken out of Qt's table here.
    m_lock = std::make_unique<WriterLock>(path);
    try {
        open();
    } catch (...) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
        throw;
    }
}

CalendarStore::~CalendarStore()
{
    // The handle is a temporary that is gone by the next line: Qt complains when a connection is
    // removed while a QSqlDatabase still refers to it.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase CalendarStore::database() const
{
    // The false keeps Qt from opening a closed connection by itself, which would pass by the
    // checks in open.
    return QSqlDatabase::database(m_connection, false);
}

// The file is first opened read-only to learn its schema version, then closed and opened again for
// use, so that a file refused by the check has not been changed. A missing or empty file skips
// that step and goes to migrateSchema as version 0.
void CalendarStore::open()
{
    refuseNonSqliteFile(m_path);
    m_readOnly = isWriteProtected(m_path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    const QString busy = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs);
    int version = 0;
    if (QFileInfo(m_path).size() > 0) {
        openForChecking(db, m_path, busy);
        version = checkSchema(db, m_path);
        // Name and options take effect when a connection is opened, so the checking connection
        // must be closed before they are changed.
        db.close();
        db.setDatabaseName(m_path);
    }
    db.setConnectOptions(m_readOnly ? busy + QStringLiteral(";QSQLITE_OPEN_READONLY") : busy);
    if (!db.open())
        throw StoreError(QStringLiteral("The calendar %1 cannot be opened: %2").arg(m_path, db.lastError().text()));
    if (m_readOnly) {
        if (version < SchemaVersion)
            throw StoreError(QStringLiteral("The calendar %1 is read-only and must be brought up to date first.").arg(m_path));
        return;
    }
    runSql(db, QStringLiteral("PRAGMA journal_mode = WAL"), {}, QStringLiteral("Could not open the calendar"));
    // A write that fires triggers keeps a statement journal; on disk that
    // journal cost more than the write itself.
    runSql(db, QStringLiteral("PRAGMA temp_store = MEMORY"), {}, QStringLiteral("Could not open the calendar"));
    migrateSchema(db, version, m_path);
}

void CalendarStore::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

TaskRecord CalendarStore::add(const TaskRecord& task)
{
    const QString action = QStringLiteral("Could not add the task");
    const QDateTime now = m_now();
    // Written to text and read again before the write begins, so that the caller gets the task as
    // its text tells it and not as it was passed in.
    TaskRecord stored = readTask(writeTask(task, task.component, now));
    write(action, [&] {
        QSqlDatabase db = database();
        if (runSql(db, QStringLiteral("SELECT 1 FROM tasks WHERE uid = ?"), {stored.uid}, action).next())
            throw StoreError(QStringLiteral("%1: a task with the UID %2 is already in the calendar.").arg(action, stored.uid));
        // A calendar of 0 means that the caller chose none. One that was chosen must still exist.
        if (task.calendar != 0)
            calendarWithId(db, task.calendar, action);
        // The calendar is a column and not part of the text, so readTask does not supply it. After
        // the row is put, it is read back to tell the caller where the task landed.
        stored.calendar = task.calendar;
        putTaskRow(db, stored, nullptr, now, action);
        stored.calendar = calendarOfTask(db, stored.uid, action);
    });
    return stored;
}

TaskRecord CalendarStore::update(const TaskRecord& task)
{
    // An empty basedOn means saving over whatever is stored, without a merge; the task must exist.
    return update(task, QString()).stored;
}

void CalendarStore::remove(const QString& uid)
{
    const QString action = QStringLiteral("Could not delete the task");
    write(action, [&] {
        QSqlDatabase db = database();
        if (!deleteTaskRow(db, uid, action))
            throw StoreError(QStringLiteral("%1: there is no task with the UID %2.").arg(action, uid));
    });
}

namespace {

// Takes a prepared SELECT of one column, so that restore can run the same one for many uids.
// finish ends the read before the caller writes the row. A missing row gives nullopt, which
// differs from an empty text.
std::optional<QString> storedText(QSqlQuery& current, const QString& uid, const QString& action)
{
    execSql(current, {uid}, action);
    std::optional<QString> text = current.next() ? std::optional(current.value(0).toString()) : std::nullopt;
    current.finish();
    return text;
}

// The pointer leads into the vector passed in and holds as long as that vector is unchanged;
// nullptr means that no record has the uid.
const TaskRecord* recordOf(const std::vector<TaskRecord>& tasks, const QString& uid)
{
    const auto found = std::find_if(tasks.begin(), tasks.end(), [&](const TaskRecord& task) { return task.uid == uid; });
    return found == tasks.end() ? nullptr : &*found;
}

} // namespace

// basedOn is the text the edit started from. If the task is gone, it is made again from that text;
// if the stored text is still the same, the edit is saved; if it has changed, the two are merged.
// When they clash, the stored task stays and the edit is saved as a copy.
BasedWrite CalendarStore::update(const TaskRecord& task, const QString& basedOn)
{
    const QString action = QStringLiteral("Could not save the task");
    BasedWrite result;
    write(action, [&] {
        QSqlDatabase db = database();
        QSqlQuery current = prepareSql(db, QStringLiteral("SELECT component FROM tasks WHERE uid = ?"), action);
        const std::optional<QString> currentText = storedText(current, task.uid, action);
        const QDateTime now = m_now();
        if (task.calendar != 0)
            calendarWithId(db, task.calendar, action);
        // Where the task lies before the edit, or 0 when it is gone.
        const qint64 calendar = currentText ? calendarOfTask(db, task.uid, action) : 0;
        // Every outcome is returned with the calendar it is stored in.
        const auto put = [&](TaskRecord& record, const TaskRecord* old) {
            putTaskRow(db, record, old, now, action);
            record.calendar = calendarOfTask(db, record.uid, action);
        };
        // Without basedOn there is no text to rebuild the task from, so a missing task is an
        // error.
        if (!currentText) {
            if (basedOn.isEmpty())
                throw StoreError(QStringLiteral("%1: there is no task with the UID %2.").arg(action, task.uid));
            result.outcome = BasedWrite::Outcome::Recreated;
            result.stored = readTask(writeTask(task, basedOn, now));
            result.stored.calendar = task.calendar;
            put(result.stored, nullptr);
            return;
        }
        std::optional<TaskRecord> old;
        // The texts are compared whole: any difference at all leads to the merge below. writeTask
        // also fills old with the task as it was, which putTaskRow needs and the caller gets as
        // replaced.
        if (basedOn.isEmpty() || basedOn == *currentText) {
            result.stored = readTask(writeTask(task, *currentText, now, &old));
            old->calendar = calendar;
            result.replaced = old;
            result.stored.calendar = task.calendar;
            put(result.stored, &*old);
            return;
        }
        TaskRecord theirs = readTask(*currentText);
        theirs.calendar = calendar;
        result.replaced = theirs;
        // The three sides are the text the edit began with, the edit itself and what is stored
        // now. The first tells which side changed a property.
        const MergedTask merged = mergeTasks(readTask(basedOn), task, theirs);
        if (merged.clash) {
            result.outcome = BasedWrite::Outcome::Conflicted;
            result.stored = theirs;
            // The copy is built on basedOn, the version the user saw, and goes in as a row of its
            // own. It lands in the calendar the user chose, or else beside the stored task.
            result.copy = conflictedCopy(writeTask(task, basedOn, now), now);
            result.copy->calendar = task.calendar != 0 ? task.calendar : calendar;
            put(*result.copy, nullptr);
            return;
        }
        result.outcome = BasedWrite::Outcome::Merged;
        // When the merge comes to what is already stored, no row is written, unless the task is
        // also to move to another calendar.
        if (sameProperties(merged.task, theirs) && (task.calendar == 0 || task.calendar == calendar)) {
            result.stored = theirs;
            return;
        }
        // Built on the stored text and not on basedOn, which lacks what was changed meanwhile.
        result.stored = readTask(writeTask(merged.task, *currentText, now));
        result.stored.calendar = task.calendar;
        put(result.stored, &theirs);
    });
    return result;
}

namespace {

// Applies an edit of a series' text to the series as stored now, or as read
// where it is gone, and writes what comes of it.
template <typename Edit>
SeriesWrite writeSeriesEdit(QSqlDatabase& db, const QString& uid, const QString& basedOn, const QDateTime& now,
                            const QString& action, bool bringBack, Edit&& edit)
{
    QSqlQuery current = prepareSql(db, QStringLiteral("SELECT component FROM tasks WHERE uid = ?"), action);
    const std::optional<QString> currentText = storedText(current, uid, action);
    // A missing series with no basedOn is an error. With basedOn, bringBack decides:
    // changeOccurrences makes the series again from that text, while removeOccurrences returns an
    // empty result, as there is nothing left to remove.
    if (!currentText && basedOn.isEmpty())
        throw StoreError(QStringLiteral("%1: there is no task with the UID %2.").arg(action, uid));
    SeriesWrite result;
    if (!currentText && !bringBack)
        return result;
    result.recreated = !currentText;
    const qint64 calendar = currentText ? calendarOfTask(db, uid, action) : 0;
    if (currentText) {
        result.replaced = readTask(*currentText);
        result.replaced->calendar = calendar;
    }
    const SeriesEdit edited = edit(currentText ? *currentText : basedOn);
    // An empty text means that nothing of the series remains. Its row is deleted and stored stays
    // unset, while replaced still holds what was there.
    if (edited.series.isEmpty()) {
        if (currentText)
            deleteTaskRow(db, uid, action);
    } else {
        result.stored = readTask(edited.series);
        putTaskRow(db, *result.stored, result.replaced ? &*result.replaced : nullptr, now, action);
        result.stored->calendar = calendarOfTask(db, uid, action);
    }
    // An edit can also split off a second series, which gets its own row in the calendar of the
    // first. For a series being made again that calendar is 0, so the one it really got is read
    // back.
    if (!edited.following.isEmpty()) {
        result.following = readTask(edited.following);
        result.following->calendar = calendar;
        putTaskRow(db, *result.following, nullptr, now, action);
        result.following->calendar = calendarOfTask(db, result.following->uid, action);
    }
    return result;
}

} // namespace

SeriesWrite CalendarStore::changeOccurrences(const TaskRecord& change, const QString& basedOn, SeriesScope scope)
{
    const QString action = QStringLiteral("Could not save the task");
    SeriesWrite result;
    write(action, [&] {
        QSqlDatabase db = database();
        const QDateTime now = m_now();
        result = writeSeriesEdit(db, change.uid, basedOn, now, action, true, [&](const QString& text) {
            // The occurrence as the user saw it; the series may have moved on since.
            std::optional<TaskRecord> read = basedOn.isEmpty() ? std::nullopt : occurrenceAt(basedOn, change.occurrence);
            // The occurrence may be missing from the older text, or there may be no older text;
            // then the series as it stands is asked.
            if (!read)
                read = occurrenceAt(text, change.occurrence);
            if (!read)
                throw StoreError(QStringLiteral("%1: that occurrence of '%2' is no longer there.").arg(action, change.description));
            // The qualified name picks the free function. Inside the member of the same name, a
            // plain call would find the member.
            return tolmeca::changeOccurrences(text, *read, change, scope, now);
        });
    });
    return result;
}

SeriesWrite CalendarStore::removeOccurrences(const QString& uid, const QDateTime& occurrence, const QString& basedOn, SeriesScope scope)
{
    const QString action = QStringLiteral("Could not delete the task");
    SeriesWrite result;
    write(action, [&] {
        QSqlDatabase db = database();
        const QDateTime now = m_now();
        // Occurrences of a series removed meanwhile are gone with it already.
        result = writeSeriesEdit(db, uid, basedOn, now, action, false,
                                 [&](const QString& text) { return tolmeca::removeOccurrences(text, occurrence, scope, now); });
    });
    return result;
}

// For each uid, tasks holds the state wanted back and expected the state the task was left in. A
// uid missing from either means that the task does not exist in that state: undoing a deletion has
// a record in tasks and none in expected.
RestoreReport CalendarStore::restore(const std::vector<QString>& uids, const std::vector<TaskRecord>& tasks,
                                     const std::vector<TaskRecord>& expected)
{
    const QString action = QStringLiteral("Could not put the tasks back");
    // Checked before any write. The stored text is compared with the record's, so it must be
    // there, and a record whose uid is not in uids would be passed over without a word.
    for (const std::vector<TaskRecord>* records : {&tasks, &expected})
        for (const TaskRecord& task : *records)
            if (task.component.isEmpty() || std::find(uids.begin(), uids.end(), task.uid) == uids.end())
                throw StoreError(QStringLiteral("%1: the task %2 was not read from a calendar.").arg(action, task.uid));
    const QDateTime now = m_now();
    RestoreReport report;
    write(action, [&] {
        // Emptied inside the lambda, so that its counts start from nothing whenever it runs.
        report = {};
        QSqlDatabase db = database();
        QSqlQuery current = prepareSql(db, QStringLiteral("SELECT component FROM tasks WHERE uid = ?"), action);
        for (const QString& uid : uids) {
            const std::optional<QString> currentText = storedText(current, uid, action);
            const std::optional<TaskRecord> old = currentText ? std::optional(readTask(*currentText)) : std::nullopt;
            const TaskRecord* wanted = recordOf(tasks, uid);
            const TaskRecord* left = recordOf(expected, uid);
            // Two missing texts also count as equal. For an undone deletion nothing is stored and
            // nothing was expected, so the wanted task is put back and exact grows by one. For an
            // undone addition the stored text matches and nothing is wanted, so the row is
            // deleted.
            if (currentText == (left ? std::optional(left->component) : std::nullopt)) {
                if (wanted)
                    putTaskRow(db, *wanted, old ? &*old : nullptr, now, action);
                else if (old)
                    deleteTaskRow(db, uid, action);
                ++report.exact;
                continue;
            }
            // The task was changed, deleted or made again since, and a merge needs all three
            // sides. What is stored now stays as it is.
            if (!old || !left || !wanted) {
                ++report.left;
                continue;
            }
            // The state left behind is the common base, so the merge takes back the earlier change
            // and keeps what was changed since.
            const MergedTask merged = mergeTasks(*left, *wanted, *old);
            // On a clash the wanted version is added as a copy. The uid counts as left, since the
            // stored task itself is not touched.
            if (merged.clash) {
                report.copies.push_back(conflictedCopy(wanted->component, now));
                putTaskRow(db, report.copies.back(), nullptr, now, action);
                ++report.left;
            } else {
                // Counted as merged even when the stored task already has the merged properties
                // and no row needs writing.
                if (!sameProperties(merged.task, *old))
                    putTaskRow(db, readTask(writeTask(merged.task, *currentText, now)), &*old, now, action);
                ++report.merged;
            }
        }
    });
    return report;
}

// condition becomes part of the SQL as it stands, so what varies belongs in values, bound to its
// placeholders. A series comes back once, as a whole, and not as its occurrences.
std::vector<TaskRecord> CalendarStore::select(const QString& condition, const QVariantList& values) const
{
    QSqlDatabase db = database();
    QSqlQuery query = runSql(db, QStringLiteral("SELECT component, calendar FROM tasks ") + condition + QStringLiteral(" ORDER BY start, finish, uid"),
                             values, QStringLiteral("Could not read the calendar"));
    std::vector<TaskRecord> tasks;
    while (query.next()) {
        tasks.push_back(readTask(query.value(0).toString()));
        tasks.back().calendar = query.value(1).toLongLong();
    }
    return tasks;
}

std::optional<TaskRecord> CalendarStore::find(const QString& uid) const
{
    std::vector<TaskRecord> found = select(QStringLiteral("WHERE uid = ?"), {uid});
    if (found.empty())
        return std::nullopt;
    // The record is an element of a local vector, which return would copy without the explicit
    // move.
    return std::move(found.front());
}

std::vector<TaskRecord> CalendarStore::all() const
{
    return select({}, {});
}

// Gives whole tasks for the export. A weekly series has four or five occurrences in a month; the
// first of them is read back from its text into the one series, and the others are passed over by
// their uid.
std::vector<TaskRecord> CalendarStore::range(const QDateTime& from, const QDateTime& to) const
{
    std::vector<TaskRecord> records;
    QSet<QString> seen;
    for (TaskRecord& task : occurrences(from, to)) {
        if (!task.occurrence.isValid()) {
            records.push_back(std::move(task));
        } else if (!seen.contains(task.uid)) {
            seen.insert(task.uid);
            records.push_back(readTask(task.component));
        }
    }
    return records;
}

std::vector<TaskRecord> CalendarStore::occurrences(const QDateTime& from, const QDateTime& to, const QDateTime& endless, Showing which) const
{
    // For tasks that do not repeat, the range takes in its start but not its end. Asked for 9:00
    // to 10:00, a task from 8:30 to 9:00 is out, one at 9:00 without length is in, and one
    // starting at 10:00 is out.
    const qint64 first = from.toSecsSinceEpoch();
    const qint64 last = to.toSecsSinceEpoch();
    QSqlDatabase db = database();
    // The tasks whose own times overlap, and the series that may reach into
    // the range. A series' row starts at its DTSTART, but an override or an
    // RDATE may come before it; and its last occurrence may have no length,
    // so that it reaches just as far as the range's start.
    const QString shown = which == Showing::Shown ? QStringLiteral(" AND calendar IN (SELECT id FROM calendars WHERE shown)") : QString();
    // reach is NULL for a task that does not repeat, and otherwise the time up to which a series
    // may have occurrences. A comparison with NULL is not true, so a row comes from one half of
    // the union at most. The values are bound in the order of the placeholders: three for the
    // first half, one for the second.
    QSqlQuery query = runSql(db,
                             QStringLiteral("SELECT component, reach, calendar FROM tasks WHERE start < ? AND (finish > ? OR start >= ?) AND reach IS NULL")
                                 + shown + QStringLiteral(" UNION ALL SELECT component, reach, calendar FROM tasks WHERE reach >= ?") + shown,
                             {last, first, first, first}, QStringLiteral("Could not read the calendar"));
    std::vector<TaskRecord> tasks;
    while (query.next()) {
        const QString component = query.value(0).toString();
        const qint64 calendar = query.value(2).toLongLong();
        if (query.value(1).isNull()) {
            tasks.push_back(readTask(component));
            tasks.back().calendar = calendar;
            continue;
        }
        // endless shortens the range for series without an end alone. With to in 2030 and endless
        // in 2027, such a series stops in 2027, while one that ends in 2029 is listed up to its
        // end.
        const bool withoutEnd = query.value(1).toLongLong() >= NoEnd;
        for (TaskRecord& occurrence : occurrencesIn(component, from, withoutEnd && endless.isValid() ? std::min(to, endless) : to)) {
            occurrence.calendar = calendar;
            tasks.push_back(std::move(occurrence));
        }
    }
    // SQL cannot order this list, as occurrences exist only after a series is expanded. The uid
    // settles ties between tasks at the same time.
    std::stable_sort(tasks.begin(), tasks.end(), [](const TaskRecord& a, const TaskRecord& b) {
        if (a.start != b.start)
            return a.start < b.start;
        if (a.finish != b.finish)
            return a.finish < b.finish;
        return a.uid < b.uid;
    });
    return tasks;
}

CalendarStore::Findings CalendarStore::search(const QString& typed, const QDateTime& around, int limit, Showing which) const
{
    Findings findings;
    // Typed text that leaves nothing to search for gives an empty result and not an error.
    const QString query = searchQuery(typed);
    if (query.isEmpty() || limit <= 0)
        return findings;
    const QString action = QStringLiteral("Could not search the calendar");
    const qint64 now = around.toSecsSinceEpoch();
    QSqlDatabase db = database();
    // Prepared once and run for each finding, since the search index has the words and times but
    // not the task's text.
    QSqlQuery stored = prepareSql(db, QStringLiteral("SELECT component FROM tasks WHERE uid = ?"), action);
    // Only when a calendar is hidden does a finding cost a look at its task.
    QString shown;
    if (which == Showing::Shown && runSql(db, QStringLiteral("SELECT 1 FROM calendars WHERE NOT shown"), {}, action).next())
        shown = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM tasks t JOIN calendars c ON c.id = t.calendar"
                               " WHERE t.uid = task_search.uid AND NOT c.shown)");
    // A uid found in the index without a row in tasks gives nullopt, and both loops then pass it
    // over.
    const auto componentOf = [&](const QVariant& uid) -> std::optional<QString> {
        execSql(stored, {uid}, action);
        std::optional<QString> component;
        if (stored.next())
            component = stored.value(0).toString();
        stored.finish();
        return component;
    };
    // Gathers both kinds of findings, so that single tasks and series compete for the same places.
    // Distance is in seconds: for a task from 100 to 200 it is 60 seen from 40, 0 from 150 and 50
    // from 250. One row more than limit is asked for below, to learn whether there are more.
    NearestFound nearest(around, limit);
    // The index knows how far a task that does not repeat lies...
    QSqlQuery single = runSql(db,
                              QStringLiteral("SELECT uid FROM task_search WHERE task_search MATCH ? AND repeats = 0") + shown
                                  + QStringLiteral(" ORDER BY max(start - ?, ? - until, 0), start LIMIT ?"),
                              {query, now, now, limit + 1}, action);
    while (single.next())
        if (const std::optional<QString> component = componentOf(single.value(0)))
            nearest.offer(readTask(*component));
    // ...and how near a series may come at most, so that only those that may
    // come nearer than what was found are read.
    QSqlQuery series = runSql(db,
                              QStringLiteral("SELECT uid, start, until FROM task_search WHERE task_search MATCH ? AND repeats = 1") + shown
                                  + QStringLiteral(" ORDER BY max(start - ?, ? - until, 0)"),
                              {query, now, now}, action);
    // The series come in order of the least distance they can have. Once one cannot come nearer
    // than reach, none after it can, so the loop ends there and notes that something was left out.
    while (series.next()) {
        const qint64 first = series.value(1).toLongLong();
        const qint64 last = series.value(2).toLongLong();
        if (nearest.distanceOf(first, last) >= nearest.reach()) {
            nearest.noteLeftOut();
            break;
        }
        if (const std::optional<QString> component = componentOf(series.value(0)))
            nearest.offerSeries(*component, first, last, typed);
    }
    findings.tasks = nearest.take(&findings.more);
    return findings;
}

int CalendarStore::count() const
{
    QSqlDatabase db = database();
    QSqlQuery query = runSql(db, QStringLiteral("SELECT count(*) FROM tasks"), {}, QStringLiteral("Could not read the calendar"));
    return query.next() ? query.value(0).toInt() : 0;
}

// SQLite changes data_version when another connection commits to the file, not for this
// connection's own writes. The number means something only beside an earlier one read from the
// same store.
qint64 CalendarStore::writesFromElsewhere() const
{
    QSqlDatabase db = database();
    QSqlQuery query = runSql(db, QStringLiteral("PRAGMA data_version"), {}, QStringLiteral("Could not read the calendar"));
    return query.next() ? query.value(0).toLongLong() : 0;
}

ImportReport CalendarStore::importCalendar(const QByteArray& text, qint64 into)
{
    const QString action = QStringLiteral("Could not import the calendar");
    ImportBatch batch;
    // The whole text is read before the write begins, so unreadable input changes nothing in the
    // calendar.
    try {
        batch = readImport(text);
    } catch (const StoreError& error) {
        throw StoreError(QStringLiteral("%1: %2. Nothing was imported.").arg(action, error.message()));
    }
    ImportReport report;
    report.bareCarriageReturns = batch.bareCarriageReturns;
    report.todosSkipped = batch.todos;
    report.journalsSkipped = batch.journals;
    const QDateTime now = m_now();
    QSqlDatabase db = database();
    // Stands outside the write, so that spilling is off before it begins and comes back on after
    // it has ended.
    const PagesKeptUntilCommit keepPages(db, action);
    write(action, [&] {
        // With no calendar chosen, the events go to the one with the lowest id. There is one to
        // take, as removeCalendar does not delete the last.
        const qint64 calendar = into != 0 ? calendarWithId(db, into, action).id : calendars().front().id;
        // These statements are prepared once and run again for each batch or event.
        SqliteStatement insertOne(db, insertSql(1), action);
        SqliteStatement insertMany(db, insertSql(RowsPerInsert), action);
        SqliteStatement mark(db, "SAVEPOINT import_rows", action);
        SqliteStatement release(db, "RELEASE import_rows", action);
        SqliteStatement undo(db, "ROLLBACK TO import_rows", action);
        QSqlQuery current = prepareSql(db, QStringLiteral("SELECT component FROM tasks WHERE uid = ?"), action);
        QSqlQuery replace = prepareSql(db, QStringLiteral("UPDATE tasks SET start = ?, finish = ?, reach = ?, component = ? WHERE uid = ?"), action);
        SearchRows search(db, action);
        // Gives a reach to events that repeat and to texts that hold a RECURRENCE-ID, whose
        // occurrences may lie apart from the event's own times. Others get none, which is how
        // occurrences tells them from a series.
        const auto reachOf = [](const ImportedEvent& event, const QByteArray& component) {
            return event.facts.recurring || component.contains("RECURRENCE-ID") ? rowReach(QString::fromUtf8(component), true)
                                                                               : std::nullopt;
        };
        // Placeholders count from 1 with six to a row, so row 0 binds 1 to 6 and row 2 binds 13 to
        // 18. The order must stay that of the columns in insertSql.
        const auto bindRow = [&](SqliteStatement& insert, int row, const ImportedEvent& event, const QByteArray& component,
                                 const std::optional<qint64>& reach) {
            insert.bind(6 * row + 1, event.facts.start.toSecsSinceEpoch());
            insert.bind(6 * row + 2, event.facts.finish.toSecsSinceEpoch());
            insert.bind(6 * row + 3, reach);
            insert.bind(6 * row + 4, component);
            insert.bind(6 * row + 5, event.facts.uid.toUtf8());
            insert.bind(6 * row + 6, calendar);
        };
        // Only an event that carries a reminder is read whole: most carry none.
        const auto indexed = [&](const ImportedEvent& event, const std::optional<qint64>& reach, bool isNew) {
            search.put(event.facts.uid, event.facts.start.toSecsSinceEpoch(), reach, event.facts.finish.toSecsSinceEpoch(), event.words,
                       isNew);
        };
        // What has to follow each new row: its entry in the search index, a reminder row if the
        // text carries a reminder, and the counts in the report. The batch path and importOne both
        // end here.
        const auto added = [&](const ImportedEvent& event, const QByteArray& component, const std::optional<qint64>& reach) {
            indexed(event, reach, true);
            if (component.contains("X-TOLMECA-REMIND-EVERY"))
                keepReminderRow(db, readTask(QString::fromUtf8(component)), nullptr, now, action);
            ++report.added;
            countTaken(report, event.facts);
        };
        // Tries the insert first. If one row was written the event is new; if none, its uid is
        // already there, and the stored task gives way only to a newer event.
        const auto importOne = [&](const ImportedEvent& event, const QByteArray& component, const std::optional<qint64>& reach) {
            bindRow(insertOne, 0, event, component, reach);
            if (insertOne.run() == 1)
                return added(event, component, reach);
            execSql(current, {event.facts.uid}, action);
            std::optional<TaskRecord> old;
            if (current.next())
                old = readTask(current.value(0).toString());
            current.finish();
            if (!old || !isNewer(event.facts, *old)) {
                ++report.notNewer;
                return;
            }
            const QString stored = QString::fromUtf8(component);
            // The calendar column is not among those set, so an event that is already stored stays
            // in its calendar even when into names another.
            execSql(replace,
                    {event.facts.start.toSecsSinceEpoch(), event.facts.finish.toSecsSinceEpoch(),
                     reach ? QVariant(*reach) : QVariant(QMetaType::fromType<qint64>()), stored, event.facts.uid},
                    action);
            indexed(event, reach, false);
            // The old task is asked too: when the new text has no reminder but the old one had,
            // the reminder row has to follow that change.
            if (component.contains("X-TOLMECA-REMIND-EVERY") || old->remindEvery != 0)
                keepReminderRow(db, readTask(stored), &*old, now, action);
            ++report.replaced;
            countTaken(report, event.facts);
        };
        std::vector<QByteArray> components;
        std::vector<std::optional<qint64>> reaches;
        // 250 events make two batches of 100 and one of 50. The last goes in one by one, because
        // insertMany has placeholders for exactly 100 rows.
        for (std::size_t first = 0; first < batch.events.size(); first += RowsPerInsert) {
            const std::size_t count = std::min(RowsPerInsert, batch.events.size() - first);
            const auto events = std::span(batch.events).subspan(first, count);
            components.clear();
            reaches.clear();
            for (const ImportedEvent& event : events) {
                components.push_back(batch.storedText(event));
                reaches.push_back(reachOf(event, components.back()));
            }
            // All of them new, as most are, they go in as one statement;
            // otherwise one by one, to tell which were there already.
            if (count == RowsPerInsert) {
                // The large insert skips uids already stored but keeps the other rows. Without
                // going back to this mark, importOne would meet those new rows as old ones and
                // report them as not newer, and they would miss their search entries.
                mark.run();
                for (std::size_t i = 0; i < count; ++i)
                    bindRow(insertMany, int(i), events[i], components[i], reaches[i]);
                // Two events with the same uid in one batch also make it fall short: 99 rows for
                // 100 events. One by one, the second is then compared with the first.
                const bool allNew = std::size_t(insertMany.run()) == count;
                if (!allNew)
                    undo.run();
                // ROLLBACK TO undoes the rows but leaves the savepoint itself open, so it is
                // released in both cases.
                release.run();
                if (allNew) {
                    for (std::size_t i = 0; i < count; ++i)
                        added(events[i], components[i], reaches[i]);
                    continue;
                }
            }
            for (std::size_t i = 0; i < count; ++i)
                importOne(events[i], components[i], reaches[i]);
        }
    });
    return report;
}

namespace {

// How far on the next reminding occurrence of a series is looked for; the
// look is taken again whenever a reminder comes.
constexpr int ReminderLookAheadDays = 400;

} // namespace

std::vector<PendingReminder> CalendarStore::pendingReminders() const
{
    // The query leaves out tasks that ended before they were last handled, unless they reach
    // further or are snoozed. What passes may still have no reminder to come, which
    // ReminderScheduler finds out for tasks that do not repeat.
    QSqlDatabase db = database();
    // From the reminder rows, which are few, to their tasks: left to itself
    // SQLite walks every task in order to spare the sort.
    QSqlQuery query = runSql(db,
                             QStringLiteral("SELECT t.component, r.handled_until, r.snoozed_until, t.reach FROM reminders r"
                                            " CROSS JOIN tasks t ON t.uid = r.uid"
                                            " WHERE t.finish >= r.handled_until OR t.reach >= r.handled_until"
                                            " OR r.snoozed_until > r.handled_until"
                                            " ORDER BY t.start, t.finish, t.uid"),
                             {}, QStringLiteral("Could not read the reminders"));
    std::vector<PendingReminder> pending;
    while (query.next()) {
        ReminderState state;
        state.handledUntil = QDateTime::fromSecsSinceEpoch(query.value(1).toLongLong(), Qt::UTC);
        // NULL means not snoozed and leaves the time invalid, just as setReminderState writes it.
        if (!query.value(2).isNull())
            state.snoozedUntil = QDateTime::fromSecsSinceEpoch(query.value(2).toLongLong(), Qt::UTC);
        const QString component = query.value(0).toString();
        if (query.value(3).isNull()) {
            pending.push_back({readTask(component), state});
            continue;
        }
        // A series reminds through its occurrences one after the other: the
        // state is the series', and the first occurrence with a reminder to
        // come is the one pending.
        // Looked for near first: a dense series would give thousands of occurrences a year.
        for (const int days : {2, 35, ReminderLookAheadDays}) {
            // Each wider look starts again at handledUntil. A daily series is as a rule settled
            // within 2 days, a monthly one within 35 and a yearly one within 400. If none of the
            // looks finds a reminder, the series is left out of the list.
            const std::vector<TaskRecord> near = occurrencesIn(component, state.handledUntil, state.handledUntil.addDays(days));
            const auto first = std::find_if(near.begin(), near.end(), [&state](const TaskRecord& o) { return nextReminder(o, state).has_value(); });
            if (first != near.end()) {
                // The record is the single occurrence, so title and times shown are its own, while
                // its state is kept under the uid of the series.
                pending.push_back({*first, state});
                break;
            }
        }
    }
    return pending;
}

// Changes an existing reminder row and creates none, so a uid whose reminder has been removed
// meanwhile is passed over without an error.
void CalendarStore::setReminderState(const QString& uid, const ReminderState& state)
{
    const QString action = QStringLiteral("Could not keep the reminder");
    write(action, [&] {
        QSqlDatabase db = database();
        const QVariant snoozed = state.snoozedUntil.isValid() ? QVariant(state.snoozedUntil.toSecsSinceEpoch()) : QVariant();
        runSql(db, QStringLiteral("UPDATE reminders SET handled_until = ?, snoozed_until = ? WHERE uid = ?"),
               {state.handledUntil.toSecsSinceEpoch(), snoozed, uid}, action);
    });
}

ImportReport CalendarStore::importFile(const QString& fileName, qint64 into)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("Could not import %1: %2. Nothing was imported.").arg(fileName, file.errorString()));
    const QString limit = QStringLiteral("%1 MB").arg(MaxImportBytes / (1024 * 1024));
    const auto tooLarge = [&](const QString& size) {
        return StoreError(QStringLiteral("Could not import %1: the file is too large to be a calendar (%2). Nothing was imported.")
                              .arg(fileName, size));
    };
    // A file that tells its size is refused before anything of it is read.
    if (file.size() > MaxImportBytes)
        throw tooLarge(QStringLiteral("%1 MB; at most %2").arg(file.size() / (1024 * 1024)).arg(limit));
    // A device or a pipe tells no size beforehand, and may never end.
    const QByteArray text = file.read(MaxImportBytes + 1);
    // One byte beyond the limit was asked for. Getting it proves that the input is too large
    // without reading any further.
    if (text.size() > MaxImportBytes)
        throw tooLarge(QStringLiteral("more than ") + limit);
    // A read that fails halfway still returns what it had, so the error is checked before a part
    // is imported as if it were the whole.
    if (file.error() != QFileDevice::NoError)
        throw StoreError(QStringLiteral("Could not import %1: %2. Nothing was imported.").arg(fileName, file.errorString()));
    return importCalendar(text, into);
}

void CalendarStore::exportFile(const QString& fileName) const
{
    writeExport(fileName, all());
}

void CalendarStore::exportFile(const QString& fileName, const QDateTime& from, const QDateTime& to) const
{
    // A series with an occurrence in the range is exported whole, with its occurrences outside the
    // range too.
    writeExport(fileName, range(from, to));
}

void CalendarStore::exportFile(const QString& fileName, qint64 calendar) const
{
    QSqlDatabase db = database();
    // Called for its check alone: without it, a calendar deleted meanwhile would give an empty
    // export and not an error.
    calendarWithId(db, calendar, QStringLiteral("Could not export the calendar"));
    writeExport(fileName, select(QStringLiteral("WHERE calendar = ?"), {calendar}));
}

void CalendarStore::writeExport(const QString& fileName, const std::vector<TaskRecord>& tasks) const
{
    const QByteArray text = exportCalendar(tasks).toUtf8();
    // QSaveFile writes to a temporary file and puts it in place at commit. If opening, writing or
    // committing fails, a file already there under that name keeps its content.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw StoreError(QStringLiteral("Could not export to %1: %2").arg(fileName, file.errorString()));
}

} // namespace tolmeca
