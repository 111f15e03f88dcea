#include "CalendarStore.h"
#include "DavXml.h"
#include "RadicaleServer.h"
#include "StoreTestSupport.h"
#include "SyncEngine.h"
#include "SyncError.h"
#include "TaskMapping.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

using namespace tolmeca;

namespace {

QStringList descriptions(const CalendarStore& store)
{
    QStringList list;
    for (const TaskRecord& task : store.all())
        list << task.description;
    list.sort();
    return list;
}

TaskRecord taskNamed(const CalendarStore& store, const QString& description)
{
    for (const TaskRecord& task : store.all()) {
        if (task.description == description)
            return task;
    }
    qFatal("no task \"%s\"", qPrintable(description));
}

// Runs SQL on a calendar file beside its store, as another program would.
void execOn(const QString& path, const QString& sql)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY2(query.exec(sql), qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

const QByteArray ForeignEvent = "BEGIN:VCALENDAR\r\n"
                                "VERSION:2.0\r\n"
                                "PRODID:-//Another Client//EN\r\n"
                                "X-WR-CALNAME:Team\r\n"
                                "BEGIN:VEVENT\r\n"
                                "UID:weekly-standup@example.org\r\n"
                                "DTSTAMP:20260301T080000Z\r\n"
                                "DTSTART:20260302T090000Z\r\n"
                                "DTEND:20260302T091500Z\r\n"
                                "RRULE:FREQ=WEEKLY;BYDAY=MO\r\n"
                                "SUMMARY:Stand-up\r\n"
                                "ORGANIZER;CN=Ana:mailto:ana@example.org\r\n"
                                "ATTENDEE;CN=Bo;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED;X-CUSTOM=1:mailto:bo@example.org\r\n"
                                "X-OTHER-CLIENT-COLOR:#ff8800\r\n"
                                "X-OTHER-CLIENT-NOTE;X-PARAM=\"a;b\":kept as written\r\n"
                                "END:VEVENT\r\n"
                                "END:VCALENDAR\r\n";

} // namespace

class TestCalDavSync : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void changesTravelBothWays();
    void firstSyncSendsTasksOlderThanSync();
    void conflictKeepsBothVersions_data();
    void conflictKeepsBothVersions();
    void foreignEventSurvivesAnEdit();
    void imperfectServerItemsSync();
    void laterSyncsFetchOnlyChanges_data();
    void laterSyncsFetchOnlyChanges();
    void discovery_data();
    void discovery();
    void failureKeepsDataAndNextSyncCompletes_data();
    void failureKeepsDataAndNextSyncCompletes();
    void serverStoppedMidSync();

private:
    SyncReport sync(CalendarStore& store, const QUrl& url = {});

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RadicaleServer> m_server;
    QUrl m_calendar;
    std::unique_ptr<CalendarStore> m_a;
    std::unique_ptr<CalendarStore> m_b;
};

void TestCalDavSync::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<RadicaleServer>();
    m_calendar = m_server->makeCalendar(QStringLiteral("ana"), QStringLiteral("work"));
    m_a = std::make_unique<CalendarStore>(m_dir->filePath(QStringLiteral("a.sqlite")));
    m_b = std::make_unique<CalendarStore>(m_dir->filePath(QStringLiteral("b.sqlite")));
}

void TestCalDavSync::cleanup()
{
    m_a.reset();
    m_b.reset();
    m_server.reset();
    m_dir.reset();
}

SyncReport TestCalDavSync::sync(CalendarStore& store, const QUrl& url)
{
    SyncAccount account{url.isEmpty() ? m_calendar : url, QStringLiteral("ana"), QStringLiteral("secret"), {}, {}};
    return SyncEngine(store.path(), account).run();
}

void TestCalDavSync::changesTravelBothWays()
{
    const TaskRecord kept = m_a->add(makeTask(QStringLiteral("Plan the week"), "2026-03-02 09:00", "2026-03-02 10:00"));
    const TaskRecord moved = m_a->add(makeTask(QStringLiteral("Dentist"), "2026-03-03 14:00", "2026-03-03 15:00"));
    const TaskRecord dropped = m_a->add(makeTask(QStringLiteral("Call Bo"), "2026-03-04 11:00", "2026-03-04 11:15"));
    SyncReport report = sync(*m_a);
    QCOMPARE(report.sent, 3);
    QCOMPARE(report.waiting, 0);

    report = sync(*m_b);
    QCOMPARE(report.received, 3);
    QCOMPARE(descriptions(*m_b), descriptions(*m_a));
    QCOMPARE(m_b->find(moved.uid)->start, moved.start);

    TaskRecord change = *m_b->find(moved.uid);
    change.start = local("2026-03-05 08:00");
    change.finish = local("2026-03-05 09:00");
    change.place = QStringLiteral("Main street 4");
    m_b->update(change);
    m_b->remove(dropped.uid);
    m_b->add(makeTask(QStringLiteral("Made on B"), "2026-03-06 12:00", "2026-03-06 13:00"));
    report = sync(*m_b);
    QCOMPARE(report.sent, 2);
    QCOMPARE(report.removedThere, 1);

    report = sync(*m_a);
    QCOMPARE(report.removedHere, 1);
    QCOMPARE(descriptions(*m_a), QStringList({QStringLiteral("Dentist"), QStringLiteral("Made on B"), QStringLiteral("Plan the week")}));
    const TaskRecord arrived = *m_a->find(moved.uid);
    QCOMPARE(arrived.start, local("2026-03-05 08:00"));
    QCOMPARE(arrived.place, QStringLiteral("Main street 4"));
    QCOMPARE(m_a->find(kept.uid)->component, kept.component);

    // Nothing changed anywhere: nothing travels.
    report = sync(*m_a);
    QCOMPARE(report.received + report.sent + report.removedHere + report.removedThere, 0);
}

void TestCalDavSync::firstSyncSendsTasksOlderThanSync()
{
    // A calendar of the layout before sync existed, with a task in it.
    const QString path = m_dir->filePath(QStringLiteral("old.sqlite"));
    const TaskRecord task = readTask(writeTask(makeTask(QStringLiteral("From before"), "2026-03-02 09:00", "2026-03-02 10:00"), {},
                                               QDateTime::currentDateTimeUtc()));
    execOn(path, QStringLiteral("CREATE TABLE tasks (uid TEXT PRIMARY KEY NOT NULL, start INTEGER NOT NULL,"
                                " finish INTEGER NOT NULL, component TEXT NOT NULL)"));
    execOn(path, QStringLiteral("INSERT INTO tasks VALUES ('%1', %2, %3, '%4')")
                     .arg(task.uid)
                     .arg(task.start.toSecsSinceEpoch())
                     .arg(task.finish.toSecsSinceEpoch())
                     .arg(task.component));
    execOn(path, QStringLiteral("PRAGMA application_id = 1416588365"));
    execOn(path, QStringLiteral("PRAGMA user_version = 1"));

    CalendarStore old(path);
    QCOMPARE(sync(old).sent, 1);
    QCOMPARE(sync(*m_b).received, 1);
    QCOMPARE(descriptions(*m_b), QStringList{QStringLiteral("From before")});
}

void TestCalDavSync::conflictKeepsBothVersions_data()
{
    QTest::addColumn<bool>("serverChangesBetweenFetchAndSend");
    QTest::newRow("both changed before a sync") << false;
    // B's fetch saw nothing new, yet A's version reached the server before
    // B's: the server refuses B's send with 412.
    QTest::newRow("server changed after the fetch") << true;
}

void TestCalDavSync::conflictKeepsBothVersions()
{
    QFETCH(bool, serverChangesBetweenFetchAndSend);
    const TaskRecord shared = m_a->add(makeTask(QStringLiteral("Review"), "2026-03-02 09:00", "2026-03-02 10:00"));
    sync(*m_a);
    sync(*m_b);

    TaskRecord onA = shared;
    onA.description = QStringLiteral("Review with Ana");
    m_a->update(onA);
    TaskRecord onB = *m_b->find(shared.uid);
    onB.description = QStringLiteral("Review with Bo");
    onB.notes = QStringLiteral("Typed on B");
    m_b->update(onB);
    sync(*m_a);
    if (serverChangesBetweenFetchAndSend) {
        // B takes the server's latest token, as if its fetch had come just
        // before A's change reached the server.
        QByteArray listing;
        QCOMPARE(m_server->curl("REPORT", m_calendar, syncCollectionBody({}), &listing,
                                {QStringLiteral("Depth: 1"), QStringLiteral("Content-Type: application/xml")}),
                 207);
        execOn(m_b->path(), QStringLiteral("UPDATE sync_state SET value = '%1' WHERE name = 'token'").arg(parseMultistatus(listing).syncToken));
    }

    const SyncReport report = sync(*m_b);
    QCOMPARE(report.conflicts, 1);
    QCOMPARE(m_b->find(shared.uid)->description, QStringLiteral("Review with Ana"));
    const TaskRecord copy = taskNamed(*m_b, QStringLiteral("Review with Bo (conflicted copy)"));
    QCOMPARE(copy.notes, QStringLiteral("Typed on B"));
    QVERIFY(copy.uid != shared.uid);

    sync(*m_a);
    QCOMPARE(descriptions(*m_a), descriptions(*m_b));
    QCOMPARE(sync(*m_a).conflicts, 0);
}

void TestCalDavSync::foreignEventSurvivesAnEdit()
{
    const QUrl item = m_calendar.resolved(QUrl(QStringLiteral("standup.ics")));
    QCOMPARE(m_server->curl("PUT", item, ForeignEvent, nullptr, {QStringLiteral("Content-Type: text/calendar")}), 201);
    QByteArray before;
    QCOMPARE(m_server->curl("GET", item, {}, &before), 200);

    QCOMPARE(sync(*m_a).received, 1);
    TaskRecord task = *m_a->find(QStringLiteral("weekly-standup@example.org"));
    QCOMPARE(task.description, QStringLiteral("Stand-up"));
    QVERIFY(task.recurring);
    task.description = QStringLiteral("Stand-up, short");
    m_a->update(task);
    QCOMPARE(sync(*m_a).sent, 1);

    QByteArray after;
    QCOMPARE(m_server->curl("GET", item, {}, &after), 200);
    const QStringList touched = {QStringLiteral("SUMMARY"), QStringLiteral("DTSTAMP"), QStringLiteral("LAST-MODIFIED")};
    const auto untouched = [&](const QByteArray& text) {
        QStringList lines = contentLines(QString::fromUtf8(text));
        lines.removeIf([&](const QString& line) {
            return std::any_of(touched.begin(), touched.end(), [&](const QString& name) { return line.startsWith(name + u':'); });
        });
        return lines;
    };
    QCOMPARE(untouched(after), untouched(before));
    QVERIFY(contentLines(QString::fromUtf8(after)).contains(QStringLiteral("SUMMARY:Stand-up\\, short")));
    QVERIFY(after.contains("X-OTHER-CLIENT-NOTE;X-PARAM=\"a;b\":kept as written"));
}

// Servers hold what other clients wrote: empty properties, zones by Windows
// names without their VTIMEZONE. Those come in; an event whose start lies
// beyond what a task can hold cannot, and is named and left alone without
// holding up the rest.
void TestCalDavSync::imperfectServerItemsSync()
{
    const QByteArray imperfect = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Another Client//EN\r\nBEGIN:VEVENT\r\n"
                                 "UID:imperfect@example.org\r\nDTSTAMP:20260301T080000Z\r\n"
                                 "DTSTART;TZID=W. Europe Standard Time:20260303T090000\r\n"
                                 "DTEND;TZID=W. Europe Standard Time:20260303T100000\r\n"
                                 "SUMMARY:Budget\r\nLOCATION:\r\nDESCRIPTION:\r\nCLASS:\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const QByteArray unusable = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Another Client//EN\r\nBEGIN:VEVENT\r\n"
                                "UID:far@example.org\r\nDTSTAMP:20260301T080000Z\r\nDTSTART:23000101T090000Z\r\n"
                                "SUMMARY:Someday\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const QStringList header{QStringLiteral("Content-Type: text/calendar")};
    const QUrl imperfectItem = m_calendar.resolved(QUrl(QStringLiteral("imperfect.ics")));
    const QUrl unusableItem = m_calendar.resolved(QUrl(QStringLiteral("far.ics")));
    QCOMPARE(m_server->curl("PUT", imperfectItem, imperfect, nullptr, header), 201);
    QCOMPARE(m_server->curl("PUT", unusableItem, unusable, nullptr, header), 201);
    m_a->add(makeTask(QStringLiteral("Own"), "2026-03-04 09:00", "2026-03-04 10:00"));

    const SyncReport report = sync(*m_a);
    QCOMPARE(report.received, 1);
    QCOMPARE(report.sent, 1);
    QCOMPARE(report.unusable, QStringList{QStringLiteral("far.ics: DTSTART is not a valid date between 1900 and 2199")});
    TaskRecord task = *m_a->find(QStringLiteral("imperfect@example.org"));
    QCOMPARE(task.start, QDateTime(QDate(2026, 3, 3), QTime(9, 0)));
    QCOMPARE(task.finish, QDateTime(QDate(2026, 3, 3), QTime(10, 0)));
    QCOMPARE(descriptions(*m_a), (QStringList{QStringLiteral("Budget"), QStringLiteral("Own")}));

    task.place = QStringLiteral("Room 4");
    m_a->update(task);
    const SyncReport again = sync(*m_a);
    QCOMPARE(again.sent, 1);
    QByteArray after;
    QCOMPARE(m_server->curl("GET", imperfectItem, {}, &after), 200);
    const QStringList lines = contentLines(QString::fromUtf8(after));
    QVERIFY(lines.contains(QStringLiteral("LOCATION:Room 4")));
    QVERIFY(lines.contains(QStringLiteral("DTSTART;TZID=W. Europe Standard Time:20260303T090000")));
    QCOMPARE(m_server->curl("GET", unusableItem, {}, nullptr), 200);
    QCOMPARE(sync(*m_b).received, 2);
    QCOMPARE(m_b->find(QStringLiteral("imperfect@example.org"))->place, QStringLiteral("Room 4"));
}

void TestCalDavSync::laterSyncsFetchOnlyChanges_data()
{
    QTest::addColumn<QString>("stateChange");
    QTest::newRow("sync token") << QString();
    QTest::newRow("token the server forgot") << QStringLiteral("UPDATE sync_state SET value = 'http://radicale.org/ns/sync/gone' WHERE name = 'token'");
    QTest::newRow("server without tokens: ctag and etags") << QStringLiteral("UPDATE sync_state SET value = 'ctag' WHERE name = 'mode'");
}

void TestCalDavSync::laterSyncsFetchOnlyChanges()
{
    QFETCH(QString, stateChange);
    for (int i = 0; i < 5; ++i)
        m_a->add(makeTask(QStringLiteral("Task %1").arg(i), "2026-03-02 09:00", "2026-03-02 10:00"));
    sync(*m_a);
    sync(*m_b);
    if (!stateChange.isEmpty())
        execOn(m_b->path(), stateChange);
    // B's first listing after its own first sync may report what it has.
    sync(*m_b);

    TaskRecord changed = taskNamed(*m_a, QStringLiteral("Task 3"));
    changed.description = QStringLiteral("Task 3, changed");
    m_a->update(changed);
    m_a->remove(taskNamed(*m_a, QStringLiteral("Task 1")).uid);
    sync(*m_a);

    const SyncReport report = sync(*m_b);
    QCOMPARE(report.received, 1);
    QCOMPARE(report.removedHere, 1);
    QCOMPARE(descriptions(*m_b), descriptions(*m_a));
    const SyncReport idle = sync(*m_b);
    QCOMPARE(idle.received + idle.removedHere, 0);
}

void TestCalDavSync::discovery_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QString>("found");
    QTest::newRow("the calendar itself") << "/ana/work/" << QString() << "/ana/work/";
    QTest::newRow("the server's root, first calendar of events") << "/" << QString() << "/ana/work/";
    QTest::newRow("the root, a calendar named") << "/" << "work" << "/ana/work/";
    QTest::newRow("the principal") << "/ana/" << "work" << "/ana/work/";
    QTest::newRow("well-known address") << "/.well-known/caldav" << "work" << "/ana/work/";
}

void TestCalDavSync::discovery()
{
    QFETCH(QString, path);
    QFETCH(QString, calendar);
    QFETCH(QString, found);
    // Neither an address book nor a calendar of to-dos holds events.
    const QByteArray addressBook = "<mkcol xmlns=\"DAV:\" xmlns:R=\"urn:ietf:params:xml:ns:carddav\"><set><prop>"
                                   "<resourcetype><collection/><R:addressbook/></resourcetype></prop></set></mkcol>";
    QCOMPARE(m_server->curl("MKCOL", m_server->root().resolved(QUrl(QStringLiteral("/ana/contacts/"))), addressBook), 201);
    const QByteArray todos = "<C:mkcalendar xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:set><D:prop>"
                             "<C:supported-calendar-component-set><C:comp name=\"VTODO\"/></C:supported-calendar-component-set>"
                             "</D:prop></D:set></C:mkcalendar>";
    QCOMPARE(m_server->curl("MKCALENDAR", m_server->root().resolved(QUrl(QStringLiteral("/ana/todos/"))), todos), 201);
    const SyncAccount account{m_server->root().resolved(QUrl(path)), QStringLiteral("ana"), QStringLiteral("x"), calendar, {}};
    const CalendarCollection collection = SyncEngine::testConnection(account);
    QCOMPARE(collection.url.path(), found);

    if (!calendar.isEmpty()) {
        SyncAccount missing = account;
        missing.calendar = QStringLiteral("todos");
        try {
            SyncEngine::testConnection(missing);
            QFAIL("a calendar that is not there was found");
        } catch (const SyncError& error) {
            QCOMPARE(error.message(), QStringLiteral("The account has no calendar named \"todos\"."));
        }
    }
}

void TestCalDavSync::failureKeepsDataAndNextSyncCompletes_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("server down") << "down" << int(SyncError::Kind::Offline) << "Could not reach the server";
    QTest::newRow("wrong password") << "password" << int(SyncError::Kind::Refused) << "refused the user name or the password";
}

void TestCalDavSync::failureKeepsDataAndNextSyncCompletes()
{
    QFETCH(QString, failure);
    QFETCH(int, kind);
    QFETCH(QString, message);
    RadicaleServer guarded(QStringLiteral("ana"), QStringLiteral("right horse"));
    const QUrl calendar = guarded.makeCalendar(QStringLiteral("ana"), QStringLiteral("work"));
    SyncAccount account{calendar, QStringLiteral("ana"), QStringLiteral("right horse"), {}, {}};
    m_a->add(makeTask(QStringLiteral("Synced"), "2026-03-02 09:00", "2026-03-02 10:00"));
    SyncEngine(m_a->path(), account).run();
    m_a->add(makeTask(QStringLiteral("Made offline"), "2026-03-03 09:00", "2026-03-03 10:00"));
    const std::vector<TaskRecord> before = m_a->all();

    SyncAccount used = account;
    if (failure == u"down")
        guarded.stop();
    else
        used.password = QStringLiteral("wrong horse");
    try {
        SyncEngine(m_a->path(), used).run();
        QFAIL("the sync did not fail");
    } catch (const SyncError& error) {
        QCOMPARE(int(error.kind()), kind);
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        QVERIFY(!error.message().contains(QStringLiteral("horse")));
    }
    QCOMPARE(uidsOf(m_a->all()), uidsOf(before));
    QCOMPARE(waitingSyncChanges(m_a->path()), 1);

    if (failure == u"down")
        guarded.start();
    const SyncReport report = SyncEngine(m_a->path(), account).run();
    QCOMPARE(report.waiting, 0);
    SyncEngine(m_b->path(), account).run();
    QCOMPARE(descriptions(*m_b), descriptions(*m_a));
    QVERIFY(descriptions(*m_b).contains(QStringLiteral("Made offline")));
}

void TestCalDavSync::serverStoppedMidSync()
{
    for (int i = 0; i < 300; ++i)
        m_a->add(makeTask(QStringLiteral("Task %1").arg(i, 3, 10, QLatin1Char('0')), "2026-03-02 09:00", "2026-03-02 10:00"));
    QTimer::singleShot(400, [this] { m_server->stop(); });
    try {
        sync(*m_a);
        QFAIL("the sync went through before the server stopped");
    } catch (const SyncError& error) {
        QCOMPARE(error.kind(), SyncError::Kind::Offline);
    }
    QCOMPARE(m_a->count(), 300);
    const int waiting = waitingSyncChanges(m_a->path());
    QVERIFY2(waiting > 0 && waiting < 300, qPrintable(QString::number(waiting)));

    m_server->start();
    QCOMPARE(sync(*m_a).waiting, 0);
    QCOMPARE(sync(*m_b).received, 300);
    QCOMPARE(descriptions(*m_b), descriptions(*m_a));
}

TOLMECA_STORE_TEST_MAIN(TestCalDavSync)
#include "tst_caldavsync.moc"
