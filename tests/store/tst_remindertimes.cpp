/*
 * Checks which reminder of a task is due at a given moment and which one comes next, and that the
 * alarm in the written calendar text gives the same times. The first test feeds rows of task,
 * reminder state and clock reading to dueReminder and nextReminder and compares both answers as
 * local text. The second walks nextReminder from just before the start to its end and compares
 * that walk with the times computed from the VALARM's REPEAT and DURATION. The rows about clock
 * changes and another zone need a process time zone with Central European rules.
 */
#include "ReminderTimes.h"
#include "StoreTestSupport.h"
#include "TaskMapping.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

// Makes TaskRecord known to Qt's meta type system, through which addColumn and QFETCH pass the
// values of a column. The macro has to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(tolmeca::TaskRecord)

using namespace tolmeca;

namespace {

// A fixed moment handed to writeTask, so the text does not depend on when the test runs. It is
// built before main, and UTC keeps it independent of the process's zone.
const QDateTime Now = QDateTime(QDate(2025, 5, 1), QTime(12, 0), Qt::UTC);

// Reads the text on the local clock; an empty text gives an invalid QDateTime. The pointer must
// not be null, since its first character is read.
QDateTime at(const char* text)
{
    return *text ? local(text) : QDateTime();
}

// `every` is the reminder interval in minutes, and 0 asks for none. Fields not set here keep the
// defaults of TaskRecord.
TaskRecord task(const QDateTime& start, const QDateTime& finish, int every, std::uint8_t state = StateActive)
{
    TaskRecord record;
    record.start = start;
    record.finish = finish;
    record.remindEvery = every;
    record.state = state;
    return record;
}

// Text makes a failed comparison readable and brings times from other zones to the local clock.
// Seconds are cut off, so two times within the same minute look equal here.
QString show(const std::optional<QDateTime>& time)
{
    return time ? time->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("none");
}

} // namespace

class TestReminderTimes : public QObject
{
    Q_OBJECT
private slots:
    void dueAndNext_data();
    void dueAndNext();
    void alarmMatchesReminders_data();
    void alarmMatchesReminders();
};

// The expected values follow one rule: `due` is the latest reminder after `handled` and not after
// `now`, while `next` is the first one after `handled`, whatever `now` says. Values must be
// streamed in the order of the columns.
void TestReminderTimes::dueAndNext_data()
{
    QTest::addColumn<TaskRecord>("record");
    QTest::addColumn<QDateTime>("handled");
    QTest::addColumn<QDateTime>("snoozed");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("next");

    // Reminds at 9:00, 9:15, 9:30 and 9:45. 10:00 is the finish and no longer counts.
    const TaskRecord hour = task(at("2025-05-05 09:00"), at("2025-05-05 10:00"), 15);
    // An invalid time as `snoozed` means that nothing is snoozed.
    const QDateTime none;
    QTest::newRow("before the start") << hour << at("2025-05-05 08:00") << none << at("2025-05-05 08:59") << "none"
                                      << "2025-05-05 09:00";
    QTest::newRow("at the start") << hour << at("2025-05-05 08:00") << none << at("2025-05-05 09:00")
                                  << "2025-05-05 09:00" << "2025-05-05 09:00";
    // `handled` is an exclusive bound: with 9:00 handled, the 9:00 reminder is over and 9:15 is
    // next.
    QTest::newRow("between two, the first shown") << hour << at("2025-05-05 09:00") << none << at("2025-05-05 09:14")
                                                  << "none" << "2025-05-05 09:15";
    QTest::newRow("the second") << hour << at("2025-05-05 09:00") << none << at("2025-05-05 09:15")
                                << "2025-05-05 09:15" << "2025-05-05 09:15";
    QTest::newRow("none at the finish itself") << hour << at("2025-05-05 09:45") << none << at("2025-05-05 10:00")
                                               << "none" << "none";
    // The two answers differ here: of 9:00, 9:15 and 9:30 the last is due, but the first unhandled
    // one is still 9:00.
    QTest::newRow("several missed, the latest counts") << hour << at("2025-05-05 08:00") << none
                                                       << at("2025-05-05 09:40") << "2025-05-05 09:30"
                                                       << "2025-05-05 09:00";
    QTest::newRow("all missed, long after the finish") << hour << at("2025-05-05 08:00") << none
                                                       << at("2025-05-06 13:00") << "2025-05-05 09:45"
                                                       << "2025-05-05 09:00";
    QTest::newRow("complete") << task(hour.start, hour.finish, 15, StateComplete) << at("2025-05-05 08:00") << none
                              << at("2025-05-05 09:00") << "none" << "none";
    QTest::newRow("suspend") << task(hour.start, hour.finish, 15, StateSuspend) << at("2025-05-05 08:00") << none
                             << at("2025-05-05 09:00") << "none" << "none";
    QTest::newRow("no reminders") << task(hour.start, hour.finish, 0) << at("2025-05-05 08:00") << none
                                  << at("2025-05-05 09:00") << "none" << "none";
    // The steps count from the start, not from `handled`: after 9:20 comes 9:30, not 9:35, and the
    // missed 9:00 and 9:15 are not made up for.
    QTest::newRow("rescheduled after its start") << hour << at("2025-05-05 09:20") << none << at("2025-05-05 09:25")
                                                 << "none" << "2025-05-05 09:30";

    const TaskRecord shortTask = task(at("2025-05-05 09:00"), at("2025-05-05 09:10"), 15);
    QTest::newRow("shorter than N: the start") << shortTask << at("2025-05-05 08:00") << none << at("2025-05-05 09:05")
                                               << "2025-05-05 09:00" << "2025-05-05 09:00";
    QTest::newRow("shorter than N: nothing after") << shortTask << at("2025-05-05 09:00") << none
                                                   << at("2025-05-05 09:30") << "none" << "none";
    // Start and finish coincide, and the start still reminds although the finish is otherwise
    // excluded.
    const TaskRecord instant = task(at("2025-05-05 09:00"), at("2025-05-05 09:00"), 5);
    QTest::newRow("no length: the start") << instant << at("2025-05-05 08:00") << none << at("2025-05-05 09:00")
                                          << "2025-05-05 09:00" << "2025-05-05 09:00";

    const TaskRecord everyMinute = task(at("2025-05-05 09:00"), at("2025-05-05 09:05"), 1);
    QTest::newRow("N = 1: next minute") << everyMinute << at("2025-05-05 09:02") << none << at("2025-05-05 09:02")
                                        << "none" << "2025-05-05 09:03";
    QTest::newRow("N = 1: the last minute") << everyMinute << at("2025-05-05 09:03") << none << at("2025-05-05 09:06")
                                            << "2025-05-05 09:04" << "2025-05-05 09:04";
    // Reminds at 9:00, 9:59 and 10:58; the next step, 11:57, lies past the finish at 11:00.
    const TaskRecord twoHours = task(at("2025-05-05 09:00"), at("2025-05-05 11:00"), 59);
    QTest::newRow("N = 59: second") << twoHours << at("2025-05-05 09:00") << none << at("2025-05-05 09:58") << "none"
                                    << "2025-05-05 09:59";
    QTest::newRow("N = 59: third") << twoHours << at("2025-05-05 09:59") << none << at("2025-05-05 10:58")
                                   << "2025-05-05 10:58" << "2025-05-05 10:58";
    QTest::newRow("N = 59: no fourth") << twoHours << at("2025-05-05 10:58") << none << at("2025-05-05 11:57") << "none"
                                       << "none";

    const TaskRecord night = task(at("2025-05-05 23:50"), at("2025-05-06 00:30"), 15);
    QTest::newRow("across midnight") << night << at("2025-05-05 23:50") << none << at("2025-05-06 00:05")
                                     << "2025-05-06 00:05" << "2025-05-06 00:05";
    const TaskRecord fromMidnight = task(at("2025-05-06 00:00"), at("2025-05-06 01:00"), 30);
    QTest::newRow("at midnight") << fromMidnight << at("2025-05-05 23:00") << none << at("2025-05-06 00:00")
                                 << "2025-05-06 00:00" << "2025-05-06 00:00";

    // 2:00 becomes 3:00: half an hour after 1:30 is 3:00.
    const TaskRecord springNight = task(at("2025-03-30 01:30"), at("2025-03-30 04:00"), 30);
    QTest::newRow("summer time begins") << springNight << at("2025-03-30 01:30") << none << at("2025-03-30 01:59")
                                        << "none" << "2025-03-30 03:00";
    // 3:00 becomes 2:00 again: the hour between comes twice, and so do its reminders.
    const QDateTime autumnStart = at("2025-10-26 01:30");
    // Built with addSecs because 2:30 as text would name two moments. With the first 2:30 handled,
    // the next reminder is the second 2:30, an hour later and the same in print.
    const TaskRecord autumnNight = task(autumnStart, autumnStart.addSecs(3 * 3600), 60);
    QTest::newRow("summer time ends") << autumnNight << autumnStart.addSecs(3600) << none
                                      << autumnStart.addSecs(3600) << "none"
                                      << QStringLiteral("2025-10-26 02:30");
    // 9:00 in New York is 13:00 UTC and 15:00 on the local clock in May, the clock the answers are
    // printed on.
    const QDateTime newYork(QDate(2025, 5, 5), QTime(9, 0), QTimeZone("America/New_York"));
    QTest::newRow("a task in another zone") << task(newYork, newYork.addSecs(3600), 30) << at("2025-05-05 14:00")
                                            << none << at("2025-05-05 15:00") << "2025-05-05 15:00"
                                            << "2025-05-05 15:00";

    // Handled at 9:02 and snoozed until 9:07: the regular 9:05 is held back until then, and 9:10
    // follows as usual.
    const TaskRecord fives = task(at("2025-05-05 09:00"), at("2025-05-05 10:00"), 5);
    QTest::newRow("snoozed: reminders in between wait") << fives << at("2025-05-05 09:02") << at("2025-05-05 09:07")
                                                        << at("2025-05-05 09:05") << "none" << "2025-05-05 09:07";
    QTest::newRow("snoozed: comes back") << fives << at("2025-05-05 09:02") << at("2025-05-05 09:07")
                                         << at("2025-05-05 09:07") << "2025-05-05 09:07" << "2025-05-05 09:07";
    QTest::newRow("snoozed: a later reminder covers it") << fives << at("2025-05-05 09:02") << at("2025-05-05 09:07")
                                                         << at("2025-05-05 09:12") << "2025-05-05 09:10"
                                                         << "2025-05-05 09:07";
    QTest::newRow("snoozed: after the snooze came") << fives << at("2025-05-05 09:07") << at("2025-05-05 09:07")
                                                    << at("2025-05-05 09:09") << "none" << "2025-05-05 09:10";
    // The task finished at 9:10, yet the snoozed reminder still comes at 9:13: a snooze is not
    // bound by the finish.
    QTest::newRow("snoozed past the finish") << shortTask << at("2025-05-05 09:08") << at("2025-05-05 09:13")
                                             << at("2025-05-05 09:13") << "2025-05-05 09:13" << "2025-05-05 09:13";
    QTest::newRow("snoozed, then completed") << task(fives.start, fives.finish, 5, StateComplete)
                                             << at("2025-05-05 09:02") << at("2025-05-05 09:07")
                                             << at("2025-05-05 09:07") << "none" << "none";
}

void TestReminderTimes::dueAndNext()
{
    QFETCH(TaskRecord, record);
    QFETCH(QDateTime, handled);
    QFETCH(QDateTime, snoozed);
    QFETCH(QDateTime, now);
    QFETCH(QString, due);
    QFETCH(QString, next);

    // Filled by position: the time up to which reminders are handled comes first, then the snooze.
    const ReminderState state{handled, snoozed};
    QCOMPARE(show(dueReminder(record, state, now)), due);
    QCOMPARE(show(nextReminder(record, state)), next);
}

// Lengths are in seconds to probe both sides of a step: exactly 15 minutes gives the start alone,
// one second more adds a second reminder at 9:15. A day every 7 minutes gives 206 reminders, the
// start and 205 repeats.
void TestReminderTimes::alarmMatchesReminders_data()
{
    QTest::addColumn<qint64>("lengthSeconds");
    QTest::addColumn<int>("every");

    QTest::newRow("no length") << qint64(0) << 15;
    QTest::newRow("one second") << qint64(1) << 1;
    QTest::newRow("shorter than N") << qint64(14 * 60 + 59) << 15;
    QTest::newRow("exactly N") << qint64(15 * 60) << 15;
    QTest::newRow("N and a second") << qint64(15 * 60 + 1) << 15;
    QTest::newRow("an hour every 15") << qint64(3600) << 15;
    QTest::newRow("an hour every minute") << qint64(3600) << 1;
    QTest::newRow("two hours every 59") << qint64(7200) << 59;
    QTest::newRow("a day every 7") << qint64(86400) << 7;
}

// Other programs remind from the VALARM: it must give the very reminders
// Tolmeca shows.
void TestReminderTimes::alarmMatchesReminders()
{
    QFETCH(qint64, lengthSeconds);
    QFETCH(int, every);

    TaskRecord record = task(at("2025-05-05 09:00"), at("2025-05-05 09:00").addSecs(lengthSeconds), every);
    record.description = QStringLiteral("Stand-up");
    const QStringList lines = contentLines(writeTask(record, {}, Now));
    const qsizetype begin = lines.indexOf(QStringLiteral("BEGIN:VALARM"));
    // Stops here when there is no alarm, as the slice below needs a valid index.
    QVERIFY(begin >= 0);
    // Restricts the checks to the alarm's own lines, so that a DURATION elsewhere in the text
    // cannot satisfy them.
    const QStringList alarm = lines.mid(begin, lines.indexOf(QStringLiteral("END:VALARM")) - begin);
    QVERIFY(alarm.contains(QStringLiteral("TRIGGER;RELATED=START:PT0S")));
    QVERIFY(alarm.contains(QStringLiteral("DURATION:PT%1M").arg(every)));
    const QStringList repeat = alarm.filter(QRegularExpression(QStringLiteral("^REPEAT:")));
    // A REPEAT line is expected even when nothing repeats, and front() below needs it.
    QCOMPARE(repeat.size(), 1);
    // Skips the seven characters of "REPEAT:".
    const int repeats = repeat.front().mid(7).toInt();

    QList<QDateTime> fromAlarm;
    // REPEAT counts the repetitions after the first trigger, hence `<=`: REPEAT:3 with PT15M
    // stands for four times, 9:00 to 9:45.
    for (int k = 0; k <= repeats; ++k)
        fromAlarm << record.start.addSecs(qint64(k) * every * 60).toUTC();
    QList<QDateTime> reminders;
    // A second before the start, so that the start itself still counts as unhandled.
    ReminderState state{record.start.addSecs(-1), {}};
    while (const std::optional<QDateTime> next = nextReminder(record, state)) {
        reminders << *next;
        // Moves the walk on; without it nextReminder would return the same time again and the loop
        // would not end.
        state.handledUntil = *next;
    }
    QCOMPARE(reminders, fromAlarm);
}

TOLMECA_STORE_TEST_MAIN(TestReminderTimes)
#include "tst_remindertimes.moc"
