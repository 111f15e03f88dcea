/*
 * Tests two-way calendar sync by running two local SQLite calendars, A and B, against one real
 * Radicale server and comparing what they hold afterwards. A change made in one store reaches the
 * other only once the first has synced and then the second, so the order of the sync calls is part
 * of what a test says. Each run gets a new engine working on the store's file, and some tests edit
 * the sync tables in that file with raw SQL to set up rare states. For answers a real server
 * seldom gives, a spoiling proxy stands in front of it or a scripted server takes its place.
 */
#include "CalendarStore.h"
#include "DavXml.h"
#include "RadicaleServer.h"
#include "SpoilingProxy.h"
#include "SyncState.h"
#include "StoreTestSupport.h"
#include "SyncEngine.h"
#include "SyncError.h"
#include "TaskMapping.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

using namespace tolmeca;

namespace {

// Sorted, so that two stores with the same tasks compare equal whatever order all() gives them in.
// A description held by two tasks appears twice, so a stray copy shows up in a comparison.
QStringList descriptions(const CalendarStore& store)
{
    QStringList list;
    for (const TaskRecord& task : store.all())
        list << task.description;
    list.sort();
    return list;
}

// The descriptions of what a search for `typed` finds, sorted.
QStringList found(const CalendarStore& store, const char* typed)
{
    QStringList list;
    for (const TaskRecord& task : store.search(QLatin1String(typed), QDateTime(QDate(2026, 3, 1), QTime(0, 0)), 10).tasks)
        list << task.description;
    list.sort();
    return list;
}

// Takes the first match and ends the whole program if there is none, so callers use the result
// unchecked. Searching by description is needed for a conflicted copy, whose new UID a test cannot
// know beforehand.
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
        // The connection has a name of its own, so it does not replace the default one. The inner
        // block destroys db and query before removeDatabase() runs, because Qt wants no object
        // still using a connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        // A failed QVERIFY marks the test as failed but returns only from this helper; the calling
        // test goes on with its next line.
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY2(query.exec(sql), qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

// A parser that splits at every semicolon would cut the quoted "a;b" in two, and one that keeps
// only the properties it knows would lose the X- lines. Two tests look the task up by this UID, so
// it must stay the same there and here.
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

// A series as a mail client puts it on a server: six Mondays at 9:00 Berlin
// time, the third one taken out, the fourth moved to Tuesday afternoon.
const QByteArray ForeignSeries = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example Corp.//Mail 4.2//EN\r\n"
                                 "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                                 "TZNAME:CEST\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
                                 "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
                                 "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
                                 "BEGIN:VEVENT\r\nUID:planning-3f9c@mail.example.com\r\nDTSTAMP:20260301T080000Z\r\n"
                                 "DTSTART;TZID=Europe/Berlin:20260302T090000\r\nDTEND;TZID=Europe/Berlin:20260302T100000\r\n"
                                 "RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6\r\nEXDATE;TZID=Europe/Berlin:20260316T090000\r\n"
                                 "SUMMARY:Planning\r\nX-MAIL-CATEGORY-COLOR:#3366cc\r\nEND:VEVENT\r\n"
                                 "BEGIN:VEVENT\r\nUID:planning-3f9c@mail.example.com\r\nDTSTAMP:20260301T080000Z\r\n"
                                 "RECURRENCE-ID;TZID=Europe/Berlin:20260323T090000\r\nDTSTART;TZID=Europe/Berlin:20260324T140000\r\n"
                                 "DTEND;TZID=Europe/Berlin:20260324T150000\r\nSUMMARY:Planning (on Tuesday)\r\nEND:VEVENT\r\n"
                                 "END:VCALENDAR\r\n";

// The occurrences of March and April 2026 as "start summary", in UTC.
QStringList marchAndApril(const CalendarStore& store)
{
    // The lines keep the order in which occurrences() returns them, and the expected lists rely on
    // it. Writing the times in UTC makes the change to summer time visible: 9:00 in Berlin is
    // 08:00 until 28 March 2026 and 07:00 from the 29th on.
    QStringList lines;
    for (const TaskRecord& occurrence : store.occurrences(QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC),
                                                          QDateTime(QDate(2026, 5, 1), QTime(0, 0), Qt::UTC)))
        lines << occurrence.start.toUTC().toString(QStringLiteral("MM-dd HH:mm ")) + occurrence.description;
    return lines;
}

} // namespace

// Every test starts from the new server, directory and stores that init() makes, so nothing
// carries over from one to the next. A slot ending in _data fills a table, and its namesake runs
// once for each row, with init() and cleanup() around each run.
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
    void wholeDaysAndZonesTravelUnchanged();
    void seriesWithOverridesTravelsWhole();
    void imperfectServerItemsSync();
    void laterSyncsFetchOnlyChanges_data();
    void laterSyncsFetchOnlyChanges();
    void discovery_data();
    void discovery();
    void failureKeepsDataAndNextSyncCompletes_data();
    void failureKeepsDataAndNextSyncCompletes();
    void serverStoppedMidSync();
    void itemTheServerCouldNotGiveStays_data();
    void itemTheServerCouldNotGiveStays();
    void refusedChangeIsReportedAndSentAgain();
    void storedWithoutEtag();
    void oddItemNamesAddressTheirItem_data();
    void oddItemNamesAddressTheirItem();
    void sameCollectionElsewhereMakesNoConflicts();
    void syncedTasksRemind();
    void listingCutShortIsReadToItsEnd();
    void changesToOtherPropertiesMerge_data();
    void changesToOtherPropertiesMerge();
    void removalHereOutlivesARefetch();
    void itemWithoutEtagIsTaken();

private:
    SyncReport sync(CalendarStore& store, const QUrl& url = {});
    // The calendar takes the server's latest sync token, as if its last
    // fetch had come just before another client's change reached the server.
    void TakeTheServersLatestToken(const CalendarStore& store);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RadicaleServer> m_server;
    // The address under which both stores normally sync. The proxy tests change only its port and
    // the test of another address only its host, so the path to the collection stays the same.
    QUrl m_calendar;
    // The two stores play two devices of one user: they share the account and the collection and
    // know of each other only through the server.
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

// The stores go before m_dir, whose destructor deletes the directory with their database files in
// it. The server is stopped before that too, after the stores that sync with it.
void TestCalDavSync::cleanup()
{
    m_a.reset();
    m_b.reset();
    m_server.reset();
    m_dir.reset();
}

// An empty address stands for m_calendar. The engine is given the store's path rather than the
// store and lives for this one run, so what a later sync knows of an earlier one comes from the
// file. A failed sync leaves here as a SyncError, which the tests that expect one catch.
SyncReport TestCalDavSync::sync(CalendarStore& store, const QUrl& url)
{
    SyncAccount account{url.isEmpty() ? m_calendar : url, QStringLiteral("ana"), QStringLiteral("secret"), {}, {}};
    return SyncEngine(store.path(), account).run();
}

// Asks for a listing with an empty token, which makes the server list everything and name its
// current token, and stores that token without fetching any item. The store's next sync then hears
// nothing of changes made before this call, while the etags it holds are still the old ones.
void TestCalDavSync::TakeTheServersLatestToken(const CalendarStore& store)
{
    QByteArray listing;
    QCOMPARE(m_server->curl("REPORT", m_calendar, syncCollectionBody({}), &listing,
                            {QStringLiteral("Depth: 1"), QStringLiteral("Content-Type: application/xml")}),
             207);
    // The UPDATE changes nothing where there is no token row yet, so the store must have synced
    // before this is called.
    execOn(store.path(), QStringLiteral("UPDATE sync_state SET value = '%1' WHERE name = 'token'").arg(parseMultistatus(listing).syncToken));
}

void TestCalDavSync::changesTravelBothWays()
{
    // One task for each fate: kept is left alone, moved gets changed on B and dropped is removed
    // on B.
    const TaskRecord kept = m_a->add(makeTask(QStringLiteral("Plan the week"), "2026-03-02 09:00", "2026-03-02 10:00"));
    const TaskRecord moved = m_a->add(makeTask(QStringLiteral("Dentist"), "2026-03-03 14:00", "2026-03-03 15:00"));
    const TaskRecord dropped = m_a->add(makeTask(QStringLiteral("Call Bo"), "2026-03-04 11:00", "2026-03-04 11:15"));
    SyncReport report = sync(*m_a);
    QCOMPARE(report.sent, 3);
    QCOMPARE(report.waiting, 0);

    // B was empty, so all it has now came from the server. The UIDs travel with the tasks, which
    // is why B finds its copy by the UID made on A.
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
    // The changed task and the new one make the 2 sent; the removal is counted on its own.
    QCOMPARE(report.sent, 2);
    QCOMPARE(report.removedThere, 1);

    report = sync(*m_a);
    QCOMPARE(report.removedHere, 1);
    QCOMPARE(descriptions(*m_a), QStringList({QStringLiteral("Dentist"), QStringLiteral("Made on B"), QStringLiteral("Plan the week")}));
    const TaskRecord arrived = *m_a->find(moved.uid);
    QCOMPARE(arrived.start, local("2026-03-05 08:00"));
    QCOMPARE(arrived.place, QStringLiteral("Main street 4"));
    // The task nobody touched still has the very component text it had when it was added, so
    // neither of A's syncs rewrote it.
    QCOMPARE(m_a->find(kept.uid)->component, kept.component);
    // What came, changed or went by sync is found by its words as it is now.
    QCOMPARE(found(*m_a, "main street"), QStringList{QStringLiteral("Dentist")});
    QCOMPARE(found(*m_a, "made"), QStringList{QStringLiteral("Made on B")});
    QCOMPARE(found(*m_a, "call"), QStringList{});

    // Nothing changed anywhere: nothing travels.
    report = sync(*m_a);
    // Counts do not go below zero, so a sum of 0 means that all four are 0. It also shows that A
    // does not send back what it has just received.
    QCOMPARE(report.received + report.sent + report.removedHere + report.removedThere, 0);
}

void TestCalDavSync::firstSyncSendsTasksOlderThanSync()
{
    // A calendar of the layout before sync existed, with a task in it.
    const QString path = m_dir->filePath(QStringLiteral("old.sqlite"));
    // Writing the task and reading it back gives it the UID and the component text that the raw
    // row below needs, without a store of today's layout being involved.
    const TaskRecord task = readTask(writeTask(makeTask(QStringLiteral("From before"), "2026-03-02 09:00", "2026-03-02 10:00"), {},
                                               QDateTime::currentDateTimeUtc()));
    // The table has four columns and there are no tables for sync beside it. Opening the file with
    // CalendarStore has to add what is lacking and count the old task as not yet sent.
    execOn(path, QStringLiteral("CREATE TABLE tasks (uid TEXT PRIMARY KEY NOT NULL, start INTEGER NOT NULL,"
                                " finish INTEGER NOT NULL, component TEXT NOT NULL)"));
    execOn(path, QStringLiteral("INSERT INTO tasks VALUES ('%1', %2, %3, '%4')")
                     .arg(task.uid)
                     .arg(task.start.toSecsSinceEpoch())
                     .arg(task.finish.toSecsSinceEpoch())
                     .arg(task.component));
    // Both numbers live in the header of the SQLite file rather than in a table, and they have to
    // be there before CalendarStore opens it below.
    execOn(path, QStringLiteral("PRAGMA application_id = 1416588365"));
    execOn(path, QStringLiteral("PRAGMA user_version = 1"));

    CalendarStore old(path);
    // The task was not edited after the file was opened, yet it must go out: being unknown to the
    // server is enough.
    QCOMPARE(sync(old).sent, 1);
    QCOMPARE(sync(*m_b).received, 1);
    QCOMPARE(descriptions(*m_b), QStringList{QStringLiteral("From before")});
}

void TestCalDavSync::conflictKeepsBothVersions_data()
{
    // Both rows must end the same way for the user. They differ in the step that notices the
    // clash: the fetch in the first row, the refused send in the second.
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
    // A syncs first, so A's version is the one on the server by the time B comes with its own.
    sync(*m_a);
    if (serverChangesBetweenFetchAndSend)
        TakeTheServersLatestToken(*m_b);

    const SyncReport report = sync(*m_b);
    QCOMPARE(report.conflicts, 1);
    // The server's version keeps the UID, and B's becomes a separate task with a new UID and a
    // suffix to its description. The notes, which only B had typed, go with the copy and do not
    // mix into A's version.
    QCOMPARE(m_b->find(shared.uid)->description, QStringLiteral("Review with Ana"));
    const TaskRecord copy = taskNamed(*m_b, QStringLiteral("Review with Bo (conflicted copy)"));
    QCOMPARE(copy.notes, QStringLiteral("Typed on B"));
    QVERIFY(copy.uid != shared.uid);
    QCOMPARE(found(*m_b, "review"), (QStringList{QStringLiteral("Review with Ana"), QStringLiteral("Review with Bo (conflicted copy)")}));
    // The word "typed" stands only in the notes, so this finds the copy by a field other than its
    // description.
    QCOMPARE(found(*m_b, "typed"), QStringList{QStringLiteral("Review with Bo (conflicted copy)")});

    sync(*m_a);
    // B has not synced again since the conflict, so the copy can be on A only because the run that
    // made it also sent it.
    QCOMPARE(descriptions(*m_a), descriptions(*m_b));
    // The conflict is over once both sides have seen it; another sync must not bring it up again.
    QCOMPARE(sync(*m_a).conflicts, 0);
}

void TestCalDavSync::foreignEventSurvivesAnEdit()
{
    const QUrl item = m_calendar.resolved(QUrl(QStringLiteral("standup.ics")));
    QCOMPARE(m_server->curl("PUT", item, ForeignEvent, nullptr, {QStringLiteral("Content-Type: text/calendar")}), 201);
    // The text to compare with is read back from the server instead of taken from ForeignEvent,
    // since a server may rewrite what it stores. What differs afterwards then comes from the sync
    // alone.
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
    // Drops the lines an edit is allowed to change. What is left is compared in order, so a
    // property that moved to another place would fail the test as well as one that was lost.
    const auto untouched = [&](const QByteArray& text) {
        QStringList lines = contentLines(QString::fromUtf8(text));
        lines.removeIf([&](const QString& line) {
            return std::any_of(touched.begin(), touched.end(), [&](const QString& name) { return line.startsWith(name + u':'); });
        });
        return lines;
    };
    QCOMPARE(untouched(after), untouched(before));
    // iCalendar text escapes commas, so "Stand-up, short" is written with a backslash before the
    // comma.
    QVERIFY(contentLines(QString::fromUtf8(after)).contains(QStringLiteral("SUMMARY:Stand-up\\, short")));
    QVERIFY(after.contains("X-OTHER-CLIENT-NOTE;X-PARAM=\"a;b\":kept as written"));
}

// All-day, zoned, UTC and floating tasks reach the other calendar through
// the server as they were made, and come back so after a move there.
void TestCalDavSync::wholeDaysAndZonesTravelUnchanged()
{
    // The end of a whole-day task is exclusive: midnight on 4 March makes this a trip on the 2nd
    // and 3rd, and DTEND below is the 4th.
    TaskRecord trip = makeTask(QStringLiteral("Trip"), "2026-03-02 00:00", "2026-03-04 00:00");
    trip.allDay = true;
    // The times are given in the test's local zone, one hour ahead of UTC in March. So 15:00 here
    // is 14:00 UTC and 09:00 in New York, and the launch at 10:00 becomes 09:00 UTC.
    TaskRecord call = makeTask(QStringLiteral("Call"), "2026-03-02 15:00", "2026-03-02 16:00");
    call.zone = QStringLiteral("America/New_York");
    TaskRecord lunch = makeTask(QStringLiteral("Lunch"), "2026-03-02 12:00", "2026-03-02 13:00");
    lunch.floating = true;
    TaskRecord launch = makeTask(QStringLiteral("Launch"), "2026-03-02 10:00", "2026-03-02 10:30");
    launch.zone = QStringLiteral("UTC");
    for (const TaskRecord& task : {trip, call, lunch, launch})
        m_a->add(task);
    QCOMPARE(sync(*m_a).sent, 4);
    QCOMPARE(sync(*m_b).received, 4);

    const auto lines = [](const CalendarStore& store, const QString& description) {
        return contentLines(taskNamed(store, description).component);
    };
    // The component text is checked because each kind has a notation of its own: a bare date, a
    // time with TZID, a time with neither zone nor Z, and a time ending in Z. Equal moments alone
    // would not show that one kind had turned into another.
    QVERIFY(lines(*m_b, "Trip").contains("DTSTART;VALUE=DATE:20260302"));
    QVERIFY(lines(*m_b, "Trip").contains("DTEND;VALUE=DATE:20260304"));
    QVERIFY(lines(*m_b, "Call").contains("DTSTART;TZID=America/New_York:20260302T090000"));
    QVERIFY(lines(*m_b, "Lunch").contains("DTSTART:20260302T120000"));
    QVERIFY(lines(*m_b, "Launch").contains("DTSTART:20260302T090000Z"));
    for (const char* description : {"Trip", "Call", "Lunch", "Launch"}) {
        TaskRecord moved = taskNamed(*m_b, QString::fromLatin1(description));
        // Start and end move by the same day, so the lengths stay as they were, and each notation
        // has to survive being written anew on B.
        moved.start = moved.start.addDays(1);
        moved.finish = moved.finish.addDays(1);
        m_b->update(moved);
    }
    QCOMPARE(sync(*m_b).sent, 4);
    QCOMPARE(sync(*m_a).received, 4);

    QVERIFY(lines(*m_a, "Trip").contains("DTSTART;VALUE=DATE:20260303"));
    QVERIFY(lines(*m_a, "Trip").contains("DTEND;VALUE=DATE:20260305"));
    QVERIFY(lines(*m_a, "Call").contains("DTSTART;TZID=America/New_York:20260303T090000"));
    QVERIFY(lines(*m_a, "Lunch").contains("DTSTART:20260303T120000"));
    QVERIFY(lines(*m_a, "Launch").contains("DTSTART:20260303T090000Z"));
    // Besides the text, the fields read from it must be back as well: zone, allDay and floating
    // are what set the notation when the tasks were first made.
    const TaskRecord back = taskNamed(*m_a, QStringLiteral("Call"));
    QCOMPARE(back.zone, QStringLiteral("America/New_York"));
    QCOMPARE(back.start, local("2026-03-03 15:00"));
    QVERIFY(taskNamed(*m_a, QStringLiteral("Trip")).allDay);
    QVERIFY(taskNamed(*m_a, QStringLiteral("Lunch")).floating);
}

// A series with an exception and an override from another client comes in
// whole, one occurrence changed here goes back in the same item, and the
// other client's later edit of its own override comes here without undoing it.
void TestCalDavSync::seriesWithOverridesTravelsWhole()
{
    const QUrl item = m_calendar.resolved(QUrl(QStringLiteral("planning.ics")));
    QCOMPARE(m_server->curl("PUT", item, ForeignSeries, nullptr, {QStringLiteral("Content-Type: text/calendar")}), 201);
    QCOMPARE(sync(*m_a).received, 1);
    // A count of 6 gives five lines. The Monday of 16 March is taken out by EXDATE, and the one of
    // the 23rd appears through its override on the 24th, at 14:00 in Berlin or 13:00 UTC.
    const QStringList asSent{"03-02 08:00 Planning", "03-09 08:00 Planning", "03-24 13:00 Planning (on Tuesday)",
                             "03-30 07:00 Planning", "04-06 07:00 Planning"};
    QCOMPARE(marchAndApril(*m_a), asSent);

    // The window covers 9 March only and the series has one occurrence that day, so front() is the
    // one meant.
    TaskRecord ninth = m_a->occurrences(QDateTime(QDate(2026, 3, 9), QTime(0, 0), Qt::UTC), QDateTime(QDate(2026, 3, 10), QTime(0, 0), Qt::UTC)).front();
    TaskRecord changed = ninth;
    changed.description = QStringLiteral("Planning with Bo");
    changed.start = ninth.start.addSecs(3600);
    changed.finish = ninth.finish.addSecs(3600);
    // An occurrence has the UID of its series, so find() gives the text of the whole series.
    // ThisOne puts the change into an override for this occurrence, which makes three events in
    // the item below: the series, the mail client's override and this one.
    m_a->changeOccurrences(changed, m_a->find(ninth.uid)->component, SeriesScope::ThisOne);
    QCOMPARE(sync(*m_a).sent, 1);

    QByteArray onServer;
    QCOMPARE(m_server->curl("GET", item, {}, &onServer), 200);
    QCOMPARE(onServer.count("BEGIN:VEVENT"), 3);
    QVERIFY(onServer.contains("EXDATE;TZID=Europe/Berlin:20260316T090000"));
    // RECURRENCE-ID names the start the series gives the occurrence, 09:00, even though it now
    // begins at 10:00. With any other time the override would no longer match its occurrence.
    QVERIFY(onServer.contains("RECURRENCE-ID;TZID=Europe/Berlin:20260309T090000"));
    QVERIFY(onServer.contains("X-MAIL-CATEGORY-COLOR:#3366cc"));

    QCOMPARE(sync(*m_b).received, 1);
    const QStringList withChange{"03-02 08:00 Planning", "03-09 09:00 Planning with Bo", "03-24 13:00 Planning (on Tuesday)",
                                 "03-30 07:00 Planning", "04-06 07:00 Planning"};
    QCOMPARE(marchAndApril(*m_b), withChange);

    // The other client renames its override, with the server's text as it stands.
    QByteArray edited = onServer;
    // The server's text has the comma escaped, while the expected line further down has it as the
    // user reads it.
    edited.replace("SUMMARY:Planning (on Tuesday)", "SUMMARY:Planning (Tuesday\\, room 2)");
    // HTTP lets a server answer a PUT over an existing item with either code, so both count as
    // success.
    const int replaced = m_server->curl("PUT", item, edited, nullptr, {QStringLiteral("Content-Type: text/calendar")});
    QVERIFY2(replaced == 201 || replaced == 204, qPrintable(QString::number(replaced)));
    QCOMPARE(sync(*m_a).received, 1);
    // Only the third line may differ. The changed occurrence of 9 March has to be there still, in
    // both stores.
    QStringList expected = withChange;
    expected[2] = QStringLiteral("03-24 13:00 Planning (Tuesday, room 2)");
    QCOMPARE(marchAndApril(*m_a), expected);
    QCOMPARE(sync(*m_b).received, 1);
    QCOMPARE(marchAndApril(*m_b), expected);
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
    // The year 2300 lies past 2199, the last year the message below allows.
    const QByteArray unusable = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Another Client//EN\r\nBEGIN:VEVENT\r\n"
                                "UID:far@example.org\r\nDTSTAMP:20260301T080000Z\r\nDTSTART:23000101T090000Z\r\n"
                                "SUMMARY:Someday\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const QStringList header{QStringLiteral("Content-Type: text/calendar")};
    const QUrl imperfectItem = m_calendar.resolved(QUrl(QStringLiteral("imperfect.ics")));
    const QUrl unusableItem = m_calendar.resolved(QUrl(QStringLiteral("far.ics")));
    QCOMPARE(m_server->curl("PUT", imperfectItem, imperfect, nullptr, header), 201);
    QCOMPARE(m_server->curl("PUT", unusableItem, unusable, nullptr, header), 201);
    m_a->add(makeTask(QStringLiteral("Own"), "2026-03-04 09:00", "2026-03-04 10:00"));

    // Two items were put on the server, but only one counts as received. The other is named in
    // unusable with its reason, and the local task is still sent in the same run.
    const SyncReport report = sync(*m_a);
    QCOMPARE(report.received, 1);
    QCOMPARE(report.sent, 1);
    QCOMPARE(report.unusable, QStringList{QStringLiteral("far.ics: DTSTART is not a valid date between 1900 and 2199")});
    TaskRecord task = *m_a->find(QStringLiteral("imperfect@example.org"));
    // A QDateTime made without a zone is in local time, so these checks need a local zone that
    // keeps the same time as W. Europe Standard Time.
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
    // The empty LOCATION line takes the new value, while the start keeps its zone name as the
    // other client wrote it and is not translated into another.
    QVERIFY(lines.contains(QStringLiteral("LOCATION:Room 4")));
    QVERIFY(lines.contains(QStringLiteral("DTSTART;TZID=W. Europe Standard Time:20260303T090000")));
    // The item is still on the server: that a task cannot hold it must not be taken for its
    // removal here.
    QCOMPARE(m_server->curl("GET", unusableItem, {}, nullptr), 200);
    // B gets the two usable items, with the edit already in one of them, and leaves the third
    // alone just as A did.
    QCOMPARE(sync(*m_b).received, 2);
    QCOMPARE(m_b->find(QStringLiteral("imperfect@example.org"))->place, QStringLiteral("Room 4"));
}

void TestCalDavSync::laterSyncsFetchOnlyChanges_data()
{
    // The SQL of a row changes what B remembers of its last sync; an empty string leaves B as it
    // is. The expected counts are the same for all rows, so the way changes are found must not
    // show in the result.
    QTest::addColumn<QString>("stateChange");
    QTest::newRow("sync token") << QString();
    QTest::newRow("token the server forgot") << QStringLiteral("UPDATE sync_state SET value = 'http://radicale.org/ns/sync/gone' WHERE name = 'token'");
    QTest::newRow("server without tokens: ctag and etags") << QStringLiteral("UPDATE sync_state SET value = 'ctag' WHERE name = 'mode'");
}

void TestCalDavSync::laterSyncsFetchOnlyChanges()
{
    QFETCH(QString, stateChange);
    // Of the five tasks one gets changed and one removed; the three left alone must not appear in
    // any count.
    for (int i = 0; i < 5; ++i)
        m_a->add(makeTask(QStringLiteral("Task %1").arg(i), "2026-03-02 09:00", "2026-03-02 10:00"));
    sync(*m_a);
    sync(*m_b);
    // The altered state is met by the sync that follows directly, whose report is not looked at.
    // The counted sync comes after it and starts from whatever state that one left.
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
    // A change that was taken must not be taken again, so the sync after it has nothing to do.
    const SyncReport idle = sync(*m_b);
    QCOMPARE(idle.received + idle.removedHere, 0);
}

void TestCalDavSync::discovery_data()
{
    // A row gives the path the user starts from, the calendar's name if one is asked for, and the
    // path that must come out. With an empty name the first calendar that can hold events is
    // taken.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QString>("found");
    QTest::newRow("the calendar itself") << "/ana/work/" << QString() << "/ana/work/";
    QTest::newRow("the server's root, first calendar of events") << "/" << QString() << "/ana/work/";
    QTest::newRow("the root, a calendar named") << "/" << "work" << "/ana/work/";
    QTest::newRow("the principal") << "/ana/" << "work" << "/ana/work/";
    // This is the standard path a CalDAV client may ask when it knows nothing but the host.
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
    // The message column holds only a part of the expected text, which the test looks for inside
    // the whole message.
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
    // A server of its own is needed, since m_server is made without a user and password and this
    // one has to turn a wrong password down.
    RadicaleServer guarded(QStringLiteral("ana"), QStringLiteral("right horse"));
    const QUrl calendar = guarded.makeCalendar(QStringLiteral("ana"), QStringLiteral("work"));
    SyncAccount account{calendar, QStringLiteral("ana"), QStringLiteral("right horse"), {}, {}};
    m_a->add(makeTask(QStringLiteral("Synced"), "2026-03-02 09:00", "2026-03-02 10:00"));
    SyncEngine(m_a->path(), account).run();
    // With one task synced and one not, the failing run has something it could lose and something
    // it still has to send.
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
        // Both passwords used here contain this word, so neither the right one nor the wrong one
        // may turn up in the message.
        QVERIFY(!error.message().contains(QStringLiteral("horse")));
    }
    QCOMPARE(uidsOf(m_a->all()), uidsOf(before));
    // The unsent task still counts as waiting after the failure, which is what lets the next run
    // send it without another edit.
    QCOMPARE(waitingSyncChanges(m_a->path()), 1);

    if (failure == u"down")
        guarded.start();
    // The account is used again unchanged, so a server that was stopped has to come back at the
    // same address with the same collection.
    const SyncReport report = SyncEngine(m_a->path(), account).run();
    QCOMPARE(report.waiting, 0);
    SyncEngine(m_b->path(), account).run();
    QCOMPARE(descriptions(*m_b), descriptions(*m_a));
    QVERIFY(descriptions(*m_b).contains(QStringLiteral("Made offline")));
}

void TestCalDavSync::serverStoppedMidSync()
{
    // The run has to last longer than the 400 ms until the server stops, and 300 tasks make it
    // long enough. If it ended sooner, the QFAIL below would report it.
    for (int i = 0; i < 300; ++i)
        m_a->add(makeTask(QStringLiteral("Task %1").arg(i, 3, 10, QLatin1Char('0')), "2026-03-02 09:00", "2026-03-02 10:00"));
    // A single-shot timer fires only while events are processed on this thread, so the stop comes
    // while the sync waits for the network.
    QTimer::singleShot(400, [this] { m_server->stop(); });
    try {
        sync(*m_a);
        QFAIL("the sync went through before the server stopped");
    } catch (const SyncError& error) {
        QCOMPARE(error.kind(), SyncError::Kind::Offline);
    }
    QCOMPARE(m_a->count(), 300);
    // A number strictly between 0 and 300 shows that tasks are marked as sent while the run goes
    // on. If that were done only at the end, all 300 would still be waiting.
    const int waiting = waitingSyncChanges(m_a->path());
    QVERIFY2(waiting > 0 && waiting < 300, qPrintable(QString::number(waiting)));

    m_server->start();
    QCOMPARE(sync(*m_a).waiting, 0);
    // Exactly 300 arrive on B, so the tasks that had got through before the stop were not stored a
    // second time.
    QCOMPARE(sync(*m_b).received, 300);
    QCOMPARE(descriptions(*m_b), descriptions(*m_a));
}

namespace {

// The name the server gives a task's item holds the first part of its UID.
QByteArray itemNameOf(const TaskRecord& task)
{
    // The UID up to its @ is enough to find the item, and it stays findable where an href writes
    // the @ as an escape. A UID without an @ is returned whole.
    return task.uid.section(u'@', 0, 0).toUtf8();
}

// Reads the etag directly from the calendar file. An empty result means that there is no row for
// the UID, that the file could not be read or that the stored text is empty; "(null)" sets a row
// with a NULL etag apart from these.
QString etagStored(const QString& path, const QString& uid)
{
    QString etag;
    {
        // As in execOn(), the inner block ends the query and the connection object before the
        // named connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT etag FROM sync_items WHERE uid = ?"));
            query.addBindValue(uid);
            if (query.exec() && query.next())
                etag = query.value(0).isNull() ? QStringLiteral("(null)") : query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return etag;
}

// A sync-token listing is a REPORT as well, so the method alone does not tell the two apart. The
// calendar-multiget element marks the request that fetches the contents of several items at once.
bool isMultiget(const QByteArray& request)
{
    return SpoilingProxy::methodOf(request) == "REPORT" && request.contains("calendar-multiget");
}

} // namespace

void TestCalDavSync::itemTheServerCouldNotGiveStays_data()
{
    // The mode is how B finds out what changed, by sync token or by ctag and etags. The response
    // replaces the server's answer about one item, with HREF filled in by the test; an empty one
    // takes the item out of the answer.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QString>("why");
    const QByteArray failed = "<response xmlns=\"DAV:\"><href>HREF</href><status>HTTP/1.1 500 Internal Server Error</status></response>";
    // This one claims success and even gives an etag, but brings no calendar data, so a 200 alone
    // must not count as the item having arrived.
    const QByteArray empty = "<response xmlns=\"DAV:\"><href>HREF</href><propstat><prop><getetag>\"e\"</getetag></prop>"
                             "<status>HTTP/1.1 200 OK</status></propstat></response>";
    QTest::newRow("item answered 500, sync token") << "sync" << failed << "the server answered 500";
    QTest::newRow("item answered 500, ctag and etags") << "ctag" << failed << "the server answered 500";
    QTest::newRow("item without calendar data") << "sync" << empty << "the server sent it without its calendar data";
    QTest::newRow("item left out of the answer") << "sync" << QByteArray() << "the server did not answer for it";
    QTest::newRow("item left out, ctag and etags") << "ctag" << QByteArray() << "the server did not answer for it";
}

// A server that fails to give one item has not removed it: the task stays,
// the sync says what did not come, and the next sync fetches it.
void TestCalDavSync::itemTheServerCouldNotGiveStays()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, response);
    QFETCH(QString, why);
    SpoilingProxy proxy(m_calendar);
    const QUrl viaProxy = proxy.url(m_calendar);
    const TaskRecord review = m_a->add(makeTask(QStringLiteral("Review"), "2026-03-02 09:00", "2026-03-02 10:00"));
    m_a->add(makeTask(QStringLiteral("Lunch"), "2026-03-02 12:00", "2026-03-02 13:00"));
    sync(*m_a);
    // B goes through the proxy from its first sync on. Changing to the proxy's address later would
    // make it start over, since another address counts as another collection.
    QCOMPARE(sync(*m_b, viaProxy).received, 2);
    execOn(m_b->path(), QStringLiteral("UPDATE sync_state SET value = '%1' WHERE name = 'mode'").arg(mode));
    // This sync settles B in the chosen mode, so the change made next is the only news for the
    // spoiled one.
    sync(*m_b, viaProxy);

    TaskRecord changed = *m_a->find(review.uid);
    changed.description = QStringLiteral("Review, moved");
    changed.start = local("2026-03-02 11:00");
    changed.finish = local("2026-03-02 12:00");
    m_a->update(changed);
    sync(*m_a);

    const QByteArray name = itemNameOf(review);
    proxy.setSpoil([&](const QByteArray& request, const QByteArray& answer) {
        // The listings pass unchanged, so B does learn that the item has a new version; only its
        // contents fail to come.
        if (!isMultiget(request))
            return answer;
        // The item's href as the server wrote it: the text around its name.
        const QString body = QString::fromUtf8(SpoilingProxy::bodyOf(answer));
        // The href runs from the last > before the name to the next < after it:
        // <href>/cal/x.ics</href> gives /cal/x.ics. The spoiled response must carry the server's
        // own spelling, or it would seem to be about another item.
        const qsizetype at = body.indexOf(QString::fromUtf8(name));
        const qsizetype from = body.lastIndexOf(u'>', at) + 1;
        const QByteArray href = body.mid(from, body.indexOf(u'<', at) - from).toUtf8();
        return SpoilingProxy::withResponse(answer, name, QByteArray(response).replace("HREF", href));
    });
    const SyncReport spoiled = sync(*m_b, viaProxy);
    // The three counts together rule out both wrong readings: that the item is gone and that it
    // came.
    QCOMPARE(spoiled.removedHere, 0);
    QCOMPARE(spoiled.received, 0);
    QCOMPARE(spoiled.notReceived.size(), 1);
    QVERIFY2(spoiled.notReceived.front().endsWith(why), qPrintable(spoiled.notReceived.front()));
    QCOMPARE(m_b->find(review.uid)->description, QStringLiteral("Review"));
    QCOMPARE(m_b->count(), 2);

    proxy.setSpoil({});
    // Nothing changed on the server in between, so the new version can come now only because the
    // spoiled run did not record it as fetched.
    const SyncReport next = sync(*m_b, viaProxy);
    QCOMPARE(next.received, 1);
    QVERIFY(next.notReceived.isEmpty());
    QCOMPARE(m_b->find(review.uid)->description, QStringLiteral("Review, moved"));
    QCOMPARE(m_b->find(review.uid)->start, local("2026-03-02 11:00"));
}

// The server refuses one task: the others go, the refused one is named and
// waits, and goes once the server takes it.
void TestCalDavSync::refusedChangeIsReportedAndSentAgain()
{
    SpoilingProxy proxy(m_calendar);
    const QUrl viaProxy = proxy.url(m_calendar);
    const TaskRecord refused = m_a->add(makeTask(QStringLiteral("Too big"), "2026-03-02 09:00", "2026-03-02 10:00"));
    m_a->add(makeTask(QStringLiteral("Fine"), "2026-03-02 12:00", "2026-03-02 13:00"));
    const QByteArray name = itemNameOf(refused);
    // The name is looked for in the request line alone, which holds the method and the path, so
    // just the PUT of this one item is refused. The empty array returned otherwise tells the proxy
    // to pass the request on.
    proxy.setRefusal([&](const QByteArray& request) {
        if (SpoilingProxy::methodOf(request) == "PUT" && request.left(request.indexOf('\n')).contains(name))
            return FakeDavServer::response("403 Forbidden");
        return QByteArray();
    });
    const SyncReport report = sync(*m_a, viaProxy);
    QCOMPARE(report.sent, 1);
    QCOMPARE(report.waiting, 1);
    // The report names the task by its description, which the user knows, and not by its item on
    // the server.
    QCOMPARE(report.notSent, QStringList{QStringLiteral("Too big: the server answered 403")});

    // An empty function switches the refusals off, as the proxy calls m_refuse only when it is
    // set.
    proxy.setRefusal({});
    const SyncReport next = sync(*m_a, viaProxy);
    QCOMPARE(next.sent, 1);
    QCOMPARE(next.waiting, 0);
    QVERIFY(next.notSent.isEmpty());
    QCOMPARE(sync(*m_b).received, 2);
}

// A server may store a task without saying its new ETag (as it must when it
// changed what it stored): the sync asks for it instead of failing, and a
// later edit goes on condition as any other.
void TestCalDavSync::storedWithoutEtag()
{
    SpoilingProxy proxy(m_calendar);
    const QUrl viaProxy = proxy.url(m_calendar);
    // Only the answers to PUT lose the header, so the server still tells the etag when the engine
    // asks for it.
    proxy.setSpoil([](const QByteArray& request, const QByteArray& answer) {
        return SpoilingProxy::methodOf(request) == "PUT" ? SpoilingProxy::withoutHeader(answer, "ETag") : answer;
    });
    const TaskRecord task = m_a->add(makeTask(QStringLiteral("Review"), "2026-03-02 09:00", "2026-03-02 10:00"));
    const SyncReport report = sync(*m_a, viaProxy);
    QCOMPARE(report.sent, 1);
    QCOMPARE(report.waiting, 0);
    QVERIFY(!etagStored(m_a->path(), task.uid).isEmpty());

    TaskRecord changed = *m_a->find(task.uid);
    changed.place = QStringLiteral("Room 4");
    m_a->update(changed);
    // The etag obtained by asking has to be the right one: the server turns down a PUT whose
    // condition names another version, as the conflict tests show.
    const SyncReport edit = sync(*m_a, viaProxy);
    QCOMPARE(edit.sent, 1);
    QCOMPARE(edit.conflicts, 0);
    QCOMPARE(m_a->count(), 1);
    QCOMPARE(sync(*m_b).received, 1);
    QCOMPARE(m_b->find(task.uid)->place, QStringLiteral("Room 4"));
}

void TestCalDavSync::oddItemNamesAddressTheirItem_data()
{
    // The names are written as they stand in a URL. %3B is a semicolon, %20 a space and %25 a
    // percent sign, so team%2525.ics means an item called team%25.ics; decoding it twice would
    // lead to a different name.
    QTest::addColumn<QString>("itemName");
    QTest::newRow("escaped semicolon") << "team%3Bweekly.ics";
    QTest::newRow("escaped space") << "team%20weekly.ics";
    QTest::newRow("escaped percent") << "team%2525.ics";
    QTest::newRow("at sign") << "team@weekly.ics";
    QTest::newRow("escaped at sign") << "team%40weekly.ics";
}

// Another client named its item with escapes: the item comes, an edit goes
// back to that very item, and no second item appears beside it.
void TestCalDavSync::oddItemNamesAddressTheirItem()
{
    QFETCH(QString, itemName);
    const QUrl item = m_calendar.resolved(QUrl(itemName));
    QCOMPARE(m_server->curl("PUT", item, ForeignEvent, nullptr, {QStringLiteral("Content-Type: text/calendar")}), 201);
    QCOMPARE(sync(*m_b).received, 1);
    TaskRecord changed = *m_b->find(QStringLiteral("weekly-standup@example.org"));
    changed.place = QStringLiteral("Room 4");
    m_b->update(changed);
    const SyncReport report = sync(*m_b);
    QCOMPARE(report.sent, 1);
    QCOMPARE(report.conflicts, 0);
    QVERIFY(report.notSent.isEmpty());

    QByteArray body;
    // The edit is read back at the address the other client used, which shows that it went to that
    // item and not to one with a respelled name.
    QCOMPARE(m_server->curl("GET", item, {}, &body), 200);
    QVERIFY(body.contains("LOCATION:Room 4"));
    // A has not synced before, so it receives all the collection holds. A single item means the
    // edit left no second one behind.
    QCOMPARE(sync(*m_a).received, 1);
    QCOMPARE(m_a->count(), 1);
    const SyncReport idle = sync(*m_b);
    QCOMPARE(idle.received + idle.sent + idle.removedHere, 0);
}

// The same collection reached through another address starts over; the
// tasks on both sides say the same, so none of them is a conflict.
void TestCalDavSync::sameCollectionElsewhereMakesNoConflicts()
{
    m_a->add(makeTask(QStringLiteral("Review"), "2026-03-02 09:00", "2026-03-02 10:00"));
    TaskRecord reminded = makeTask(QStringLiteral("Call Bo"), "2026-03-03 09:00", "2026-03-03 09:15");
    // A task with a reminder has more to compare than its times and description, so the check for
    // equal tasks is tried on that as well.
    reminded.remindEvery = 5;
    m_a->add(reminded);
    sync(*m_a);
    QUrl elsewhere = m_calendar;
    // The address no longer equals the one A synced with first, although it reaches the same
    // server and collection. A therefore meets its own two tasks on the server without remembering
    // that it sent them.
    elsewhere.setHost(QStringLiteral("localhost"));
    const SyncReport report = sync(*m_a, elsewhere);
    QCOMPARE(report.conflicts, 0);
    QCOMPARE(report.waiting, 0);
    QCOMPARE(m_a->count(), 2);
    QCOMPARE(sync(*m_b).received, 2);
}

// Tasks that come by sync remind as those made here do, conflicted copies
// included; one set going again elsewhere starts its reminders from then.
void TestCalDavSync::syncedTasksRemind()
{
    // The start is taken from the clock, an hour ahead, because a fixed date like those in the
    // other tests would sooner or later lie in the past.
    const QDateTime start = QDateTime::currentDateTime().addSecs(3600);
    TaskRecord task;
    task.description = QStringLiteral("Call Bo");
    task.start = start;
    task.finish = start.addSecs(900);
    task.remindEvery = 10;
    task = m_a->add(task);
    sync(*m_a);
    sync(*m_b);
    QCOMPARE(uidsOf({m_b->pendingReminders().front().task}), QStringList{task.uid});

    TaskRecord onA = *m_a->find(task.uid);
    onA.description = QStringLiteral("Call Bo, A");
    m_a->update(onA);
    TaskRecord onB = *m_b->find(task.uid);
    onB.description = QStringLiteral("Call Bo, B");
    m_b->update(onB);
    sync(*m_a);
    QCOMPARE(sync(*m_b).conflicts, 1);
    QStringList reminded;
    // Both the version that kept the UID and the conflicted copy have to be pending, although
    // neither was entered by hand on B in this form.
    for (const PendingReminder& pending : m_b->pendingReminders())
        reminded << pending.task.description;
    reminded.sort();
    QCOMPARE(reminded, QStringList({QStringLiteral("Call Bo, A"), QStringLiteral("Call Bo, B (conflicted copy)")}));

    // The task is completed and set going again in two steps, with B syncing after each. If B
    // synced only at the end, it would see an active task both times and nothing to start again.
    TaskRecord done = *m_a->find(task.uid);
    done.state = StateComplete;
    m_a->update(done);
    sync(*m_a);
    sync(*m_b);
    done.state = StateActive;
    m_a->update(done);
    sync(*m_a);
    // The second taken off leaves room for a time that is cut to whole seconds when it is stored.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    sync(*m_b);
    const std::vector<PendingReminder> pending = m_b->pendingReminders();
    const auto again = std::find_if(pending.begin(), pending.end(), [&](const PendingReminder& p) { return p.task.uid == task.uid; });
    QVERIFY(again != pending.end());
    // Reminders count as handled up to the time of B's last sync, so those that fell while the
    // task was complete are not made up for.
    QVERIFY(again->state.handledUntil >= before);
}

namespace {

// All items made here share one hour, so two of them differ only in UID and summary.
QByteArray eventItem(const QByteArray& uid, const QByteArray& summary)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Another Client//EN\r\nBEGIN:VEVENT\r\nUID:" + uid
           + "\r\nDTSTAMP:20260301T080000Z\r\nDTSTART:20260302T090000Z\r\nDTEND:20260302T100000Z\r\nSUMMARY:" + summary
           + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Without data this is an entry of a listing, which tells only the etag; with data it answers a
// multiget. The data goes into the XML as it is, so it must contain no < or &.
QByteArray davResponse(const QByteArray& href, const QByteArray& etag, const QByteArray& data = {})
{
    QByteArray props = "<getetag>\"" + etag + "\"</getetag>";
    if (!data.isEmpty())
        props += "<C:calendar-data>" + data + "</C:calendar-data>";
    return "<response><href>" + href + "</href><propstat><prop>" + props + "</prop><status>HTTP/1.1 200 OK</status></propstat></response>";
}

// Makes DAV: the default namespace and binds C: to CalDAV, which the fragments passed in rely on.
// The sync-token element is written only for a token that is not empty, as a multiget answer has
// none.
QByteArray multistatus(const QByteArray& responses, const QByteArray& token = {})
{
    return FakeDavServer::response("207 Multi-Status",
                                   "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">" + responses
                                       + (token.isEmpty() ? QByteArray() : "<sync-token>" + token + "</sync-token>") + "</multistatus>",
                                   "Content-Type: application/xml\r\n");
}

} // namespace

// A server may answer a long list of changes in pages: the first ends with
// 507 on the collection and a token to go on from. Only all pages together
// tell what is gone.
void TestCalDavSync::listingCutShortIsReadToItsEnd()
{
    // The handler below reads items, etags and paged by reference, so the test changes what the
    // server holds by assigning to them between two runs.
    QMap<QByteArray, QByteArray> items{{"/cal/a.ics", eventItem("a@example.org", "Alpha")},
                                       {"/cal/b.ics", eventItem("b@example.org", "Beta")}};
    QMap<QByteArray, QByteArray> etags{{"/cal/a.ics", "a1"}, {"/cal/b.ics", "b1"}};
    bool paged = false;
    // Requests are told apart in a fixed order: PROPFIND, then multiget, and whatever is left is
    // taken for a listing by sync token.
    FakeDavServer server([&](const QByteArray& request) {
        const QByteArray method = request.left(request.indexOf(' '));
        if (method == "PROPFIND")
            return multistatus("<response><href>/cal/</href><propstat><prop><resourcetype><collection/><C:calendar/></resourcetype>"
                               "<displayname>Work</displayname></prop><status>HTTP/1.1 200 OK</status></propstat></response>");
        if (request.contains("calendar-multiget")) {
            QByteArray responses;
            // The > and < around the key match a complete href element, so one path is not found
            // inside a longer one. Items not asked for are left out.
            for (auto it = items.cbegin(); it != items.cend(); ++it)
                if (request.contains(">" + it.key() + "<"))
                    responses += davResponse(it.key(), etags[it.key()], it.value());
            return multistatus(responses);
        }
        // The pattern starts at the element's name, so it matches with any namespace prefix. An
        // element without text and one that is absent both leave asked empty, which means a
        // request for everything.
        const QRegularExpressionMatch token = QRegularExpression(QStringLiteral("sync-token>([^<]*)<")).match(QString::fromUtf8(request));
        const QString asked = token.hasMatch() ? token.captured(1) : QString();
        if (!paged)
            return multistatus(davResponse("/cal/a.ics", etags["/cal/a.ics"]) + davResponse("/cal/b.ics", etags["/cal/b.ics"]), "t1");
        // Once paged is set, the token t1 from the first run is no longer known. The
        // valid-sync-token error is the standard way to tell a client to list again without a
        // token.
        if (!asked.isEmpty() && asked != u"page2")
            return FakeDavServer::response("403 Forbidden", "<error xmlns=\"DAV:\"><valid-sync-token/></error>");
        // The first page has a.ics, the 507 for the collection and the token page2; asking with
        // page2 gives b.ics and the final token t2.
        if (asked.isEmpty())
            return multistatus(davResponse("/cal/a.ics", etags["/cal/a.ics"])
                                   + "<response><href>/cal/</href><status>HTTP/1.1 507 Insufficient Storage</status></response>",
                               "page2");
        return multistatus(davResponse("/cal/b.ics", etags["/cal/b.ics"]), "t2");
    });
    const SyncAccount account{server.url(QStringLiteral("/cal/")), QStringLiteral("ana"), QStringLiteral("x"), {}, {}};
    QCOMPARE(SyncEngine(m_a->path(), account).run().received, 2);

    // The server forgot the token and lists everything again, in two pages.
    paged = true;
    // The etag changes along with the text, since the etag in the listing is what tells the engine
    // that it has to fetch the item.
    items["/cal/a.ics"] = eventItem("a@example.org", "Alpha, changed");
    etags["/cal/a.ics"] = "a2";
    const SyncReport report = SyncEngine(m_a->path(), account).run();
    // b.ics is not on the first page, so taking that page for the whole list would remove Beta
    // here. Its etag is still b1, so only a.ics counts as received.
    QCOMPARE(report.removedHere, 0);
    QCOMPARE(report.received, 1);
    QCOMPARE(descriptions(*m_a), QStringList({QStringLiteral("Alpha, changed"), QStringLiteral("Beta")}));
    // The token stored is the one of the last page; keeping page2 would make the next sync read
    // the second page once more.
    QCOMPARE(SyncState(m_a->path()).value(QStringLiteral("token")), QStringLiteral("t2"));
}

void TestCalDavSync::changesToOtherPropertiesMerge_data()
{
    // The same two rows serve here, so merging is tried both when the fetch brings A's change and
    // when the server refuses B's send.
    conflictKeepsBothVersions_data();
}

// A colleague moved the task while it got a place here: both changes stay,
// on both sides, and no conflicted copy is made.
void TestCalDavSync::changesToOtherPropertiesMerge()
{
    QFETCH(bool, serverChangesBetweenFetchAndSend);
    const TaskRecord shared = m_a->add(makeTask(QStringLiteral("Review"), "2026-03-02 09:00", "2026-03-02 10:00"));
    sync(*m_a);
    sync(*m_b);

    // A changes only the times and B only the place. No property is changed on both sides, which
    // is what sets this apart from the conflict test.
    TaskRecord onA = *m_a->find(shared.uid);
    onA.start = local("2026-03-02 11:00");
    onA.finish = local("2026-03-02 12:00");
    m_a->update(onA);
    TaskRecord onB = *m_b->find(shared.uid);
    onB.place = QStringLiteral("Room 4");
    m_b->update(onB);
    sync(*m_a);
    if (serverChangesBetweenFetchAndSend)
        TakeTheServersLatestToken(*m_b);

    const SyncReport report = sync(*m_b);
    QCOMPARE(report.conflicts, 0);
    QCOMPARE(report.merged, 1);
    // Nothing is left waiting, so the merged task went to the server in the run that merged it,
    // and A can fetch it right after.
    QCOMPARE(report.waiting, 0);
    QCOMPARE(m_b->count(), 1);
    sync(*m_a);
    // Both stores must end with both changes: B got the times through the merge, and A gets the
    // place through its own sync.
    for (CalendarStore* store : {m_a.get(), m_b.get()}) {
        const TaskRecord merged = *store->find(shared.uid);
        QCOMPARE(merged.start, local("2026-03-02 11:00"));
        QCOMPARE(merged.place, QStringLiteral("Room 4"));
    }
}

// The server's unchanged version of a task removed here comes again (the
// etag stored for it was lost): the removal stands and goes out.
void TestCalDavSync::removalHereOutlivesARefetch()
{
    const TaskRecord gone = m_a->add(makeTask(QStringLiteral("Gone"), "2026-03-02 09:00", "2026-03-02 10:00"));
    m_a->add(makeTask(QStringLiteral("Kept"), "2026-03-02 11:00", "2026-03-02 12:00"));
    sync(*m_a);
    sync(*m_b);
    // In this mode B finds changes by comparing the listed etags with its stored ones, so an etag
    // that is lost makes the item look changed.
    execOn(m_b->path(), QStringLiteral("UPDATE sync_state SET value = 'ctag' WHERE name = 'mode'"));
    sync(*m_b);
    m_b->remove(gone.uid);
    // All of B's items lose their etags, so the server's copy of the removed task is fetched again
    // before the removal has gone out.
    execOn(m_b->path(), QStringLiteral("UPDATE sync_items SET etag = ''"));
    // The new task gives the collection a new ctag. With the old one B could conclude that nothing
    // had changed and would not list the items at all.
    m_a->add(makeTask(QStringLiteral("New"), "2026-03-02 13:00", "2026-03-02 14:00"));
    sync(*m_a);

    const SyncReport report = sync(*m_b);
    // The removal reaches the server in the same run that brought the old version back, and the
    // task does not return on B.
    QCOMPARE(report.removedThere, 1);
    QCOMPARE(report.waiting, 0);
    QVERIFY(!m_b->find(gone.uid));
    QCOMPARE(sync(*m_a).removedHere, 1);
    QCOMPARE(descriptions(*m_a), descriptions(*m_b));
}

// A multiget answer without the items' ETags: the items come, and the next
// sync asks for them again rather than failing.
void TestCalDavSync::itemWithoutEtagIsTaken()
{
    SpoilingProxy proxy(m_calendar);
    proxy.setSpoil([](const QByteArray& request, const QByteArray& answer) {
        if (!isMultiget(request))
            return answer;
        QString body = QString::fromUtf8(SpoilingProxy::bodyOf(answer));
        // The pattern accepts the element with any prefix or none, as servers differ in that. The
        // answer is then built anew, because a length given in the old header would no longer fit
        // the shorter body.
        body.remove(QRegularExpression(QStringLiteral("<(\\w+:)?getetag>[^<]*</(\\w+:)?getetag>")));
        return FakeDavServer::response("207 Multi-Status", body.toUtf8(), "Content-Type: application/xml; charset=utf-8\r\n");
    });
    m_a->add(makeTask(QStringLiteral("Review"), "2026-03-02 09:00", "2026-03-02 10:00"));
    sync(*m_a);
    const SyncReport report = sync(*m_b, proxy.url(m_calendar));
    QCOMPARE(report.received, 1);
    QCOMPARE(descriptions(*m_b), QStringList{QStringLiteral("Review")});
    // From here on the server's etags come through again, so the second sync can complete what the
    // first could not store.
    proxy.setSpoil({});
    const SyncReport next = sync(*m_b, proxy.url(m_calendar));
    QCOMPARE(next.conflicts, 0);
    // The item fetched again is recognised as the task B already has: it makes neither a second
    // task nor a conflicted copy.
    QCOMPARE(m_b->count(), 1);
}

// The test class is defined in a .cpp file, so the code moc generates for its slots has to be
// included after it, which the last line does.
TOLMECA_STORE_TEST_MAIN(TestCalDavSync)
#include "tst_caldavsync.moc"
