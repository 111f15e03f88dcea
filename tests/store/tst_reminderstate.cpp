/*
 * Runs a CalendarStore on a temporary calendar file and checks which reminders it reports as still
 * to come, and from what time. A test adds or imports tasks, changes them or their reminder state
 * through the store, then compares pendingReminders(), usually flattened to strings by
 * pendingOf(). The store made in init() reads its time from m_now, so assigning that member moves
 * its clock. Tests that reopen or replace the calendar release m_store first and open a store of
 * their own on the same path.
 */
#include "CalendarStore.h"
#include "StoreError.h"
#include "StoreSchema.h"
#include "StoreTestSupport.h"
#include "TaskMapping.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace tolmeca;

namespace {

using Change = std::function<void(TaskRecord&)>;

// The calendar's reminder rows as "description handled-until snoozed-until".
QStringList pendingOf(const CalendarStore& store)
{
    // Both times are turned to local time because the tests build theirs with local(), and the
    // date is dropped. A task handled until 09:05 and snoozed until 09:10 gives "Stand-up 09:05
    // 09:10"; an invalid snooze time gives "-" in the last place.
    QStringList rows;
    for (const PendingReminder& pending : store.pendingReminders())
        rows << QStringLiteral("%1 %2 %3").arg(pending.task.description,
                                                pending.state.handledUntil.toLocalTime().toString(QStringLiteral("HH:mm")),
                                                pending.state.snoozedUntil.isValid()
                                                    ? pending.state.snoozedUntil.toLocalTime().toString(QStringLiteral("HH:mm"))
                                                    : QStringLiteral("-"));
    return rows;
}

// A calendar file as the previous schema left it, with a task written by
// Tolmeca with reminders and one without.
void writeOldCalendar(const QString& path, const QString& withReminders, const QString& without)
{
    {
        // The inner block ends the lives of db and query before removeDatabase() below. Qt warns
        // that a connection is still in use if either of them outlives its removal.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // Version 1 has the tasks table and its two indexes but no place for reminder state. The
        // reminder interval is in no column either, so the store can find it only in the component
        // text.
        for (const char* sql :
             {"CREATE TABLE tasks (uid TEXT PRIMARY KEY NOT NULL, start INTEGER NOT NULL, finish INTEGER NOT NULL,"
              " component TEXT NOT NULL)",
              "CREATE INDEX tasks_in_order ON tasks (start, finish, uid)", "CREATE INDEX tasks_by_finish ON tasks (finish)",
              "PRAGMA application_id = 1416588365", "PRAGMA user_version = 1"})
            QVERIFY2(query.exec(QString::fromLatin1(sql)), sql);
        for (const QString& component : {withReminders, without}) {
            // The row's columns are taken from the parsed component, so uid, start and finish
            // agree with the text stored beside them. Times go in as whole seconds since the
            // epoch.
            const TaskRecord task = readTask(component);
            query.prepare(QStringLiteral("INSERT INTO tasks VALUES (?, ?, ?, ?)"));
            query.addBindValue(task.uid);
            query.addBindValue(task.start.toSecsSinceEpoch());
            query.addBindValue(task.finish.toSecsSinceEpoch());
            query.addBindValue(component);
            QVERIFY(query.exec());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around every test and every
// data row, so no row sees the calendar of another. A slot ending in _data supplies the rows for
// the test of the same name.
class TestReminderState : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newTaskStartsFromNow();
    void changeStartsOver_data();
    void changeStartsOver();
    void removedTaskLeaves();
    void restoreKeepsReminders_data();
    void restoreKeepsReminders();
    void importedTasksStartFromNow();
    void stateIsKept();
    void seriesRemindsOccurrenceAfterOccurrence();
    void readOnlyCalendarRefusesState();
    void olderCalendarIsBroughtForward();

private:
    // Declared before m_store, so that the store is also destroyed first if cleanup() has not run.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CalendarStore> m_store;
    // The time the store sees. The clock lambda captures this and reads the member at each call,
    // so a test needs only to assign it.
    QDateTime m_now;
    QString path() const { return m_dir->filePath(QStringLiteral("calendar.sqlite")); }
    TaskRecord addReminding(const QString& description);
};

void TestReminderState::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The file is opened before the clock is set, so whatever the constructor does cannot see
    // m_now.
    m_store = std::make_unique<CalendarStore>(path());
    m_now = local("2025-05-05 08:00");
    m_store->setClock([this] { return m_now; });
}

void TestReminderState::cleanup()
{
    // The store goes before the directory, so the file is closed when the directory is deleted.
    // Tests that have already reset m_store are fine, as resetting an empty pointer does nothing.
    m_store.reset();
    m_dir.reset();
}

TaskRecord TestReminderState::addReminding(const QString& description)
{
    TaskRecord task = makeTask(description, "2025-05-05 09:00", "2025-05-05 10:00");
    task.remindEvery = 15;
    // Callers use the record that add() returns, since its uid is the key for the later calls.
    return m_store->add(task);
}

void TestReminderState::newTaskStartsFromNow()
{
    addReminding(QStringLiteral("Reminding"));
    m_store->add(makeTask(QStringLiteral("Silent"), "2025-05-05 09:00", "2025-05-05 10:00"));
    // The state starts at the clock's 08:00, not at the task's 09:00 start. The task without an
    // interval is not listed.
    QCOMPARE(pendingOf(*m_store), QStringList{"Reminding 08:00 -"});
    QCOMPARE(m_store->find(m_store->pendingReminders().front().task.uid)->lastModified, m_now.toUTC());
}

void TestReminderState::changeStartsOver_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("pending");

    // The rows start from a state of 09:05 with a snooze at 09:10 and are changed at 09:30.
    // Changes to the text leave that state alone; changes to the times, the interval or the
    // completion replace it with 09:30 and drop the snooze.
    QTest::newRow("description: kept") << Change([](TaskRecord& t) { t.description = QStringLiteral("Renamed"); })
                                       << QStringList{"Renamed 09:05 09:10"};
    QTest::newRow("place: kept") << Change([](TaskRecord& t) { t.place = QStringLiteral("Room 4"); })
                                 << QStringList{"Stand-up 09:05 09:10"};
    QTest::newRow("moved: over") << Change([](TaskRecord& t) { t.start = t.start.addSecs(3600); t.finish = t.finish.addSecs(3600); })
                                 << QStringList{"Stand-up 09:30 -"};
    QTest::newRow("longer: over") << Change([](TaskRecord& t) { t.finish = t.finish.addSecs(3600); })
                                  << QStringList{"Stand-up 09:30 -"};
    QTest::newRow("interval: over") << Change([](TaskRecord& t) { t.remindEvery = 5; }) << QStringList{"Stand-up 09:30 -"};
    // A completed single task is still listed, with its state started over; it does not disappear
    // as it does when its interval is set to 0.
    QTest::newRow("completed: over") << Change([](TaskRecord& t) { t.state = StateComplete; })
                                     << QStringList{"Stand-up 09:30 -"};
    QTest::newRow("reminders off: gone") << Change([](TaskRecord& t) { t.remindEvery = 0; }) << QStringList{};
}

void TestReminderState::changeStartsOver()
{
    QFETCH(Change, change);
    QFETCH(QStringList, pending);

    TaskRecord task = addReminding(QStringLiteral("Stand-up"));
    m_store->setReminderState(task.uid, {local("2025-05-05 09:05"), local("2025-05-05 09:10")});
    // The clock moves on so the two outcomes can be told apart: a kept state reads 09:05, one
    // started over reads 09:30.
    m_now = local("2025-05-05 09:30");
    change(task);
    m_store->update(task);
    QCOMPARE(pendingOf(*m_store), pending);

    // Reminders turned on again have their row again.
    task.remindEvery = 10;
    // For the rows that never lost their reminders, this also checks that a further update does
    // not add a second entry.
    m_store->update(task);
    QCOMPARE(pendingOf(*m_store).size(), 1);
}

void TestReminderState::removedTaskLeaves()
{
    const TaskRecord task = addReminding(QStringLiteral("Gone"));
    m_store->remove(task.uid);
    QCOMPARE(pendingOf(*m_store), QStringList{});
    // A task added again under the same UID starts afresh.
    m_now = local("2025-05-05 08:30");
    TaskRecord again = makeTask(QStringLiteral("Back"), "2025-05-05 09:00", "2025-05-05 10:00");
    again.uid = task.uid;
    again.remindEvery = 5;
    m_store->add(again);
    // 08:30 is the time of the second add; a state left from the first one would show 08:00.
    QCOMPARE(pendingOf(*m_store), QStringList{"Back 08:30 -"});
}

using Restore = std::function<void(CalendarStore&, const TaskRecord&)>;

void TestReminderState::restoreKeepsReminders_data()
{
    // As used here, restore() takes the UIDs concerned, the tasks to put back, and the tasks as
    // they now stand. The last list is empty after a removal, and the middle one is empty when an
    // addition is undone.
    QTest::addColumn<Restore>("undo");
    QTest::addColumn<QStringList>("pending");
    // Undoing a change puts back the text the task had before it.
    QTest::newRow("delete undone: from now") << Restore([](CalendarStore& store, const TaskRecord& task) {
        store.remove(task.uid);
        store.restore({task.uid}, {task}, {});
    }) << QStringList{"Stand-up 09:30 -"};
    QTest::newRow("reminders off undone: from now") << Restore([](CalendarStore& store, const TaskRecord& task) {
        TaskRecord off = task;
        off.remindEvery = 0;
        // The update is an argument of restore(), so it is carried out before the undo begins, and
        // its result is the task as it now stands.
        store.restore({task.uid}, {task}, {store.update(off)});
    }) << QStringList{"Stand-up 09:30 -"};
    QTest::newRow("rename undone: state kept") << Restore([](CalendarStore& store, const TaskRecord& task) {
        TaskRecord renamed = task;
        renamed.description = QStringLiteral("Renamed");
        store.restore({task.uid}, {task}, {store.update(renamed)});
    }) << QStringList{"Stand-up 09:05 09:10"};
    QTest::newRow("adding undone: gone") << Restore([](CalendarStore& store, const TaskRecord& task) {
        store.restore({task.uid}, {}, {task});
    }) << QStringList{};
}

// An undo or a redo writes whole tasks back: their reminders come back with
// them, from the moment of the undo, and go with a task an undo takes away.
void TestReminderState::restoreKeepsReminders()
{
    QFETCH(Restore, undo);
    QFETCH(QStringList, pending);
    const TaskRecord task = addReminding(QStringLiteral("Stand-up"));
    m_store->setReminderState(task.uid, {local("2025-05-05 09:05"), local("2025-05-05 09:10")});
    m_now = local("2025-05-05 09:30");
    undo(*m_store, *m_store->find(task.uid));
    QCOMPARE(pendingOf(*m_store), pending);
    if (pending.isEmpty()) {
        // No reminder row is left behind to come back with a later task of that UID.
        TaskRecord again = makeTask(QStringLiteral("Again"), "2025-05-05 11:00", "2025-05-05 12:00");
        again.uid = task.uid;
        m_store->add(again);
        QCOMPARE(pendingOf(*m_store), QStringList{});
    }
}

void TestReminderState::importedTasksStartFromNow()
{
    // The two events have the same times and differ in the interval property, so that alone
    // decides which one is listed. Neither DTSTAMP nor DTSTART sets the state: it starts at the
    // clock's 08:00.
    const QByteArray calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                                "BEGIN:VEVENT\r\nUID:a@test\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Imported\r\n"
                                "DTSTART:20250505T070000Z\r\nDTEND:20250505T080000Z\r\nX-TOLMECA-REMIND-EVERY:10\r\n"
                                "END:VEVENT\r\n"
                                "BEGIN:VEVENT\r\nUID:b@test\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Quiet\r\n"
                                "DTSTART:20250505T070000Z\r\nDTEND:20250505T080000Z\r\nEND:VEVENT\r\n"
                                "END:VCALENDAR\r\n";
    m_store->importCalendar(calendar);
    QCOMPARE(pendingOf(*m_store), QStringList{"Imported 08:00 -"});
}

void TestReminderState::stateIsKept()
{
    const TaskRecord task = addReminding(QStringLiteral("Kept"));
    m_store->setReminderState(task.uid, {local("2025-05-05 09:00"), local("2025-05-05 09:05")});
    // Closing the first store means that the state read below can come only from the file.
    m_store.reset();
    CalendarStore reopened(path());
    // No clock is set on this store. The task is listed because its handled time, 09:00, lies
    // before its finish at 10:00.
    QCOMPARE(pendingOf(reopened), QStringList{"Kept 09:00 09:05"});

    // Past its finish, with no snooze ahead, the task has nothing more to come.
    reopened.setReminderState(task.uid, {local("2025-05-05 10:01"), {}});
    QCOMPARE(pendingOf(reopened), QStringList{});
    // A snooze still comes after the finish.
    reopened.setReminderState(task.uid, {local("2025-05-05 10:01"), local("2025-05-05 10:06")});
    QCOMPARE(pendingOf(reopened), QStringList{"Kept 10:01 10:06"});
}

// A series has one reminder state, which goes from occurrence to occurrence.
void TestReminderState::seriesRemindsOccurrenceAfterOccurrence()
{
    // DTSTART has no zone, so it is local time, and COUNT=3 gives 09:00 on 5, 6 and 7 May. An
    // interval of 30 in an hour-long task puts the reminders at 09:00 and 09:30, with none at the
    // finish.
    m_store->importCalendar("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tolmeca//Tolmeca Store//EN\r\nBEGIN:VEVENT\r\n"
                            "UID:standup@example.com\r\nDTSTAMP:20250501T080000Z\r\nDTSTART:20250505T090000\r\n"
                            "DTEND:20250505T100000\r\nRRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:Stand-up\r\n"
                            "X-TOLMECA-REMIND-EVERY:30\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // Gives the start of the first pending entry, which for a series is the occurrence to come and
    // not the start of the series.
    const auto pending = [this] {
        const std::vector<PendingReminder> all = m_store->pendingReminders();
        return all.empty() ? QStringLiteral("none") : all.front().task.start.toString(QStringLiteral("MM-dd HH:mm"));
    };
    const QString uid = QStringLiteral("standup@example.com");
    QCOMPARE(pending(), QStringLiteral("05-05 09:00"));
    // Its last reminder handled, the next day's occurrence is the one to come.
    m_store->setReminderState(uid, {local("2025-05-05 09:30"), {}});
    QCOMPARE(pending(), QStringLiteral("05-06 09:00"));
    // An occurrence completed alone is passed over; the others still remind.
    TaskRecord tuesday = m_store->pendingReminders().front().task;
    tuesday.state = StateComplete;
    // The edited occurrence goes in with the series' component as stored now. The reminder state
    // is untouched and still says 05-05 09:30, so the move to 7 May comes from skipping the
    // completed day.
    m_store->changeOccurrences(tuesday, m_store->find(uid)->component, SeriesScope::ThisOne);
    QCOMPARE(pending(), QStringLiteral("05-07 09:00"));
    m_store->setReminderState(uid, {local("2025-05-07 09:30"), {}});
    QCOMPARE(pending(), QStringLiteral("none"));
}

void TestReminderState::readOnlyCalendarRefusesState()
{
    const TaskRecord task = addReminding(QStringLiteral("Fixed"));
    m_store.reset();
    // The permissions are changed after the first store is closed and before the next one opens
    // the file. The isReadOnly() check confirms they took effect before the refusal is tested.
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup);
    CalendarStore readOnly(path());
    QVERIFY(readOnly.isReadOnly());
    try {
        readOnly.setReminderState(task.uid, {local("2025-05-05 09:00"), {}});
        QFAIL("a read-only calendar took a reminder state");
    } catch (const StoreError& error) {
        QVERIFY2(error.message().contains(QStringLiteral("read-only")), qPrintable(error.message()));
    }
    // The refused call changed nothing: the state is still the one written when the task was added
    // at 08:00.
    QCOMPARE(pendingOf(readOnly), QStringList{"Fixed 08:00 -"});
}

void TestReminderState::olderCalendarIsBroughtForward()
{
    // init() has already made a calendar with the current schema at this path. It is closed and
    // deleted so that the old one can be written there.
    m_store.reset();
    QFile::remove(path());
    // The upgrade happens while the store is being opened, before setClock() could be called, so
    // it runs on real time. A task in 2099 still has its reminders ahead of it then.
    TaskRecord reminding = makeTask(QStringLiteral("Old reminder"), "2099-05-05 09:00", "2099-05-05 10:00");
    reminding.remindEvery = 20;
    const QDateTime written = QDateTime::currentDateTimeUtc();
    const QString withReminders = writeTask(reminding, {}, written);
    const QString without = writeTask(makeTask(QStringLiteral("Old task"), "2025-05-05 09:00", "2025-05-05 10:00"), {},
                                      written);
    writeOldCalendar(path(), withReminders, without);

    // The second of slack allows for a time cut to whole seconds: an upgrade at 12:00:05.7 stored
    // as 12:00:05 is still not before 12:00:04.7.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    CalendarStore store(path());
    const std::vector<PendingReminder> pending = store.pendingReminders();
    QCOMPARE(pending.size(), size_t(1));
    QCOMPARE(pending.front().task.description, QStringLiteral("Old reminder"));
    // Reminders of the past are not brought up by the upgrade.
    QVERIFY(pending.front().state.handledUntil >= before);
    // The task without reminders is not pending but must survive the upgrade, so both tasks are
    // counted.
    QCOMPARE(store.count(), 2);

    // The version is read over a separate named connection, straight from the file and not through
    // the store.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    {
        db.setDatabaseName(path());
        QVERIFY(db.open());
        QSqlQuery version(db);
        QVERIFY(version.exec(QStringLiteral("PRAGMA user_version")) && version.next());
        QCOMPARE(version.value(0).toInt(), SchemaVersion);
        db.close();
    }
    // This handle was declared outside the block, so it is emptied by hand to let go of the
    // connection before it is removed; the query has already gone with the block.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the class, for the program to link.
TOLMECA_STORE_TEST_MAIN(TestReminderState)
#include "tst_reminderstate.moc"
