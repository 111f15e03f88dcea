// The list of local changes a sync still has to send, which the calendar
// file keeps by itself.

#include "CalendarStore.h"
#include "StoreTestSupport.h"
#include "SyncState.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace tolmeca;

namespace {

QStringList queuedUids(const SyncState& state)
{
    QStringList uids;
    for (const SyncState::Change& change : state.changes())
        uids << change.uid;
    return uids;
}

void execAllOn(const QString& path, const QStringList& statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        for (const QString& sql : statements) {
            QSqlQuery query(db);
            QVERIFY2(query.exec(sql), qPrintable(query.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

const QByteArray ThreeEvents = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                               "BEGIN:VEVENT\r\nUID:one\r\nDTSTAMP:20260301T080000Z\r\nDTSTART:20260302T080000Z\r\n"
                               "DTEND:20260302T090000Z\r\nSUMMARY:One\r\nEND:VEVENT\r\n"
                               "BEGIN:VEVENT\r\nUID:two\r\nDTSTAMP:20260301T080000Z\r\nDTSTART:20260302T100000Z\r\n"
                               "DTEND:20260302T110000Z\r\nSUMMARY:Two\r\nEND:VEVENT\r\n"
                               "BEGIN:VEVENT\r\nUID:three\r\nDTSTAMP:20260301T080000Z\r\nDTSTART:20260303T080000Z\r\n"
                               "DTEND:20260303T090000Z\r\nSUMMARY:Three\r\nEND:VEVENT\r\n"
                               "END:VCALENDAR\r\n";

} // namespace

class TestSyncQueue : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sendWhileTaskChanges_data();
    void sendWhileTaskChanges();
    void importQueuesEachTaskOnce_data();
    void importQueuesEachTaskOnce();
    void olderLayoutKeepsQueuedChanges();
    void olderSyncedCalendarIsBroughtForward();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestSyncQueue::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("calendar.sqlite"));
}

void TestSyncQueue::cleanup()
{
    m_dir.reset();
}

void TestSyncQueue::sendWhileTaskChanges_data()
{
    QTest::addColumn<QString>("duringSend");
    QTest::addColumn<bool>("stillQueued");
    QTest::newRow("nothing happens") << QString() << false;
    QTest::newRow("task updated") << QStringLiteral("update") << true;
    QTest::newRow("task removed") << QStringLiteral("remove") << true;
    QTest::newRow("task updated twice") << QStringLiteral("update update") << true;
}

// A change the sync read, sent and marked as sent must not swallow a later
// change of the same task that came in between.
void TestSyncQueue::sendWhileTaskChanges()
{
    QFETCH(QString, duringSend);
    QFETCH(bool, stillQueued);
    CalendarStore store(m_path);
    TaskRecord task = store.add(makeTask(QStringLiteral("Review"), "2026-03-02 09:00", "2026-03-02 10:00"));
    SyncState state(m_path);
    const std::vector<SyncState::Change> read = state.changes();
    QCOMPARE(read.size(), std::size_t(1));
    const QString sent = task.component;

    for (const QString& step : duringSend.split(u' ', Qt::SkipEmptyParts)) {
        if (step == u"update") {
            task.description += QStringLiteral(" again");
            task = store.update(task);
        } else {
            store.remove(task.uid);
        }
    }
    state.markSent(read.front(), QStringLiteral("/cal/review.ics"), QStringLiteral("\"1\""), sent);

    QCOMPARE(queuedUids(state), stillQueued ? QStringList{task.uid} : QStringList{});
    QCOMPARE(state.changeCount(), stillQueued ? 1 : 0);
}

void TestSyncQueue::importQueuesEachTaskOnce_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("three events") << ThreeEvents << QStringList{QStringLiteral("one"), QStringLiteral("three"), QStringLiteral("two")};
    // More than one statement's worth of rows, and some left over.
    QByteArray many = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n";
    QStringList uids;
    for (int i = 0; i < 230; ++i) {
        uids += QStringLiteral("many-%1").arg(i, 3, 10, QLatin1Char('0'));
        many += "BEGIN:VEVENT\r\nUID:" + uids.back().toLatin1()
                + "\r\nDTSTAMP:20260301T080000Z\r\nDTSTART:20260302T080000Z\r\nDTEND:20260302T090000Z\r\nEND:VEVENT\r\n";
    }
    QTest::newRow("230 events") << many + "END:VCALENDAR\r\n" << uids;
}

void TestSyncQueue::importQueuesEachTaskOnce()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);

    CalendarStore store(m_path);
    store.importCalendar(text);
    SyncState state(m_path);
    QStringList uids = queuedUids(state);
    uids.sort();
    QCOMPARE(uids, expected);
    for (const SyncState::Change& change : state.changes())
        state.dropChange(change);
    QCOMPARE(state.changeCount(), 0);
}

// A calendar written before the change list was keyed by task: what was
// waiting to be sent still is, and later changes are recorded the new way.
void TestSyncQueue::olderLayoutKeepsQueuedChanges()
{
    const TaskRecord waiting = CalendarStore(m_path).add(makeTask(QStringLiteral("Waiting"), "2026-03-02 09:00", "2026-03-02 10:00"));
    execAllOn(m_path, {QStringLiteral("DROP TRIGGER tasks_added_for_sync"), QStringLiteral("DROP TRIGGER tasks_changed_for_sync"),
                       QStringLiteral("DROP TRIGGER tasks_removed_for_sync"), QStringLiteral("DROP TABLE sync_changes"),
                       QStringLiteral("CREATE TABLE sync_changes (id INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL UNIQUE)"),
                       QStringLiteral("INSERT INTO sync_changes (uid) VALUES ('%1'), ('gone-before-upgrade')").arg(waiting.uid),
                       QStringLiteral("CREATE TRIGGER tasks_added_for_sync AFTER INSERT ON tasks BEGIN"
                                      " INSERT OR REPLACE INTO sync_changes (uid) VALUES (new.uid); END"),
                       QStringLiteral("CREATE TRIGGER tasks_changed_for_sync AFTER UPDATE ON tasks BEGIN"
                                      " INSERT OR REPLACE INTO sync_changes (uid) VALUES (new.uid); END"),
                       QStringLiteral("CREATE TRIGGER tasks_removed_for_sync AFTER DELETE ON tasks BEGIN"
                                      " INSERT OR REPLACE INTO sync_changes (uid) VALUES (old.uid); END"),
                       QStringLiteral("ALTER TABLE sync_items DROP COLUMN base"), QStringLiteral("DROP INDEX tasks_by_reach"),
                       QStringLiteral("ALTER TABLE tasks DROP COLUMN reach"), QStringLiteral("DROP TRIGGER tasks_removed_from_search"),
                       QStringLiteral("DROP TABLE task_search"), QStringLiteral("DROP TABLE search_ids"), QStringLiteral("DROP TABLE calendars"),
                       QStringLiteral("ALTER TABLE tasks DROP COLUMN calendar"), QStringLiteral("PRAGMA user_version = 3")});

    CalendarStore store(m_path);
    SyncState state(m_path);
    QStringList expected{waiting.uid, QStringLiteral("gone-before-upgrade")};
    expected.sort();
    QCOMPARE(queuedUids(state), expected);

    const TaskRecord added = store.add(makeTask(QStringLiteral("After"), "2026-03-03 09:00", "2026-03-03 10:00"));
    TaskRecord changed = *store.find(waiting.uid);
    changed.description = QStringLiteral("Changed after");
    store.update(changed);
    QCOMPARE(state.changeCount(), 3);
    for (const SyncState::Change& change : state.changes())
        QCOMPARE(change.version, change.uid == waiting.uid ? 2 : 1);
    QVERIFY(queuedUids(state).contains(added.uid));
}

// A calendar synced by the version before: its items not changed since get
// their agreed text, and tasks that came by sync their reminder rows.
void TestSyncQueue::olderSyncedCalendarIsBroughtForward()
{
    TaskRecord reminding = makeTask(QStringLiteral("Reminding"), "2026-03-02 09:00", "2026-03-02 10:00");
    reminding.start = QDateTime::currentDateTime().addDays(1);
    reminding.finish = reminding.start.addSecs(3600);
    reminding.remindEvery = 10;
    QString settled, changed;
    {
        CalendarStore store(m_path);
        settled = store.add(reminding).uid;
        changed = store.add(makeTask(QStringLiteral("Changed"), "2026-03-03 09:00", "2026-03-03 10:00")).uid;
    }
    execAllOn(m_path, {QStringLiteral("DELETE FROM sync_changes WHERE uid = '%1'").arg(settled),
                       QStringLiteral("INSERT INTO sync_items (uid, href, etag) VALUES ('%1', '/cal/a.ics', '\"1\"'),"
                                      " ('%2', '/cal/b.ics', '\"2\"')")
                           .arg(settled, changed),
                       QStringLiteral("DELETE FROM reminders"), QStringLiteral("ALTER TABLE sync_items DROP COLUMN base"),
                       QStringLiteral("DROP INDEX tasks_by_reach"), QStringLiteral("ALTER TABLE tasks DROP COLUMN reach"),
                       QStringLiteral("DROP TRIGGER tasks_removed_from_search"), QStringLiteral("DROP TABLE task_search"),
                       QStringLiteral("DROP TABLE search_ids"), QStringLiteral("DROP TABLE calendars"),
                       QStringLiteral("ALTER TABLE tasks DROP COLUMN calendar"), QStringLiteral("PRAGMA user_version = 4")});

    CalendarStore store(m_path);
    QCOMPARE(store.pendingReminders().size(), std::size_t(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bases"));
    db.setDatabaseName(m_path);
    QVERIFY(db.open());
    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("SELECT uid, base FROM sync_items ORDER BY href")));
    QVERIFY(query.next());
    QCOMPARE(query.value(1).toString(), store.find(settled)->component);
    QVERIFY(query.next());
    QVERIFY(query.value(1).isNull());
    query = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bases"));
}

TOLMECA_STORE_TEST_MAIN(TestSyncQueue)
#include "tst_syncqueue.moc"
