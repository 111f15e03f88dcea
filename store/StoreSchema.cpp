#include "StoreSchema.h"

#include "SqlSupport.h"
#include "StoreError.h"
#include "TaskMapping.h"
#include "TaskRows.h"
#include "TaskSearch.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>
#include <array>
#include <cstddef>
#include <optional>

namespace tolmeca {

namespace {

// "TolM": tells a Tolmeca calendar from other SQLite files.
constexpr int ApplicationId = 0x546F6C4D;

QString queueTrigger(const QString& name, const QString& event, const QString& row)
{
    return QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON tasks BEGIN"
                          " INSERT INTO sync_changes (uid) VALUES (%3.uid)"
                          " ON CONFLICT (uid) DO UPDATE SET version = version + 1; END")
        .arg(name, event, row);
}

// Migrations[v] brings version v to v + 1.
const std::array<QStringList, SchemaVersion> Migrations = {{
    {QStringLiteral("CREATE TABLE tasks (uid TEXT PRIMARY KEY NOT NULL, start INTEGER NOT NULL,"
                    " finish INTEGER NOT NULL, component TEXT NOT NULL)"),
     QStringLiteral("CREATE INDEX tasks_in_order ON tasks (start, finish, uid)"),
     QStringLiteral("CREATE INDEX tasks_by_finish ON tasks (finish)")},
    // One row for each task that has reminders. The tasks already there start
    // from now, so an older calendar does not bring up its whole past at once;
    // the property that holds a reminder interval picks out the tasks with one.
    {QStringLiteral("CREATE TABLE reminders (uid TEXT PRIMARY KEY NOT NULL, handled_until INTEGER NOT NULL,"
                    " snoozed_until INTEGER)"),
     QStringLiteral("INSERT INTO reminders (uid, handled_until) SELECT uid, CAST(strftime('%s', 'now') AS INTEGER)"
                    " FROM tasks WHERE component LIKE '%X-TOLMECA-REMIND-EVERY%'")},
    // Server sync: where each task lives on the server and which tasks changed
    // here since. Triggers keep that list, so every writer of tasks, whatever
    // it is, leaves a change for the next sync; a task changed again while it
    // is being sent gets a new id, so the sync does not forget the later change.
    {QStringLiteral("CREATE TABLE sync_items (uid TEXT PRIMARY KEY NOT NULL, href TEXT NOT NULL UNIQUE, etag TEXT NOT NULL)"),
     QStringLiteral("CREATE TABLE sync_changes (id INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL UNIQUE)"),
     QStringLiteral("CREATE TABLE sync_state (name TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)"),
     QStringLiteral("INSERT INTO sync_changes (uid) SELECT uid FROM tasks"),
     QStringLiteral("CREATE TRIGGER tasks_added_for_sync AFTER INSERT ON tasks BEGIN"
                    " INSERT OR REPLACE INTO sync_changes (uid) VALUES (new.uid); END"),
     QStringLiteral("CREATE TRIGGER tasks_changed_for_sync AFTER UPDATE ON tasks BEGIN"
                    " INSERT OR REPLACE INTO sync_changes (uid) VALUES (new.uid); END"),
     QStringLiteral("CREATE TRIGGER tasks_removed_for_sync AFTER DELETE ON tasks BEGIN"
                    " INSERT OR REPLACE INTO sync_changes (uid) VALUES (old.uid); END")},
    // The change list as one tree keyed by task: a row replaced per change
    // cost an import several times its parse. Each task's row counts its
    // changes instead, so a change made while the task is being sent still
    // outlives the send.
    {QStringLiteral("CREATE TABLE sync_queue (uid TEXT PRIMARY KEY NOT NULL, version INTEGER NOT NULL DEFAULT 1) WITHOUT ROWID"),
     QStringLiteral("INSERT INTO sync_queue (uid) SELECT uid FROM sync_changes"),
     QStringLiteral("DROP TRIGGER tasks_added_for_sync"),
     QStringLiteral("DROP TRIGGER tasks_changed_for_sync"),
     QStringLiteral("DROP TRIGGER tasks_removed_for_sync"),
     QStringLiteral("DROP TABLE sync_changes"),
     QStringLiteral("ALTER TABLE sync_queue RENAME TO sync_changes"),
     queueTrigger(QStringLiteral("tasks_added_for_sync"), QStringLiteral("INSERT"), QStringLiteral("new")),
     queueTrigger(QStringLiteral("tasks_changed_for_sync"), QStringLiteral("UPDATE"), QStringLiteral("new")),
     queueTrigger(QStringLiteral("tasks_removed_for_sync"), QStringLiteral("DELETE"), QStringLiteral("old"))},
    // The text each item had when this calendar and the server last agreed
    // on it: the base against which a change on each side is merged. An item
    // not changed here since agrees with its task's text; one changed here
    // has none until its next exchange. Tasks that came by sync before got
    // no reminder row; they start from now, as the first reminder rows did.
    {QStringLiteral("ALTER TABLE sync_items ADD COLUMN base TEXT"),
     QStringLiteral("UPDATE sync_items SET base = (SELECT component FROM tasks WHERE tasks.uid = sync_items.uid)"
                    " WHERE uid NOT IN (SELECT uid FROM sync_changes)"),
     QStringLiteral("INSERT OR IGNORE INTO reminders (uid, handled_until) SELECT uid, CAST(strftime('%s', 'now') AS INTEGER)"
                    " FROM tasks WHERE component LIKE '%X-TOLMECA-REMIND-EVERY%'")},
    // A repeating task's row gives its first occurrence; `reach` is where its
    // last one ends, so that a range finds the series whose occurrences may
    // fall in it. NULL for a task that does not repeat; fillReach fills it in
    // for the series already there. Filling it is no change to send: the
    // sync's trigger follows the task's text alone.
    {QStringLiteral("ALTER TABLE tasks ADD COLUMN reach INTEGER"), QStringLiteral("CREATE INDEX tasks_by_reach ON tasks (reach) WHERE reach IS NOT NULL"),
     QStringLiteral("DROP TRIGGER tasks_changed_for_sync"),
     queueTrigger(QStringLiteral("tasks_changed_for_sync"), QStringLiteral("UPDATE OF component"), QStringLiteral("new"))},
    // The full-text index of what a search finds a task by (see TaskSearch),
    // with where each task starts and ends, so that a search orders what it
    // found without reading the tasks. An index row is keyed by a number of
    // its own, as a task's rowid may change when the file is vacuumed.
    // fillSearchRows fills it for the tasks already there.
    {QStringLiteral("CREATE TABLE search_ids (id INTEGER PRIMARY KEY, uid TEXT NOT NULL UNIQUE)"),
     QStringLiteral("CREATE VIRTUAL TABLE task_search USING fts5(uid UNINDEXED, start UNINDEXED, until UNINDEXED, repeats UNINDEXED, words)"),
     QStringLiteral("CREATE TRIGGER tasks_removed_from_search AFTER DELETE ON tasks BEGIN"
                    " DELETE FROM task_search WHERE rowid = (SELECT id FROM search_ids WHERE uid = old.uid);"
                    " DELETE FROM search_ids WHERE uid = old.uid; END")},
    // The calendars the file holds, and each task's. The tasks already there
    // go into the calendar firstCalendar makes, whose id the column's default
    // names, so that no task row is rewritten. An empty colour is the
    // planner's own.
    {QStringLiteral("CREATE TABLE calendars (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
                    " color TEXT NOT NULL DEFAULT '', shown INTEGER NOT NULL DEFAULT 1, read_only INTEGER NOT NULL DEFAULT 0,"
                    " account TEXT NOT NULL DEFAULT '', collection TEXT NOT NULL DEFAULT '')"),
     QStringLiteral("ALTER TABLE tasks ADD COLUMN calendar INTEGER NOT NULL DEFAULT 1")},
}};

// The calendar of the tasks a file held before it had calendars, named
// after the file; it belongs to the sync account when one was set up.
void firstCalendar(QSqlDatabase& db, const QString& path, const QString& action)
{
    QString name = QFileInfo(path).completeBaseName();
    if (name.isEmpty())
        name = QStringLiteral("Calendar");
    runSql(db,
           QStringLiteral("INSERT INTO calendars (id, name, account, collection) VALUES (1, ?,"
                          " COALESCE((SELECT value FROM sync_state WHERE name = 'account'), ''),"
                          " COALESCE((SELECT value FROM sync_state WHERE name = 'collection'), ''))"),
           {name}, action);
}

// The reach of every series stored before rows had one. Only texts that
// name a repeat are read; a time zone's own rules name one too.
void fillReach(QSqlDatabase& db, const QString& action)
{
    QSqlQuery series = runSql(db,
                              QStringLiteral("SELECT uid, component FROM tasks WHERE component LIKE '%RRULE%' OR component LIKE '%RDATE%'"
                                             " OR component LIKE '%EXDATE%' OR component LIKE '%RECURRENCE-ID%'"),
                              {}, action);
    QSqlQuery update = prepareSql(db, QStringLiteral("UPDATE tasks SET reach = ? WHERE uid = ?"), action);
    while (series.next()) {
        const QString component = series.value(1).toString();
        std::optional<qint64> reach;
        try {
            reach = rowReach(component, readTask(component).recurring);
        } catch (const StoreError&) {
            reach = NoEnd; // read whenever a range is asked for, as it was before
        }
        if (reach)
            execSql(update, {*reach, series.value(0)}, action);
    }
}

StoreError damaged(const QString& path, const QString& detail)
{
    return StoreError(QStringLiteral("The calendar %1 is damaged and cannot be opened (%2).").arg(path, detail));
}

QVariant pragma(QSqlDatabase& db, const QString& path, const QString& name)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA ") + name) || !query.next())
        throw damaged(path, query.lastError().text());
    return query.value(0);
}

} // namespace

void refuseNonSqliteFile(const QString& path)
{
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("The calendar %1 cannot be read: %2").arg(path, file.errorString()));
    const QByteArray header = file.read(100);
    if (!header.startsWith(QByteArray("SQLite format 3\0", 16)))
        throw StoreError(QStringLiteral("%1 is not a Tolmeca calendar: it is not an SQLite database.").arg(path));
    if (file.size() < 512 || header.size() < 100)
        throw damaged(path, QStringLiteral("the file is cut short"));
    // The header's own page size and page count tell a cut-off file at once,
    // where a full check would read every page of a large calendar at each start.
    const auto number = [&header](int at, int bytes) {
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | static_cast<unsigned char>(header[at + i]);
        return value;
    };
    const quint32 pageSize = number(16, 2) == 1 ? 65536 : number(16, 2);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        throw damaged(path, QStringLiteral("the header is not readable"));
    const bool countValid = number(92, 4) == number(24, 4);
    if (countValid && qint64(number(28, 4)) * pageSize > file.size())
        throw damaged(path, QStringLiteral("the file is cut short"));
}

int checkSchema(QSqlDatabase& db, const QString& path)
{
    const int version = pragma(db, path, QStringLiteral("user_version")).toInt();
    const int application = pragma(db, path, QStringLiteral("application_id")).toInt();
    if (version == 0 && application == 0) {
        QSqlQuery tables(db);
        if (!tables.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !tables.next())
            throw damaged(path, tables.lastError().text());
        if (tables.value(0).toInt() > 0)
            throw StoreError(QStringLiteral("%1 is not a Tolmeca calendar: it is another program's database.").arg(path));
        return 0;
    }
    if (application != ApplicationId)
        throw StoreError(QStringLiteral("%1 is not a Tolmeca calendar: it is another program's database.").arg(path));
    if (version > SchemaVersion)
        throw StoreError(QStringLiteral("The calendar %1 was written by a newer Tolmeca (schema version %2; this one reads up to %3). "
                                        "It was left as it is.")
                             .arg(path)
                             .arg(version)
                             .arg(SchemaVersion));
    return version;
}

void migrateSchema(QSqlDatabase& db, int fromVersion, const QString& path)
{
    for (int version = fromVersion; version < SchemaVersion; ++version) {
        writeTransaction(db, QStringLiteral("Could not prepare the calendar"), [&] {
            for (const QString& statement : Migrations[static_cast<std::size_t>(version)])
                runSql(db, statement, {}, QStringLiteral("Could not prepare the calendar"));
            if (version == 5)
                fillReach(db, QStringLiteral("Could not prepare the calendar"));
            if (version == 6)
                fillSearchRows(db, QStringLiteral("Could not prepare the calendar"));
            if (version == 7)
                firstCalendar(db, path, QStringLiteral("Could not prepare the calendar"));
            runSql(db, QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId), {}, QStringLiteral("Could not prepare the calendar"));
            runSql(db, QStringLiteral("PRAGMA user_version = %1").arg(version + 1), {}, QStringLiteral("Could not prepare the calendar"));
        });
    }
}

} // namespace tolmeca
