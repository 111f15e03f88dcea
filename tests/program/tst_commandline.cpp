/*
 * Runs the Tolmeca executable as a child process and checks its exit code, its two output streams
 * and the files it leaves behind. QtTest calls init() before each test function and each data row,
 * so every run starts from a fresh temporary directory with a three-task calendar and some files
 * the program must refuse. The table-driven test runs one command per row; the others chain
 * several commands through files in that directory. Exports are judged by reading them back with
 * libical alone and comparing with the store, and printed weeks by the text and picture of the
 * PDF. A CalendarStore opened by the test has to be closed before a child uses the same file,
 * unless the refusal is what is being tested.
 */
#include "CalendarStore.h"
#include "ChildProgram.h"
#include "PdfReading.h"
#include "RefusedCalendars.h"
#include "StoreTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <libical/ical.h>
#include <memory>

using namespace tolmeca;

namespace {

// Builds a record from a local wall time and a length, so a task may run past midnight:
// "2024-06-11 23:30" with 60 minutes finishes at 00:30 on 12 June. The start must match the format
// exactly; otherwise fromString() gives an invalid time.
tolmeca::TaskRecord Task(const char* start, int minutes, const QString& description)
{
    tolmeca::TaskRecord task;
    task.start = QDateTime::fromString(QLatin1String(start), QStringLiteral("yyyy-MM-dd HH:mm"));
    task.finish = task.start.addSecs(minutes * 60);
    task.description = description;
    return task;
}

// A time as libical reads it: UTC, in its VTIMEZONE, or local wall time.
QString LocalText(const icaltimetype& time)
{
    QDateTime value;
    // All-day dates and floating times name no instant, so their fields are taken as local wall
    // time as they stand; a date has hour and minute zero and reads as 00:00. The rest are
    // instants and go through epoch seconds, which lets the last line show them in the zone of the
    // test machine.
    if (time.is_date || (!time.zone && !icaltime_is_utc(time)))
        value = QDateTime(QDate(time.year, time.month, time.day), QTime(time.hour, time.minute));
    else
        value = QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(time, time.zone ? time.zone : icaltimezone_get_utc_timezone()));
    return value.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Each main event of an exported calendar: UID, start, end and summary, read
// by libical alone. An event without DTEND or DURATION lasts its whole day,
// or no time.
QStringList EventsReadByLibical(const QByteArray& text)
{
    // The calendar owns its components, so the event pointers below are valid only while this
    // pointer lives. The strings libical hands out are copied into QStrings before it is freed.
    std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> calendar(icalparser_parse_string(text.constData()), icalcomponent_free);
    // The failure comes back as a list entry rather than as an empty list, so a comparison with
    // the expected events fails with a readable reason.
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT)
        return {QStringLiteral("libical found no calendar")};
    QStringList events;
    // libical keeps the position of this walk inside the calendar component, so the loop body must
    // not start another walk over the same calendar. Only direct children of the kind VEVENT are
    // visited, which passes over the time zones.
    for (icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
        // A component with RECURRENCE-ID replaces one occurrence of a series and shares the UID of
        // the main event; counting it would list the series twice.
        if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
            continue;
        // libical does not reject a line it cannot parse but records it as an X-LIC-ERROR
        // property. The extra entry makes the list differ from the expected one, so such an error
        // cannot pass unnoticed.
        if (icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY))
            events += QStringLiteral("libical found an error");
        const icaltimetype start = icalcomponent_get_dtstart(event);
        // Starting from the start covers the event with neither end nor duration: a timed one
        // keeps this value, and an all-day one on 10 June is moved to 11 June, the end being
        // exclusive. For DURATION, icalcomponent_get_dtend() works out the end itself.
        icaltimetype end = start;
        if (icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY) || icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY))
            end = icalcomponent_get_dtend(event);
        else if (start.is_date)
            icaltime_adjust(&end, 1, 0, 0, 0);
        // The four-argument arg() replaces its markers in one pass, so a summary that contains
        // "%1" is left alone; chained arg() calls would substitute into it. The layout has to
        // match the one built from the store in exportOfImportedCalendarsKeepsThemWhole().
        events += QStringLiteral("%1 | %2 | %3 | %4")
                      .arg(QString::fromUtf8(icalcomponent_get_uid(event)), LocalText(start), LocalText(end),
                           QString::fromUtf8(icalcomponent_get_summary(event)));
    }
    // The order of events in the export is not part of the check, so both sides are sorted before
    // they are compared.
    std::sort(events.begin(), events.end());
    return events;
}

// The lines that list and find are expected to print for the tasks stored by init(): start,
// finish, description and calendar name, parted by tabs.
const QByteArray LineA = "2024-06-10 09:00\t2024-06-10 10:00\tStand-up\ttasks\n";
// The stored description has a tab after the comma, and here it is a space: a tab inside a
// description would otherwise look like another column.
const QByteArray LineB = "2024-06-11 23:30\t2024-06-12 00:30\tLate call, with a tab\ttasks\n";
const QByteArray LineC = "2024-06-12 14:00\t2024-06-12 14:15\tReview\ttasks\n";

} // namespace

// QtTest finds the private slots by name: init() runs before each test and row, and a slot ending
// in _data supplies the rows of its namesake.
class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void commands_data();
    void commands();
    void exportedCalendarImportsBackTheSame();
    void exportOfImportedCalendarsKeepsThemWhole();
    void commandsNameCalendars();
    void printWritesTheWeekWithoutADisplay_data();
    void printWritesTheWeekWithoutADisplay();

private:
    // Replaces {dir} and {data} in a copy of the argument. The rows need such markers because
    // QtTest builds a table before init() has made the directory for the row, so its path cannot
    // be written there.
    QString Expand(QString argument) const;

    // Replaced by each init(), which also removes the previous directory with its files. Paths
    // taken from it are good for one test or row only.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void CommandLineTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Local to init(), so it is closed before a child process starts; a store still held open
    // would be refused as already in use.
    tolmeca::CalendarStore store(m_dir->filePath(QStringLiteral("tasks.sqlite")));
    // Added out of date order, 12, 10 and then 11 June, so that the row expecting LineA, LineB,
    // LineC shows that list sorts the tasks.
    store.add(Task("2024-06-12 14:00", 15, QStringLiteral("Review")));
    store.add(Task("2024-06-10 09:00", 60, QStringLiteral("Stand-up")));
    store.add(Task("2024-06-11 23:30", 60, QStringLiteral("Late call,\twith a tab")));
    for (const auto& [name, kind] : {std::pair{"not-sqlite.sqlite", RefusedCalendar::NotSqlite},
                                     std::pair{"cut-short.sqlite", RefusedCalendar::CutShort},
                                     std::pair{"newer.sqlite", RefusedCalendar::NewerSchema}})
        WriteRefusedCalendar(m_dir->filePath(QLatin1String(name)), kind);
    // A calendar that breaks off inside an event, with a date one digit short and no END lines.
    // The row "import of a broken file" expects it to be refused with exit code 1.
    QFile junk(m_dir->filePath(QStringLiteral("junk.ics")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:2024061\r\n");
}

QString CommandLineTest::Expand(QString argument) const
{
    return argument.replace(QStringLiteral("{dir}"), m_dir->path()).replace(QStringLiteral("{data}"), QStringLiteral(TOLMECA_TEST_DATA));
}

// Rows up to "print" expect success. After them, exit code 2 stands for a command line that is
// wrong in itself, and 1 for a valid command that could not be carried out. A new row should keep
// to that split.
void CommandLineTest::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");  // exact, or "~text" for a part of it
    QTest::addColumn<QByteArray>("message"); // a part of the one line on stderr

    const QString cal = QStringLiteral("{dir}/tasks.sqlite");
    // Puts the option for the calendar file in front of the given arguments. A row may name
    // --calendar again after its command, with a meaning that depends on the command.
    const auto on = [&](QStringList more) { return QStringList{QStringLiteral("--calendar"), cal} + more; };

    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QByteArray("~--calendar <FILE>") << QByteArray();
    QTest::newRow("help names print") << QStringList{QStringLiteral("--help")} << 0
                                      << QByteArray("~print --week YYYY-MM-DD --pdf FILE [--all-hours] [--grey]") << QByteArray();
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0 << QByteArray("Tolmeca 0.2.0\n") << QByteArray();
    QTest::newRow("list in the calendar's order") << on({QStringLiteral("list")}) << 0 << LineA + LineB + LineC << QByteArray();
    // LineB starts on 11 June but ends at 00:30 on the 12th, so it reaches into the range and is
    // listed; --from goes by overlap and not by the start.
    QTest::newRow("list from a day") << on({QStringLiteral("list"), QStringLiteral("--from"), QStringLiteral("2024-06-12")}) << 0
                                     << LineB + LineC << QByteArray();
    // The day given to --to belongs to the range: LineA, at 09:00 on 10 June, is listed.
    QTest::newRow("list to a day") << on({QStringLiteral("list"), QStringLiteral("--to"), QStringLiteral("2024-06-10")}) << 0
                                   << LineA << QByteArray();
    QTest::newRow("list of one day") << on({QStringLiteral("list"), QStringLiteral("--from"), QStringLiteral("2024-06-11"),
                                            QStringLiteral("--to"), QStringLiteral("2024-06-11")})
                                     << 0 << LineB << QByteArray();
    // Covers two spellings at once: the value joined by an equals sign, and an option placed
    // before the command. An empty result is a success with no output.
    QTest::newRow("list of a day without tasks") << on({QStringLiteral("--from=2024-07-01"), QStringLiteral("list")}) << 0
                                                 << QByteArray() << QByteArray();
    // No file of this name exists beforehand; listing it succeeds as an empty calendar instead of
    // failing.
    QTest::newRow("list of a new calendar") << QStringList{QStringLiteral("--calendar"), QStringLiteral("{dir}/new.sqlite"), QStringLiteral("list")}
                                            << 0 << QByteArray() << QByteArray();
    QTest::newRow("find by the start of a word") << on({QStringLiteral("find"), QStringLiteral("rev")}) << 0 << LineC << QByteArray();
    // The words are given in the opposite order to the description "Late call", so neither order
    // nor case may matter.
    QTest::newRow("find several words, case aside") << on({QStringLiteral("find"), QStringLiteral("CALL"), QStringLiteral("late")}) << 0
                                                    << LineB << QByteArray();
    QTest::newRow("find what is nowhere") << on({QStringLiteral("find"), QStringLiteral("dentist")}) << 0 << QByteArray() << QByteArray();
    QTest::newRow("import") << on({QStringLiteral("import"), QStringLiteral("{data}/phone-export.ics")}) << 0
                            << QByteArray("~added") << QByteArray();
    QTest::newRow("import of Windows zone names says how they were read")
        << on({QStringLiteral("import"), QStringLiteral("{data}/exchange-windows-zones.ics")}) << 0
        << QByteArray("~2 events name time zones by other names, read as the system's zones: \"(UTC+10:00) Canberra, Melbourne, "
                      "Sydney\" as Australia/Melbourne, \"Eastern Standard Time\" as America/New_York.")
        << QByteArray();
    QTest::newRow("import of empty properties says they were left out")
        << on({QStringLiteral("import"), QStringLiteral("{data}/webcal-empty-properties.ics")}) << 0
        << QByteArray("~2 events have empty properties, which were left out.") << QByteArray();
    QTest::newRow("import of a repeat rule that cannot be read names its event")
        << on({QStringLiteral("import"), QStringLiteral("{data}/phone-unreadable-rule.ics")}) << 0
        << QByteArray("~The repeat rule of 'Gym' could not be read; each shows at its first date only, and its rule is kept as it was.")
        << QByteArray();
    QTest::newRow("export") << on({QStringLiteral("export"), QStringLiteral("{dir}/out.ics")}) << 0 << QByteArray() << QByteArray();
    QTest::newRow("calendars of a calendar file") << on({QStringLiteral("calendars")}) << 0 << QByteArray("tasks\tdefault\tshown\twritable\tlocal\n")
                                                  << QByteArray();
    QTest::newRow("print") << on({QStringLiteral("print"), QStringLiteral("--week"), QStringLiteral("2024-06-12"), QStringLiteral("--pdf"),
                                  QStringLiteral("{dir}/week.pdf")})
                           << 0 << QByteArray() << QByteArray();

    QTest::newRow("unknown command") << on({QStringLiteral("frobnicate")}) << 2 << QByteArray() << QByteArray("Unknown command 'frobnicate'");
    QTest::newRow("unknown option") << on({QStringLiteral("--nope"), QStringLiteral("list")}) << 2 << QByteArray()
                                    << QByteArray("Unknown option 'nope'");
    QTest::newRow("import without a file") << on({QStringLiteral("import")}) << 2 << QByteArray() << QByteArray("needs the .ics file");
    // A blank argument is present but holds no word, so it counts as missing.
    QTest::newRow("find without words") << on({QStringLiteral("find"), QStringLiteral(" ")}) << 2 << QByteArray()
                                        << QByteArray("find needs the words to look for");
    QTest::newRow("one argument too many") << on({QStringLiteral("export"), QStringLiteral("a.ics"), QStringLiteral("b.ics")}) << 2
                                           << QByteArray() << QByteArray("Unexpected argument 'b.ics'");
    // Well formed but with a month 13, so checking the shape of the text alone would not catch it.
    // The same goes for 2024-02-30 in the print row below.
    QTest::newRow("a date that is none") << on({QStringLiteral("list"), QStringLiteral("--from"), QStringLiteral("2024-13-01")}) << 2
                                         << QByteArray() << QByteArray("YYYY-MM-DD, not '2024-13-01'");
    QTest::newRow("range ending before it starts")
        << on({QStringLiteral("list"), QStringLiteral("--from"), QStringLiteral("2024-06-12"), QStringLiteral("--to"), QStringLiteral("2024-06-11")})
        << 2 << QByteArray() << QByteArray("is before --from");
    QTest::newRow("a range for export") << on({QStringLiteral("export"), QStringLiteral("x.ics"), QStringLiteral("--to=2024-06-11")}) << 2
                                        << QByteArray() << QByteArray("list command only");
    QTest::newRow("print without the week") << on({QStringLiteral("print"), QStringLiteral("--pdf"), QStringLiteral("{dir}/week.pdf")}) << 2
                                            << QByteArray() << QByteArray("print needs the week and the file: --week YYYY-MM-DD --pdf FILE.");
    QTest::newRow("print without the file") << on({QStringLiteral("print"), QStringLiteral("--week"), QStringLiteral("2024-06-12")}) << 2
                                            << QByteArray() << QByteArray("print needs the week and the file");
    QTest::newRow("print of a week that is none")
        << on({QStringLiteral("print"), QStringLiteral("--week"), QStringLiteral("2024-02-30"), QStringLiteral("--pdf"), QStringLiteral("{dir}/week.pdf")})
        << 2 << QByteArray() << QByteArray("--week takes a date written YYYY-MM-DD, not '2024-02-30'.");
    QTest::newRow("print with a file of its own") << on({QStringLiteral("print"), QStringLiteral("week.pdf")}) << 2 << QByteArray()
                                                  << QByteArray("Unexpected argument 'week.pdf'");
    QTest::newRow("a week for list") << on({QStringLiteral("list"), QStringLiteral("--week"), QStringLiteral("2024-06-12")}) << 2
                                     << QByteArray() << QByteArray("print command only");
    // The {dir} in the expected message is expanded in commands() as well, since the program names
    // the full path.
    QTest::newRow("print into a missing folder")
        << on({QStringLiteral("print"), QStringLiteral("--week"), QStringLiteral("2024-06-12"), QStringLiteral("--pdf"), QStringLiteral("{dir}/no/such/week.pdf")})
        << 1 << QByteArray() << QByteArray("Could not write {dir}/no/such/week.pdf: ");
    QTest::newRow("print onto a folder")
        << on({QStringLiteral("print"), QStringLiteral("--week"), QStringLiteral("2024-06-12"), QStringLiteral("--pdf"), QStringLiteral("{dir}")})
        << 1 << QByteArray() << QByteArray("Could not write {dir}: ");
    QTest::newRow("import into a calendar not there")
        << on({QStringLiteral("import"), QStringLiteral("{data}/phone-export.ics"), QStringLiteral("--into"), QStringLiteral("Work")}) << 1
        << QByteArray() << QByteArray("There is no calendar named 'Work' in {dir}/tasks.sqlite; its calendars are: tasks.");
    // After export, --calendar takes the name of a calendar within the file, while the one that
    // on() puts in front names the file itself. Both occur in this row.
    QTest::newRow("export of a calendar not there")
        << on({QStringLiteral("export"), QStringLiteral("{dir}/out.ics"), QStringLiteral("--calendar=Work")}) << 1 << QByteArray()
        << QByteArray("There is no calendar named 'Work'");
    QTest::newRow("a calendar to import into for list") << on({QStringLiteral("list"), QStringLiteral("--into"), QStringLiteral("Work")}) << 2
                                                        << QByteArray() << QByteArray("--into goes with the import command only.");
    QTest::newRow("export --calendar without a name") << on({QStringLiteral("export"), QStringLiteral("{dir}/out.ics"), QStringLiteral("--calendar")})
                                                      << 2 << QByteArray() << QByteArray("export --calendar needs the name of a calendar.");
    QTest::newRow("import of a missing file") << on({QStringLiteral("import"), QStringLiteral("{dir}/missing.ics")}) << 1 << QByteArray()
                                              << QByteArray("Nothing was imported");
    QTest::newRow("import of a broken file") << on({QStringLiteral("import"), QStringLiteral("{dir}/junk.ics")}) << 1 << QByteArray()
                                             << QByteArray("Nothing was imported");
    QTest::newRow("export into a missing folder") << on({QStringLiteral("export"), QStringLiteral("{dir}/no/such/out.ics")}) << 1
                                                  << QByteArray() << QByteArray("Could not export");
    QTest::newRow("calendar that is no database") << QStringList{QStringLiteral("--calendar"), QStringLiteral("{dir}/not-sqlite.sqlite"), QStringLiteral("list")}
                                                  << 1 << QByteArray() << QByteArray("not an SQLite database");
    QTest::newRow("calendar cut short") << QStringList{QStringLiteral("--calendar"), QStringLiteral("{dir}/cut-short.sqlite"), QStringLiteral("list")}
                                        << 1 << QByteArray() << QByteArray("damaged");
    QTest::newRow("calendar of a newer Tolmeca") << QStringList{QStringLiteral("--calendar"), QStringLiteral("{dir}/newer.sqlite"),
                                                                QStringLiteral("import"), QStringLiteral("{data}/phone-export.ics")}
                                                 << 1 << QByteArray() << QByteArray("newer Tolmeca");
    // For import, the later --calendar names the file again and overrides the one from on(), so
    // in-use.sqlite is opened and tasks.sqlite is left aside.
    QTest::newRow("calendar in use") << on({QStringLiteral("import"), QStringLiteral("{data}/phone-export.ics"), QStringLiteral("--calendar"),
                                            QStringLiteral("{dir}/in-use.sqlite")})
                                     << 1 << QByteArray() << QByteArray("already in use by another Tolmeca");
}

// Runs one row: expands the markers, runs the program and compares exit code and output. A success
// must leave stderr empty; a failure must give one line of message and leave the calendar file
// unchanged.
void CommandLineTest::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, message);
    for (QString& argument : arguments)
        argument = Expand(argument);

    // A calendar that the test itself holds open, as a running Tolmeca would.
    std::unique_ptr<tolmeca::CalendarStore> holder;
    // The holder lives to the end of the function and so outlasts the child, which therefore finds
    // the calendar taken.
    if (arguments.contains(Expand(QStringLiteral("{dir}/in-use.sqlite"))))
        holder = std::make_unique<tolmeca::CalendarStore>(Expand(QStringLiteral("{dir}/in-use.sqlite")));
    // The last exact "--calendar" is the file that counts when the option is given twice, as in
    // "calendar in use". The form "--calendar=Work" is a different string and is not matched, so
    // there the index stays at the one from on().
    const qsizetype calendarAt = arguments.lastIndexOf(QStringLiteral("--calendar"));
    // value() returns an empty string when --calendar is the last argument, as in "export
    // --calendar without a name", where indexing would run out of range.
    const QString calendar = arguments.value(calendarAt + 1);
    // Taken after the holder has opened its file, so whatever opening writes is already part of
    // the digest.
    const QByteArray before = FileDigest(calendar);

    const ChildRun run = RunChild(QStringLiteral(TOLMECA_EXE), arguments, m_dir->path());
    QCOMPARE(run.ExitCode, exitCode);
    // "~added" asks only that "added" occurs somewhere in the output; without the tilde the output
    // must match byte for byte, and an empty value means no output at all.
    if (output.startsWith('~'))
        QVERIFY2(run.Output.contains(output.mid(1)), run.Output.constData());
    else
        QCOMPARE(run.Output, output);
    // The digest is not compared on this path, because a successful import is meant to change the
    // calendar.
    if (exitCode == 0) {
        QCOMPARE(run.Errors, QByteArray());
        return;
    }
    // Prefix, final line break and a count of one together ensure a single complete line, so
    // neither a second message nor a stray library warning gets through.
    QVERIFY2(run.Errors.startsWith("tolmeca: ") && run.Errors.endsWith('\n') && run.Errors.count('\n') == 1, run.Errors.constData());
    QVERIFY2(run.Errors.contains(Expand(QString::fromUtf8(message)).toUtf8()), run.Errors.constData());
    // A refused or failed command must not have touched the calendar, not even in part.
    QCOMPARE(FileDigest(calendar), before);
}

// Imports a file into the first calendar, exports that, imports the export into an empty second
// one and compares what list prints for both.
void CommandLineTest::exportedCalendarImportsBackTheSame()
{
    const QString first = m_dir->filePath(QStringLiteral("tasks.sqlite"));
    // Of the same name, so that its one calendar is named alike.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("copy")));
    const QString second = m_dir->filePath(QStringLiteral("copy/tasks.sqlite"));
    const QString ics = m_dir->filePath(QStringLiteral("all.ics"));
    QCOMPARE(RunChild(QStringLiteral(TOLMECA_EXE), {QStringLiteral("--calendar"), first, QStringLiteral("import"),
                                                    QStringLiteral(TOLMECA_TEST_DATA "/webcal-export.ics")}, m_dir->path()).ExitCode, 0);
    QCOMPARE(RunChild(QStringLiteral(TOLMECA_EXE), {QStringLiteral("--calendar"), first, QStringLiteral("export"), ics}, m_dir->path()).ExitCode, 0);
    QCOMPARE(RunChild(QStringLiteral(TOLMECA_EXE), {QStringLiteral("--calendar"), second, QStringLiteral("import"), ics}, m_dir->path()).ExitCode, 0);
    const QStringList june{QStringLiteral("list"), QStringLiteral("--from"), QStringLiteral("2024-06-01"), QStringLiteral("--to"),
                           QStringLiteral("2024-06-30")};
    const ChildRun original = RunChild(QStringLiteral(TOLMECA_EXE), QStringList{QStringLiteral("--calendar"), first} + june, m_dir->path());
    const ChildRun copy = RunChild(QStringLiteral(TOLMECA_EXE), QStringList{QStringLiteral("--calendar"), second} + june, m_dir->path());
    QCOMPARE(copy.ExitCode, 0);
    // list prints the calendar's name with each task, so the outputs agree only if the names do
    // too. Two empty lists would also be equal, which is why the number of lines is checked next.
    QCOMPARE(copy.Output, original.Output);
    // The calendar's three tasks of June and the file's: the weekly stand-up
    // on 10 June (17 June taken out, 24 June moved to 10:00) and the review.
    QCOMPARE(copy.Output.count('\n'), 6);
}

// Gathers three files from other programs in one calendar and checks its export twice: line by
// line against the sources, and event by event, as libical reads them, against the store.
void CommandLineTest::exportOfImportedCalendarsKeepsThemWhole()
{
    const QString calendar = m_dir->filePath(QStringLiteral("imported.sqlite"));
    const QString ics = m_dir->filePath(QStringLiteral("imported.ics"));
    QStringList foreignLines;
    for (const char* name : {"webcal-export.ics", "mailclient-export.ics", "phone-export.ics"}) {
        const QString file = QStringLiteral(TOLMECA_TEST_DATA "/") + QLatin1String(name);
        QCOMPARE(RunChild(QStringLiteral(TOLMECA_EXE), {QStringLiteral("--calendar"), calendar, QStringLiteral("import"), file}, m_dir->path())
                     .ExitCode,
                 0);
        // Collected from the source files themselves, so the check does not depend on how the
        // program parsed them.
        foreignLines += eventAndZoneLines(QString::fromUtf8(readBytes(file)));
    }
    const ChildRun run = RunChild(QStringLiteral(TOLMECA_EXE), {QStringLiteral("--calendar"), calendar, QStringLiteral("export"), ics}, m_dir->path());
    QCOMPARE(run.ExitCode, 0);

    const QByteArray exported = readBytes(ics);
    const QStringList lines = contentLines(QString::fromUtf8(exported));
    // Asks only that each source line is present; order, repeats and additional lines in the
    // export are not judged here.
    for (const QString& line : foreignLines)
        QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral(" is missing from the export")));

    QStringList stored;
    {
        // Opened once the child processes have ended, as a calendar held by another process would
        // be refused.
        const tolmeca::CalendarStore store(calendar);
        for (const tolmeca::TaskRecord& task : store.all())
            stored += QStringLiteral("%1 | %2 | %3 | %4")
                          .arg(task.uid, task.start.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                               task.finish.toString(QStringLiteral("yyyy-MM-dd HH:mm")), task.description);
    }
    std::sort(stored.begin(), stored.end());
    // Fixes the number of tasks, so the comparison below cannot succeed with tasks missing from
    // both sides.
    QCOMPARE(stored.size(), 7);
    QCOMPARE(EventsReadByLibical(exported), stored);
}

// Import adds to the calendar named, whatever its case; list names each
// task's calendar; export writes the tasks of the calendar named only.
void CommandLineTest::commandsNameCalendars()
{
    const QString calendar = m_dir->filePath(QStringLiteral("tasks.sqlite"));
    {
        // The block closes the store before the first child opens the same file.
        tolmeca::CalendarStore store(calendar);
        // Work is hidden on purpose: the checks below expect calendars to report it as hidden, and
        // import, list and export to handle its tasks all the same.
        store.setCalendarShown(store.addCalendar(QStringLiteral("Work"), QStringLiteral("#2a9d8f")).id, false);
    }
    const auto run = [&](const QStringList& arguments) {
        return RunChild(QStringLiteral(TOLMECA_EXE), QStringList{QStringLiteral("--calendar"), calendar} + arguments, m_dir->path());
    };
    // Given in lower case although the calendar is called "Work", to show that the name is matched
    // without regard to case.
    QCOMPARE(run({QStringLiteral("import"), QStringLiteral("--into"), QStringLiteral("work"), QStringLiteral(TOLMECA_TEST_DATA "/print-week.ics")})
                 .ExitCode,
             0);
    const ChildRun calendars = run({QStringLiteral("calendars")});
    QCOMPARE(calendars.Output, QByteArray("tasks\tdefault\tshown\twritable\tlocal\nWork\t#2a9d8f\thidden\twritable\tlocal\n"));
    const ChildRun listed = run({QStringLiteral("list")});
    QCOMPARE(listed.ExitCode, 0);
    // Without trimmed() the final line break would give an empty last entry, and the count of
    // lines outside Work would be 4 instead of 3.
    const QList<QByteArray> lines = listed.Output.trimmed().split('\n');
    // The name is the last column; the tab before it keeps a description or a longer calendar name
    // that merely ends in "Work" from being counted.
    const qsizetype inWork = std::count_if(lines.begin(), lines.end(), [](const QByteArray& line) { return line.endsWith("\tWork"); });
    QVERIFY(inWork > 0);
    // What remains are the three tasks from init(), so the import added nothing to the calendar
    // "tasks".
    QCOMPARE(lines.size() - inWork, 3);

    const QString ics = m_dir->filePath(QStringLiteral("work.ics"));
    QCOMPARE(run({QStringLiteral("export"), ics, QStringLiteral("--calendar"), QStringLiteral("Work")}).ExitCode, 0);
    const QStringList exported = EventsReadByLibical(readBytes(ics));
    const tolmeca::CalendarStore store(calendar);
    QCOMPARE(exported.size(), store.calendarTaskCount(store.calendarNamed(QStringLiteral("Work"))->id));
    // "Stand-up" belongs to the calendar "tasks". The search minds case, so the "Team stand-up" of
    // the imported file does not match it.
    QVERIFY(!exported.join(u'\n').contains(QStringLiteral("Stand-up")));
}

void CommandLineTest::printWritesTheWeekWithoutADisplay_data()
{
    QTest::addColumn<QByteArray>("settings"); // the window's, when given
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("hours");
    QTest::addColumn<bool>("grey");

    // The working hours end at 17:30 (or 19:00) and an early train leaves at 6:30.
    QTest::newRow("the default week and working hours") << QByteArray() << QStringList()
                                                        << QStringLiteral("Monday 14 December – Friday 18 December 2026") << HourLabels(6, 18) << false;
    // The week may wrap round: a weekStart of 6 with a weekEnd of 5 is expected to print Sunday to
    // Saturday. The hours begin at 6 although dayStart is 07:00, because the early train widens
    // them.
    QTest::newRow("the window's week and working hours")
        << QByteArray("[planner]\nweekStart=6\nweekEnd=5\ndayStart=07:00:00\ndayEnd=19:00:00\n") << QStringList()
        << QStringLiteral("Sunday 13 December – Saturday 19 December 2026") << HourLabels(6, 20) << false;
    QTest::newRow("all hours in grey") << QByteArray() << QStringList{QStringLiteral("--all-hours"), QStringLiteral("--grey")}
                                       << QStringLiteral("Monday 14 December – Friday 18 December 2026") << HourLabels(0, 24) << true;
}

// Imports a calendar, writes the window's settings if the row has some, prints one week and
// examines the PDF.
void CommandLineTest::printWritesTheWeekWithoutADisplay()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, options);
    QFETCH(QString, title);
    QFETCH(QStringList, hours);
    QFETCH(bool, grey);

    const QString calendar = m_dir->filePath(QStringLiteral("week.sqlite"));
    QCOMPARE(RunChild(QStringLiteral(TOLMECA_EXE), {QStringLiteral("--calendar"), calendar, QStringLiteral("import"),
                                                    QStringLiteral(TOLMECA_TEST_DATA "/print-week.ics")}, m_dir->path()).ExitCode, 0);
    // With no settings in the row no file is written, so the program falls back on its defaults.
    if (!settings.isEmpty()) {
        // QFile::open() does not create folders, so the path has to exist first.
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("config/Tolmeca"))));
        // Closed at the end of this block, which flushes the settings to disk before the print
        // command reads them.
        QFile file(m_dir->filePath(QStringLiteral("config/Tolmeca/Tolmeca.conf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settings);
    }
    const QString pdf = m_dir->filePath(QStringLiteral("week.pdf"));
    // 16 December 2026 is a Wednesday, so the printed titles show that the week around the given
    // date is found: from Monday 14 in one row and from Sunday 13 in another. The variables named
    // last are those through which Qt picks its platform and display.
    const ChildRun run = RunChild(QStringLiteral(TOLMECA_EXE),
                                  QStringList{QStringLiteral("--calendar"), calendar, QStringLiteral("print"), QStringLiteral("--week"),
                                              QStringLiteral("2026-12-16"), QStringLiteral("--pdf"), pdf} + options,
                                  m_dir->path(), {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")});
    // Reports what the program wrote to stderr when it fails, which a plain comparison of exit
    // codes would not show.
    QVERIFY2(run.ExitCode == 0, run.Errors.constData());
    QCOMPARE(run.Errors, QByteArray());
    const QString text = PdfText(pdf);
    QVERIFY2(text.contains(title), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Team stand-up")) && text.contains(QStringLiteral("Company holiday")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Next week")), qPrintable(text));
    QCOMPARE(PdfHourLabels(pdf), hours);
    // Compared with the row's value and not merely required to be true, so the rows without --grey
    // also fail if the page has no colour.
    QCOMPARE(AllGrey(PdfPicture(pdf, 1, 36)), grey);
}

// Creates a QCoreApplication only, so the test program itself needs no display either.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
