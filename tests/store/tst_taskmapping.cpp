/*
 * Checks that a TaskRecord survives the trip through iCalendar text in both directions, and that
 * an edit of an event from another program changes only what it must. The tests are table-driven:
 * a function ending in _data fills rows, and the slot of the same name runs once per row, feeding
 * writeTask and readTask and comparing fields or text lines. A second argument of {} to writeTask
 * stands for a new task, while stored text makes the write an edit of that event. Expected local
 * times are worked out for Europe/Berlin, so the rows hold only when that is the system's zone.
 */
#include "StoreError.h"
#include "StoreTestSupport.h"
#include "TaskMapping.h"

#include <QTest>

using namespace tolmeca;

// Row values travel through QVariant, so addColumn and QFETCH need TaskRecord as a metatype. The
// macro has to stand at global scope, hence the qualified name.
Q_DECLARE_METATYPE(tolmeca::TaskRecord)

namespace {

// The time of writing is passed in rather than read from the clock, so CREATED and LAST-MODIFIED
// can be compared exactly. It has no milliseconds, which iCalendar text could not carry back.
const QDateTime Now = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

// Wraps property lines in a complete calendar with a single VEVENT. eventLines needs no newline at
// its end, but extra must end with one, because BEGIN:VEVENT follows it directly.
QString calendarWith(const QString& eventLines, const QString& extra = {})
{
    QString text = QStringLiteral("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Test//EN\n") + extra
                   + QStringLiteral("BEGIN:VEVENT\nUID:e1@test\nDTSTAMP:20240101T000000Z\n") + eventLines
                   + QStringLiteral("\nEND:VEVENT\nEND:VCALENDAR\n");
    // Callers write plain \n and get the CRLF that iCalendar asks for. An escaped newline inside a
    // value is a backslash and the letter n, so it is not touched.
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// Summer time runs from the second Sunday in March to the first Sunday in November, so June times
// are at UTC-4. It must stay above ForeignEvent, which uses it while globals are initialised in
// order of definition.
const QString NewYorkZoneText = QStringLiteral(
    "BEGIN:VTIMEZONE\nTZID:America/New_York\nBEGIN:DAYLIGHT\nTZOFFSETFROM:-0500\nTZOFFSETTO:-0400\n"
    "DTSTART:19700308T020000\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\nEND:DAYLIGHT\nBEGIN:STANDARD\n"
    "TZOFFSETFROM:-0400\nTZOFFSETTO:-0500\nDTSTART:19701101T020000\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\n"
    "END:STANDARD\nEND:VTIMEZONE\n");

// A VEVENT as another program leaves it, with everything Tolmeca must keep.
const QString ForeignEvent = calendarWith(
    QStringLiteral("DTSTART;TZID=America/New_York:20240610T090000\n"
                   "DTEND;TZID=America/New_York:20240610T100000\n"
                   "RRULE:FREQ=WEEKLY;BYDAY=MO\n"
                   "EXDATE;TZID=America/New_York:20240617T090000\n"
                   "SEQUENCE:4\n"
                   "SUMMARY:Planning\n"
                   "PRIORITY:3\n"
                   "CLASS:PUBLIC\n"
                   "STATUS:CONFIRMED\n"
                   "CATEGORIES:Work,Meeting\n"
                   "ORGANIZER;CN=Ann:mailto:ann@example.com\n"
                   "ATTENDEE;CN=\"Lee, Bo\";PARTSTAT=ACCEPTED;X-NUM-GUESTS=0:mailto:bo@example.com\n"
                   "X-OTHER-APP;X-FLAG=1:keep me\\, please\n"
                   "BEGIN:VALARM\nACTION:AUDIO\nTRIGGER:-PT10M\nEND:VALARM\n"
                   "BEGIN:X-OTHER-NOTE\nX-TEXT:opaque\nEND:X-OTHER-NOTE"),
    NewYorkZoneText);

// The base that rows alter one aspect at a time: one hour long, in local wall time. The uid is
// fixed so that a row can look for the exact UID line.
TaskRecord sampleTask()
{
    TaskRecord task = makeTask(QStringLiteral("Review"), "2024-06-10 09:00", "2024-06-10 10:00");
    task.uid = QStringLiteral("sample@test");
    return task;
}

} // namespace

// Qt Test finds the private slots by name and calls X_data before X, so a new test needs both
// declared here with matching names. A slot that uses QFETCH cannot run without its table.
class TestTaskMapping : public QObject
{
    Q_OBJECT

private slots:
    void writeThenRead_data();
    void writeThenRead();
    void readForeignTimes_data();
    void readForeignTimes();
    void readForeignFields_data();
    void readForeignFields();
    void editKeepsForeignProperties_data();
    void editKeepsForeignProperties();
    void sequenceFollowsTimes_data();
    void sequenceFollowsTimes();
    void invalidTaskRefused_data();
    void invalidTaskRefused();
    void timesKeepTheirForm_data();
    void timesKeepTheirForm();
};

// Each row gives a new task and some of the lines its text must contain. The list need not be
// complete: extra lines in the output do not fail the test, and the read-back covers the remaining
// fields.
void TestTaskMapping::writeThenRead_data()
{
    QTest::addColumn<TaskRecord>("task");
    QTest::addColumn<QStringList>("lines");

    TaskRecord plain = sampleTask();
    QTest::newRow("plain task") << plain
                                << QStringList{"UID:sample@test", "SUMMARY:Review", "CLASS:PUBLIC", "PRIORITY:5",
                                               "X-TOLMECA-TYPE:TASK", "CATEGORIES:Task", "X-TOLMECA-STATE:ACTIVE",
                                               "STATUS:CONFIRMED", "DTSTART;TZID=Europe/Berlin:20240610T090000",
                                               "DTEND;TZID=Europe/Berlin:20240610T100000", "TZID:Europe/Berlin",
                                               "SEQUENCE:0", "CREATED:20240601T120000Z", "LAST-MODIFIED:20240601T120000Z"};

    // Semicolons and commas separate values in iCalendar, so the place must come out with a
    // backslash before each of them. High priority is written as 1, where normal is 5 and low is
    // 9.
    TaskRecord meeting = sampleTask();
    meeting.type = TypeMeeting;
    meeting.isPrivate = true;
    meeting.priority = PriorityHigh;
    meeting.place = QStringLiteral("Room 4; east wing, 2nd floor");
    QTest::newRow("private high meeting") << meeting
                                          << QStringList{"CLASS:PRIVATE", "PRIORITY:1", "X-TOLMECA-TYPE:MEETING", "CATEGORIES:Meeting",
                                                         "LOCATION:Room 4\\; east wing\\, 2nd floor"};

    TaskRecord suspended = sampleTask();
    suspended.type = TypeEvent;
    suspended.state = StateSuspend;
    suspended.priority = PriorityLow;
    QTest::newRow("low suspended event") << suspended
                                         << QStringList{"PRIORITY:9", "X-TOLMECA-TYPE:EVENT", "CATEGORIES:Event",
                                                        "X-TOLMECA-STATE:SUSPEND", "STATUS:TENTATIVE"};

    // The alarm first rings at the start and then every 15 minutes while the task runs: at 0, 15,
    // 30 and 45 minutes. That is one ring plus REPEAT:3, with none at the finish. STATUS is the
    // same as for an active task, so only X-TOLMECA-STATE tells the two apart.
    TaskRecord complete = sampleTask();
    complete.state = StateComplete;
    complete.remindEvery = 15;
    QTest::newRow("complete with reminders over an hour")
        << complete
        << QStringList{"X-TOLMECA-STATE:COMPLETE", "STATUS:CONFIRMED", "X-TOLMECA-REMIND-EVERY:15", "BEGIN:VALARM",
                       "ACTION:DISPLAY", "TRIGGER;RELATED=START:PT0S", "DURATION:PT15M", "REPEAT:3"};

    // A finish equal to the start is valid and still gets its own DTEND. With no time to repeat
    // in, the alarm rings once, so REPEAT is 0. 59 is also the largest interval allowed.
    TaskRecord instant = sampleTask();
    instant.finish = instant.start;
    instant.remindEvery = 59;
    QTest::newRow("no length, one reminder") << instant << QStringList{"DURATION:PT59M", "REPEAT:0",
                                                                       "DTEND;TZID=Europe/Berlin:20240610T090000"};

    // Covers escaping and folding together. The 60 repeated characters take three octets each in
    // UTF-8, 180 in all, so the line has to be folded among them without splitting a character, or
    // the notes would not read back the same.
    TaskRecord notes = sampleTask();
    notes.description = QStringLiteral("Costs, risks; and C:\\temp\\new");
    notes.notes = QStringLiteral("line one\nline two, with commas; semicolons\\backslashes\n\n\ttabbed \"quoted\"\n"
                                 "Ελληνικά, 日本語, עברית, emoji 🗓️\n")
                 + QString(60, QChar(0x65E5));
    QTest::newRow("notes with any characters")
        << notes << QStringList{"SUMMARY:Costs\\, risks\\; and C:\\\\temp\\\\new"};

    TaskRecord winter = sampleTask();
    winter.start = local("2024-12-31 23:30");
    winter.finish = local("2025-01-01 00:30");
    QTest::newRow("across the new year in winter time")
        << winter << QStringList{"DTSTART;TZID=Europe/Berlin:20241231T233000", "DTEND;TZID=Europe/Berlin:20250101T003000"};
}

void TestTaskMapping::writeThenRead()
{
    QFETCH(TaskRecord, task);
    QFETCH(QStringList, lines);

    const QString text = writeTask(task, {}, Now);
    const QStringList written = contentLines(text);
    for (const QString& line : lines)
        QVERIFY2(written.contains(line), qPrintable(line + QStringLiteral(" missing from\n") + text));
    // The limit applies to each physical line without its CRLF and is counted in UTF-8 octets.
    // Counting QChars would let a line of 75 three-octet characters pass at 225 octets.
    for (const QString& physical : text.split(QStringLiteral("\r\n")))
        QVERIFY2(physical.toUtf8().size() <= 75, qPrintable(QStringLiteral("line over 75 octets: ") + physical));

    const TaskRecord back = readTask(text);
    QCOMPARE(back.uid, task.uid);
    // QDateTime compares instants, so these two checks say nothing of the zone written; the
    // DTSTART and DTEND lines in the table cover that.
    QCOMPARE(back.start, task.start);
    QCOMPARE(back.finish, task.finish);
    QCOMPARE(back.description, task.description);
    QCOMPARE(back.place, task.place);
    QCOMPARE(back.notes, task.notes);
    QCOMPARE(back.remindEvery, task.remindEvery);
    QCOMPARE(back.isPrivate, task.isPrivate);
    QCOMPARE(back.type, task.type);
    QCOMPARE(back.state, task.state);
    QCOMPARE(back.priority, task.priority);
    QCOMPARE(back.sequence, 0);
    QCOMPARE(back.lastModified, Now);
    // The record read keeps the whole calendar text it came from, not just the VEVENT.
    QCOMPARE(back.component, text);
}

// Expected times are given in UTC, which makes the offset each row relies on visible. The
// comparison works because equal instants are equal whatever their form.
void TestTaskMapping::readForeignTimes_data()
{
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("finish");
    QTest::addColumn<bool>("allDay");

    const auto utc = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2024, month, day), QTime(hour, minute), Qt::UTC);
    };
    QTest::newRow("UTC") << calendarWith("DTSTART:20240612T160000Z\nDTEND:20240612T170000Z") << utc(6, 12, 16, 0)
                         << utc(6, 12, 17, 0) << false;
    // 08:30 on 5 April is read as Berlin summer time, UTC+2, which gives 06:30 UTC.
    QTest::newRow("floating is local wall time") << calendarWith("DTSTART:20240405T083000\nDTEND:20240405T091500")
                                                 << utc(4, 5, 6, 30) << utc(4, 5, 7, 15) << false;
    QTest::newRow("TZID with VTIMEZONE")
        << calendarWith("DTSTART;TZID=America/New_York:20240610T090000\nDTEND;TZID=America/New_York:20240610T093000", NewYorkZoneText)
        << utc(6, 10, 13, 0) << utc(6, 10, 13, 30) << false;
    // Tokyo is at UTC+9, so 09:00 there is midnight UTC. The rule must come from the zone
    // database, as the calendar brings none.
    QTest::newRow("TZID of the zone database without VTIMEZONE")
        << calendarWith("DTSTART;TZID=Asia/Tokyo:20240610T090000\nDTEND;TZID=Asia/Tokyo:20240610T100000") << utc(6, 10, 0, 0)
        << utc(6, 10, 1, 0) << false;
    // An all-day end is exclusive: 1 May runs from local midnight to local midnight on 2 May, or
    // 22:00 UTC on 30 April to 22:00 UTC on 1 May.
    QTest::newRow("all day") << calendarWith("DTSTART;VALUE=DATE:20240501\nDTEND;VALUE=DATE:20240502") << utc(4, 30, 22, 0)
                             << utc(5, 1, 22, 0) << true;
    QTest::newRow("all day over several days")
        << calendarWith("DTSTART;VALUE=DATE:20240715\nDTEND;VALUE=DATE:20240720") << utc(7, 14, 22, 0) << utc(7, 19, 22, 0) << true;
    // 20 March is still winter time, UTC+1, so its midnight is 23:00 UTC the day before.
    QTest::newRow("all day without DTEND is one day")
        << calendarWith("DTSTART;VALUE=DATE:20240320") << utc(3, 19, 23, 0) << utc(3, 20, 23, 0) << true;
    QTest::newRow("date-time without DTEND has no length")
        << calendarWith("DTSTART:20240320T100000Z") << utc(3, 20, 10, 0) << utc(3, 20, 10, 0) << false;
    QTest::newRow("DURATION") << calendarWith("DTSTART:20240314T140000Z\nDURATION:PT1H30M") << utc(3, 14, 14, 0)
                              << utc(3, 14, 15, 30) << false;
    // Noon on 30 March is 11:00 UTC and noon on 31 March is 10:00 UTC, as the clocks go forward in
    // between. P1D therefore spans 23 hours here; adding 86400 seconds would finish an hour late.
    QTest::newRow("DURATION in days keeps the wall time over a DST change")
        << calendarWith("DTSTART:20240330T120000\nDURATION:P1D") << utc(3, 30, 11, 0) << utc(3, 31, 10, 0) << false;
}

void TestTaskMapping::readForeignTimes()
{
    QFETCH(QString, calendar);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, finish);
    QFETCH(bool, allDay);

    const TaskRecord task = readTask(calendar);
    QCOMPARE(task.start, start);
    QCOMPARE(task.finish, finish);
    QCOMPARE(task.allDay, allDay);
    // The comparisons above would accept the same instant in UTC, so the local form needs a check
    // of its own.
    QCOMPARE(task.start.timeSpec(), Qt::LocalTime);
}

// The numbers are the stored values: priority 0 low, 1 normal, 2 high; type 0 task, 1 meeting, 2
// event; state 0 active, 1 complete, 2 suspended. A change to those values has to be followed
// here.
void TestTaskMapping::readForeignFields_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("isPrivate");
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("remindEvery");

    // The newline at the end lets rows append further properties directly. The row without any
    // leaves a blank line before END:VEVENT, which the reader must tolerate.
    const QString start = QStringLiteral("DTSTART:20240101T100000Z\n");
    QTest::newRow("nothing but times") << start << "" << "" << false << 1 << 0 << 0 << 0;
    // Unfolding removes the line break and one space, so the second space before "folded" belongs
    // to the text. Both \n and \N become newlines, and each pair of backslashes becomes one.
    QTest::newRow("folded and escaped text")
        << start + "SUMMARY:Budget\\, risks\\; and \\\\\\\\server\\\\share\nDESCRIPTION:first\\nsecond line that was\n  folded\\N third"
        << "Budget, risks; and \\\\server\\share"
        << "first\nsecond line that was folded\n third" << false << 1 << 0 << 0 << 0;
    QTest::newRow("priority 3 is high, CONFIDENTIAL is private") << start + "PRIORITY:3\nCLASS:CONFIDENTIAL" << "" << ""
                                                                 << true << 2 << 0 << 0 << 0;
    QTest::newRow("priority 7 is low") << start + "PRIORITY:7" << "" << "" << false << 0 << 0 << 0 << 0;
    // iCalendar uses 0 for an undefined priority, so it must not be taken as higher than 1 or as
    // low.
    QTest::newRow("priority 0 is normal") << start + "PRIORITY:0" << "" << "" << false << 1 << 0 << 0 << 0;
    // The category is matched without regard to case, and the unknown "Work" beside it is ignored.
    QTest::newRow("our category among others gives the type")
        << start + "CATEGORIES:Work,meeting" << "" << "" << false << 1 << 1 << 0 << 0;
    QTest::newRow("X-TOLMECA-TYPE wins over categories")
        << start + "CATEGORIES:Meeting\nX-TOLMECA-TYPE:EVENT" << "" << "" << false << 1 << 2 << 0 << 0;
    QTest::newRow("CANCELLED reads as suspended") << start + "STATUS:CANCELLED" << "" << "" << false << 1 << 0 << 2 << 0;
    QTest::newRow("X-TOLMECA-STATE wins over STATUS")
        << start + "STATUS:CONFIRMED\nX-TOLMECA-STATE:COMPLETE" << "" << "" << false << 1 << 0 << 1 << 0;
    QTest::newRow("reminder") << start + "X-TOLMECA-REMIND-EVERY:20" << "" << "" << false << 1 << 0 << 0 << 20;
    // An interval outside 0 to 59 is dropped rather than cut to 59. Reading tolerates the bad
    // value, while writeTask refuses one.
    QTest::newRow("reminder out of range means none")
        << start + "X-TOLMECA-REMIND-EVERY:75" << "" << "" << false << 1 << 0 << 0 << 0;
}

void TestTaskMapping::readForeignFields()
{
    QFETCH(QString, lines);
    QFETCH(QString, description);
    QFETCH(QString, notes);
    QFETCH(bool, isPrivate);
    QFETCH(int, priority);
    QFETCH(int, type);
    QFETCH(int, state);
    QFETCH(int, remindEvery);

    const TaskRecord task = readTask(calendarWith(lines));
    QCOMPARE(task.description, description);
    QCOMPARE(task.notes, notes);
    QCOMPARE(task.isPrivate, isPrivate);
    QCOMPARE(int(task.priority), priority);
    QCOMPARE(int(task.type), type);
    QCOMPARE(int(task.state), state);
    QCOMPARE(task.remindEvery, remindEvery);
}

// Each row edits the task read from ForeignEvent and names the properties whose old lines may
// disappear. Any other line of the event must still be there unchanged. In rows without PRIORITY
// this means PRIORITY:3 stays, although the record only knows it as high and a new task would
// write 1.
void TestTaskMapping::editKeepsForeignProperties_data()
{
    QTest::addColumn<TaskRecord>("edited");
    QTest::addColumn<QStringList>("rewritten"); // the only properties that may change

    const TaskRecord original = readTask(ForeignEvent);
    const QStringList always{"DTSTAMP", "LAST-MODIFIED"};

    TaskRecord description = original;
    description.description = QStringLiteral("Planning, moved; see notes");
    QTest::newRow("description") << description << always + QStringList{"SUMMARY"};

    // The finish moves further than the start, so the length changes too. RRULE and EXDATE are not
    // in the list and must keep their text.
    TaskRecord times = original;
    times.start = times.start.addSecs(3600);
    times.finish = times.finish.addSecs(7200);
    QTest::newRow("times") << times << always + QStringList{"DTSTART", "DTEND", "SEQUENCE"};

    TaskRecord type = original;
    type.type = TypeEvent;
    QTest::newRow("type") << type << always + QStringList{"X-TOLMECA-TYPE", "CATEGORIES"};

    TaskRecord state = original;
    state.state = StateSuspend;
    QTest::newRow("state") << state << always + QStringList{"X-TOLMECA-STATE", "STATUS"};

    // The event's own audio alarm is not listed, so its lines must survive next to the reminder
    // being added.
    TaskRecord reminder = original;
    reminder.remindEvery = 10;
    QTest::newRow("reminder") << reminder << always + QStringList{"X-TOLMECA-REMIND-EVERY"};

    TaskRecord flags = original;
    flags.isPrivate = true;
    flags.priority = PriorityLow;
    flags.place = QStringLiteral("Room 4");
    flags.notes = QStringLiteral("Bring the plan");
    QTest::newRow("privacy, priority, place, notes")
        << flags << always + QStringList{"CLASS", "PRIORITY", "LOCATION", "DESCRIPTION"};
}

void TestTaskMapping::editKeepsForeignProperties()
{
    QFETCH(TaskRecord, edited);
    QFETCH(QStringList, rewritten);

    const QString text = writeTask(edited, ForeignEvent, Now);
    const TaskRecord back = readTask(text);
    QCOMPARE(back.description, edited.description);
    QCOMPARE(back.start, edited.start);
    QCOMPARE(back.finish, edited.finish);
    QCOMPARE(back.type, edited.type);
    QCOMPARE(back.state, edited.state);
    QCOMPARE(back.remindEvery, edited.remindEvery);
    QCOMPARE(back.isPrivate, edited.isPrivate);
    QCOMPARE(back.priority, edited.priority);
    QCOMPARE(back.place, edited.place);
    QCOMPARE(back.notes, edited.notes);

    const QStringList after = contentLines(text);
    for (const QString& line : contentLines(ForeignEvent)) {
        // The name ends at the first semicolon or colon, so a property with parameters, such as
        // DTSTART;TZID=..., is still found under DTSTART.
        const QString name = line.section(QRegularExpression(QStringLiteral("[;:]")), 0, 0);
        if (!rewritten.contains(name))
            QVERIFY2(after.contains(line), qPrintable(line + QStringLiteral(" was lost:\n") + text));
    }
    // The match is on a whole line, so the foreign category must stand alone in CATEGORIES:Work
    // once the old type, Meeting, is taken out; the new type's category cannot share that line.
    if (rewritten.contains(QStringLiteral("CATEGORIES")))
        QVERIFY2(after.contains(QStringLiteral("CATEGORIES:Work")), "a foreign category was lost");
}

// ForeignEvent has SEQUENCE:4. Only a change of times raises it, so a new text leaves 4 and a move
// gives 5.
void TestTaskMapping::sequenceFollowsTimes_data()
{
    QTest::addColumn<int>("moveMinutes");
    QTest::addColumn<int>("sequence");

    QTest::newRow("text edit keeps the sequence") << 0 << 4;
    QTest::newRow("moved task bumps it") << 30 << 5;
}

void TestTaskMapping::sequenceFollowsTimes()
{
    QFETCH(int, moveMinutes);
    QFETCH(int, sequence);

    TaskRecord task = readTask(ForeignEvent);
    task.description = QStringLiteral("Edited");
    // Only the start moves, from 09:00 to 09:30 against a finish at 10:00. A row of more than 60
    // minutes would put the finish before the start and be refused.
    task.start = task.start.addSecs(moveMinutes * 60);
    const TaskRecord back = readTask(writeTask(task, ForeignEvent, Now));
    QCOMPARE(back.sequence, sequence);
    QCOMPARE(back.lastModified, Now);
    QCOMPARE(back.uid, QStringLiteral("e1@test"));
}

// The values sit just past what is allowed: 60 follows the largest reminder, 59, and 3 follows the
// last type, 2. The messages are fragments, so the wording around them can change freely.
void TestTaskMapping::invalidTaskRefused_data()
{
    QTest::addColumn<TaskRecord>("task");
    QTest::addColumn<QString>("message");

    TaskRecord backwards = sampleTask();
    backwards.finish = backwards.start.addSecs(-60);
    QTest::newRow("finish before start") << backwards << "the finish is before the start";
    TaskRecord noStart = sampleTask();
    noStart.start = {};
    QTest::newRow("no start") << noStart << "valid times";
    TaskRecord reminder = sampleTask();
    reminder.remindEvery = 60;
    QTest::newRow("reminder of an hour") << reminder << "0 to 59 minutes";
    TaskRecord type = sampleTask();
    type.type = 3;
    QTest::newRow("unknown type") << type << "out of range";
}

void TestTaskMapping::invalidTaskRefused()
{
    QFETCH(TaskRecord, task);
    QFETCH(QString, message);

    try {
        writeTask(task, {}, Now);
        // Reached only if writeTask did not throw. QFAIL records the failure and leaves the
        // function; an exception other than StoreError is not caught here.
        QFAIL("an invalid task was written");
    } catch (const StoreError& error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
}

// Checks which form the times are written in: zoned, floating, UTC or whole dates. Entries in
// "lines" must match a complete line, whereas entries in "gone" may not occur anywhere in the
// text, VTIMEZONE included.
void TestTaskMapping::timesKeepTheirForm_data()
{
    QTest::addColumn<QString>("stored"); // empty: a new task
    QTest::addColumn<QString>("change"); // what the edit does to the task read
    QTest::addColumn<QStringList>("lines"); // that the written text must have
    QTest::addColumn<QStringList>("gone");  // and must not

    const QString newYork = calendarWith("DTSTART;TZID=America/New_York:20240610T090000\nDTEND;TZID=America/New_York:20240610T100000",
                                         NewYorkZoneText);
    // The name is not one from the zone database, so the renamed VTIMEZONE supplies its rules. The
    // text is copied first because replace changes the string it is called on.
    const QString windows = calendarWith("DTSTART;TZID=Eastern Standard Time:20240610T090000\n"
                                         "DTEND;TZID=Eastern Standard Time:20240610T100000",
                                         QString(NewYorkZoneText).replace("TZID:America/New_York", "TZID:Eastern Standard Time"));
    const QString floating = calendarWith("DTSTART:20240610T090000\nDTEND:20240610T100000");
    const QString utc = calendarWith("DTSTART:20240610T070000Z\nDTEND:20240610T080000Z");
    const QString allDay = calendarWith("DTSTART;VALUE=DATE:20240610\nDTEND;VALUE=DATE:20240612");

    QTest::newRow("a New York task moved here stays in New York")
        << newYork << "later" << QStringList{"DTSTART;TZID=America/New_York:20240610T100000", "TZID:America/New_York"}
        << QStringList{"Europe/Berlin"};
    QTest::newRow("a Windows zone name keeps its name and VTIMEZONE")
        << windows << "later" << QStringList{"DTSTART;TZID=Eastern Standard Time:20240610T100000", "TZID:Eastern Standard Time"}
        << QStringList{"Europe/Berlin", "America/New_York"};
    QTest::newRow("a floating task stays floating") << floating << "later" << QStringList{"DTSTART:20240610T100000"}
                                                    << QStringList{"TZID"};
    QTest::newRow("a UTC task stays UTC") << utc << "later" << QStringList{"DTSTART:20240610T080000Z"} << QStringList{"TZID"};
    QTest::newRow("a new task takes the system's zone")
        << QString() << "" << QStringList{"DTSTART;TZID=Europe/Berlin:20240610T090000", "TZID:Europe/Berlin"} << QStringList{};
    // 09:00 in New York is 13:00 UTC and 22:00 in Tokyo. Once no time refers to New York, its
    // VTIMEZONE must go as well.
    QTest::newRow("another zone, and the old one's VTIMEZONE goes")
        << newYork << "to Tokyo" << QStringList{"DTSTART;TZID=Asia/Tokyo:20240610T220000", "TZID:Asia/Tokyo"}
        << QStringList{"America/New_York"};
    // The floating 09:00 counts as Berlin time, 07:00 UTC, which is 16:00 in Tokyo.
    QTest::newRow("floating, given a zone") << floating << "to Tokyo" << QStringList{"DTSTART;TZID=Asia/Tokyo:20240610T160000"}
                                            << QStringList{};
    // The absence of T000000 shows that no date was written as a midnight time. It also requires a
    // new DTSTAMP, since the stored one ends in T000000Z, while Now is at noon.
    QTest::newRow("whole days moved a day stay dates")
        << allDay << "a day later" << QStringList{"DTSTART;VALUE=DATE:20240611", "DTEND;VALUE=DATE:20240613"}
        << QStringList{"T000000", "VTIMEZONE"};
    QTest::newRow("a new all-day task") << QString() << "all day"
                                        << QStringList{"DTSTART;VALUE=DATE:20240610", "DTEND;VALUE=DATE:20240611"}
                                        << QStringList{"T000000", "VTIMEZONE"};
    QTest::newRow("timed made all day: dates, and no zone left")
        << newYork << "all day" << QStringList{"DTSTART;VALUE=DATE:20240610", "DTEND;VALUE=DATE:20240611"}
        << QStringList{"T000000", "VTIMEZONE"};
    // An all-day task has no zone to return to, so its times take the system's.
    QTest::newRow("all day made timed: in the system's zone")
        << allDay << "timed" << QStringList{"DTSTART;TZID=Europe/Berlin:20240610T090000", "DTEND;TZID=Europe/Berlin:20240610T100000"}
        << QStringList{"VALUE=DATE"};
}

void TestTaskMapping::timesKeepTheirForm()
{
    QFETCH(QString, stored);
    QFETCH(QString, change);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, gone);

    // With nothing stored the row starts from the sample task. An empty change matches none of the
    // branches below and leaves the task as it is.
    TaskRecord task = stored.isEmpty() ? sampleTask() : readTask(stored);
    if (change == u"later") {
        task.start = task.start.addSecs(3600);
        task.finish = task.finish.addSecs(3600);
    } else if (change == u"to Tokyo") {
        // The same instant, set in Tokyo.
        task.zone = QStringLiteral("Asia/Tokyo");
        // Start and finish are left alone, so only the written form may change. The flag has to be
        // cleared because a floating time carries no zone.
        task.floating = false;
    } else if (change == u"a day later") {
        // addDays keeps local midnight even when the clocks change; 86400 seconds would not.
        task.start = task.start.addDays(1);
        task.finish = task.finish.addDays(1);
    } else if (change == u"all day") {
        task.allDay = true;
        // The start is set first because the finish is taken from its date: midnight of the next
        // day, the exclusive end of one whole day.
        task.start = QDateTime(task.start.date(), QTime(0, 0));
        task.finish = QDateTime(task.start.date().addDays(1), QTime(0, 0));
    } else if (change == u"timed") {
        task.allDay = false;
        task.start = local("2024-06-10 09:00");
        task.finish = local("2024-06-10 10:00");
    }
    const QString text = writeTask(task, stored, Now);
    const QStringList written = contentLines(text);
    for (const QString& line : lines)
        QVERIFY2(written.contains(line), qPrintable(line + QStringLiteral(" is missing:\n") + text));
    for (const QString& part : gone)
        QVERIFY2(!text.contains(part), qPrintable(part + QStringLiteral(" is left:\n") + text));
    const TaskRecord back = readTask(text);
    QCOMPARE(back.start, task.start);
    QCOMPARE(back.allDay, task.allDay);
    QCOMPARE(back.floating, task.floating);
    // Dates and floating times carry no zone to compare. A record with an empty zone, such as a
    // new task, is written in the system's zone and reads back with that name.
    if (!task.allDay && !task.floating)
        QCOMPARE(back.zone, task.zone.isEmpty() ? QStringLiteral("Europe/Berlin") : task.zone);
}

// The class with Q_OBJECT is declared in a .cpp file, so the generated moc code has to be included
// here, after the declaration.
TOLMECA_STORE_TEST_MAIN(TestTaskMapping)
#include "tst_taskmapping.moc"
