/*
 * Checks how recurring calendar entries expand into dated occurrences, first by calling
 * occurrencesIn() and lastEnd() on iCalendar text, then through CalendarStore and the reach column
 * it keeps for a series. ics(), berlinWeekly() and berlinOverride() build the text, and
 * described() turns the records found into lines that weekly(), with() and without() compose as
 * the expected result. Data rows vary the process's time zone, the series' zone and the queried
 * range separately. The process's zone is shared state: rows that need another one set it before
 * expanding, and cleanup() puts Berlin back.
 */
#include "CalendarStore.h"
#include "Occurrences.h"
#include "StoreSchema.h"
#include "StoreTestSupport.h"
#include "TaskMapping.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <optional>

using namespace tolmeca;

namespace {

// Generous: only there so that a rule that hangs fails instead of stalling the run.
constexpr qint64 HangGuardMs = 5000;

// In June this zone is at -0700, so 23:00 there is 06:00 UTC on the next day. The DATE UNTIL row
// of the store tests relies on that step over midnight.
const char* const LosAngelesZone = R"(BEGIN:VTIMEZONE
TZID:America/Los_Angeles
BEGIN:DAYLIGHT
TZOFFSETFROM:-0800
TZOFFSETTO:-0700
TZNAME:PDT
DTSTART:19700308T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU
END:DAYLIGHT
BEGIN:STANDARD
TZOFFSETFROM:-0700
TZOFFSETTO:-0800
TZNAME:PST
DTSTART:19701101T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU
END:STANDARD
END:VTIMEZONE
)";

// A calendar as a web calendar exports one: CRLF line ends, its own zones
// first, then the events.
QString ics(const QString& zonesAndEvents)
{
    QString text = QStringLiteral("BEGIN:VCALENDAR\nPRODID:-//Example Web Calendar//Calendar 70.9054//EN\nVERSION:2.0\n"
                                  "CALSCALE:GREGORIAN\nMETHOD:PUBLISH\nX-WR-CALNAME:Team\nX-WR-TIMEZONE:Europe/Berlin\n")
                   + zonesAndEvents + QStringLiteral("END:VCALENDAR\n");
    // Callers write bare LF, and this one pass turns them all into CRLF. Text that already had
    // CRLF would end up with a doubled CR.
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

// The team's Monday meeting, 9:00 to 10:00 in Berlin from 4 March 2024,
// with `more` lines in its VEVENT and `after` events after it.
QString berlinWeekly(const QString& rule, const QString& more = {}, const QString& after = {})
{
    // `rule` comes without a line end, because one is added after it, while `more` and `after`
    // must bring their own. `rule` may hold two RRULE lines joined by a line feed, as one
    // lastEnd() row does. The first start is 08:00 UTC, since Berlin is an hour ahead of UTC until
    // 31 March 2024 and two hours after that.
    return ics(QString::fromLatin1(BerlinZone) + QString::fromLatin1(NewYorkZone)
               + vevent(QStringLiteral("team-monday@webcal.example"),
                        QStringLiteral("CREATED:20240201T115000Z\nLAST-MODIFIED:20240201T120000Z\n"
                                       "DTSTART;TZID=Europe/Berlin:20240304T090000\nDTEND;TZID=Europe/Berlin:20240304T100000\n")
                            + rule + QStringLiteral("\nSUMMARY:Team meeting\nLOCATION:\nSTATUS:CONFIRMED\nTRANSP:OPAQUE\n"
                                                    "X-MOZ-GENERATION:3\n")
                            + more)
               + after);
}

QString berlinOverride(const QString& recurrenceId, const QString& lines)
{
    // The uid has to equal the one in berlinWeekly(), since uid and RECURRENCE-ID together tie an
    // override to its series. `recurrenceId` is the whole property without a line end; `lines`
    // must end with one.
    return vevent(QStringLiteral("team-monday@webcal.example"),
                  recurrenceId + u'\n' + lines + QStringLiteral("SEQUENCE:1\nX-MICROSOFT-CDO-BUSYSTATUS:BUSY\n"));
}

// Each occurrence as "start length", with its start on the clock of `zone`
// (the process's own when empty); an override adds its summary.
QStringList described(const std::vector<TaskRecord>& occurrences, const QByteArray& zone)
{
    QStringList lines;
    for (const TaskRecord& o : occurrences) {
        // Shown on a named zone's clock, the same instant gives the same line whatever zone the
        // process runs in, so a wrong offset shows up as a wrong hour. The length is in whole
        // minutes and is taken from the instants: 09:00 to 10:30 gives "90min".
        const QDateTime start = zone.isEmpty() ? o.start.toLocalTime() : o.start.toTimeZone(QTimeZone(zone));
        QString line = start.toString(QStringLiteral("yyyy-MM-dd HH:mm ")) + QString::number(o.start.secsTo(o.finish) / 60)
                       + QStringLiteral("min");
        if (o.changedAlone)
            line += QStringLiteral(" changed: ") + o.description;
        lines += line;
    }
    return lines;
}

// `count` starts a week apart from `first` ("yyyy-MM-dd"), each with `rest`
// (" HH:mm NNmin") after its date.
QStringList weekly(const char* first, int count, const char* rest)
{
    QStringList lines;
    // Steps calendar days and appends the time as text, so the clock time stays the same across a
    // daylight saving change. From 2024-03-04 with a count of 10, the last day is 4 March plus 63
    // days, 6 May.
    const QDate day = QDate::fromString(QString::fromLatin1(first), Qt::ISODate);
    for (int i = 0; i < count; ++i)
        lines += day.addDays(7 * i).toString(Qt::ISODate) + QString::fromLatin1(rest);
    return lines;
}

QStringList without(QStringList lines, const QStringList& gone)
{
    // A line that is not there stops the run, since a mistyped expectation would otherwise take
    // nothing out and go unnoticed. Just the first match is removed for each entry in `gone`.
    for (const QString& line : gone)
        if (!lines.removeOne(line))
            qFatal("no line %s to take out", qPrintable(line));
    return lines;
}

QStringList with(QStringList lines, const QStringList& more)
{
    lines += more;
    // The lines start with "yyyy-MM-dd HH:mm", so sorting them as text also sorts them by time,
    // which is the order the comparisons expect.
    lines.sort();
    return lines;
}

// From 4 March to 6 May 2024, with Berlin's change to summer time on 31 March between the fourth
// and the fifth. The clock says 09:00 on all ten, but in UTC the first four start at 08:00 and the
// other six at 07:00.
const QStringList TenMondays = weekly("2024-03-04", 10, " 09:00 60min");

// Runs SQL on the calendar file past the store.
} // namespace

// Qt Test runs init() and cleanup() around each data row, so a row starts with an empty directory
// of its own. The slots ending in _data fill the table for the slot of the same name without that
// ending.
class TestOccurrences : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void expansion_data();
    void expansion();
    void bounds_data();
    void bounds();
    void unreadableRuleKeepsTheTask();
    void lastEnd_data();
    void lastEnd();
    void reachColumn_data();
    void reachColumn();
    void storeListsEachOccurrenceAndRangeTheSeriesOnce();
    void storeFindsOccurrencesAwayFromTheSeriesStart_data();
    void storeFindsOccurrencesAwayFromTheSeriesStart();
    void seriesNotReadPastItsReach();
    void schemaFiveCalendarShowsItsSeries();

private:
    QString calendarPath() const { return m_dir->filePath(QStringLiteral("tasks.tolmeca")); }
    // Replaced by init() for each row, which deletes the directory before it. calendarPath()
    // dereferences it, so it must not be called before init() has run.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestOccurrences::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestOccurrences::cleanup()
{
    // Qt Test calls this after a failed row too. Several tests use local() without setting a zone,
    // and a row that left the process in Tokyo would shift their ranges and expectations.
    useTimeZone("Europe/Berlin");
}

void TestOccurrences::expansion_data()
{
    // The process's zone, the zone the text is written in and the zone the result is shown in are
    // kept apart here. An expansion that used the reader's offsets by mistake would pass with all
    // three on Berlin but fail with the process on Tokyo.
    QTest::addColumn<QByteArray>("processZone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QByteArray>("shownIn"); // empty: the process's zone
    QTest::addColumn<QStringList>("expected");

    const QByteArray berlin = "Europe/Berlin";
    const QByteArray newYork = "America/New_York";
    const QByteArray tokyo = "Asia/Tokyo";
    const QByteArray utc = "UTC";
    const QString tenMondays = QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=10");
    const QString noEnd = QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO");
    // This range holds all ten Mondays and the change on 31 March, so rows that use it compare the
    // complete series.
    const QDateTime march = at("Europe/Berlin", "2024-03-01 00:00");
    const QDateTime june = at("Europe/Berlin", "2024-06-01 00:00");

    // Weekly with COUNT.
    QTest::newRow("ten Mondays, no more")
        << berlin << berlinWeekly(tenMondays) << march << june << berlin << TenMondays;
    // The tenth Monday, 6 May, ends at 10:00, exactly where this range begins. The row therefore
    // checks two things: that COUNT stops the rule and that the touching end does not count as an
    // overlap.
    QTest::newRow("nothing after the tenth Monday")
        << berlin << berlinWeekly(tenMondays) << at("Europe/Berlin", "2024-05-06 10:00") << at("Europe/Berlin", "2025-01-01 00:00")
        << berlin << QStringList{};
    QTest::newRow("one Monday in the middle")
        << berlin << berlinWeekly(tenMondays) << at("Europe/Berlin", "2024-04-15 00:00") << at("Europe/Berlin", "2024-04-16 00:00")
        << berlin << QStringList{"2024-04-15 09:00 60min"};
    // 09:00 to 10:00 overlaps a range from 09:30, and the occurrence is reported with its real
    // start and length, not clipped to the range.
    QTest::newRow("an occurrence that began before the range reaches into it")
        << berlin << berlinWeekly(tenMondays) << at("Europe/Berlin", "2024-04-15 09:30") << at("Europe/Berlin", "2024-04-15 11:00")
        << berlin << QStringList{"2024-04-15 09:00 60min"};
    // Ranges are half open for an occurrence that has a length: it must end after `from`, so an
    // end at 10:00 is outside a range from 10:00.
    QTest::newRow("an occurrence ending where the range begins is out")
        << berlin << berlinWeekly(tenMondays) << at("Europe/Berlin", "2024-04-15 10:00") << at("Europe/Berlin", "2024-04-16 00:00")
        << berlin << QStringList{};

    // The series' own zone, whatever the process's.
    QTest::newRow("Berlin weekly across the March change, read in Tokyo")
        << tokyo << berlinWeekly(tenMondays) << march << june << berlin << TenMondays;
    // Shown in UTC, the step becomes visible: 09:00 in Berlin is 08:00 UTC up to 25 March and
    // 07:00 UTC from 1 April. Adding seven times 24 hours to the first start would keep 08:00
    // throughout.
    QTest::newRow("Berlin weekly across the March change, read in UTC")
        << utc << berlinWeekly(tenMondays) << march << june << utc
        << QStringList{"2024-03-04 08:00 60min", "2024-03-11 08:00 60min", "2024-03-18 08:00 60min", "2024-03-25 08:00 60min",
                       "2024-04-01 07:00 60min", "2024-04-08 07:00 60min", "2024-04-15 07:00 60min", "2024-04-22 07:00 60min",
                       "2024-04-29 07:00 60min", "2024-05-06 07:00 60min"};
    // The autumn step goes the other way: Berlin leaves summer time on 27 October 2024, so 21
    // October starts at 07:00 UTC and 28 October at 08:00 UTC. Without COUNT or UNTIL, the end of
    // the range is what stops the expansion.
    QTest::newRow("Berlin weekly without end across the October change, read in Tokyo")
        << tokyo << berlinWeekly(noEnd) << at("Europe/Berlin", "2024-10-14 00:00") << at("Europe/Berlin", "2024-11-12 00:00")
        << utc << QStringList{"2024-10-14 07:00 60min", "2024-10-21 07:00 60min", "2024-10-28 08:00 60min", "2024-11-04 08:00 60min",
                              "2024-11-11 08:00 60min"};
    const QString newYorkWeekly = ics(QString::fromLatin1(NewYorkZone)
                                      + vevent(QStringLiteral("standup@webcal.example"),
                                               QStringLiteral("DTSTART;TZID=America/New_York:20240226T090000\n"
                                                              "DTEND;TZID=America/New_York:20240226T093000\n"
                                                              "RRULE:FREQ=WEEKLY;BYDAY=MO\nSUMMARY:Stand-up\n"
                                                              "X-WEBCAL-CONFERENCE:https://meet.example.com/abc\n")));
    QTest::newRow("New York weekly across its March change, read in Tokyo")
        << tokyo << newYorkWeekly << at("America/New_York", "2024-03-01 00:00") << at("America/New_York", "2024-04-02 00:00") << newYork
        << weekly("2024-03-04", 5, " 09:00 30min");
    // New York changes on 10 March and Berlin on 31 March. The step from 14:00 to 13:00 UTC must
    // fall between 4 and 11 March; a step at 1 April would mean that the process's zone had been
    // used.
    QTest::newRow("New York weekly between the two March changes, read in Berlin")
        << berlin << newYorkWeekly << at("UTC", "2024-03-01 00:00") << at("UTC", "2024-04-02 00:00") << utc
        << QStringList{"2024-03-04 14:00 30min", "2024-03-11 13:00 30min", "2024-03-18 13:00 30min", "2024-03-25 13:00 30min",
                       "2024-04-01 13:00 30min"};
    // Berlin changes on 27 October and New York on 3 November, so 28 October must still be at
    // 13:00 UTC and 4 November is the first at 14:00 UTC.
    QTest::newRow("New York weekly across its November change, read in Berlin")
        << berlin << newYorkWeekly << at("UTC", "2024-10-21 00:00") << at("UTC", "2024-11-12 00:00") << utc
        << QStringList{"2024-10-21 13:00 30min", "2024-10-28 13:00 30min", "2024-11-04 14:00 30min", "2024-11-11 14:00 30min"};
    // A start without TZID or Z has no zone of its own and is read on the process's clock. With
    // the process in New York, 07:00 stays 07:00 across 10 March.
    QTest::newRow("floating weekly keeps the reader's clock across its change")
        << newYork
        << ics(vevent(QStringLiteral("gym@phone.example"), QStringLiteral("DTSTART:20240304T070000\nDTEND:20240304T080000\n"
                                                                          "RRULE:FREQ=WEEKLY;COUNT=3\nSUMMARY:Gym\n")))
        << at("America/New_York", "2024-03-01 00:00") << at("America/New_York", "2024-04-01 00:00") << QByteArray()
        << weekly("2024-03-04", 3, " 07:00 60min");
    // The interval keeps counting from DTSTART, not from the start of the range: 2 June is 90 days
    // after 4 March, an even number, while 1 June is 89 days after it and is skipped.
    QTest::newRow("every second day, asked months after its start")
        << tokyo << berlinWeekly(QStringLiteral("RRULE:FREQ=DAILY;INTERVAL=2")) << at("Europe/Berlin", "2024-06-01 00:00")
        << at("Europe/Berlin", "2024-06-08 00:00") << berlin
        << QStringList{"2024-06-02 09:00 60min", "2024-06-04 09:00 60min", "2024-06-06 09:00 60min"};
    // The week of 3 June is the 13th after the start, so an interval of two skips it. The week of
    // 10 June is the 14th and gives its Monday and Thursday; the 17 June week is skipped again,
    // and 24 June is outside the range.
    QTest::newRow("every other week on Monday and Thursday, asked months after its start")
        << utc << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH")) << at("Europe/Berlin", "2024-06-03 00:00")
        << at("Europe/Berlin", "2024-06-24 00:00") << berlin
        << QStringList{"2024-06-10 09:00 60min", "2024-06-13 09:00 60min"};
    // Rules that repeat within a day, asked from a time of day before DTSTART's.
    QTest::newRow("every five hours, asked weeks after its start")
        << tokyo << berlinWeekly(QStringLiteral("RRULE:FREQ=HOURLY;INTERVAL=5")) << at("Europe/Berlin", "2024-03-20 09:00")
        << at("Europe/Berlin", "2024-03-20 16:00") << berlin << QStringList{"2024-03-20 10:00 60min", "2024-03-20 15:00 60min"};
    // From 4 March 08:00 UTC to 1 April 11:00 UTC is 675 hours, 135 steps of five. Counting hours
    // on Berlin's clock instead would miss the hour lost on 31 March and give 10:00 UTC. The
    // occurrence before this one ends at 07:00 UTC, where the range begins, so it is out.
    QTest::newRow("every five hours, asked after the March change, in elapsed hours as from its start")
        << tokyo << berlinWeekly(QStringLiteral("RRULE:FREQ=HOURLY;INTERVAL=5")) << at("Europe/Berlin", "2024-04-01 09:00")
        << at("Europe/Berlin", "2024-04-01 16:00") << utc << QStringList{"2024-04-01 11:00 60min"};
    // 05:15 is 1215 minutes, or 27 steps of 45, after 09:00 on the day before. It is listed
    // because it lasts until 06:15. Occurrences may overlap one another when the interval is
    // shorter than the length.
    QTest::newRow("every 45 minutes, asked the next morning")
        << tokyo << berlinWeekly(QStringLiteral("RRULE:FREQ=MINUTELY;INTERVAL=45")) << at("Europe/Berlin", "2024-03-05 06:00")
        << at("Europe/Berlin", "2024-03-05 08:00") << berlin
        << QStringList{"2024-03-05 05:15 60min", "2024-03-05 06:00 60min", "2024-03-05 06:45 60min", "2024-03-05 07:30 60min"};
    // COUNT=6 gives the Tuesdays from 19 March to 23 April, and the exclusions are taken out
    // afterwards without any replacements, so four remain. 08:00 UTC on 2 April is 10:00 in summer
    // time and matches that start even though its form differs from DTSTART's.
    QTest::newRow("mail client series in a zone of Windows names, with an EXDATE in UTC")
        << tokyo
        << ics(QStringLiteral("BEGIN:VTIMEZONE\nTZID:W. Europe Standard Time\nBEGIN:STANDARD\nDTSTART:16010101T030000\n"
                              "TZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nRRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10\nEND:STANDARD\n"
                              "BEGIN:DAYLIGHT\nDTSTART:16010101T020000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\n"
                              "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3\nEND:DAYLIGHT\nEND:VTIMEZONE\n")
               + vevent(QStringLiteral("040000008200E00074C5B7101A82E00800000000D0E1A6C1F3A4DA01"),
                        QStringLiteral("DESCRIPTION:\\n\nSUMMARY;LANGUAGE=en-US:Budget review\n"
                                       "DTSTART;TZID=W. Europe Standard Time:20240319T100000\n"
                                       "DTEND;TZID=W. Europe Standard Time:20240319T113000\n"
                                       "RRULE:FREQ=WEEKLY;COUNT=6;BYDAY=TU;WKST=MO\nEXDATE;TZID=W. Europe Standard Time:20240409T100000\n"
                                       "EXDATE:20240402T080000Z\nCLASS:PUBLIC\nPRIORITY:5\nLOCATION;LANGUAGE=en-US:\n"
                                       "X-MICROSOFT-CDO-BUSYSTATUS:BUSY\n")))
        << march << june << berlin
        << QStringList{"2024-03-19 10:00 90min", "2024-03-26 10:00 90min", "2024-04-16 10:00 90min", "2024-04-23 10:00 90min"};

    // UNTIL.
    QTest::newRow("UTC UNTIL at the last start, before the change")
        << tokyo << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240325T080000Z")) << march << june << berlin
        << weekly("2024-03-04", 4, " 09:00 60min");
    // UNTIL includes a start that falls exactly on it: 07:00 UTC on 8 April is 09:00 in Berlin, so
    // the sixth Monday stays. The next row moves UNTIL back by one minute and loses that Monday.
    QTest::newRow("UTC UNTIL at the last start, after the change")
        << tokyo << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240408T070000Z")) << march << june << berlin
        << weekly("2024-03-04", 6, " 09:00 60min");
    QTest::newRow("UTC UNTIL a minute before the last start")
        << tokyo << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240408T065900Z")) << march << june << berlin
        << weekly("2024-03-04", 5, " 09:00 60min");
    // A UNTIL without a time covers the whole day. Read as midnight at the start of 8 April, it
    // would cut off that day's 09:00 occurrence and leave five.
    QTest::newRow("DATE UNTIL keeps its own day")
        << tokyo << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240408")) << march << june << berlin
        << weekly("2024-03-04", 6, " 09:00 60min");
    // On New York's clock the UNTIL is the start of 11 March itself, 13:00 UTC. Read on the
    // process's Berlin clock it would be 08:00 UTC, and that Monday would be lost. The first
    // start, 26 February, is before the range, which leaves two.
    QTest::newRow("floating UNTIL is on the series' clock")
        << berlin
        << ics(QString::fromLatin1(NewYorkZone)
               + vevent(QStringLiteral("standup@webcal.example"),
                        QStringLiteral("DTSTART;TZID=America/New_York:20240226T090000\nDTEND;TZID=America/New_York:20240226T093000\n"
                                       "RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240311T090000\nSUMMARY:Stand-up\n")))
        << at("America/New_York", "2024-03-01 00:00") << at("America/New_York", "2024-04-02 00:00") << newYork
        << weekly("2024-03-04", 2, " 09:00 30min");
    QTest::newRow("UTC UNTIL, asked after it")
        << tokyo << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240408T070000Z")) << at("Europe/Berlin", "2024-04-08 10:00")
        << at("Europe/Berlin", "2024-07-01 00:00") << berlin << QStringList{};
    // DTSTART counts as an occurrence even when the rule's end lies before it, so the task does
    // not vanish from the calendar.
    QTest::newRow("UNTIL before DTSTART leaves DTSTART")
        << berlin << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240101T000000Z")) << march << june << berlin
        << QStringList{"2024-03-04 09:00 60min"};

    // RDATE.
    QTest::newRow("RDATE with the series' zone, at the series' length")
        << tokyo << berlinWeekly(tenMondays, QStringLiteral("RDATE;TZID=Europe/Berlin:20240313T150000\n")) << march << june << berlin
        << with(TenMondays, {"2024-03-13 15:00 60min"});
    // 14:00 UTC on 13 March and 13:00 UTC on 3 April are both 15:00 in Berlin, one on either side
    // of the change. The added dates carry no length and take the series' hour.
    QTest::newRow("RDATE in UTC, several in one line")
        << tokyo << berlinWeekly(tenMondays, QStringLiteral("RDATE:20240313T140000Z,20240403T130000Z\n")) << march << june << berlin
        << with(TenMondays, {"2024-03-13 15:00 60min", "2024-04-03 15:00 60min"});
    // From 14:00 to 16:30 UTC is 150 minutes: a PERIOD brings its own end, and the series' 60
    // minutes must not replace it.
    QTest::newRow("RDATE as a PERIOD with an end has its own length")
        << tokyo << berlinWeekly(tenMondays, QStringLiteral("RDATE;VALUE=PERIOD:20240313T140000Z/20240313T163000Z\n")) << march << june
        << berlin << with(TenMondays, {"2024-03-13 15:00 150min"});
    QTest::newRow("RDATE as a PERIOD with a duration has its own length")
        << tokyo << berlinWeekly(tenMondays, QStringLiteral("RDATE;VALUE=PERIOD;TZID=Europe/Berlin:20240313T150000/PT3H\n")) << march
        << june << berlin << with(TenMondays, {"2024-03-13 15:00 180min"});
    // Two days are 2880 minutes, so this occurrence starts on 12 March and covers the whole of the
    // 13th. Looking back from the range by no more than the series' own hour would miss it.
    QTest::newRow("long PERIOD that began before the range reaches into it")
        << tokyo << berlinWeekly(tenMondays, QStringLiteral("RDATE;VALUE=PERIOD:20240312T080000Z/20240314T080000Z\n"))
        << at("Europe/Berlin", "2024-03-13 00:00") << at("Europe/Berlin", "2024-03-14 00:00") << berlin
        << QStringList{"2024-03-12 09:00 2880min"};
    // The rule already gives the start that this RDATE names, and equal starts have to merge into
    // one occurrence.
    QTest::newRow("RDATE on DTSTART is not a second occurrence")
        << berlin << berlinWeekly(tenMondays, QStringLiteral("RDATE;TZID=Europe/Berlin:20240304T090000\n")) << march << june << berlin
        << TenMondays;

    // EXDATE, whatever its form.
    const std::vector<std::tuple<const char*, const char*, QStringList>> exdates = {
        {"EXDATE in the series' zone", "EXDATE;TZID=Europe/Berlin:20240311T090000\n", {"2024-03-11 09:00 60min"}},
        {"EXDATE in UTC before the change", "EXDATE:20240311T080000Z\n", {"2024-03-11 09:00 60min"}},
        {"EXDATE in UTC after the change", "EXDATE:20240408T070000Z\n", {"2024-04-08 09:00 60min"}},
        {"EXDATE in another zone than DTSTART's", "EXDATE;TZID=America/New_York:20240318T040000\n", {"2024-03-18 09:00 60min"}},
        {"floating EXDATE is in the series' zone", "EXDATE:20240325T090000\n", {"2024-03-25 09:00 60min"}},
        {"DATE EXDATE takes the day", "EXDATE;VALUE=DATE:20240401\n", {"2024-04-01 09:00 60min"}},
        {"several EXDATEs in one line", "EXDATE;TZID=Europe/Berlin:20240311T090000,20240415T090000\n",
         {"2024-03-11 09:00 60min", "2024-04-15 09:00 60min"}},
        {"several EXDATE lines", "EXDATE:20240311T080000Z\nEXDATE;VALUE=DATE:20240506\n", {"2024-03-11 09:00 60min", "2024-05-06 09:00 60min"}},
        {"EXDATE of DTSTART", "EXDATE;TZID=Europe/Berlin:20240304T090000\n", {"2024-03-04 09:00 60min"}},
    };
    // Each entry names what its line takes out, and the rest of the ten must stay. An exclusion
    // matches by instant: 04:00 in New York on 18 March is 08:00 UTC, which is 09:00 in Berlin. A
    // DATE takes out the occurrence of that day.
    for (const auto& [name, line, gone] : exdates)
        QTest::newRow(name) << tokyo << berlinWeekly(tenMondays, QString::fromLatin1(line)) << march << june << berlin << without(TenMondays, gone);
    // 10:00 on 11 March is when that occurrence ends, not when it starts. An exclusion has to hit
    // a start exactly; falling on the same day or inside the hour is not enough.
    QTest::newRow("EXDATE at a time the series does not have removes nothing")
        << tokyo << berlinWeekly(tenMondays, QStringLiteral("EXDATE;TZID=Europe/Berlin:20240311T100000\n")) << march << june << berlin
        << TenMondays;
    // DTSTART is among the excluded dates, and unlike the row with an early UNTIL it must not come
    // back. An empty result is valid here.
    QTest::newRow("EXDATEs that remove every occurrence leave none")
        << berlin
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3"),
                        QStringLiteral("EXDATE;TZID=Europe/Berlin:20240304T090000,20240311T090000,20240318T090000\n"))
        << march << june << berlin << QStringList{};

    // Overrides.
    QTest::newRow("override replaces its occurrence")
        << tokyo
        << berlinWeekly(tenMondays, {},
                        berlinOverride(QStringLiteral("RECURRENCE-ID;TZID=Europe/Berlin:20240318T090000"),
                                       QStringLiteral("DTSTART;TZID=Europe/Berlin:20240318T110000\nDTEND;TZID=Europe/Berlin:20240318T123000\n"
                                                      "SUMMARY:Team meeting with guests\n")))
        << march << june << berlin
        << with(without(TenMondays, {"2024-03-18 09:00 60min"}), {"2024-03-18 11:00 90min changed: Team meeting with guests"});
    // The RECURRENCE-ID names the slot being replaced, 08:00 UTC or 09:00 in Berlin on 25 March,
    // while DTSTART gives the new time on 27 March. The three rows that follow ask for both days
    // together and for each day alone.
    const QString movedToWednesday =
        berlinWeekly(tenMondays, {},
                     berlinOverride(QStringLiteral("RECURRENCE-ID:20240325T080000Z"),
                                    QStringLiteral("DTSTART;TZID=Europe/Berlin:20240327T140000\nDTEND;TZID=Europe/Berlin:20240327T150000\n"
                                                   "SUMMARY:Team meeting (Wednesday)\n")));
    QTest::newRow("override moved to another day")
        << tokyo << movedToWednesday << march << june << berlin
        << with(without(TenMondays, {"2024-03-25 09:00 60min"}), {"2024-03-27 14:00 60min changed: Team meeting (Wednesday)"});
    // The override's new time is outside this range, yet it must still suppress the Monday it
    // replaces. Dropping overrides outside the range before matching them would bring the old
    // 09:00 meeting back.
    QTest::newRow("moved override: its old day alone shows nothing")
        << tokyo << movedToWednesday << at("Europe/Berlin", "2024-03-25 00:00") << at("Europe/Berlin", "2024-03-26 00:00") << berlin
        << QStringList{};
    // Here the replaced slot is outside the range instead, so walking the rule over 27 March alone
    // finds nothing. The override has to be looked at by its own start and end.
    QTest::newRow("moved override: its new day alone shows it")
        << tokyo << movedToWednesday << at("Europe/Berlin", "2024-03-27 00:00") << at("Europe/Berlin", "2024-03-28 00:00") << berlin
        << QStringList{"2024-03-27 14:00 60min changed: Team meeting (Wednesday)"};
    // The range holds both the new time on 1 March and the replaced slot on 4 March. One line is
    // expected, so the first Monday must give way although its replacement starts before the
    // series does.
    QTest::newRow("override moved before DTSTART")
        << tokyo
        << berlinWeekly(tenMondays, {},
                        berlinOverride(QStringLiteral("RECURRENCE-ID;TZID=Europe/Berlin:20240304T090000"),
                                       QStringLiteral("DTSTART;TZID=Europe/Berlin:20240301T090000\nDTEND;TZID=Europe/Berlin:20240301T100000\n"
                                                      "SUMMARY:Kick-off\n")))
        << at("Europe/Berlin", "2024-02-26 00:00") << at("Europe/Berlin", "2024-03-05 00:00") << berlin
        << QStringList{"2024-03-01 09:00 60min changed: Kick-off"};
    // The override keeps the same start and end, so STATUS:CANCELLED alone is what removes the
    // occurrence. Nine Mondays remain.
    QTest::newRow("cancelled override removes its occurrence")
        << tokyo
        << berlinWeekly(tenMondays, {},
                        berlinOverride(QStringLiteral("RECURRENCE-ID;TZID=Europe/Berlin:20240408T090000"),
                                       QStringLiteral("DTSTART;TZID=Europe/Berlin:20240408T090000\nDTEND;TZID=Europe/Berlin:20240408T100000\n"
                                                      "SUMMARY:Team meeting\nSTATUS:CANCELLED\n")))
        << march << june << berlin << without(TenMondays, {"2024-04-08 09:00 60min"});
    // The events are put together by hand because berlinWeekly() puts the series first. Overrides
    // must be matched after the whole text has been read, not as they are met.
    QTest::newRow("override written before its series")
        << tokyo
        << ics(QString::fromLatin1(BerlinZone)
               + berlinOverride(QStringLiteral("RECURRENCE-ID;TZID=Europe/Berlin:20240311T090000"),
                                QStringLiteral("DTSTART;TZID=Europe/Berlin:20240311T080000\nDTEND;TZID=Europe/Berlin:20240311T090000\n"
                                               "SUMMARY:Early team meeting\n"))
               + vevent(QStringLiteral("team-monday@webcal.example"),
                        QStringLiteral("DTSTART;TZID=Europe/Berlin:20240304T090000\nDTEND;TZID=Europe/Berlin:20240304T100000\n") + tenMondays
                            + QStringLiteral("\nSUMMARY:Team meeting\n")))
        << march << june << berlin
        << with(without(TenMondays, {"2024-03-11 09:00 60min"}), {"2024-03-11 08:00 60min changed: Early team meeting"});
    // A RECURRENCE-ID without a time cannot equal a start at 09:00, so it has to be matched by
    // day.
    QTest::newRow("DATE RECURRENCE-ID names its day's occurrence")
        << tokyo
        << berlinWeekly(tenMondays, {},
                        berlinOverride(QStringLiteral("RECURRENCE-ID;VALUE=DATE:20240401"),
                                       QStringLiteral("DTSTART;TZID=Europe/Berlin:20240401T130000\nDTEND;TZID=Europe/Berlin:20240401T140000\n"
                                                      "SUMMARY:Easter Monday, later\n")))
        << march << june << berlin
        << with(without(TenMondays, {"2024-04-01 09:00 60min"}), {"2024-04-01 13:00 60min changed: Easter Monday, later"});

    // All-day series: whole days of whoever reads them.
    const QString allDay = ics(vevent(QStringLiteral("bins@mailclient.example"),
                                      QStringLiteral("DTSTART;VALUE=DATE:20240610\nDTEND;VALUE=DATE:20240611\n"
                                                     "RRULE:FREQ=WEEKLY;COUNT=4\nRDATE;VALUE=DATE:20240613\nEXDATE;VALUE=DATE:20240624\n"
                                                     "SUMMARY:Bins out\nX-MICROSOFT-CDO-ALLDAYEVENT:TRUE\nTRANSP:TRANSPARENT\n")));
    // The dates have no zone, so each reader sees whole days that begin at their own midnight.
    // COUNT=4 gives 10, 17 and 24 June and 1 July; the 24th is excluded, 1 July begins where the
    // range ends, and the RDATE adds the 13th.
    for (const QByteArray& zone : {berlin, tokyo, newYork})
        QTest::newRow(("all-day weekly in " + zone).constData())
            << zone << allDay << at(zone, "2024-06-01 00:00") << at(zone, "2024-07-01 00:00") << QByteArray()
            << QStringList{"2024-06-10 00:00 1440min", "2024-06-13 00:00 1440min", "2024-06-17 00:00 1440min"};
    QTest::newRow("all-day weekly: a range inside the day finds it")
        << tokyo << allDay << at("Asia/Tokyo", "2024-06-17 12:00") << at("Asia/Tokyo", "2024-06-17 13:00") << QByteArray()
        << QStringList{"2024-06-17 00:00 1440min"};
    // DTEND is exclusive for dates, so 10 to 12 June means two days. The occurrence of 17 June
    // ends at midnight after the 18th, which is why a range over the 18th alone finds it.
    QTest::newRow("all-day weekly of two days reaches into the next")
        << berlin
        << ics(vevent(QStringLiteral("trip@mailclient.example"), QStringLiteral("DTSTART;VALUE=DATE:20240610\nDTEND;VALUE=DATE:20240612\n"
                                                                                 "RRULE:FREQ=WEEKLY;BYDAY=MO\nSUMMARY:Site visit\n")))
        << at("Europe/Berlin", "2024-06-18 00:00") << at("Europe/Berlin", "2024-06-19 00:00") << QByteArray()
        << QStringList{"2024-06-17 00:00 2880min"};
}

void TestOccurrences::expansion()
{
    QFETCH(QByteArray, processZone);
    QFETCH(QString, text);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QByteArray, shownIn);
    QFETCH(QStringList, expected);

    // Must come before the expansion, because floating and all-day starts are read on the
    // process's clock.
    useTimeZone(processZone.constData());
    const std::vector<TaskRecord> found = occurrencesIn(text, from, to);
    QCOMPARE(described(found, shownIn), expected);
    const TaskRecord series = readTask(text);
    // An occurrence keeps the uid and the complete text of its series and has a valid `occurrence`
    // time. That time equals the start unless an override changed it; those records are left out
    // of the last comparison because their start may have moved.
    for (const TaskRecord& o : found) {
        QVERIFY(o.occurrence.isValid());
        QCOMPARE(o.uid, series.uid);
        QCOMPARE(o.component, text);
        if (!o.changedAlone)
            QCOMPARE(o.occurrence, o.start);
    }
}

void TestOccurrences::bounds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<int>("expected");

    // There is no DTEND, so each tick has no length and is found by its start alone.
    const QString everySecond = ics(QString::fromLatin1(BerlinZone)
                                    + vevent(QStringLiteral("ticker@webcal.example"), QStringLiteral("DTSTART;TZID=Europe/Berlin:20240304T090000\n"
                                                                                                     "RRULE:FREQ=SECONDLY\nSUMMARY:Tick\n")));
    // A day of this rule has 86400 starts, and the expansion is expected to stop at
    // OccurrencesPerDayCap. The ranges begin two months after DTSTART, so getting there must not
    // take a step for each second between.
    QTest::newRow("every second, for a day")
        << everySecond << at("Europe/Berlin", "2024-05-02 00:00") << at("Europe/Berlin", "2024-05-03 00:00") << OccurrencesPerDayCap;
    // The first ones of each of its seven days, in a process on Berlin time.
    QTest::newRow("every second, for a week")
        << everySecond << at("Europe/Berlin", "2024-05-02 00:00") << at("Europe/Berlin", "2024-05-09 00:00") << 7 * OccurrencesPerDayCap;
    // The cap holds for a day, however little of it is asked for. An hour has 3600 starts and the
    // row expects the full cap, so raising OccurrencesPerDayCap above 3600 would make this row
    // fail.
    QTest::newRow("every second, for an hour")
        << everySecond << at("Europe/Berlin", "2024-05-02 00:00") << at("Europe/Berlin", "2024-05-02 01:00") << OccurrencesPerDayCap;
    // A filter libical would look for second by second until 2582.
    QTest::newRow("every second in February, left out")
        << ics(QString::fromLatin1(BerlinZone)
               + vevent(QStringLiteral("feb@webcal.example"),
                        QStringLiteral("DTSTART;TZID=Europe/Berlin:20240304T090000\nRRULE:FREQ=SECONDLY;BYMONTH=2\nSUMMARY:Tick\n")))
        << at("Europe/Berlin", "2025-02-02 00:00") << at("Europe/Berlin", "2025-02-03 00:00") << 0;
    // No date ever matches, so a search would go on without finding a start to stop at. Such a
    // rule yields nothing in the range, and DTSTART lies almost a year before it.
    QTest::newRow("every hour on 30 February, left out")
        << ics(QString::fromLatin1(BerlinZone)
               + vevent(QStringLiteral("never@webcal.example"),
                        QStringLiteral("DTSTART;TZID=Europe/Berlin:20240304T090000\nRRULE:FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30\nSUMMARY:Tick\n")))
        << at("Europe/Berlin", "2025-02-02 00:00") << at("Europe/Berlin", "2025-03-03 00:00") << 0;
    // The count is far from used up: from 4 March 2024 to 6 March 2034 is 3654 days, about 316
    // million seconds. Following a counted rule that far would take too long, so an empty result
    // is the accepted answer instead of a long wait.
    QTest::newRow("every second a billion times, asked ten years on")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=SECONDLY;COUNT=1000000000")) << at("Europe/Berlin", "2034-03-06 00:00")
        << at("Europe/Berlin", "2034-03-07 00:00") << 0;
    QTest::newRow("every minute a billion times, asked ten years on")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=MINUTELY;COUNT=1000000000")) << at("Europe/Berlin", "2034-03-06 00:00")
        << at("Europe/Berlin", "2034-03-07 00:00") << 0;
    const QString impossible = berlinWeekly(QStringLiteral("RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30"));
    // The rule has no date to give, but DTSTART stands as an occurrence of its own, so the month
    // that holds it shows one and later years show none.
    QTest::newRow("30 February, the range of DTSTART")
        << impossible << at("Europe/Berlin", "2024-03-01 00:00") << at("Europe/Berlin", "2024-04-01 00:00") << 1;
    QTest::newRow("30 February, years on")
        << impossible << at("Europe/Berlin", "2030-01-01 00:00") << at("Europe/Berlin", "2031-01-01 00:00") << 0;
    QTest::newRow("30 February with COUNT")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30;COUNT=5")) << at("Europe/Berlin", "2030-01-01 00:00")
        << at("Europe/Berlin", "2031-01-01 00:00") << 0;
}

void TestOccurrences::bounds()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(int, expected);

    useTimeZone("Europe/Berlin");
    // Times the expansion alone, apart from building the text and checking the records.
    QElapsedTimer timer;
    timer.start();
    const std::vector<TaskRecord> found = occurrencesIn(text, from, to);
    QVERIFY2(timer.elapsed() < HangGuardMs, qPrintable(QStringLiteral("took %1 ms").arg(timer.elapsed())));
    QCOMPARE(int(found.size()), expected);
    // The first ones of each day, without gaps.
    for (std::size_t i = 0; i < found.size(); ++i) {
        // Record i belongs to day i / cap and is i % cap seconds after that day's first start:
        // with a cap of C, record C is the first second of the second day. A single record is left
        // out of this check because it is the 30 February row's DTSTART, which is 09:00 on 4 March
        // and not the start of the range.
        if (found.size() > 1)
            QCOMPARE(found[i].start, from.addDays(qint64(i) / OccurrencesPerDayCap).addSecs(qint64(i) % OccurrencesPerDayCap));
        QVERIFY(found[i].start < to);
    }
}

void TestOccurrences::unreadableRuleKeepsTheTask()
{
    const QString text = berlinWeekly(QStringLiteral("RRULE:FREQ=SOMETIMES;BYDAY=MO"));
    const std::vector<TaskRecord> found = occurrencesIn(text, at("Europe/Berlin", "2024-03-01 00:00"), at("Europe/Berlin", "2024-06-01 00:00"));
    QCOMPARE(described(found, "Europe/Berlin"), QStringList{"2024-03-04 09:00 60min"});
    // No last end means that the series is not known to stop, which keeps the task findable. If
    // there is a value, it must not be earlier than the task's own end. The tolmeca:: prefix is
    // needed because a plain lastEnd would name the test slot of this class.
    QVERIFY(!tolmeca::lastEnd(text) || *tolmeca::lastEnd(text) >= at("Europe/Berlin", "2024-03-04 10:00"));

    CalendarStore store(calendarPath());
    // The import has to accept the text and count it as one added task; the store then shows the
    // same single occurrence as the direct expansion above.
    QCOMPARE(store.importCalendar(text.toUtf8()).added, 1);
    QCOMPARE(described(store.occurrences(at("Europe/Berlin", "2024-03-01 00:00"), at("Europe/Berlin", "2024-06-01 00:00")), "Europe/Berlin"),
             QStringList{"2024-03-04 09:00 60min"});
    TaskRecord stored = store.all().front();
    QVERIFY(contentLines(stored.component).contains(QStringLiteral("RRULE:FREQ=SOMETIMES;BYDAY=MO")));
    // A change to the task keeps the rule it could not read for whoever can.
    stored.place = QStringLiteral("Room 4");
    // update() writes the component again for the new place, which is where a rule that could not
    // be parsed might get lost. The returned record is checked for the rule, and find() shows that
    // the place was stored.
    const TaskRecord changed = store.update(stored);
    QVERIFY(contentLines(changed.component).contains(QStringLiteral("RRULE:FREQ=SOMETIMES;BYDAY=MO")));
    QCOMPARE(store.find(stored.uid)->place, QStringLiteral("Room 4"));
}

void TestOccurrences::lastEnd_data()
{
    QTest::addColumn<QByteArray>("processZone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: none

    const QByteArray tokyo = "Asia/Tokyo";
    // Ten Mondays from 4 March end on 6 May, and the value is the end of that occurrence at 10:00,
    // not its start.
    QTest::newRow("COUNT: the last occurrence's end")
        << tokyo << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=10")) << at("Europe/Berlin", "2024-05-06 10:00");
    // 07:00 UTC on 8 April is 09:00 in Berlin, and the hour's length brings it to 10:00.
    QTest::newRow("UTC UNTIL: the until and the series' length")
        << tokyo << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240408T070000Z")) << at("Europe/Berlin", "2024-04-08 10:00");
    // The last second of 8 April is 23:59:59 in Berlin, and 60 minutes more give 00:59:59 on the
    // 9th, written here as 01:00 less one second. This is later than the real last end at 10:00 on
    // the 8th: the value is an upper limit, so it may be late but must not be early.
    QTest::newRow("DATE UNTIL: the last second of that day in the series' zone, and the length")
        << tokyo << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240408"))
        << at("Europe/Berlin", "2024-04-09 01:00").addSecs(-1);
    QTest::newRow("UNTIL before DTSTART: DTSTART's end")
        << tokyo << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240101T000000Z")) << at("Europe/Berlin", "2024-03-04 10:00");
    QTest::newRow("no end") << tokyo << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO")) << QDateTime();
    // A billion steps are not followed, so the answer is the same as for a series without end.
    // Giving a date short of the true end would hide occurrences.
    QTest::newRow("COUNT past what is followed")
        << tokyo << berlinWeekly(QStringLiteral("RRULE:FREQ=SECONDLY;COUNT=1000000000")) << QDateTime();
    // The first rule stops after two Mondays, but the monthly one goes on, and a single open rule
    // leaves the whole series open.
    QTest::newRow("one rule of two without end")
        << tokyo << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2\nRRULE:FREQ=MONTHLY;BYMONTHDAY=1")) << QDateTime();
    // The added date starts at 15:00 and takes the series' hour, so the end is 16:00 on 1 July,
    // well after the tenth Monday.
    QTest::newRow("RDATE after the rule's last")
        << tokyo
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=10"), QStringLiteral("RDATE;TZID=Europe/Berlin:20240701T150000\n"))
        << at("Europe/Berlin", "2024-07-01 16:00");
    // The PERIOD's own five hours count here: 13:00 UTC plus five hours is 18:00 UTC. The series'
    // hour would give 14:00 UTC.
    QTest::newRow("RDATE PERIOD after the rule's last")
        << tokyo
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=10"), QStringLiteral("RDATE;VALUE=PERIOD:20240701T130000Z/PT5H\n"))
        << at("UTC", "2024-07-01 18:00");
    // The tenth Monday is moved to Friday 10 May and lengthened to three hours, so the override's
    // end at 12:00 takes the place of 6 May at 10:00.
    QTest::newRow("override moved past the rule's last")
        << tokyo
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=10"), {},
                        berlinOverride(QStringLiteral("RECURRENCE-ID;TZID=Europe/Berlin:20240506T090000"),
                                       QStringLiteral("DTSTART;TZID=Europe/Berlin:20240510T090000\nDTEND;TZID=Europe/Berlin:20240510T120000\n"
                                                      "SUMMARY:Team day\n")))
        << at("Europe/Berlin", "2024-05-10 12:00");
    // The three days are 10, 17 and 24 June, and the exclusive DTEND puts the last end at midnight
    // on the 25th, on the clock of the process.
    QTest::newRow("all-day COUNT: the day after the last")
        << QByteArray("Europe/Berlin")
        << ics(vevent(QStringLiteral("bins@mailclient.example"),
                      QStringLiteral("DTSTART;VALUE=DATE:20240610\nDTEND;VALUE=DATE:20240611\nRRULE:FREQ=WEEKLY;COUNT=3\nSUMMARY:Bins out\n")))
        << at("Europe/Berlin", "2024-06-25 00:00");
    QTest::newRow("a task that does not repeat: its end")
        << tokyo << ics(QString::fromLatin1(BerlinZone)
                        + vevent(QStringLiteral("once@webcal.example"), QStringLiteral("DTSTART;TZID=Europe/Berlin:20240304T090000\n"
                                                                                        "DTEND;TZID=Europe/Berlin:20240304T100000\n"
                                                                                        "SUMMARY:Once\n")))
        << at("Europe/Berlin", "2024-03-04 10:00");
}

void TestOccurrences::lastEnd()
{
    QFETCH(QByteArray, processZone);
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);

    useTimeZone(processZone.constData());
    const std::optional<QDateTime> end = tolmeca::lastEnd(text);
    // An invalid expected time stands for a missing value, so presence is compared first and the
    // instant only when there is one.
    QCOMPARE(end.has_value(), expected.isValid());
    if (end)
        QCOMPARE(end->toUTC(), expected.toUTC());
}

void TestOccurrences::reachColumn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("reach"); // null: none

    // Null is how the column marks a task that is not a series, even though lastEnd() gives an end
    // for such a task.
    QTest::newRow("a task that does not repeat has none")
        << ics(vevent(QStringLiteral("once@webcal.example"), QStringLiteral("DTSTART:20240304T080000Z\nDTEND:20240304T090000Z\nSUMMARY:Once\n")))
        << QVariant();
    QTest::newRow("COUNT reaches its last occurrence's end")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=10")) << QVariant(at("Europe/Berlin", "2024-05-06 10:00").toSecsSinceEpoch());
    QTest::newRow("UNTIL reaches its until")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240408T070000Z"))
        << QVariant(at("Europe/Berlin", "2024-04-08 10:00").toSecsSinceEpoch());
    // A series without end gets the number NoEnd and not null, because null already means that the
    // task does not repeat.
    QTest::newRow("no end reaches the end of time") << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO")) << QVariant(NoEnd);
    // There is no RRULE and no event without a RECURRENCE-ID in this text, just one override. It
    // still counts as a series, and its reach is the override's own end on 12 March at 10:00, not
    // the slot of 11 March that it names.
    QTest::newRow("overrides alone make a series")
        << ics(QString::fromLatin1(BerlinZone)
               + berlinOverride(QStringLiteral("RECURRENCE-ID;TZID=Europe/Berlin:20240311T090000"),
                                QStringLiteral("DTSTART;TZID=Europe/Berlin:20240312T090000\nDTEND;TZID=Europe/Berlin:20240312T100000\n"
                                               "SUMMARY:Moved\n")))
        << QVariant(at("Europe/Berlin", "2024-03-12 10:00").toSecsSinceEpoch());
}

void TestOccurrences::reachColumn()
{
    QFETCH(QString, text);
    QFETCH(QVariant, reach);

    // Both ways a series comes in: an import, and a task added with its text.
    {
        // The braces close the store before the file is opened again through RawConnection further
        // down. The same holds for the second calendar.
        CalendarStore store(calendarPath());
        QCOMPARE(store.importCalendar(text.toUtf8()).added, 1);
    }
    const QString added = m_dir->filePath(QStringLiteral("added.tolmeca"));
    {
        CalendarStore store(added);
        store.add(readTask(text));
    }
    for (const QString& path : {calendarPath(), added}) {
        RawConnection raw(path);
        QSqlQuery query = raw.exec(QStringLiteral("SELECT reach FROM tasks"));
        QVERIFY(query.next());
        // Null is compared separately because a null read as a number gives 0, which would look
        // like a reach at the start of 1970.
        QCOMPARE(query.value(0).isNull(), reach.isNull());
        if (!reach.isNull())
            QCOMPARE(query.value(0).toLongLong(), reach.toLongLong());
    }
}

void TestOccurrences::storeListsEachOccurrenceAndRangeTheSeriesOnce()
{
    CalendarStore store(calendarPath());
    store.importCalendar(berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=10")).toUtf8());
    const TaskRecord lunch = store.add(makeTask(QStringLiteral("Lunch"), "2024-04-15 09:30", "2024-04-15 10:30"));
    const QDateTime from = local("2024-03-01 00:00");
    const QDateTime to = local("2024-06-01 00:00");

    const std::vector<TaskRecord> shown = store.occurrences(from, to);
    QStringList expected = TenMondays;
    // 15 April is the seventh Monday, at index 6, and its meeting starts at 09:00. Lunch at 09:30
    // on the same day therefore belongs at index 7, before 22 April, which shows that plain tasks
    // and occurrences come back in one list sorted by start.
    expected.insert(7, QStringLiteral("2024-04-15 09:30 60min"));
    QCOMPARE(described(shown, "Europe/Berlin"), expected);
    QCOMPARE(shown[7].uid, lunch.uid);
    // A task that does not repeat has no valid `occurrence`, which tells it apart from an entry of
    // a series.
    QVERIFY(!shown[7].occurrence.isValid());

    // range() lists the stored tasks and not their dates: the series appears once, with its own
    // first start and without an `occurrence`, although ten of its Mondays lie in the range.
    const std::vector<TaskRecord> tasks = store.range(from, to);
    QCOMPARE(uidsOf(tasks), (QStringList{QStringLiteral("team-monday@webcal.example"), lunch.uid}));
    QVERIFY(!tasks[0].occurrence.isValid());
    QCOMPARE(tasks[0].start, local("2024-03-04 09:00"));
    // The text has BYDAY before COUNT, while the record has COUNT first, so the rule is written
    // anew from its parsed form and must not be compared with the imported line.
    QCOMPARE(tasks[0].rule, QStringLiteral("FREQ=WEEKLY;COUNT=10;BYDAY=MO"));

    // The series starts in March but still belongs to a range from 1 May because of its Monday on
    // 6 May. From 7 May on, past its last end, neither query returns it.
    QCOMPARE(uidsOf(store.range(local("2024-05-01 00:00"), local("2024-06-01 00:00"))), QStringList{"team-monday@webcal.example"});
    QVERIFY(store.occurrences(local("2024-05-07 00:00"), local("2024-09-01 00:00")).empty());
    QVERIFY(store.range(local("2024-05-07 00:00"), local("2024-09-01 00:00")).empty());
}

void TestOccurrences::storeFindsOccurrencesAwayFromTheSeriesStart_data()
{
    QTest::addColumn<QByteArray>("processZone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QStringList>("expected"); // in UTC

    // 6 March 2034 is exactly 522 weeks after the first Monday. The stored start and finish are
    // ten years before the range, so the series must be found in another way than by comparing
    // those two.
    QTest::newRow("a week ten years on, of a series without end")
        << QByteArray("Europe/Berlin") << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO")) << at("Europe/Berlin", "2034-03-06 00:00")
        << at("Europe/Berlin", "2034-03-13 00:00") << QStringList{"2034-03-06 08:00 60min"};
    // The override is three days before the series' DTSTART. A query that took just the tasks
    // starting before the end of the range, going by DTSTART, would miss it.
    QTest::newRow("an override moved before the series' start")
        << QByteArray("Europe/Berlin")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=10"), {},
                        berlinOverride(QStringLiteral("RECURRENCE-ID;TZID=Europe/Berlin:20240304T090000"),
                                       QStringLiteral("DTSTART;TZID=Europe/Berlin:20240301T090000\nDTEND;TZID=Europe/Berlin:20240301T100000\n"
                                                      "SUMMARY:Kick-off\n")))
        << at("Europe/Berlin", "2024-03-01 00:00") << at("Europe/Berlin", "2024-03-02 00:00") << QStringList{"2024-03-01 08:00 60min changed: Kick-off"};
    QTest::newRow("an override moved past the series' last")
        << QByteArray("Europe/Berlin")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=10"), {},
                        berlinOverride(QStringLiteral("RECURRENCE-ID;TZID=Europe/Berlin:20240506T090000"),
                                       QStringLiteral("DTSTART;TZID=Europe/Berlin:20240510T090000\nDTEND;TZID=Europe/Berlin:20240510T100000\n"
                                                      "SUMMARY:Last one, on Friday\n")))
        << at("Europe/Berlin", "2024-05-10 00:00") << at("Europe/Berlin", "2024-05-11 00:00")
        << QStringList{"2024-05-10 07:00 60min changed: Last one, on Friday"};
    // The start and the end are both 09:00, the same as the range's start. An occurrence with a
    // length that ends there would be out, but one without length has to be in, or it would belong
    // to no range beginning at its own time.
    QTest::newRow("the last occurrence, without length, at the range's start")
        << QByteArray("Europe/Berlin")
        << ics(QString::fromLatin1(BerlinZone)
               + vevent(QStringLiteral("call@webcal.example"), QStringLiteral("DTSTART;TZID=Europe/Berlin:20240304T090000\n"
                                                                              "RRULE:FREQ=WEEKLY;COUNT=3\nSUMMARY:Call the office\n")))
        << at("Europe/Berlin", "2024-03-18 09:00") << at("Europe/Berlin", "2024-03-18 10:00") << QStringList{"2024-03-18 08:00 0min"};
    // The last start is 23:00 on 10 June in Los Angeles, which is 06:00 UTC and 15:00 in Tokyo on
    // the 11th. If the UNTIL day were taken on the reader's clock, it would end at 15:00 UTC on
    // the 10th, and the stored reach would cut this occurrence off.
    QTest::newRow("the last occurrence before a DATE UNTIL, read far east of the series")
        << QByteArray("Asia/Tokyo")
        << ics(QString::fromLatin1(LosAngelesZone)
               + vevent(QStringLiteral("late@webcal.example"), QStringLiteral("DTSTART;TZID=America/Los_Angeles:20240603T230000\n"
                                                                              "DTEND;TZID=America/Los_Angeles:20240603T233000\n"
                                                                              "RRULE:FREQ=WEEKLY;UNTIL=20240610\nSUMMARY:Late shift\n")))
        << at("America/Los_Angeles", "2024-06-10 20:00") << at("America/Los_Angeles", "2024-06-11 20:00")
        << QStringList{"2024-06-11 06:00 30min"};
    // The rule's two Mondays are over by 11 March. The period runs from 20 March 08:00 UTC for two
    // days, so it alone carries the series into a range on the 21st.
    QTest::newRow("a long PERIOD begun before the range")
        << QByteArray("Europe/Berlin")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2"), QStringLiteral("RDATE;VALUE=PERIOD:20240320T080000Z/P2D\n"))
        << at("Europe/Berlin", "2024-03-21 00:00") << at("Europe/Berlin", "2024-03-22 00:00") << QStringList{"2024-03-20 08:00 2880min"};
}

void TestOccurrences::storeFindsOccurrencesAwayFromTheSeriesStart()
{
    QFETCH(QByteArray, processZone);
    QFETCH(QString, text);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QStringList, expected);

    useTimeZone(processZone.constData());
    CalendarStore store(calendarPath());
    QCOMPARE(store.importCalendar(text.toUtf8()).added, 1);
    QCOMPARE(described(store.occurrences(from, to), "UTC"), expected);
    // Both queries must agree on whether the series touches the range: occurrences() gives its
    // dates there, and range() gives the series once.
    QCOMPARE(store.range(from, to).size(), std::size_t(expected.isEmpty() ? 0 : 1));
}

void TestOccurrences::seriesNotReadPastItsReach()
{
    CalendarStore store(calendarPath());
    store.importCalendar(berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO")).toUtf8());
    // A reach that ends the series after its third Monday, which its text does not.
    {
        // Writes the column behind the store's back while the store is open. The text still
        // describes a series without end, so what the column says and what the text says can be
        // told apart.
        RawConnection raw(calendarPath());
        raw.exec(QStringLiteral("UPDATE tasks SET reach = ?"), {at("Europe/Berlin", "2024-03-18 10:00").toSecsSinceEpoch()});
    }
    // 18 March ends at exactly the planted reach and is still found. A week later the text has a
    // Monday too, but both queries leave the series out, which shows that they go by the column
    // before they expand any text.
    QCOMPARE(store.occurrences(local("2024-03-18 00:00"), local("2024-03-19 00:00")).size(), 1u);
    QVERIFY(store.occurrences(local("2024-03-25 00:00"), local("2024-03-26 00:00")).empty());
    QVERIFY(store.range(local("2024-03-25 00:00"), local("2025-01-01 00:00")).empty());
}

void TestOccurrences::schemaFiveCalendarShowsItsSeries()
{
    const QString series = berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=10"));
    const TaskRecord task = readTask(series);
    { CalendarStore store(calendarPath()); }
    {
        // The block above left a calendar with the present schema, and these statements take it
        // back to the tables and columns of version 5. Order matters: SQLite refuses to drop a
        // column while an index still uses it, so the index goes before the column. A later change
        // to the schema has to be undone here as well.
        RawConnection raw(calendarPath());
        raw.exec(QStringLiteral("DROP TRIGGER tasks_removed_from_search"));
        raw.exec(QStringLiteral("DROP TABLE task_search"));
        raw.exec(QStringLiteral("DROP TABLE search_ids"));
        raw.exec(QStringLiteral("DROP INDEX tasks_by_reach"));
        raw.exec(QStringLiteral("ALTER TABLE tasks DROP COLUMN reach"));
        raw.exec(QStringLiteral("DROP TABLE calendars"));
        raw.exec(QStringLiteral("ALTER TABLE tasks DROP COLUMN calendar"));
        // The store reads this number when it opens the file and brings an older one up to date,
        // so it has to be set along with the dropped tables.
        raw.exec(QStringLiteral("PRAGMA user_version = 5"));
        // The row has a uid, the first start and finish, and the text, but no reach, since version
        // 5 has no such column.
        raw.exec(QStringLiteral("INSERT INTO tasks (uid, start, finish, component) VALUES (?, ?, ?, ?)"),
                 {task.uid, task.start.toSecsSinceEpoch(), task.finish.toSecsSinceEpoch(), series});
    }
    // Opening the file does the upgrade, so this must come after the raw connection's block has
    // ended.
    CalendarStore store(calendarPath());
    QCOMPARE(described(store.occurrences(local("2024-03-01 00:00"), local("2024-06-01 00:00")), "Europe/Berlin"), TenMondays);
    // 22 April is seven weeks after the row's stored start and finish. Finding it shows that the
    // upgraded row is treated as a series and not as a single task on 4 March.
    QCOMPARE(described(store.occurrences(local("2024-04-22 00:00"), local("2024-04-23 00:00")), "Europe/Berlin"),
             QStringList{"2024-04-22 09:00 60min"});
    {
        RawConnection raw(calendarPath());
        QSqlQuery version = raw.exec(QStringLiteral("PRAGMA user_version"));
        QVERIFY(version.next());
        // SchemaVersion is compared by name, so the test keeps holding when the schema moves on,
        // as long as the steps from version 5 still work.
        QCOMPARE(version.value(0).toInt(), SchemaVersion);
    }
    // Its next write gives it its true reach.
    TaskRecord changed = *store.find(task.uid);
    changed.notes = QStringLiteral("Bring the figures");
    // Changing just the notes is enough, because update() works out the reach again from the text.
    // The value checked below is the end of the tenth Monday, 6 May at 10:00 in Berlin.
    store.update(changed);
    RawConnection raw(calendarPath());
    QSqlQuery reach = raw.exec(QStringLiteral("SELECT reach FROM tasks"));
    QVERIFY(reach.next());
    QCOMPARE(reach.value(0).toLongLong(), at("Europe/Berlin", "2024-05-06 10:00").toSecsSinceEpoch());
}

TOLMECA_STORE_TEST_MAIN(TestOccurrences)
#include "tst_occurrences.moc"
