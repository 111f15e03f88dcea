/*
 * Tests when ReminderScheduler announces the tasks of a CalendarStore, on a clock moved by hand. A
 * test stores tasks, puts spies on the scheduler's signals, calls start(), then sets m_now and
 * calls check(), and compares what the spies caught with what nextDue() and dueTimer() report.
 * init() gives store and scheduler the same m_now, so one assignment moves time for both. The time
 * zone belongs to the whole process, so init() sets it anew for each run.
 */
#include "CalendarStore.h"
#include "ReminderScheduler.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>
#include <functional>
#include <memory>

using namespace tolmeca;

namespace {

using Change = std::function<void(CalendarStore&, TaskRecord&)>;

void useTimeZone(const char* zone)
{
    qputenv("TZ", zone);
    // The C library keeps the zone in its own state; tzset makes it take up the new TZ, which
    // changing the environment alone does not ensure.
    tzset();
}

QDateTime at(const char* text)
{
    // The text names no zone, so this is a local time in the zone set at the moment of the call:
    // useTimeZone has to come first. A text of another form gives an invalid time.
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString show(const std::optional<QDateTime>& time)
{
    // Dues may be held in another zone, so they are turned to local time before they are compared
    // as text.
    return time ? time->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("none");
}

// "description HH:mm" of each reminder the spy saw, in order.
QStringList reminded(const QSignalSpy& spy)
{
    QStringList seen;
    for (const QList<QVariant>& call : spy) {
        const auto reminder = call.at(0).value<Reminder>();
        seen << reminder.description + u' ' + reminder.due.toLocalTime().toString(QStringLiteral("HH:mm"));
    }
    return seen;
}

QStringList missedIn(const QSignalSpy& spy)
{
    // One string per signal, not per reminder, so a test can tell one signal with three reminders
    // from three signals with one each.
    QStringList seen;
    for (const QList<QVariant>& call : spy) {
        QStringList one;
        for (const Reminder& reminder : call.at(0).value<QList<Reminder>>())
            one << reminder.description + u' ' + reminder.due.toLocalTime().toString(QStringLiteral("HH:mm"));
        seen << one.join(QStringLiteral(", "));
    }
    return seen;
}

} // namespace

// A calendar and a scheduler on a clock the test sets; the timers are read,
// not waited for, except in the one test that lets the due timer fire.
class TestReminderScheduler : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs init and cleanup around each test function, and around each row where a _data
    // function gives rows, so no row meets the calendar of another.
    void init();
    void cleanup();
    void remindsAtStartThenEveryN();
    void dueTimerFires();
    void onTimeOrMissed_data();
    void onTimeOrMissed();
    void missedWhileAsleepComeTogether();
    void missedWhileClosedComeAtStart();
    void snoozeComesBackInFiveMinutes();
    void changesReschedule_data();
    void changesReschedule();
    void zoneChange_data();
    void zoneChange();
    void readOnlyCalendarRemindsOnce();

private:
    TaskRecord add(const QString& description, const char* start, const char* finish, int every);
    std::unique_ptr<ReminderScheduler> makeScheduler();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CalendarStore> m_store;
    std::unique_ptr<ReminderScheduler> m_scheduler;
    // What both clocks return. The timers run on real time and do not follow it, so after moving
    // it a test calls check() or start(), or waits for the timer.
    QDateTime m_now;
};

void TestReminderScheduler::init()
{
    // Has to come before at(), which reads its text in the current zone. It also undoes the move
    // to London that zoneChange leaves behind.
    useTimeZone("Europe/Berlin");
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<CalendarStore>(m_dir->filePath(QStringLiteral("calendar.sqlite")));
    m_now = at("2025-05-05 08:00");
    m_store->setClock([this] { return m_now; });
    m_scheduler = makeScheduler();
}

void TestReminderScheduler::cleanup()
{
    // The scheduler works on the store, and the store on a file in the directory, so they go in
    // that order; the temporary directory deletes itself with its contents.
    m_scheduler.reset();
    m_store.reset();
    m_dir.reset();
}

std::unique_ptr<ReminderScheduler> TestReminderScheduler::makeScheduler()
{
    // The lambda captures this, not the time, so every call reads m_now as it stands then.
    return std::make_unique<ReminderScheduler>(*m_store, [this] { return m_now; });
}

TaskRecord TestReminderScheduler::add(const QString& description, const char* start, const char* finish, int every)
{
    // The uid is left unset here; the returned record carries the one that snooze and remove need.
    TaskRecord task;
    task.description = description;
    task.start = at(start);
    task.finish = at(finish);
    task.remindEvery = every;
    return m_store->add(task);
}

// Every 15 minutes from 09:00 gives 09:00, 09:15 and 09:30; the next step, 09:45, lies past the
// finish at 09:40, so after 09:30 nothing is due and the timer stops.
void TestReminderScheduler::remindsAtStartThenEveryN()
{
    add(QStringLiteral("Review"), "2025-05-05 09:00", "2025-05-05 09:40", 15);
    QSignalSpy remind(m_scheduler.get(), &ReminderScheduler::remind);
    QSignalSpy missed(m_scheduler.get(), &ReminderScheduler::missed);
    m_scheduler->start();
    QCOMPARE(show(m_scheduler->nextDue()), QStringLiteral("2025-05-05 09:00"));
    QVERIFY(m_scheduler->dueTimer().isActive());
    QCOMPARE(m_scheduler->dueTimer().interval(), 3600 * 1000);

    // The looks at 09:10 and 09:44 fall between reminders and must bring nothing, neither a repeat
    // nor one too early.
    for (const char* time : {"2025-05-05 09:00", "2025-05-05 09:10", "2025-05-05 09:15", "2025-05-05 09:30",
                             "2025-05-05 09:44"}) {
        m_now = at(time);
        m_scheduler->check();
    }
    QCOMPARE(reminded(remind), (QStringList{"Review 09:00", "Review 09:15", "Review 09:30"}));
    QCOMPARE(missed.size(), 0);
    QCOMPARE(show(m_scheduler->nextDue()), QStringLiteral("none"));
    QVERIFY(!m_scheduler->dueTimer().isActive());
}

void TestReminderScheduler::dueTimerFires()
{
    add(QStringLiteral("Call"), "2025-05-05 09:00", "2025-05-05 09:30", 10);
    // 50 ms before the start, so the real timer needs only a moment to fire.
    m_now = at("2025-05-05 08:59").addMSecs(59'950);
    QSignalSpy remind(m_scheduler.get(), &ReminderScheduler::remind);
    m_scheduler->start();
    QCOMPARE(m_scheduler->dueTimer().interval(), 50);
    // The clock does not run by itself: without this the timer would fire while m_now still stood
    // at 08:59:59.950, before the reminder is due.
    m_now = at("2025-05-05 09:00");
    QVERIFY(remind.wait(5000));
    QCOMPARE(reminded(remind), QStringList{"Call 09:00"});
    // The wait returns only after the timer's handler has finished, so the timer is already set
    // for 09:10, 600 seconds on.
    QCOMPARE(m_scheduler->dueTimer().interval(), 600 * 1000);
}

void TestReminderScheduler::onTimeOrMissed_data()
{
    QTest::addColumn<int>("lateSeconds");
    QTest::addColumn<bool>("missed");
    QTest::newRow("on the second") << 0 << false;
    QTest::newRow("a minute's re-check late") << 60 << false;
    // The limit itself still counts as on time; one second more is missed. Both rows take the
    // limit from the scheduler, so they follow it if it changes.
    QTest::newRow("last second on time") << int(ReminderScheduler::OnTimeSeconds) << false;
    QTest::newRow("first second missed") << int(ReminderScheduler::OnTimeSeconds) + 1 << true;
}

void TestReminderScheduler::onTimeOrMissed()
{
    QFETCH(int, lateSeconds);
    QFETCH(bool, missed);
    // With a step of 59 minutes the second reminder would fall at 09:59, after the finish, so
    // 09:00 is the one reminder that can be late.
    add(QStringLiteral("Late"), "2025-05-05 09:00", "2025-05-05 09:30", 59);
    QSignalSpy remindSpy(m_scheduler.get(), &ReminderScheduler::remind);
    QSignalSpy missedSpy(m_scheduler.get(), &ReminderScheduler::missed);
    m_now = at("2025-05-05 09:00").addSecs(lateSeconds);
    // start() looks at once, so no check() is needed; the reminder must come through exactly one
    // of the two signals.
    m_scheduler->start();
    QCOMPARE(missedSpy.size(), missed ? 1 : 0);
    QCOMPARE(remindSpy.size(), missed ? 0 : 1);
}

// Of several reminders missed for one task, only the latest is told: Standup had 09:00, 09:05 and
// 09:10, and 09:15 is its finish and no longer counts. Deadline starts and finishes at 10:00, yet
// still reminds once. Lunch was added before Deadline but comes after it, so the list does not
// follow the order of adding.
void TestReminderScheduler::missedWhileAsleepComeTogether()
{
    add(QStringLiteral("Standup"), "2025-05-05 09:00", "2025-05-05 09:15", 5);
    add(QStringLiteral("Lunch"), "2025-05-05 12:00", "2025-05-05 13:00", 30);
    add(QStringLiteral("Deadline"), "2025-05-05 10:00", "2025-05-05 10:00", 1);
    add(QStringLiteral("Later"), "2025-05-05 15:00", "2025-05-05 16:00", 20);
    QSignalSpy remind(m_scheduler.get(), &ReminderScheduler::remind);
    QSignalSpy missed(m_scheduler.get(), &ReminderScheduler::missed);
    m_scheduler->start();

    // Asleep from 8:00 to 12:20: the timers fire late, the first look sees it all.
    m_now = at("2025-05-05 12:20");
    m_scheduler->check();
    QCOMPARE(missedIn(missed), QStringList{"Standup 09:10, Deadline 10:00, Lunch 12:00"});
    QCOMPARE(remind.size(), 0);
    QCOMPARE(show(m_scheduler->nextDue()), QStringLiteral("2025-05-05 12:30"));

    m_now = at("2025-05-05 12:30");
    m_scheduler->check();
    QCOMPARE(reminded(remind), QStringList{"Lunch 12:30"});
    // The 12:30 reminder is on time and goes out through remind, so the count of missed signals
    // stays at one.
    QCOMPARE(missed.size(), 1);
}

void TestReminderScheduler::missedWhileClosedComeAtStart()
{
    add(QStringLiteral("Dentist"), "2025-05-05 09:00", "2025-05-05 10:00", 15);
    add(QStringLiteral("Train"), "2025-05-05 09:30", "2025-05-05 09:35", 10);
    m_scheduler->start();
    // Stands for closing the program before anything was due; the store stays open.
    m_scheduler.reset();

    m_now = at("2025-05-05 09:50");
    m_scheduler = makeScheduler();
    QSignalSpy missed(m_scheduler.get(), &ReminderScheduler::missed);
    m_scheduler->start();
    // At 09:50 the latest Dentist reminder is 09:45, and Train has just 09:30 before its finish.
    // Dentist comes first although its due time is later: the order is that of the tasks' starts,
    // not of the dues.
    QCOMPARE(missedIn(missed), QStringList{"Dentist 09:45, Train 09:30"});

    // Shown once: the next start brings none of them again.
    m_scheduler = makeScheduler();
    QSignalSpy again(m_scheduler.get(), &ReminderScheduler::missed);
    m_scheduler->start();
    QCOMPARE(again.size(), 0);
}

// The task reminds every 3 minutes, so the snooze at 09:01 must hold back the regular 09:03 and
// come at 09:06, five minutes after it was asked for.
void TestReminderScheduler::snoozeComesBackInFiveMinutes()
{
    const TaskRecord task = add(QStringLiteral("Pills"), "2025-05-05 09:00", "2025-05-05 09:20", 3);
    QSignalSpy remind(m_scheduler.get(), &ReminderScheduler::remind);
    m_now = at("2025-05-05 09:00");
    m_scheduler->start();
    m_now = at("2025-05-05 09:01");
    m_scheduler->snooze(task.uid);
    QCOMPARE(show(m_scheduler->nextDue()), QStringLiteral("2025-05-05 09:06"));
    m_now = at("2025-05-05 09:03");
    m_scheduler->check();
    QCOMPARE(reminded(remind), QStringList{"Pills 09:00"});

    // A scheduler started anew finds the snooze in the calendar.
    m_scheduler = makeScheduler();
    QSignalSpy later(m_scheduler.get(), &ReminderScheduler::remind);
    m_now = at("2025-05-05 09:06");
    m_scheduler->start();
    // The snooze and the regular reminder of 09:06 fall together and come as one; after it the
    // usual steps go on with 09:09.
    QCOMPARE(reminded(later), QStringList{"Pills 09:06"});
    QCOMPARE(show(m_scheduler->nextDue()), QStringLiteral("2025-05-05 09:09"));
}

// Each row changes, at 09:07, a task that runs from 09:00 to 10:00, reminds every 15 minutes and
// has reminded at 09:00; next is the due time expected afterwards. QTest stores a plain string
// literal as a QString, which is why that column has this type.
void TestReminderScheduler::changesReschedule_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("next");

    QTest::newRow("nothing") << Change([](CalendarStore&, TaskRecord&) {}) << "2025-05-05 09:15";
    QTest::newRow("described anew") << Change([](CalendarStore& s, TaskRecord& t) {
        t.description = QStringLiteral("Renamed");
        s.update(t);
    }) << "2025-05-05 09:15";
    QTest::newRow("moved later") << Change([](CalendarStore& s, TaskRecord& t) {
        t.start = at("2025-05-05 11:00");
        t.finish = at("2025-05-05 12:00");
        s.update(t);
    }) << "2025-05-05 11:00";
    // The steps now run from 08:00: 08:15 and so on to 09:00, then 09:15. Those behind the clock
    // bring no new reminder.
    QTest::newRow("moved into the past") << Change([](CalendarStore& s, TaskRecord& t) {
        t.start = at("2025-05-05 08:00");
        t.finish = at("2025-05-05 09:30");
        s.update(t);
    }) << "2025-05-05 09:15";
    // Steps are counted from the start, not from the change: 09:05 has passed at 09:07, so 09:10
    // is next, not 09:12.
    QTest::newRow("every 5 minutes") << Change([](CalendarStore& s, TaskRecord& t) {
        t.remindEvery = 5;
        s.update(t);
    }) << "2025-05-05 09:10";
    QTest::newRow("complete") << Change([](CalendarStore& s, TaskRecord& t) {
        t.state = StateComplete;
        s.update(t);
    }) << "none";
    QTest::newRow("suspend") << Change([](CalendarStore& s, TaskRecord& t) {
        t.state = StateSuspend;
        s.update(t);
    }) << "none";
    QTest::newRow("reminders off") << Change([](CalendarStore& s, TaskRecord& t) {
        t.remindEvery = 0;
        s.update(t);
    }) << "none";
    QTest::newRow("deleted") << Change([](CalendarStore& s, TaskRecord& t) { s.remove(t.uid); }) << "none";
}

void TestReminderScheduler::changesReschedule()
{
    QFETCH(Change, change);
    QFETCH(QString, next);

    TaskRecord task = add(QStringLiteral("Meeting"), "2025-05-05 09:00", "2025-05-05 10:00", 15);
    QSignalSpy remind(m_scheduler.get(), &ReminderScheduler::remind);
    m_now = at("2025-05-05 09:00");
    m_scheduler->start();
    m_now = at("2025-05-05 09:07");
    change(*m_store, task);
    m_scheduler->check();
    QCOMPARE(show(m_scheduler->nextDue()), next);
    // The one signal is that of 09:00 from start(); no change may bring it again or add another.
    QCOMPARE(remind.size(), 1);
    // The timer runs exactly when something is due.
    QCOMPARE(m_scheduler->dueTimer().isActive(), next != u"none");
}

void TestReminderScheduler::zoneChange_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QString>("nextInLondon");

    QTest::newRow("a time in a zone stays the instant") << QByteArray("DTSTART;TZID=Europe/Berlin:20250505T090000")
                                                        << "2025-05-05 08:00";
    QTest::newRow("a floating time follows the wall clock") << QByteArray("DTSTART:20250505T090000")
                                                            << "2025-05-05 09:00";
}

// The machine moves from Berlin to London, an hour behind, while the
// program runs: the minute's look reads the calendar in the new zone.
void TestReminderScheduler::zoneChange()
{
    QFETCH(QByteArray, start);
    QFETCH(QString, nextInLondon);

    const QByteArray calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                                "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
                                "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                                "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
                                "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                                "END:STANDARD\r\nEND:VTIMEZONE\r\n"
                                "BEGIN:VEVENT\r\nUID:zone@test\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Flight\r\n"
                                + start + "\r\nDURATION:PT1H\r\nX-TOLMECA-REMIND-EVERY:30\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    m_store->importCalendar(calendar);
    m_scheduler->start();
    // In Berlin both rows mean the same time; they part only after the move.
    QCOMPARE(show(m_scheduler->nextDue()), QStringLiteral("2025-05-05 09:00"));

    // Pins the clock to its instant, 06:00 UTC. A local time could be read anew in London as 08:00
    // there, and the clock would jump an hour.
    m_now = m_now.toUTC();
    useTimeZone("Europe/London");
    m_scheduler->check();
    QCOMPARE(show(m_scheduler->nextDue()), nextInLondon);
    // London is at 07:00 now, so the wait is one hour for the event with a zone and two for the
    // floating one.
    QCOMPARE(m_scheduler->dueTimer().interval(), int(m_now.msecsTo(*m_scheduler->nextDue())));
}

void TestReminderScheduler::readOnlyCalendarRemindsOnce()
{
    add(QStringLiteral("Fixed"), "2025-05-05 09:00", "2025-05-05 10:00", 30);
    m_scheduler.reset();
    // Closes the file before its permissions change, so the store opened next finds it read-only
    // from the start.
    m_store.reset();
    const QString path = m_dir->filePath(QStringLiteral("calendar.sqlite"));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    m_store = std::make_unique<CalendarStore>(path);
    QVERIFY(m_store->isReadOnly());
    m_scheduler = makeScheduler();
    QSignalSpy remind(m_scheduler.get(), &ReminderScheduler::remind);
    QSignalSpy failed(m_scheduler.get(), &ReminderScheduler::failed);

    // The looks at 09:01 and 09:29 must not repeat 09:00. The calendar cannot take a note of what
    // was shown, so the scheduler has to remember it by itself.
    for (const char* time : {"2025-05-05 09:00", "2025-05-05 09:01", "2025-05-05 09:29", "2025-05-05 09:30"}) {
        m_now = at(time);
        m_scheduler->check();
    }
    QCOMPARE(reminded(remind), (QStringList{"Fixed 09:00", "Fixed 09:30"}));
    // Being unable to write to a read-only calendar is not reported as a failure.
    QCOMPARE(failed.size(), 0);
}

int main(int argc, char** argv)
{
    // Timers and QSignalSpy::wait need the application's event handling, so it is made before the
    // tests run.
    QCoreApplication app(argc, argv);
    TestReminderScheduler test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reminderscheduler.moc"
