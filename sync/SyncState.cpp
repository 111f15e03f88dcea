/*
 * Keeps a local calendar and its copy on a server in step by recording, for each task uid, its
 * server path, its ETag and the text both sides last agreed on, beside a list of tasks changed
 * here since. Methods look up the connection by its name, and the writing ones pass a lambda to
 * write(), so the task, its sync_items row and its sync_changes row move together. Versions from
 * the server enter through takeServerVersion and takeServerRemoval, which look for a local change
 * before overwriting anything. Work from changes() is settled by markSent, markRemovedThere or
 * dropChange, which clear an entry only while its version is still the one handed out.
 */
#include "SyncState.h"

#include "SqlSupport.h"
#include "StoreError.h"
#include "TaskMapping.h"
#include "TaskMerge.h"
#include "TaskRows.h"

#include <QAtomicInt>
#include <QSqlDatabase>

namespace tolmeca {

namespace {

// A sync waits longer than the planners for the file: it runs in the
// background and its writes are as short as theirs.
constexpr int BusyTimeoutMs = 5000;
// The lowest user_version the constructor accepts. A file below it is turned away before any
// statement touches the sync tables.
constexpr int FirstSyncSchema = 2;

// For reads outside a transaction; lookups made inside write() pass WriteAction instead, since
// they are part of storing.
const QString ReadAction = QStringLiteral("Could not read the calendar for the sync");
const QString WriteAction = QStringLiteral("Could not store what the server sent");

// An ETag the server did not tell is kept as empty: not known.
QVariant etagValue(const QString& etag)
{
    // A null QString would be bound as SQL NULL, so it is swapped for a text value here.
    return etag.isNull() ? QStringLiteral("") : etag;
}

// Qt registers connections by name for the whole process, and adding a name twice replaces the
// first connection. The counter keeps two SyncState objects apart.
QString nextConnectionName()
{
    // Relaxed ordering is enough: the numbers only have to differ, and no other data depends on
    // their order.
    static QAtomicInt counter;
    return QStringLiteral("tolmeca-sync-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

// Qt ties a connection to the thread that created it, so construct, use and destroy the object in
// the sync's own thread.
SyncState::SyncState(const QString& calendarPath) : m_connection(nextConnectionName())
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(calendarPath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    try {
        if (!db.open())
            throw StoreError(QStringLiteral("The calendar %1 cannot be opened for the sync: %2").arg(calendarPath, db.lastError().text()));
        QSqlQuery version = runSql(db, QStringLiteral("PRAGMA user_version"), {}, ReadAction);
        // A database whose version was never set reads 0, which is below 2, and is refused like an
        // outdated one.
        if (!version.next() || version.value(0).toInt() < FirstSyncSchema)
            throw StoreError(QStringLiteral("The calendar %1 must be opened by Tolmeca before it can sync.").arg(calendarPath));
    } catch (...) {
        // The destructor does not run when a constructor throws, so the connection has to be taken
        // out of Qt's registry here.
        db.close();
        // The handle must be let go before removeDatabase, which otherwise warns that the
        // connection is still in use. The version query is already gone, as it lived inside the
        // try block.
        db = {};
        QSqlDatabase::removeDatabase(m_connection);
        throw;
    }
}

SyncState::~SyncState()
{
    // The temporary handle dies at the end of this statement, leaving none when the name is
    // removed. Passing false avoids reopening the file just to close it.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

// Runs body as one write transaction on this object's connection. A return inside a body leaves
// only the lambda, so methods use it to stop early and still reach their own return statement.
template <typename Body>
void SyncState::write(Body&& body)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    writeTransaction(db, WriteAction, [&] { body(db); });
}

// Gives a null string when the name is not stored.
QString SyncState::value(const QString& name) const
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query = runSql(db, QStringLiteral("SELECT value FROM sync_state WHERE name = ?"), {name}, ReadAction);
    return query.next() ? query.value(0).toString() : QString();
}

// Writes all pairs in one transaction. Names not listed keep their values, and a stored name is
// overwritten.
void SyncState::setValues(const std::vector<std::pair<QString, QString>>& values)
{
    write([&](QSqlDatabase& db) {
        for (const auto& [name, value] : values)
            runSql(db, QStringLiteral("INSERT OR REPLACE INTO sync_state (name, value) VALUES (?, ?)"), {name, value}, WriteAction);
    });
}

// The change list is emptied before it is refilled from tasks, so it names just the tasks that
// exist now. Removals still waiting for the old server are dropped with it and never reach the
// next one.
void SyncState::startOver(const std::vector<std::pair<QString, QString>>& values)
{
    write([&](QSqlDatabase& db) {
        runSql(db, QStringLiteral("DELETE FROM sync_items"), {}, WriteAction);
        runSql(db, QStringLiteral("DELETE FROM sync_state"), {}, WriteAction);
        runSql(db, QStringLiteral("DELETE FROM sync_changes"), {}, WriteAction);
        runSql(db, QStringLiteral("INSERT INTO sync_changes (uid) SELECT uid FROM tasks"), {}, WriteAction);
        for (const auto& [name, value] : values)
            runSql(db, QStringLiteral("INSERT INTO sync_state (name, value) VALUES (?, ?)"), {name, value}, WriteAction);
    });
}

namespace {

// The condition is pasted into the SQL text, so callers pass fixed text with placeholders and hand
// the variable parts over in values.
std::vector<SyncState::Item> selectItems(const QString& connection, const QString& condition, const QVariantList& values)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlQuery query = runSql(db, QStringLiteral("SELECT uid, href, etag FROM sync_items ") + condition, values, ReadAction);
    std::vector<SyncState::Item> items;
    while (query.next())
        items.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    return items;
}

std::optional<SyncState::Item> first(std::vector<SyncState::Item> items)
{
    if (items.empty())
        return std::nullopt;
    return std::move(items.front());
}

} // namespace

std::optional<SyncState::Item> SyncState::itemAt(const QString& href) const
{
    return first(selectItems(m_connection, QStringLiteral("WHERE href = ?"), {href}));
}

std::optional<SyncState::Item> SyncState::itemOf(const QString& uid) const
{
    return first(selectItems(m_connection, QStringLiteral("WHERE uid = ?"), {uid}));
}

std::vector<SyncState::Item> SyncState::items() const
{
    return selectItems(m_connection, {}, {});
}

// Ordered by uid, not by age. An entry may name a task that is no longer in tasks; taskText then
// returns nothing, which marks the change as a removal.
std::vector<SyncState::Change> SyncState::changes() const
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query = runSql(db, QStringLiteral("SELECT version, uid FROM sync_changes ORDER BY uid"), {}, ReadAction);
    std::vector<Change> changes;
    while (query.next())
        changes.push_back({query.value(0).toLongLong(), query.value(1).toString()});
    return changes;
}

int SyncState::changeCount() const
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query = runSql(db, QStringLiteral("SELECT count(*) FROM sync_changes"), {}, ReadAction);
    return query.next() ? query.value(0).toInt() : 0;
}

std::optional<QString> SyncState::taskText(const QString& uid) const
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query = runSql(db, QStringLiteral("SELECT component FROM tasks WHERE uid = ?"), {uid}, ReadAction);
    if (!query.next())
        return std::nullopt;
    return query.value(0).toString();
}

// Looks up the local text, the agreed version and any pending change first, then decides, then
// writes. Replaced is also the answer for a task that is new here or whose local change equals the
// server's.
SyncState::Taken SyncState::takeServerVersion(const QString& href, const QString& etag, const TaskRecord& server)
{
    Taken taken = Taken::Replaced;
    write([&](QSqlDatabase& db) {
        QSqlQuery local = runSql(db, QStringLiteral("SELECT component FROM tasks WHERE uid = ?"), {server.uid}, WriteAction);
        const std::optional<QString> localText = local.next() ? std::optional(local.value(0).toString()) : std::nullopt;
        // The value is copied out before finish(), which releases the select before the same table
        // is written.
        local.finish();
        QSqlQuery item = runSql(db, QStringLiteral("SELECT etag, base FROM sync_items WHERE uid = ?"), {server.uid}, WriteAction);
        const bool known = item.next();
        const QString knownEtag = known ? item.value(0).toString() : QString();
        const QString base = known ? item.value(1).toString() : QString();
        item.finish();
        const bool changedHere = runSql(db, QStringLiteral("SELECT 1 FROM sync_changes WHERE uid = ?"), {server.uid}, WriteAction).next();
        // The version both sides last agreed on, met again (under another
        // href, say): a change made here since, a removal too, stands.
        if (changedHere && ((!etag.isEmpty() && etag == knownEtag) || (!base.isEmpty() && base == server.component))) {
            // A row is there to update, because either match needs a non-empty ETag or base read
            // from sync_items. The sync_changes entry is left alone, so the local change is still
            // sent.
            runSql(db, QStringLiteral("UPDATE sync_items SET href = ?, etag = ?, base = ? WHERE uid = ?"),
                   {href, etagValue(etag), server.component, server.uid}, WriteAction);
            taken = Taken::Kept;
            return;
        }
        // Empty when the task was removed here. A server version newer than the agreed one then
        // brings the task back, and the pending removal is cleared below.
        const std::optional<TaskRecord> old = localText ? std::optional(readTask(*localText)) : std::nullopt;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        TaskRecord stored = server;
        bool stillToSend = false;
        if (old && changedHere && !sameProperties(*old, server)) {
            const std::optional<MergedTask> merged = base.isEmpty() ? std::nullopt : std::optional(mergeTasks(readTask(base), *old, server));
            if (merged && !merged->clash) {
                taken = Taken::Merged;
                // When the server's version already holds everything in the merge, it is stored as
                // it came and nothing is left to send.
                stillToSend = !sameProperties(merged->task, server);
                if (stillToSend)
                    stored = readTask(writeTask(merged->task, server.component, now));
            } else {
                // Stored as a new row, so the file lists it as a change. The cleanup below names
                // only the server's uid, and the copy therefore goes out with the next sync.
                putTaskRow(db, conflictedCopy(*localText, now), nullptr, now, WriteAction);
                taken = Taken::Conflicted;
            }
        }
        putTaskRow(db, stored, old ? &*old : nullptr, now, WriteAction);
        // Matches either column, since the path may have belonged to another task and the task to
        // another path; both old rows must go. The new base is the server's text even after a
        // merge, because that is what the server holds.
        runSql(db, QStringLiteral("DELETE FROM sync_items WHERE href = ? OR uid = ?"), {href, server.uid}, WriteAction);
        runSql(db, QStringLiteral("INSERT INTO sync_items (uid, href, etag, base) VALUES (?, ?, ?, ?)"),
               {server.uid, href, etagValue(etag), server.component}, WriteAction);
        // Storing the row listed it as a change again. Without this delete the server's own
        // version would be sent back to it.
        if (!stillToSend)
            runSql(db, QStringLiteral("DELETE FROM sync_changes WHERE uid = ?"), {server.uid}, WriteAction);
    });
    return taken;
}

bool SyncState::takeServerRemoval(const QString& href)
{
    bool removed = false;
    write([&](QSqlDatabase& db) {
        QSqlQuery item = runSql(db, QStringLiteral("SELECT uid FROM sync_items WHERE href = ?"), {href}, WriteAction);
        if (!item.next())
            return;
        const QString uid = item.value(0).toString();
        item.finish();
        // Forgotten even when the task stays: without a stored path, the pending change is sent as
        // a new task.
        runSql(db, QStringLiteral("DELETE FROM sync_items WHERE uid = ?"), {uid}, WriteAction);
        const bool changedHere = runSql(db, QStringLiteral("SELECT 1 FROM sync_changes WHERE uid = ?"), {uid}, WriteAction).next();
        if (changedHere)
            return;
        removed = deleteTaskRow(db, uid, WriteAction);
        // Comes after the deletion, which itself is listed as a change; left there, it would be
        // sent as a removal.
        runSql(db, QStringLiteral("DELETE FROM sync_changes WHERE uid = ?"), {uid}, WriteAction);
    });
    return removed;
}

void SyncState::markSent(const Change& change, const QString& href, const QString& etag, const QString& sent, const TaskRecord* server)
{
    write([&](QSqlDatabase& db) {
        const QString base = server && server->uid == change.uid ? server->component : sent;
        runSql(db, QStringLiteral("DELETE FROM sync_items WHERE href = ? OR uid = ?"), {href, change.uid}, WriteAction);
        runSql(db, QStringLiteral("INSERT INTO sync_items (uid, href, etag, base) VALUES (?, ?, ?, ?)"),
               {change.uid, href, etagValue(etag), base}, WriteAction);
        // Say version 5 was sent and the task was edited during the upload, raising it to 6. No
        // row matches 5, settled is false, and the edit stays listed and is not overwritten below.
        const bool settled =
            runSql(db, QStringLiteral("DELETE FROM sync_changes WHERE uid = ? AND version = ?"), {change.uid, change.version}, WriteAction)
                .numRowsAffected()
            > 0;
        if (!server || !settled || server->uid != change.uid)
            return;
        QSqlQuery local = runSql(db, QStringLiteral("SELECT component FROM tasks WHERE uid = ?"), {change.uid}, WriteAction);
        if (!local.next())
            return;
        const TaskRecord old = readTask(local.value(0).toString());
        local.finish();
        putTaskRow(db, *server, &old, QDateTime::currentDateTimeUtc(), WriteAction);
        // Deletes by uid alone, because storing the server's version has just listed the task
        // under another version.
        runSql(db, QStringLiteral("DELETE FROM sync_changes WHERE uid = ?"), {change.uid}, WriteAction);
    });
}

// The path is forgotten in any case, but a change made after the removal was picked up keeps its
// entry and goes out as a new task.
void SyncState::markRemovedThere(const Change& change)
{
    write([&](QSqlDatabase& db) {
        runSql(db, QStringLiteral("DELETE FROM sync_items WHERE uid = ?"), {change.uid}, WriteAction);
        runSql(db, QStringLiteral("DELETE FROM sync_changes WHERE uid = ? AND version = ?"), {change.uid, change.version}, WriteAction);
    });
}

void SyncState::forget(const QString& uid)
{
    write([&](QSqlDatabase& db) { runSql(db, QStringLiteral("DELETE FROM sync_items WHERE uid = ?"), {uid}, WriteAction); });
}

// Matching the version lets a later change of the same task survive.
void SyncState::dropChange(const Change& change)
{
    write([&](QSqlDatabase& db) { runSql(db, QStringLiteral("DELETE FROM sync_changes WHERE uid = ? AND version = ?"), {change.uid, change.version}, WriteAction); });
}

} // namespace tolmeca
