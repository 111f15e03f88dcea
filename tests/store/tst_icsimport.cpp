/*
 * Exercises iCalendar import and export against a real CalendarStore, in a new temporary directory
 * for each run. Most tests import a file or a built text, then check the counts in the
 * ImportReport and the tasks read back from the store. The export tests write a file, import it
 * into a second store and compare the two sets of tasks. Expected times are local to
 * Europe/Berlin, so 07:00Z in June reads as 09:00; two tests switch the process to New York to
 * read an export there and must switch back before they compare.
 */
#include "CalendarStore.h"
#include "LibIcal.h"
#include "StoreError.h"
#include "StoreTestSupport.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <libical/ical.h>

using namespace tolmeca;

namespace {

QByteArray calendar(const QByteArray& body)
{
    QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Test//EN\n" + body + "END:VCALENDAR\n";
    return text.replace("\n", "\r\n");
}

const QByteArray GoodEvent = "BEGIN:VEVENT\nUID:good@test\nDTSTAMP:20240101T000000Z\nDTSTART:20240610T090000Z\n"
                             "DTEND:20240610T100000Z\nSUMMARY:Fine\nEND:VEVENT\n";

// Builds one event with a fixed UID, so that two calls give two versions of the same event. An
// empty lastModified leaves the property out altogether instead of writing it without a value. The
// pointer is read to test for that, so it must not be null.
QByteArray versionOf(const char* sequence, const char* lastModified, const char* summary)
{
    return calendar(QByteArray("BEGIN:VEVENT\nUID:v@test\nDTSTAMP:20240101T000000Z\nDTSTART:20240610T090000Z\n") + "SEQUENCE:"
                    + sequence + "\n" + (*lastModified ? QByteArray("LAST-MODIFIED:") + lastModified + "\n" : QByteArray())
                    + "SUMMARY:" + summary + "\nEND:VEVENT\n");
}

// Events "n<first>@test" to "n<first + count - 1>@test", an hour each, a day apart.
QByteArray numberedEvents(int first, int count, const char* sequence)
{
    QByteArray body;
    for (int i = first; i < first + count; ++i) {
        // The date grows with the number: 42 gives 2024-02-12 and 249 gives 2024-09-06. No two
        // events share a start, so order by start is also order by number, which
        // largeImportAmongStoredTasks() uses to find event i at index i.
        const QByteArray day = QDate(2024, 1, 1).addDays(i).toString(QStringLiteral("yyyyMMdd")).toLatin1();
        body += "BEGIN:VEVENT\nUID:n" + QByteArray::number(i) + "@test\nDTSTAMP:20240101T000000Z\nDTSTART:" + day
                + "T090000Z\nDTEND:" + day + "T100000Z\nSEQUENCE:" + sequence + "\nSUMMARY:Number " + QByteArray::number(i)
                + "\nEND:VEVENT\n";
    }
    return body;
}

// Turns tasks into one line each, in the order given, so a single QCOMPARE checks count, order,
// UID, times and description and prints readable text on failure. Seconds are not shown, so a
// difference of seconds passes unnoticed here.
QStringList describe(const std::vector<TaskRecord>& tasks)
{
    QStringList lines;
    // The four values go to one arg() call, which fills the markers in a single pass. Chained
    // calls would replace a "%2" that happened to stand in a UID or a description.
    for (const TaskRecord& task : tasks)
        lines += QStringLiteral("%1 | %2 | %3 | %4")
                     .arg(task.uid, task.start.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                          task.finish.toString(QStringLiteral("yyyy-MM-dd HH:mm")), task.description);
    return lines;
}

} // namespace

// Qt Test runs the private slots as tests and finds a test's rows by name: the slot with the
// suffix _data runs first, and the test then runs once for each row. A new data slot must
// therefore keep the exact name of its test.
class TestIcsImport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, and again before each row of a data-driven
    // one, so no row sees the calendar that another row stored.
    void init();
    void importsExporterStyles_data();
    void importsExporterStyles();
    void keepsEscapedAndFoldedText();
    void foldInsideACharacter();
    void newerVersionReplaces_data();
    void newerVersionReplaces();
    void largeImportAmongStoredTasks_data();
    void largeImportAmongStoredTasks();
    void readsWhatWritersGetWrong_data();
    void readsWhatWritersGetWrong();
    void reportsWhatWasMended_data();
    void reportsWhatWasMended();
    void mendedEventKeepsItsText();
    void refusesMalformed_data();
    void refusesMalformed();
    void refusesJunkFiles_data();
    void refusesJunkFiles();
    void exportRoundTrip();
    void exportedTimesMeanTheSameElsewhere();
    void exportsRange();
    void movedTasksKeepTheirFormThroughExport();

private:
    // Only joins names, creating nothing on disk. It needs the directory that init() makes, so it
    // can't be used before init() has run.
    QString path(const char* name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    // Owns the directory of the current run. When init() assigns a new one, the old QTemporaryDir
    // is destroyed and removes its files; the stores are locals of the tests, so they are gone by
    // then.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestIcsImport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The tasks column lists what store.all() must return, in order of start and not of position in
// the file or of UID. In the phone row the UID ending in -2 comes first because March 20th is
// before April 5th.
void TestIcsImport::importsExporterStyles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("todos");
    QTest::addColumn<int>("journals");
    QTest::addColumn<QStringList>("unreadableRules");
    QTest::addColumn<QStringList>("tasks");

    // The override of the recurring stand-up gives no line of its own: it belongs to the task of
    // the event it changes. exportRoundTrip() counts it again as a separate VEVENT.
    QTest::newRow("web calendar: VTIMEZONE, UTC, recurrence with an override")
        << "webcal-export.ics" << 0 << 0 << QStringList()
        << QStringList{"standup-1@webcal.example | 2024-06-10 15:00 | 2024-06-10 15:30 | Stand-up",
                       "review-7@webcal.example | 2024-06-12 18:00 | 2024-06-12 19:00 | Design review"};
    // A whole day ends at the midnight after it, so May 1st finishes on 2024-05-02 00:00. The
    // doubled backslashes are C++ escapes; the text expected in the task has two before "server"
    // and one before "share".
    QTest::newRow("mail client: folding, escapes, all-day, DURATION")
        << "mailclient-export.ics" << 0 << 0 << QStringList()
        << QStringList{"4f1c2a9e-1111-4b7a-9c1d-a1b2c3d4e5f6 | 2024-03-14 14:00 | 2024-03-14 15:30 | "
                       "Quarterly planning; budget, staffing and the \\\\server\\share move",
                       "holiday-2024-05-01@mail.example | 2024-05-01 00:00 | 2024-05-02 00:00 | Labour Day",
                       "trip-2024@mail.example | 2024-07-15 00:00 | 2024-07-20 00:00 | Trip to the coast"};
    QTest::newRow("web calendar: empty DESCRIPTION, LOCATION and CLASS")
        << "webcal-empty-properties.ics" << 0 << 0 << QStringList()
        << QStringList{"0a1b2c3d4e5f@webcal.example | 2024-12-16 09:00 | 2024-12-16 10:00 | Dentist",
                       "9f8e7d6c5b4a@webcal.example | 2024-12-18 18:00 | 2024-12-18 19:30 | Concert"};
    QTest::newRow("Exchange: Windows zone names, a VTIMEZONE missing")
        << "exchange-windows-zones.ics" << 0 << 0 << QStringList()
        << QStringList{"040000008200E00074C5B7101A82E00800000000D0E1A6C1F3A4DA01000000000000000010000000B2B4C9D1E2F3A4B5C6D7E8F90A1B2C3D"
                       " | 2024-12-17 10:00 | 2024-12-17 11:30 | Budget review",
                       "040000008200E00074C5B7101A82E00800000000A1B2C3D4E5F6A7B8000000000000000010000000C0FFEE00C0FFEE00C0FFEE00C0FFEE00"
                       " | 2024-12-18 23:00 | 2024-12-18 23:30 | Call with Sydney",
                       "040000008200E00074C5B7101A82E00800000000F00DF00DF00DF00D000000000000000010000000BEEFBEEFBEEFBEEFBEEFBEEFBEEFBEEF"
                       " | 2024-12-19 15:00 | 2024-12-19 16:00 | New York office hours"};
    // "thesecond" is meant: unfolding removes the line break and the one TAB after it, and puts no
    // space in their place. A reader that turned the TAB into a space would fail this row.
    QTest::newRow("old desktop calendar: bare CR, lower case, TAB folding, seconds")
        << "desktop-bare-cr.ics" << 0 << 0 << QStringList()
        << QStringList{"D3B1F0A2-7C44-4E0B-9A51-2B7F3C9E1D11 | 2024-12-20 14:30 | 2024-12-20 15:30 | Year-end wrap-up with the "
                       "whole team in the large meeting room on thesecond floor"};
    // To-dos and journals become no tasks, but they are counted, so the report can say what was
    // left out: two and one here, beside the two events that are added.
    QTest::newRow("phone: floating times, VTODO, VJOURNAL, RRULE")
        << "phone-export.ics" << 2 << 1 << QStringList()
        << QStringList{"20240401T101010-2@phone.example | 2024-03-20 00:00 | 2024-03-21 00:00 | Mum's birthday",
                       "20240401T101010-1@phone.example | 2024-04-05 08:30 | 2024-04-05 09:15 | Dentist"};
}

void TestIcsImport::importsExporterStyles()
{
    QFETCH(QString, file);
    QFETCH(int, todos);
    QFETCH(int, journals);
    QFETCH(QStringList, unreadableRules);
    QFETCH(QStringList, tasks);

    CalendarStore store(path("calendar"));
    const ImportReport report = store.importFile(QStringLiteral(TOLMECA_TEST_DATA "/") + file);
    QCOMPARE(report.added, tasks.size());
    QCOMPARE(report.replaced, 0);
    QCOMPARE(report.notNewer, 0);
    QCOMPARE(report.todosSkipped, todos);
    QCOMPARE(report.journalsSkipped, journals);
    QCOMPARE(report.unreadableRules, unreadableRules);
    QCOMPARE(describe(store.all()), tasks);

    // Importing the same file again must change nothing. Each event meets its own stored version,
    // which is neither older nor newer, so all of them count as notNewer and the store keeps its
    // size.
    const ImportReport again = store.importFile(QStringLiteral(TOLMECA_TEST_DATA "/") + file);
    QCOMPARE(again.added, 0);
    QCOMPARE(again.notNewer, tasks.size());
    QCOMPARE(store.count(), tasks.size());
}

void TestIcsImport::keepsEscapedAndFoldedText()
{
    CalendarStore store(path("calendar"));
    store.importFile(QStringLiteral(TOLMECA_TEST_DATA "/mailclient-export.ics"));
    const TaskRecord planning = *store.find(QStringLiteral("4f1c2a9e-1111-4b7a-9c1d-a1b2c3d4e5f6"));
    QCOMPARE(planning.place, QStringLiteral("Conference room \"Oak\", 2nd floor"));
    // Covers three things at once: escaped line breaks become real ones, with two in a row giving
    // an empty line; Greek and Japanese text survives; and the long sentence comes back joined,
    // with its spaces intact.
    QCOMPARE(planning.notes, QStringLiteral("Bring the numbers.\nCall-in: +49 30 1234567\n\nΠρόγραμμα: συζήτηση "
                                            "προϋπολογισμού — 予算の議論 — and a very long line that the mail client "
                                            "folded over several physical lines."));
    store.importFile(QStringLiteral(TOLMECA_TEST_DATA "/webcal-export.ics"));
    const TaskRecord review = *store.find(QStringLiteral("review-7@webcal.example"));
    QCOMPARE(review.notes, QStringLiteral("Agenda:\n1. Mock-ups\n2. Budget, risks"));
    QVERIFY(review.isPrivate);
    QCOMPARE(review.priority, PriorityHigh);
}

// Folding counts octets, and simple writers cut a character's UTF-8 bytes
// apart; unfolding joins them again.
void TestIcsImport::foldInsideACharacter()
{
    CalendarStore store(path("calendar"));
    // The UTF-8 form of the accented letter is C3 A9, and the text holds C3, CR LF, a space, then
    // A9. The lines must be joined as bytes before decoding, because neither half is valid UTF-8
    // alone. The space after the A9 escape also ends it for the C++ compiler, which would
    // otherwise take a following hex digit into the number.
    store.importCalendar(calendar("BEGIN:VEVENT\nUID:fold@test\nDTSTART:20240610T090000Z\nSUMMARY:Caf\xc3\n \xa9 au lait\nEND:VEVENT\n"));
    QCOMPARE(store.find(QStringLiteral("fold@test"))->description, QStringLiteral("Caf\u00e9 au lait"));
}

// Each incoming version meets a stored one with SEQUENCE 2 and LAST-MODIFIED 2024-05-01. SEQUENCE
// decides first, and LAST-MODIFIED counts only when the sequences are equal: SEQUENCE 1 loses even
// with a date in 2025. A tie, or no LAST-MODIFIED at all, keeps the stored version.
void TestIcsImport::newerVersionReplaces_data()
{
    QTest::addColumn<QByteArray>("incoming");
    QTest::addColumn<bool>("replaces");

    QTest::newRow("higher SEQUENCE") << versionOf("3", "20240101T000000Z", "New") << true;
    QTest::newRow("lower SEQUENCE, later LAST-MODIFIED") << versionOf("1", "20250101T000000Z", "New") << false;
    QTest::newRow("same SEQUENCE, later LAST-MODIFIED") << versionOf("2", "20240601T000000Z", "New") << true;
    QTest::newRow("same SEQUENCE, same LAST-MODIFIED") << versionOf("2", "20240501T000000Z", "New") << false;
    QTest::newRow("same SEQUENCE, earlier LAST-MODIFIED") << versionOf("2", "20240401T000000Z", "New") << false;
    QTest::newRow("same SEQUENCE, no LAST-MODIFIED") << versionOf("2", "", "New") << false;
}

void TestIcsImport::newerVersionReplaces()
{
    QFETCH(QByteArray, incoming);
    QFETCH(bool, replaces);

    CalendarStore store(path("calendar"));
    QCOMPARE(store.importCalendar(versionOf("2", "20240501T000000Z", "Old")).added, 1);
    const ImportReport report = store.importCalendar(incoming);
    // An event that is already stored counts as either replaced or notNewer, so the two
    // expectations are opposites. The description then shows which version is really in the store,
    // whatever the report says.
    QCOMPARE(report.replaced, replaces ? 1 : 0);
    QCOMPARE(report.notNewer, replaces ? 0 : 1);
    QCOMPARE(store.find(QStringLiteral("v@test"))->description, replaces ? QStringLiteral("New") : QStringLiteral("Old"));
}

// In each row added, replaced and notNewer sum to the 250 events of the file. keptNewer is the
// number of stored events at SEQUENCE 2, which must survive the import; it differs from notNewer
// in the last row, where the stored events are equal and not newer.
void TestIcsImport::largeImportAmongStoredTasks_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("replaced");
    QTest::addColumn<int>("notNewer");
    QTest::addColumn<int>("keptNewer");

    // The file holds events 0 to 249 at SEQUENCE 1.
    QTest::newRow("none stored") << QByteArray() << 250 << 0 << 0 << 0;
    QTest::newRow("an older one among the first hundred") << numberedEvents(42, 1, "0") << 249 << 1 << 0 << 0;
    QTest::newRow("a newer one in the last, short part") << numberedEvents(240, 1, "2") << 249 << 0 << 1 << 1;
    // Events 0 and 249 are stored at SEQUENCE 0 and get replaced, while 150 is stored at SEQUENCE
    // 2 and stays, so 250 - 3 = 247 are added. The first and last events of the file are among
    // them, to catch a slip at either end.
    QTest::newRow("older and newer ones in every part")
        << numberedEvents(0, 1, "0") + numberedEvents(150, 1, "2") + numberedEvents(249, 1, "0") << 247 << 2 << 1 << 1;
    QTest::newRow("all of them, as new") << numberedEvents(0, 250, "1") << 0 << 0 << 250 << 0;
}

void TestIcsImport::largeImportAmongStoredTasks()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, added);
    QFETCH(int, replaced);
    QFETCH(int, notNewer);
    QFETCH(int, keptNewer);

    CalendarStore store(path("calendar"));
    // In the first row nothing is stored, and the store is left untouched instead of being given a
    // calendar without events.
    if (!stored.isEmpty())
        store.importCalendar(calendar(stored));
    const ImportReport report = store.importCalendar(calendar(numberedEvents(0, 250, "1")));
    QCOMPARE(report.added, added);
    QCOMPARE(report.replaced, replaced);
    QCOMPARE(report.notNewer, notNewer);
    // The totals in the report could be right with the wrong events replaced, so the tasks
    // themselves are checked. The result must be the 250 events without gaps or doubles, each at
    // the index of its number.
    const std::vector<TaskRecord> tasks = store.all();
    QCOMPARE(int(tasks.size()), 250);
    int newer = 0;
    for (int i = 0; i < 250; ++i) {
        const TaskRecord& task = tasks[std::size_t(i)];
        QCOMPARE(task.uid, QStringLiteral("n%1@test").arg(i));
        QCOMPARE(task.description, QStringLiteral("Number %1").arg(i));
        // SEQUENCE 1 comes from the file and 2 from a newer stored event. A 0 would mean that an
        // older stored event had not been replaced.
        QVERIFY2(task.sequence == 1 || task.sequence == 2, qPrintable(task.uid));
        newer += task.sequence == 2 ? 1 : 0;
    }
    QCOMPARE(newer, keptNewer);
}

// Each row is one event with the UID m@test and at most one kind of Mend. The test compares the
// counts of all kinds, so a row that needed two kinds could not be written with this table.
void TestIcsImport::readsWhatWritersGetWrong_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("task"); // start | finish | description | place, local times
    QTest::addColumn<int>("mend");      // the one kind of Mend the import reports, or -1

    // The given lines go between the UID and the END of the event, so a row can close the event
    // itself and begin another, as the override row does. Line ends are replaced last, over the
    // whole text, so the header gets the same ones as the row's lines.
    const auto event = [](const QByteArray& lines, const QByteArray& lineEnd = "\r\n") {
        QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Test//EN\nBEGIN:VEVENT\nUID:m@test\n" + lines
                          + "END:VEVENT\nEND:VCALENDAR\n";
        return text.replace("\n", lineEnd);
    };
    const QByteArray at9 = "DTSTART:20240610T070000Z\nDTEND:20240610T080000Z\nSUMMARY:Call\n";
    // The test compares this value with the index of each kind. No index is -1, so all counts must
    // then be zero.
    const int none = -1;
    // Three properties are empty, yet the expected count is 1: the report counts events that
    // needed a kind of mending, not properties.
    QTest::newRow("empty LOCATION, DESCRIPTION and CLASS")
        << event(at9 + "LOCATION:\nDESCRIPTION:\nCLASS:\n") << "2024-06-10 09:00 | 2024-06-10 10:00 | Call | " << int(Mend::EmptyProperty);
    QTest::newRow("empty property with parameters")
        << event(at9 + "LOCATION;LANGUAGE=en-US:\n") << "2024-06-10 09:00 | 2024-06-10 10:00 | Call | " << int(Mend::EmptyProperty);
    // The override's empty LOCATION is mended and counted, but the task shows the place and the
    // start of the main event: "Here" at 09:00, not the override's 11:00.
    QTest::newRow("empty property in an override")
        << event(at9 + "RRULE:FREQ=DAILY;COUNT=3\nLOCATION:Here\nEND:VEVENT\nBEGIN:VEVENT\nUID:m@test\n"
                       "RECURRENCE-ID:20240611T070000Z\nDTSTART:20240611T090000Z\nLOCATION:\n")
        << "2024-06-10 09:00 | 2024-06-10 10:00 | Call | Here" << int(Mend::EmptyProperty);
    QTest::newRow("unreadable LAST-MODIFIED")
        << event(at9 + "LAST-MODIFIED:last week\nLOCATION:Here\n") << "2024-06-10 09:00 | 2024-06-10 10:00 | Call | Here" << int(Mend::UnreadableProperty);
    // February 30th as an end is dropped, and the event is read as if it had none: it finishes
    // when it starts. The same date in DTSTART refuses the whole import, as
    // refusesMalformed_data() shows, because an event can do without an end but not without a
    // start.
    QTest::newRow("unreadable DTEND")
        << event("DTSTART:20240610T070000Z\nDTEND:20240230T080000Z\nSUMMARY:Call\n") << "2024-06-10 09:00 | 2024-06-10 09:00 | Call | "
        << int(Mend::UnreadableProperty);
    // New York is at UTC-4 in June, so 09:00 there is 13:00Z and 15:00 in Berlin. The zone's name
    // is enough to find its rules, but the absent VTIMEZONE is still reported.
    QTest::newRow("IANA zone without its VTIMEZONE")
        << event("DTSTART;TZID=America/New_York:20240610T090000\nDTEND;TZID=America/New_York:20240610T100000\nSUMMARY:Call\n")
        << "2024-06-10 15:00 | 2024-06-10 16:00 | Call | " << int(Mend::ZoneNotDefined);
    QTest::newRow("Windows zone ID")
        << event("DTSTART;TZID=W. Europe Standard Time:20240610T090000\nDURATION:PT1H\nSUMMARY:Call\n")
        << "2024-06-10 09:00 | 2024-06-10 10:00 | Call | " << int(Mend::ZoneRenamed);
    QTest::newRow("Windows zone ID, quoted")
        << event("DTSTART;TZID=\"Tokyo Standard Time\":20240610T090000\nDURATION:PT1H\nSUMMARY:Call\n")
        << "2024-06-10 02:00 | 2024-06-10 03:00 | Call | " << int(Mend::ZoneRenamed);
    // The quotes protect the colon in "+10:00", which would otherwise end the parameters and begin
    // the value. In June 09:00 in Sydney is 23:00Z of the day before, hence 01:00 in Berlin.
    QTest::newRow("Windows display name, quoted")
        << event("DTSTART;TZID=\"(UTC+10:00) Canberra, Melbourne, Sydney\":20240610T090000\nDURATION:PT1H\nSUMMARY:Call\n")
        << "2024-06-10 01:00 | 2024-06-10 02:00 | Call | " << int(Mend::ZoneRenamed);
    // Without quotes the commas would normally separate several parameter values. The name must
    // still be read as one, up to the colon, and give the same time as the quoted row.
    QTest::newRow("Windows display name, unquoted")
        << event("DTSTART;TZID=Canberra, Melbourne, Sydney:20240610T090000\nDURATION:PT1H\nSUMMARY:Call\n")
        << "2024-06-10 01:00 | 2024-06-10 02:00 | Call | " << int(Mend::ZoneRenamed);
    // The offset in a display name is the one for winter. Taken literally, -05:00 would give
    // 14:00Z and 16:00 in Berlin; the zone's own rules have daylight saving in June, so 15:00 is
    // right.
    QTest::newRow("Windows display name of a region")
        << event("DTSTART;TZID=\"(UTC-05:00) Eastern Time (US & Canada)\":20240610T090000\nDURATION:PT1H\nSUMMARY:Call\n")
        << "2024-06-10 15:00 | 2024-06-10 16:00 | Call | " << int(Mend::ZoneRenamed);
    // The name says UTC+8, which makes 09:00 into 01:00Z and 03:00 in Berlin. The IANA zone of
    // Urumqi is at UTC+6 and would give 05:00, so picking a zone by the first city alone fails
    // here.
    QTest::newRow("display name whose first city has another offset")
        << event("DTSTART;TZID=\"(UTC+08:00) Urumqi, Perth\":20240610T090000\nDURATION:PT1H\nSUMMARY:Call\n")
        << "2024-06-10 03:00 | 2024-06-10 04:00 | Call | " << int(Mend::ZoneRenamed);
    QTest::newRow("unknown zone, read as local time")
        << event("DTSTART;TZID=Mars/Olympus:20240610T090000\nDURATION:PT1H\nSUMMARY:Call\n")
        << "2024-06-10 09:00 | 2024-06-10 10:00 | Call | " << int(Mend::ZoneUnknown);
    // DTEND gives 10:00, while DURATION would give 12:00, so the finish shows which of the two was
    // used.
    QTest::newRow("DTEND and DURATION: DTEND counts")
        << event("DTSTART:20240610T070000Z\nDTEND:20240610T080000Z\nDURATION:PT3H\nSUMMARY:Call\n")
        << "2024-06-10 09:00 | 2024-06-10 10:00 | Call | " << int(Mend::EndAndDuration);
    QTest::newRow("DTEND before DTSTART")
        << event("DTSTART:20240610T070000Z\nDTEND:20240610T060000Z\nSUMMARY:Call\n") << "2024-06-10 09:00 | 2024-06-10 09:00 | Call | "
        << int(Mend::EndBeforeStart);
    QTest::newRow("negative DURATION")
        << event("DTSTART:20240610T070000Z\nDURATION:-PT1H\nSUMMARY:Call\n") << "2024-06-10 09:00 | 2024-06-10 09:00 | Call | "
        << int(Mend::EndBeforeStart);
    // A timed event whose end comes too early shrinks to no length, but an all-day one still
    // covers its first day, so it finishes at the next midnight.
    QTest::newRow("all-day DTEND before DTSTART")
        << event("DTSTART;VALUE=DATE:20240610\nDTEND;VALUE=DATE:20240609\nSUMMARY:Call\n")
        << "2024-06-10 00:00 | 2024-06-11 00:00 | Call | " << int(Mend::EndBeforeStart);
    QTest::newRow("neither DTEND nor DURATION")
        << event("DTSTART:20240610T070000Z\nSUMMARY:Call\n") << "2024-06-10 09:00 | 2024-06-10 09:00 | Call | " << none;
    QTest::newRow("DTSTART with seconds")
        << event("DTSTART:20240610T070030Z\nDTEND:20240610T080000Z\nSUMMARY:Call\n") << "2024-06-10 09:00:30 | 2024-06-10 10:00 | Call | "
        << none;
    QTest::newRow("UNTIL a date-time for a DATE DTSTART")
        << event("DTSTART;VALUE=DATE:20240610\nRRULE:FREQ=WEEKLY;UNTIL=20240701T000000Z\nSUMMARY:Call\n")
        << "2024-06-10 00:00 | 2024-06-11 00:00 | Call | " << none;
    // The one Mend comes from the Berlin zone, which has no VTIMEZONE here. The UNTIL in another
    // form than DTSTART is accepted without a report, as in the row before.
    QTest::newRow("UNTIL a date for a zoned DTSTART")
        << event("DTSTART;TZID=Europe/Berlin:20240610T090000\nDURATION:PT1H\nRRULE:FREQ=WEEKLY;UNTIL=20240701\nSUMMARY:Call\n")
        << "2024-06-10 09:00 | 2024-06-10 10:00 | Call | " << int(Mend::ZoneNotDefined);
    QTest::newRow("bare LF line ends") << event(at9, "\n") << "2024-06-10 09:00 | 2024-06-10 10:00 | Call | " << none;
    // Bare CR line ends are no kind of Mend, so none is expected. The report has a flag of its own
    // for them, bareCarriageReturns, which reportsWhatWasMended() checks.
    QTest::newRow("bare CR line ends") << event(at9 + "LOCATION:Room\n 4\n", "\r") << "2024-06-10 09:00 | 2024-06-10 10:00 | Call | Room4"
                                       << none;
    QTest::newRow("CR CR LF line ends") << event(at9, "\r\r\n") << "2024-06-10 09:00 | 2024-06-10 10:00 | Call | " << none;
    QTest::newRow("TAB folding") << event(at9 + "LOCATION:Room\n\t4\n") << "2024-06-10 09:00 | 2024-06-10 10:00 | Call | Room4" << none;
    QTest::newRow("blank lines") << event("\n" + at9 + "\nLOCATION:Room 4\n\n") << "2024-06-10 09:00 | 2024-06-10 10:00 | Call | Room 4"
                                 << none;
    QTest::newRow("lower-case names")
        << QByteArray("begin:vcalendar\r\nversion:2.0\r\nbegin:vevent\r\nuid:m@test\r\ndtstart;value=date-time:20240610T070000Z\r\n"
                      "dtend:20240610T080000Z\r\nsummary:Call\r\nlocation:Room 4\r\nend:vevent\r\nend:vcalendar\r\n")
        << "2024-06-10 09:00 | 2024-06-10 10:00 | Call | Room 4" << none;
    // Times without a zone are read in the zone that the calendar names, not in local time: 09:00
    // in New York is 15:00 here. In the next row that zone goes by its Windows name, which is
    // still reported only as FloatingInCalendarZone and not as ZoneRenamed too.
    QTest::newRow("floating times in a calendar with X-WR-TIMEZONE")
        << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nX-WR-TIMEZONE:America/New_York\r\nBEGIN:VEVENT\r\n"
                      "UID:m@test\r\nDTSTART:20240610T090000\r\nDTEND:20240610T100000\r\nSUMMARY:Call\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        << "2024-06-10 15:00 | 2024-06-10 16:00 | Call | " << int(Mend::FloatingInCalendarZone);
    QTest::newRow("X-WR-TIMEZONE by its Windows name")
        << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nX-WR-TIMEZONE:Tokyo Standard Time\r\nBEGIN:VEVENT\r\n"
                      "UID:m@test\r\nDTSTART:20240610T090000\r\nDURATION:PT1H\r\nSUMMARY:Call\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        << "2024-06-10 02:00 | 2024-06-10 03:00 | Call | " << int(Mend::FloatingInCalendarZone);
    // replace() changes the array it is called on and at9 is const, so a copy is taken first.
    QTest::newRow("no VERSION or PRODID")
        << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:m@test\r\n" + QByteArray(at9).replace("\n", "\r\n") + "END:VEVENT\r\nEND:VCALENDAR\r\n")
        << "2024-06-10 09:00 | 2024-06-10 10:00 | Call | " << none;
    // Each repeat is 6 octets, since the accented letter takes two, so 50 make 300 before the last
    // space is trimmed. That is far beyond the 75 octets at which writers should fold, and the
    // line must come through whole.
    QTest::newRow("line of 300 octets, not folded")
        << event(at9 + "LOCATION:" + QByteArray("Caf\xc3\xa9 ").repeated(50).trimmed() + "\n")
        << "2024-06-10 09:00 | 2024-06-10 10:00 | Call | " + QString::fromUtf8(QByteArray("Caf\xc3\xa9 ").repeated(50).trimmed()) << none;
}

void TestIcsImport::readsWhatWritersGetWrong()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, task);
    QFETCH(int, mend);

    CalendarStore store(path("calendar"));
    const ImportReport report = store.importCalendar(text);
    QCOMPARE(report.added, 1);
    for (std::size_t kind = 0; kind < MendKinds; ++kind)
        QCOMPARE(report.mended.counts[kind], int(kind) == mend ? 1 : 0);
    const TaskRecord stored = *store.find(QStringLiteral("m@test"));
    // Seconds are shown only when they are not zero, so most rows can leave them out, while the
    // row with DTSTART at 07:00:30Z still proves that they are kept.
    const auto time = [](const QDateTime& t) { return t.toString(t.time().second() ? "yyyy-MM-dd HH:mm:ss" : "yyyy-MM-dd HH:mm"); };
    QCOMPARE(QStringLiteral("%1 | %2 | %3 | %4").arg(time(stored.start), time(stored.finish), stored.description, stored.place), task);
}

// The position in counts is the number of the Mend kind, and the comparison includes the length,
// so a new kind needs one more entry in each row. A renamed zone is listed as the name in the file
// and the zone used for it; a zone that only lacked its definition is listed by name alone.
void TestIcsImport::reportsWhatWasMended_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("bareCarriageReturns");
    QTest::addColumn<QList<int>>("counts"); // events of each kind of Mend
    QTest::addColumn<QStringList>("zones");   // how the zones were read, of all kinds

    QTest::newRow("web calendar") << "webcal-empty-properties.ics" << false << QList<int>{2, 0, 0, 0, 0, 0, 0, 0} << QStringList{};
    QTest::newRow("Exchange") << "exchange-windows-zones.ics" << false << QList<int>{1, 0, 0, 2, 0, 0, 0, 0}
                              << QStringList{"\"(UTC+10:00) Canberra, Melbourne, Sydney\" as Australia/Melbourne",
                                             "\"Eastern Standard Time\" as America/New_York"};
    QTest::newRow("old desktop calendar") << "desktop-bare-cr.ics" << true << QList<int>{0, 0, 1, 0, 0, 0, 0, 0} << QStringList{"Europe/Berlin"};
    QTest::newRow("a file that needs nothing mended") << "mailclient-export.ics" << false << QList<int>{0, 0, 0, 0, 0, 0, 0, 0} << QStringList{};
}

void TestIcsImport::reportsWhatWasMended()
{
    QFETCH(QString, file);
    QFETCH(bool, bareCarriageReturns);
    QFETCH(QList<int>, counts);
    QFETCH(QStringList, zones);

    CalendarStore store(path("calendar"));
    const ImportReport report = store.importFile(QStringLiteral(TOLMECA_TEST_DATA "/") + file);
    QCOMPARE(report.bareCarriageReturns, bareCarriageReturns);
    QCOMPARE(QList<int>(report.mended.counts.begin(), report.mended.counts.end()), counts);
    QStringList read;
    // The zones are kept in one list per kind. They are joined in order of kind, so the expected
    // list must follow that order too.
    for (const QStringList& kind : report.mended.zones)
        read += kind;
    QCOMPARE(read, zones);
}

// Reading a text leniently must not change it: another program may rely on
// what this one leaves out, and the stored event reads the same again.
void TestIcsImport::mendedEventKeepsItsText()
{
    const QByteArray original = testData(QStringLiteral("exchange-windows-zones.ics"));
    CalendarStore store(path("calendar"));
    store.importCalendar(original);
    const std::vector<TaskRecord> tasks = store.all();
    // Each stored line must occur in the imported file, which catches a property that was
    // rewritten or invented. The lines around the event are left out because the store may write
    // its own there. A line that was lost would not be noticed in this loop, only by the checks
    // after it.
    for (const TaskRecord& task : tasks)
        for (const QString& line : contentLines(task.component))
            if (!line.startsWith(QLatin1String("BEGIN:VCALENDAR")) && !line.startsWith(QLatin1String("END:VCALENDAR"))
                && !line.startsWith(QLatin1String("VERSION")) && !line.startsWith(QLatin1String("PRODID")))
                QVERIFY2(contentLines(QString::fromUtf8(original)).contains(line), qPrintable(line));
    const auto review = std::find_if(tasks.begin(), tasks.end(), [](const TaskRecord& t) { return t.description == u"Budget review"; });
    // The empty LOCATION was mended for reading, yet it must still stand in the stored text with
    // its parameter. The first half of the condition keeps the second from reading past the end
    // when the event is not found.
    QVERIFY(review != tasks.end() && review->component.contains(QLatin1String("LOCATION;LANGUAGE=en-US:\r\n")));

    store.exportFile(path("out.ics"));
    CalendarStore again(path("again"));
    const ImportReport report = again.importFile(path("out.ics"));
    // The exported file must need the same mending again: two renamed zones show that the Windows
    // names went out as they came in, and not the IANA names used to read them.
    QCOMPARE(report.mended[Mend::ZoneRenamed], 2);
    QCOMPARE(describe(again.all()), describe(tasks));
}

void TestIcsImport::refusesMalformed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");

    const auto event = [](const QByteArray& lines) {
        return "BEGIN:VEVENT\nUID:bad@test\nDTSTAMP:20240101T000000Z\n" + lines + "END:VEVENT\n";
    };
    // Line numbers count from the calendar's first line; the good event takes lines 4-10.
    QTest::newRow("plain text") << QByteArray("Dear Ann,\nsee you Monday.\n") << "line 1: not an iCalendar content line";
    QTest::newRow("empty") << QByteArray("\r\n") << "the text is empty";
    QTest::newRow("other format") << QByteArray("BEGIN:VCARD\nFN:Ann\nEND:VCARD\n") << "line 1: expected BEGIN:VCALENDAR";
    const QByteArray whole = calendar(GoodEvent + event("DTSTART:20240610T090000Z\n"));
    // The last END:VEVENT closes the second event, so the cut removes that line and the
    // END:VCALENDAR after it. The message names the line where the open event began, as the end of
    // the text would tell the user little.
    QTest::newRow("cut short") << whole.left(whole.lastIndexOf("END:VEVENT"))
                               << "ends inside the VEVENT begun on line 11";
    QTest::newRow("folded line without its space")
        << calendar(GoodEvent + event("DTSTART:20240610T090000Z\nDESCRIPTION:a long line\nthat lost its fold\n"))
        << "line 16: not an iCalendar content line";
    QTest::newRow("fold before any line") << " BEGIN:VCALENDAR\r\n" + calendar(GoodEvent) << "line 1: a folded line continues nothing";
    QTest::newRow("END of the wrong component")
        << calendar(GoodEvent + "BEGIN:VEVENT\nUID:x\nEND:VTODO\n") << "line 13: END:VTODO does not close BEGIN:VEVENT of line 11";
    QTest::newRow("text after the calendar") << calendar(GoodEvent) + "trailing words\r\n" << "line 12: not an iCalendar content line";
    // A value in the right form that names no real day or hour gets this message. A value that is
    // no date at all, such as "tomorrow", gets the other one below.
    QTest::newRow("February 30th") << calendar(GoodEvent + event("DTSTART:20240230T090000Z\n"))
                                   << "line 14: DTSTART is not a valid date";
    QTest::newRow("hour 25") << calendar(GoodEvent + event("DTSTART:20240210T250000Z\n")) << "line 14: DTSTART is not a valid date";
    QTest::newRow("unreadable date") << calendar(GoodEvent + event("DTSTART:tomorrow\n"))
                                     << "line 14: Can't parse as DATE-TIME value in DTSTART property";
    // There is no line to point at for a property that is absent, so the message gives the line of
    // the event's BEGIN. The row without a UID does the same.
    QTest::newRow("no DTSTART") << calendar(GoodEvent + event("SUMMARY:When?\n")) << "line 11: the event has no DTSTART";
    QTest::newRow("empty DTSTART") << calendar(GoodEvent + event("DTSTART:\nLOCATION:\n")) << "line 14: DTSTART has no value";
    QTest::newRow("override without a readable DTSTART")
        << calendar(GoodEvent + event("DTSTART:20240610T090000Z\n")
                    + "BEGIN:VEVENT\nUID:bad@test\nRECURRENCE-ID:20240617T090000Z\nDTSTART:soon\nEND:VEVENT\n")
        << "line 19: Can't parse as DATE-TIME value in DTSTART property";
    QTest::newRow("no UID") << calendar(GoodEvent + "BEGIN:VEVENT\nDTSTART:20240610T090000Z\nEND:VEVENT\n")
                            << "line 11: the VEVENT has no UID";
    QTest::newRow("UID twice") << calendar(GoodEvent + GoodEvent) << "line 11: a second event with the UID \"good@test\" (the first is on line 4)";
    QTest::newRow("not UTF-8") << calendar(GoodEvent + event("DTSTART:20240610T090000Z\nSUMMARY:caf\xe9\n"))
                               << "line 15: the text is not UTF-8";
    QTest::newRow("control characters") << calendar(GoodEvent + event("DTSTART:20240610T090000Z\nSUMMARY:a\x01z\n"))
                                        << "line 15: control characters";
    QTest::newRow("nested too deeply") << calendar(QByteArray("BEGIN:X-A\n").repeated(20)) << "line 19: components nested too deeply";
}

void TestIcsImport::refusesMalformed()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);

    CalendarStore store(path("calendar"));
    // The store is filled first, so that a refusal can be seen to leave existing tasks alone. Many
    // rows have a good event ahead of the bad one; it must not be stored either, so an import is
    // all or nothing.
    store.importFile(QStringLiteral(TOLMECA_TEST_DATA "/phone-export.ics"));
    const QStringList before = describe(store.all());
    try {
        store.importCalendar(text);
        QFAIL("malformed text was imported");
    } catch (const StoreError& error) {
        // Only a part of the message is compared, so the wording around it may change. The closing
        // sentence must stay, as it tells the user that no half of the file got in.
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        QVERIFY2(error.message().endsWith(QStringLiteral("Nothing was imported.")), qPrintable(error.message()));
    }
    QCOMPARE(describe(store.all()), before);
}

void TestIcsImport::refusesJunkFiles_data()
{
    QTest::addColumn<QString>("file"); // made by the test when it is not a path
    QTest::addColumn<QString>("message");

    QTest::newRow("50 MB of zeros") << "zeros" << "too large to be a calendar (50 MB; at most 16 MB)";
    // A device reports no useful size, so the limit has to hold while reading as well; otherwise
    // the import would never return. That is why this message says "more than" where the row
    // before can name the 50 MB.
    QTest::newRow("a device that never ends") << "/dev/zero" << "too large to be a calendar (more than 16 MB)";
    QTest::newRow("15 MB of random text") << "random" << "line 1: not an iCalendar content line";
    // The fault is in the last line, after 15 MB of good events, so none of those may have been
    // stored by the time it is found. The message quotes the broken line, and that is compared
    // instead of a line number.
    QTest::newRow("15 MB of events, the last line broken") << "events" << "not an iCalendar content line (broken line folding?): \"truncat";
}

void TestIcsImport::refusesJunkFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, message);

    // Below the limit of 16 MB, so the two generated texts get past the size check and reach the
    // parser.
    constexpr qint64 Size = 15 * 1024 * 1024;
    QByteArray bytes;
    if (file == u"random") {
        // The fixed seed gives the same bytes in each run. They lie between the space and the
        // tilde, so there is no line break among them and the whole file is one line.
        QRandomGenerator random(7);
        bytes.resize(Size);
        for (char& c : bytes)
            c = char(' ' + random.bounded(95));
    } else if (file == u"events") {
        bytes = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n";
        // Stops with the first event that reaches Size, so the text is longer than 15 MB by less
        // than one event and stays below the limit.
        for (int i = 0; bytes.size() < Size; ++i)
            bytes += "BEGIN:VEVENT\r\nUID:junk-" + QByteArray::number(i) + "@test\r\nDTSTART:20240610T090000Z\r\nSUMMARY:Event "
                     + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
        bytes += "truncat";
    }
    // The file for "zeros" is made without filling bytes, so it is asked for by name. For
    // "/dev/zero" neither condition holds, and the path from the row is imported as it is.
    if (file == u"zeros" || !bytes.isEmpty()) {
        QFile junk(path("junk.ics"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // Resizing makes a file of 50 MB that reads as zeros, without building that much in
        // memory. The file is closed at the end of this block, which writes out what is still
        // buffered before importFile() opens it.
        QVERIFY(file == u"zeros" ? junk.resize(50 * 1024 * 1024) : junk.write(bytes) == bytes.size());
        file = junk.fileName();
    }
    CalendarStore store(path("calendar"));
    store.importFile(QStringLiteral(TOLMECA_TEST_DATA "/phone-export.ics"));
    const QStringList before = describe(store.all());
    try {
        store.importFile(file);
        QFAIL("junk was imported");
    } catch (const StoreError& error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        QVERIFY2(error.message().endsWith(QStringLiteral("Nothing was imported.")), qPrintable(error.message()));
    }
    QCOMPARE(describe(store.all()), before);
}

void TestIcsImport::exportRoundTrip()
{
    const QStringList files{"webcal-export.ics", "mailclient-export.ics", "phone-export.ics"};
    QStringList foreignLines;
    std::vector<TaskRecord> original;
    {
        CalendarStore store(path("calendar"));
        for (const QString& file : files) {
            store.importFile(QStringLiteral(TOLMECA_TEST_DATA "/") + file);
            // Collects the event and zone lines of the source files, to check later that the
            // export still has each of them word for word.
            foreignLines += eventAndZoneLines(QString::fromUtf8(testData(file)));
        }
        // The comma, the semicolon and the backslash all have to be escaped in iCalendar text, as
        // does the line break in the notes. This task also carries a reminder and a type, which
        // have to survive the trip too.
        TaskRecord own = makeTask(QStringLiteral("Own, with; specials\\"), "2024-06-11 09:00", "2024-06-11 10:15");
        own.remindEvery = 5;
        own.type = TypeMeeting;
        own.notes = QStringLiteral("two\nlines");
        store.add(own);
        original = store.all();
        store.exportFile(path("out.ics"));
    }

    const QString exported = QString::fromUtf8(readBytes(path("out.ics")));
    const QStringList lines = contentLines(exported);
    QVERIFY(lines.contains(QStringLiteral("VERSION:2.0")));
    QVERIFY(lines.contains(QStringLiteral("PRODID:-//Tolmeca//Tolmeca Store//EN")));
    // A zone has to be defined once in the export: a missing definition leaves times unexplained,
    // and a repeated one would define the same TZID twice.
    for (const char* zone : {"TZID:America/New_York", "TZID:Central European Standard Time", "TZID:Europe/Berlin"})
        QCOMPARE(lines.count(QString::fromLatin1(zone)), 1);
    for (const QString& line : foreignLines)
        QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral(" is missing from the export")));

    // Reads the export with libical directly, so that a mistake the store made both in writing and
    // in reading would not go unseen.
    IcalComponentPtr parsed = parseWithLibical(exported.toUtf8().constData());
    QVERIFY(parsed);
    QVERIFY(!libicalError(parsed.get()).has_value());
    // An override is a VEVENT of its own in the file but not a task of its own, so the stand-up
    // from the web calendar makes one more.
    QCOMPARE(icalcomponent_count_components(parsed.get(), ICAL_VEVENT_COMPONENT), int(original.size()) + 1); // and the override

    CalendarStore again(path("again"));
    const ImportReport report = again.importFile(path("out.ics"));
    QCOMPARE(report.added, int(original.size()));
    const std::vector<TaskRecord> back = again.all();
    // A failed QCOMPARE returns from the test, so beyond this line both lists have the same length
    // and order, and the loop can pair them by index.
    QCOMPARE(describe(back), describe(original));
    for (std::size_t i = 0; i < back.size(); ++i) {
        QCOMPARE(back[i].notes, original[i].notes);
        QCOMPARE(back[i].place, original[i].place);
        QCOMPARE(back[i].remindEvery, original[i].remindEvery);
        QCOMPARE(back[i].type, original[i].type);
        QCOMPARE(back[i].isPrivate, original[i].isPrivate);
        QCOMPARE(back[i].recurring, original[i].recurring);
    }
}

// One task in summer and one in winter: 09:00 in Berlin is 07:00Z in July but 08:00Z in December.
// An export with one fixed offset would get one of them wrong, and one with bare local times would
// get both wrong in New York.
void TestIcsImport::exportedTimesMeanTheSameElsewhere()
{
    std::vector<TaskRecord> original;
    {
        CalendarStore store(path("calendar"));
        store.add(makeTask(QStringLiteral("Summer"), "2024-07-01 09:00", "2024-07-01 10:00"));
        store.add(makeTask(QStringLiteral("Winter"), "2024-12-02 09:00", "2024-12-02 10:00"));
        original = store.all();
        store.exportFile(path("out.ics"));
    }
    useTimeZone("America/New_York");
    CalendarStore elsewhere(path("elsewhere"));
    elsewhere.importFile(path("out.ics"));
    QList<QDateTime> read;
    // The times are turned to UTC while New York is still the zone of the process, since a local
    // QDateTime depends on the zone in force when it is converted.
    for (const TaskRecord& task : elsewhere.all())
        read << task.start.toUTC() << task.finish.toUTC();
    // Comes before the comparison for two reasons: the original times have to be converted in the
    // zone they were made in, and a failed QCOMPARE returns at once, which would leave the later
    // tests in New York.
    useTimeZone("Europe/Berlin");
    // The extra parentheses keep the commas in the braces from being taken as separators between
    // macro arguments.
    QCOMPARE(read, (QList<QDateTime>{original[0].start.toUTC(), original[0].finish.toUTC(), original[1].start.toUTC(),
                                     original[1].finish.toUTC()}));
}

void TestIcsImport::exportsRange()
{
    CalendarStore store(path("calendar"));
    store.importFile(QStringLiteral(TOLMECA_TEST_DATA "/mailclient-export.ics"));
    // The holiday starts exactly at the beginning of the range and must be in it, while the March
    // meeting and the July trip fall outside. The file is read into a separate store, so only what
    // was exported can turn up.
    store.exportFile(path("may.ics"), local("2024-05-01 00:00"), local("2024-06-01 00:00"));
    CalendarStore may(path("may"));
    may.importFile(path("may.ics"));
    QCOMPARE(describe(may.all()), QStringList{"holiday-2024-05-01@mail.example | 2024-05-01 00:00 | 2024-05-02 00:00 | Labour Day"});
}

// Tasks from other programs, moved here a day on, leave in an export as
// they came: whole days as dates, floating times floating, zoned times in
// their zone; read in another zone, each means what it meant here.
void TestIcsImport::movedTasksKeepTheirFormThroughExport()
{
    // The two flags are printed as 0 or 1, which is the form that the checks after the export look
    // for.
    const auto form = [](const TaskRecord& task) {
        return QStringLiteral("%1 all day %2, floating %3, zone %4").arg(task.description).arg(task.allDay).arg(task.floating).arg(task.zone);
    };
    // Whole days and floating times are the same on every clock; others the same instant.
    const auto when = [](const TaskRecord& task) {
        if (task.allDay || task.floating)
            return task.start.toString(Qt::ISODate) + u' ' + task.finish.toString(Qt::ISODate);
        return task.start.toUTC().toString(Qt::ISODate) + u' ' + task.finish.toUTC().toString(Qt::ISODate);
    };
    QStringList forms, times;
    {
        CalendarStore store(path("calendar"));
        for (const char* file : {"mailclient-export.ics", "phone-export.ics", "exchange-windows-zones.ics"})
            store.importFile(QStringLiteral(TOLMECA_TEST_DATA "/") + QLatin1String(file));
        for (TaskRecord task : store.all()) {
            // Recurring tasks stay where they are, but they are still exported and compared below.
            if (task.recurring)
                continue;
            task.start = task.start.addDays(1);
            task.finish = task.finish.addDays(1);
            store.update(task);
        }
        // Asks the store again instead of using the changed copies, so the expected values are
        // what update() really kept.
        for (const TaskRecord& task : store.all()) {
            forms << form(task);
            times << when(task);
        }
        store.exportFile(path("out.ics"));
    }
    // Makes sure that the files still supply a whole-day, a floating and a New York task. Without
    // these checks the comparison at the end would pass even if one of the forms no longer
    // occurred.
    QVERIFY(forms.join(u'\n').contains(QStringLiteral("all day 1")));
    QVERIFY(forms.join(u'\n').contains(QStringLiteral("floating 1")));
    QVERIFY(forms.join(u'\n').contains(QStringLiteral("zone America/New_York")));

    useTimeZone("America/New_York");
    CalendarStore elsewhere(path("elsewhere"));
    elsewhere.importFile(path("out.ics"));
    QStringList formsThere, timesThere;
    for (const TaskRecord& task : elsewhere.all()) {
        formsThere << form(task);
        timesThere << when(task);
    }
    // The lists were filled while New York was in force and are plain strings by now, so switching
    // back does not alter them. It has to happen before the comparisons, which return on failure.
    useTimeZone("Europe/Berlin");
    QCOMPARE(formsThere, forms);
    QCOMPARE(timesThere, times);
}

// The class has Q_OBJECT and is declared in a .cpp file, so the moc output must be included after
// it, or its meta-object code would be missing when linking.
TOLMECA_STORE_TEST_MAIN(TestIcsImport)
#include "tst_icsimport.moc"
