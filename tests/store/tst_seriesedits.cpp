/*
 * Checks edits to a recurring series held as calendar text: changing or removing one occurrence,
 * one and those after it, or the whole series. Builders write series in different forms (zoned,
 * UTC, floating, all-day), changed() applies a small edit script to an occurrence read from the
 * text, and the result is expanded again and compared as printed lines. An edit yields two texts:
 * the old series and, after a split, the one that follows; an empty text stands for no series. The
 * store tests at the end run the same edits through a CalendarStore on a temporary file. Some rows
 * change the process's time zone, and cleanup() puts it back.
 */
#include "CalendarStore.h"
#include "Occurrences.h"
#include "SeriesEdits.h"
#include "StoreError.h"
#include "StoreSchema.h"
#include "StoreTestSupport.h"
#include "TaskMapping.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <optional>

using namespace tolmeca;

namespace {

// As a mail client writes its zone: Windows names, no X-LIC-LOCATION.
const char* const WindowsBerlinZone = R"(BEGIN:VTIMEZONE
TZID:W. Europe Standard Time
BEGIN:STANDARD
DTSTART:16010101T030000
TZOFFSETFROM:+0200
TZOFFSETTO:+0100
RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10
END:STANDARD
BEGIN:DAYLIGHT
DTSTART:16010101T020000
TZOFFSETFROM:+0100
TZOFFSETTO:+0200
RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3
END:DAYLIGHT
END:VTIMEZONE
)";

// A calendar as exporters write one: CRLF line ends, its zones, then the events.
QString ics(const QString& zonesAndEvents, const QString& prodId = QStringLiteral("-//Example Web Calendar//Calendar 70.9054//EN"))
{
    // `zonesAndEvents` has to end with a line feed, or END:VCALENDAR would be glued to its last
    // line.
    QString text = QStringLiteral("BEGIN:VCALENDAR\nPRODID:") + prodId
                   + QStringLiteral("\nVERSION:2.0\nCALSCALE:GREGORIAN\nMETHOD:PUBLISH\nX-WR-CALNAME:Team\n") + zonesAndEvents
                   + QStringLiteral("END:VCALENDAR\n");
    // Line ends are converted once, over the whole text. Callers therefore pass bare line feeds;
    // text that already had CRLF would come out with two carriage returns.
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

// Shared by the master event and its overrides: the common UID is what makes an override belong to
// the series.
const QString TeamUid = QStringLiteral("team-monday@webcal.example");

// The team's Monday meeting, 9:00 to 10:00 in Berlin from 4 March 2024
// (the clocks go forward on 31 March), with `more` lines in its VEVENT and
// `after` events after it.
QString berlinWeekly(const QString& rule, const QString& more = {}, const QString& after = {},
                     const QString& start = QStringLiteral("20240304T090000"), const QString& end = QStringLiteral("20240304T100000"))
{
    // The times are filled in before `rule` and `more` are appended, so a percent sign in those is
    // left alone. `rule` gets its line feed here, while `more` has to bring its own. `rule` may
    // also span several lines, which one test uses to slip in an EXDATE.
    return ics(QString::fromLatin1(BerlinZone)
               + vevent(TeamUid, QStringLiteral("CREATED:20240201T115000Z\nLAST-MODIFIED:20240201T120000Z\nSEQUENCE:2\n"
                                                "DTSTART;TZID=Europe/Berlin:%1\nDTEND;TZID=Europe/Berlin:%2\n")
                                     .arg(start, end)
                                     + rule + QStringLiteral("\nSUMMARY:Team meeting\nLOCATION:Room 1\nSTATUS:CONFIRMED\n"
                                                             "TRANSP:OPAQUE\nX-MOZ-GENERATION:3\n")
                                     + more)
               + after);
}

// An override of the team meeting, in Berlin times ("20240401T110000").
QString berlinOverride(const QString& id, const QString& start, const QString& end, const QString& more = {})
{
    // `id` is the start the rule gives the occurrence, and `start` and `end` are where it takes
    // place instead. The vendor property near the end is there so that a test can see whether
    // lines the program does not edit survive.
    return vevent(TeamUid, QStringLiteral("RECURRENCE-ID;TZID=Europe/Berlin:%1\nDTSTART;TZID=Europe/Berlin:%2\n"
                                          "DTEND;TZID=Europe/Berlin:%3\nSEQUENCE:3\nSUMMARY:Team meeting\nLOCATION:Room 1\n"
                                          "X-MICROSOFT-CDO-BUSYSTATUS:BUSY\n")
                               .arg(id, start, end)
                               + more);
}

// A web calendar that writes every time in UTC.
QString utcWeekly(const QString& rule)
{
    // 8:00 UTC is 9:00 in Berlin up to the clock change on 31 March 2024 and 10:00 after it, so
    // the expected lines of this series jump by an hour when printed in Berlin.
    return ics(vevent(QStringLiteral("sync@utc.example"), QStringLiteral("DTSTART:20240304T080000Z\nDTEND:20240304T083000Z\n") + rule
                                                              + QStringLiteral("\nSUMMARY:Sync\nX-GOOGLE-CONFERENCE:https://meet.example.com/x\n")));
}

// A phone's floating series: no zone at all.
QString floatingWeekly(const QString& rule)
{
    // These hours hold on whatever clock the process has: 7:00 is 7:00 in Berlin and in New York.
    // Tests have to set the zone before they read such a text.
    return ics(vevent(QStringLiteral("gym@phone.example"),
                      QStringLiteral("DTSTART:20240304T070000\nDTEND:20240304T080000\n") + rule + QStringLiteral("\nSUMMARY:Gym\n")),
               QStringLiteral("-//Example Phone//Calendar 17.4//EN"));
}

// The bins, all day on Mondays from 10 June 2024.
QString allDayWeekly(const QString& rule, const QString& more = {}, const QString& after = {},
                     const QString& start = QStringLiteral("20240610"), const QString& end = QStringLiteral("20240611"))
{
    // DTEND is exclusive for dates, so 10 June to 11 June is a single day, and it prints as
    // midnight to midnight.
    return ics(vevent(QStringLiteral("bins@mailclient.example"),
                      QStringLiteral("DTSTART;VALUE=DATE:%1\nDTEND;VALUE=DATE:%2\n").arg(start, end) + rule
                          + QStringLiteral("\nSUMMARY:Bins out\nX-MICROSOFT-CDO-ALLDAYEVENT:TRUE\n") + more)
                   + after,
               QStringLiteral("-//Microsoft Corporation//Outlook 16.0 MIMEDIR//EN"));
}

QString windowsWeekly(const QString& rule)
{
    // Tuesdays from 19 March 2024, 10:00 to 11:30. The TZID is not an IANA name, so an edit has to
    // write that name back as it stands and leave its VTIMEZONE in the text.
    return ics(QString::fromLatin1(WindowsBerlinZone)
                   + vevent(QStringLiteral("040000008200E00074C5B7101A82E00800000000D0E1A6C1F3A4DA01"),
                            QStringLiteral("SUMMARY;LANGUAGE=en-US:Budget review\n"
                                           "DTSTART;TZID=W. Europe Standard Time:20240319T100000\n"
                                           "DTEND;TZID=W. Europe Standard Time:20240319T113000\n")
                                + rule + QStringLiteral("\nX-MICROSOFT-CDO-IMPORTANCE:1\n")),
               QStringLiteral("-//Microsoft Corporation//Outlook 16.0 MIMEDIR//EN"));
}

// Starts on 26 February because the clocks in New York go forward on 10 March and those in Berlin
// on 31 March. Between the two the distance is five hours instead of six, which exposes times
// computed with the wrong zone.
QString newYorkWeekly(const QString& rule)
{
    return ics(QString::fromLatin1(NewYorkZone)
               + vevent(QStringLiteral("standup@webcal.example"), QStringLiteral("DTSTART;TZID=America/New_York:20240226T090000\n"
                                                                                 "DTEND;TZID=America/New_York:20240226T093000\n")
                                                                      + rule + QStringLiteral("\nSUMMARY:Stand-up\n")));
}

QDateTime utc(const char* text)
{
    return at("UTC", text);
}

// Midnight on the process's clock, the value by which the tests name an all-day occurrence, or one
// whose override gives a mere date.
QDateTime day(const char* text)
{
    return QDateTime(QDate::fromString(QString::fromLatin1(text), Qt::ISODate), QTime(0, 0));
}

// A change the user makes to an occurrence: "move=+60" (minutes),
// "days=+1" (on the process's clock), "finish=+30", "description=...",
// "place=...", "all day" (its day), "timed" (9:00 to 10:00 of its first
// day), "zone=..." (the same instant, set in another zone).
TaskRecord changed(TaskRecord task, const QStringList& changes)
{
    // Changes apply in list order, each to the result of the one before.
    for (const QString& change : changes) {
        const QString field = change.section(u'=', 0, 0);
        // Takes the rest of the text, so a value may contain further equals signs.
        const QString value = change.section(u'=', 1);
        if (field == u"move") {
            // Adds elapsed time to both ends, so the length stays as it is.
            task.start = task.start.addSecs(value.toInt() * 60);
            task.finish = task.finish.addSecs(value.toInt() * 60);
        } else if (field == u"days") {
            // Days are added on the process's clock, so the hour stays when a clock change lies
            // between. Saturday 30 March 9:00 plus one day is Sunday 31 March 9:00 in Berlin,
            // which is 23 hours later; adding 86400 seconds would give 10:00.
            task.start = task.start.toLocalTime().addDays(value.toInt());
            task.finish = task.finish.toLocalTime().addDays(value.toInt());
        } else if (field == u"finish") {
            // Moves the end alone, so the occurrence gets longer or shorter.
            task.finish = task.finish.addSecs(value.toInt() * 60);
        } else if (field == u"description") {
            task.description = value;
        } else if (field == u"place") {
            task.place = value;
        } else if (field == u"all day") {
            task.allDay = true;
            task.start = QDateTime(task.start.toLocalTime().date(), QTime(0, 0));
            // Goes by the calendar, not by 24 hours: days on which the clocks change last 23 or 25
            // hours, and the finish has to be midnight again.
            task.finish = task.start.addDays(1);
        } else if (field == u"timed") {
            task.allDay = false;
            task.start = QDateTime(task.start.toLocalTime().date(), QTime(9, 0));
            task.finish = task.start.addSecs(3600);
        } else if (field == u"zone") {
            task.zone = value;
            // Start and finish keep their instants; the task merely names a zone now, and a time
            // with a zone is no longer floating.
            task.floating = false;
        } else {
            // Ends the run on a misspelt field. Skipping it would leave the task as it was and let
            // a row test something else than it says.
            qFatal("no field %s", qPrintable(field));
        }
    }
    return task;
}

// Each occurrence as "start-finish summary @place" on the clock of `zone`;
// the finish without its date when it is the start's.
QStringList described(const std::vector<TaskRecord>& occurrences, const QByteArray& zone = "Europe/Berlin")
{
    QStringList lines;
    for (const TaskRecord& o : occurrences) {
        // Both ends are converted, whatever zone the record carries, so that results from
        // differently written series can be compared as text.
        const QDateTime start = o.start.toTimeZone(QTimeZone(zone));
        const QDateTime finish = o.finish.toTimeZone(QTimeZone(zone));
        // The finish is dated when it falls on another day, as in "2024-06-10 00:00-2024-06-11
        // 00:00 Bins out". That makes a wrong number of days visible for all-day series.
        lines += start.toString(QStringLiteral("yyyy-MM-dd HH:mm-"))
                 + finish.toString(finish.date() == start.date() ? QStringLiteral("HH:mm") : QStringLiteral("yyyy-MM-dd HH:mm")) + u' '
                 + o.description + (o.place.isEmpty() ? QString() : QStringLiteral(" @") + o.place);
    }
    return lines;
}

QStringList shownIn(const QString& text, const QByteArray& zone = "Europe/Berlin")
{
    // An edit that leaves no series returns an empty text, which is no calendar to expand; it
    // counts as having no occurrences.
    if (text.isEmpty())
        return {};
    // The window gives rules without an end a limit. It opens nine months before the first series
    // starts, so an occurrence that slipped to an earlier date would show up too.
    return described(occurrencesIn(text, utc("2023-06-01 00:00"), utc("2025-01-01 00:00")), zone);
}

// `count` occurrences a week apart from `first` ("yyyy-MM-dd"), each with
// `rest` (" HH:mm-HH:mm Summary") after its date.
QStringList weekly(const char* first, int count, const char* rest)
{
    QStringList lines;
    // Steps by date alone, so the printed hour is the same on both sides of a clock change, as a
    // zoned series has it.
    const QDate date = QDate::fromString(QString::fromLatin1(first), Qt::ISODate);
    for (int i = 0; i < count; ++i)
        lines += date.addDays(7 * i).toString(Qt::ISODate) + QString::fromLatin1(rest);
    return lines;
}

QStringList without(QStringList lines, const QStringList& gone)
{
    // Takes out one copy of each line. A line that is not there ends the run, because a typo in an
    // expectation would otherwise silently expect the unchanged series.
    for (const QString& line : gone)
        if (!lines.removeOne(line))
            qFatal("no line %s to take out", qPrintable(line));
    return lines;
}

QStringList with(QStringList lines, const QStringList& more)
{
    lines += more;
    // The lines begin with an ISO date and a 24-hour time, so sorting them as text puts them in
    // order of time, the order in which the expansion is expected.
    lines.sort();
    return lines;
}

// The content lines of each VEVENT, in order, without those of its alarms.
QList<QStringList> events(const QString& text)
{
    // `depth` counts the components open inside the current event. Lines are collected while it is
    // zero, which leaves out an alarm's own DESCRIPTION or TRIGGER. The BEGIN and END lines of the
    // event are not collected either.
    QList<QStringList> found;
    int depth = 0;
    bool inEvent = false;
    for (const QString& line : contentLines(text)) {
        if (line == u"BEGIN:VEVENT") {
            found.append(QStringList());
            inEvent = true;
            depth = 0;
            continue;
        }
        // Skips what lies outside the events. A VTIMEZONE has DTSTART and RRULE lines of its own,
        // and these would otherwise be taken for the series' start and rule.
        if (!inEvent)
            continue;
        if (line.startsWith(QStringLiteral("BEGIN:")))
            ++depth;
        else if (line == u"END:VEVENT" && depth == 0)
            inEvent = false;
        else if (line.startsWith(QStringLiteral("END:")))
            --depth;
        else if (depth == 0)
            found.last() += line;
    }
    return found;
}

// The name has to be followed by a colon or a semicolon. That accepts lines with parameters, such
// as "DTSTART;TZID=...", and rejects longer names that merely begin the same way.
QStringList named(const QStringList& lines, const QString& name)
{
    QStringList found;
    for (const QString& line : lines)
        if (line.startsWith(name + u':') || line.startsWith(name + u';'))
            found += line;
    return found;
}

// Looks through the events one after another, so the lines of the master and of its overrides come
// in text order. Zones and alarms are left out, as events() drops them.
QStringList named(const QString& text, const QString& name)
{
    QStringList found;
    for (const QStringList& event : events(text))
        found += named(event, name);
    return found;
}

// An event with a RECURRENCE-ID stands for a single occurrence; the master has none. Each override
// is added as one entry with its lines together.
QList<QStringList> overridesIn(const QString& text)
{
    QList<QStringList> found;
    for (const QStringList& event : events(text))
        if (!named(event, QStringLiteral("RECURRENCE-ID")).isEmpty())
            found += event;
    return found;
}

// Reads the occurrence as the user would have it in front of him before the edit. An id the series
// does not have ends the run with a message instead of reading an empty optional.
TaskRecord occurrence(const QString& text, const QDateTime& id)
{
    const std::optional<TaskRecord> found = occurrenceAt(text, id);
    if (!found)
        qFatal("no occurrence at %s", qPrintable(id.toString(Qt::ISODate)));
    return *found;
}

// A fixed time of the edit, so results do not depend on the day of the run. It lies in the middle
// of most series here, and edits to the whole series are still expected to change the occurrences
// before it.
const QDateTime Now = utc("2024-03-20 12:00");

// Runs SQL on the calendar file past the store.
} // namespace

// Qt Test calls the slots in the order of their declaration and takes the rows for a test from the
// slot with the same name and "_data". cleanup() runs after each row.
class TestSeriesEdits : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void thisOne_data();
    void thisOne();
    void removeOne_data();
    void removeOne();
    void thisAndFollowing_data();
    void thisAndFollowing();
    void removeFollowing_data();
    void removeFollowing();
    void all_data();
    void all();
    void removeAll();
    void allMovesTheRulesCountedDays_data();
    void allMovesTheRulesCountedDays();
    void newRuleDropsTheOldExceptions();
    void newRuleEndsInTheStartsForm_data();
    void newRuleEndsInTheStartsForm();
    void notAnOccurrence();
    void wholeDaysAndZonesChangeOneOccurrenceAtATime_data();
    void wholeDaysAndZonesChangeOneOccurrenceAtATime();
    void storeEditsTheSeriesAsStoredNow_data();
    void storeEditsTheSeriesAsStoredNow();
    void storeBringsBackARemovedSeries();
    void storeWritesBothSeriesOrNeither();
    void storeReachFollowsTheEdit();
};

// Qt Test runs this after a failed row as well. A failed check returns from the test at once, so
// setting the zone back at the end of the test itself would leak New York time into the rows that
// follow.
void TestSeriesEdits::cleanup()
{
    useTimeZone("Europe/Berlin");
}

// `expected` lists the whole series in order of time on the clock of `shownIn`, so a change that
// touches a neighbour fails too. `overrideLines` is a selection of exact lines: the RECURRENCE-ID
// has to keep the original start, in the series' own form, while DTSTART takes the new time.
void TestSeriesEdits::thisOne_data()
{
    QTest::addColumn<QByteArray>("processZone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("id");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("overrideLines"); // in the one override there is after the change
    QTest::addColumn<QByteArray>("shownIn");
    QTest::addColumn<QStringList>("expected");

    const QByteArray berlin = "Europe/Berlin";
    // 4, 11, 18 and 25 March, 1 and 8 April. The last two fall after the clock change, where 9:00
    // in Berlin is 7:00 UTC instead of 8:00.
    const QStringList sixMondays = weekly("2024-03-04", 6, " 09:00-10:00 Team meeting @Room 1");

    QTest::newRow("zoned series, an hour later after the clock change")
        << berlin << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6")) << at("Europe/Berlin", "2024-04-01 09:00")
        << QStringList{"move=+60"}
        << QStringList{"RECURRENCE-ID;TZID=Europe/Berlin:20240401T090000", "DTSTART;TZID=Europe/Berlin:20240401T100000",
                       "DTEND;TZID=Europe/Berlin:20240401T110000"}
        << berlin
        << with(without(sixMondays, {"2024-04-01 09:00-10:00 Team meeting @Room 1"}), {"2024-04-01 10:00-11:00 Team meeting @Room 1"});
    // The id and the times have to stay in UTC, with a Z and no TZID, although the process runs in
    // Berlin.
    QTest::newRow("UTC series, renamed")
        << berlin << utcWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=6")) << utc("2024-04-01 08:00") << QStringList{"description=Planning"}
        << QStringList{"RECURRENCE-ID:20240401T080000Z", "DTSTART:20240401T080000Z", "SUMMARY:Planning"} << QByteArray("UTC")
        << with(without(weekly("2024-03-04", 6, " 08:00-08:30 Sync"), {"2024-04-01 08:00-08:30 Sync"}), {"2024-04-01 08:00-08:30 Planning"});
    // 600 minutes take 7:00 to 17:00. Neither a Z nor a TZID may appear, or the occurrence would
    // stop following the local clock.
    QTest::newRow("floating series, moved to the afternoon")
        << berlin << floatingWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=6")) << at("Europe/Berlin", "2024-04-01 07:00")
        << QStringList{"move=+600"} << QStringList{"RECURRENCE-ID:20240401T070000", "DTSTART:20240401T170000", "DTEND:20240401T180000"}
        << berlin << with(without(weekly("2024-03-04", 6, " 07:00-08:00 Gym"), {"2024-04-01 07:00-08:00 Gym"}), {"2024-04-01 17:00-18:00 Gym"});
    QTest::newRow("all-day series, to the next day")
        << berlin << allDayWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=4")) << day("2024-06-17") << QStringList{"days=+1"}
        << QStringList{"RECURRENCE-ID;VALUE=DATE:20240617", "DTSTART;VALUE=DATE:20240618", "DTEND;VALUE=DATE:20240619"} << berlin
        << QStringList{"2024-06-10 00:00-2024-06-11 00:00 Bins out", "2024-06-18 00:00-2024-06-19 00:00 Bins out",
                       "2024-06-24 00:00-2024-06-25 00:00 Bins out", "2024-07-01 00:00-2024-07-02 00:00 Bins out"};
    // The override has to use the series' own zone name, not an IANA name for the same zone, since
    // the VTIMEZONE in the text is found by that name. LOCATION is new: the series has none.
    QTest::newRow("zone of Windows names, another room")
        << berlin << windowsWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=4;BYDAY=TU;WKST=MO")) << at("Europe/Berlin", "2024-04-02 10:00")
        << QStringList{"place=Room 2"}
        << QStringList{"RECURRENCE-ID;TZID=W. Europe Standard Time:20240402T100000", "DTSTART;TZID=W. Europe Standard Time:20240402T100000",
                       "LOCATION:Room 2"}
        << berlin
        << QStringList{"2024-03-19 10:00-11:30 Budget review", "2024-03-26 10:00-11:30 Budget review",
                       "2024-04-02 10:00-11:30 Budget review @Room 2", "2024-04-09 10:00-11:30 Budget review"};
    // On 11 March New York is already on summer time and Berlin is not: 9:00 there is 14:00 in
    // Berlin. The result has to be written in New York time, whatever the process's clock is.
    QTest::newRow("New York series changed in Berlin between the two clock changes")
        << berlin << newYorkWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=4")) << at("America/New_York", "2024-03-11 09:00")
        << QStringList{"move=+30"}
        << QStringList{"RECURRENCE-ID;TZID=America/New_York:20240311T090000", "DTSTART;TZID=America/New_York:20240311T093000",
                       "DTEND;TZID=America/New_York:20240311T100000"}
        << QByteArray("America/New_York")
        << QStringList{"2024-02-26 09:00-09:30 Stand-up", "2024-03-04 09:00-09:30 Stand-up", "2024-03-11 09:30-10:00 Stand-up",
                       "2024-03-18 09:00-09:30 Stand-up"};
    // The occurrence is found by the start its rule gives, 9:00, though it takes place at 11:00.
    // Its override is edited in place: the time it was moved to and the vendor property stay.
    QTest::newRow("the override there is changes, no second one")
        << berlin
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6"), {},
                        berlinOverride(QStringLiteral("20240401T090000"), QStringLiteral("20240401T110000"), QStringLiteral("20240401T120000")))
        << at("Europe/Berlin", "2024-04-01 09:00") << QStringList{"description=Team day"}
        << QStringList{"RECURRENCE-ID;TZID=Europe/Berlin:20240401T090000", "DTSTART;TZID=Europe/Berlin:20240401T110000",
                       "SUMMARY:Team day", "X-MICROSOFT-CDO-BUSYSTATUS:BUSY"}
        << berlin
        << with(without(sixMondays, {"2024-04-01 09:00-10:00 Team meeting @Room 1"}), {"2024-04-01 11:00-12:00 Team day @Room 1"});
    // The RECURRENCE-ID is a bare date here, although the series has times. It is looked up by
    // midnight of that day and has to remain a date, while DTSTART keeps its zone.
    QTest::newRow("the override that names its occurrence by its date changes")
        << berlin
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6"), {},
                        vevent(TeamUid, QStringLiteral("RECURRENCE-ID;VALUE=DATE:20240401\nDTSTART;TZID=Europe/Berlin:20240401T130000\n"
                                                       "DTEND;TZID=Europe/Berlin:20240401T140000\nSUMMARY:Team meeting\nLOCATION:Room 1\n")))
        << day("2024-04-01") << QStringList{"place=Room 3"}
        << QStringList{"RECURRENCE-ID;VALUE=DATE:20240401", "DTSTART;TZID=Europe/Berlin:20240401T130000", "LOCATION:Room 3"} << berlin
        << with(without(sixMondays, {"2024-04-01 09:00-10:00 Team meeting @Room 1"}), {"2024-04-01 13:00-14:00 Team meeting @Room 3"});
    // The id and the start have different forms afterwards: the RECURRENCE-ID has to match the
    // rule's zoned 9:00, while the occurrence itself becomes a date.
    QTest::newRow("zoned series, one made all day")
        << berlin << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6")) << at("Europe/Berlin", "2024-04-01 09:00")
        << QStringList{"all day"}
        << QStringList{"RECURRENCE-ID;TZID=Europe/Berlin:20240401T090000", "DTSTART;VALUE=DATE:20240401", "DTEND;VALUE=DATE:20240402"}
        << berlin
        << with(without(sixMondays, {"2024-04-01 09:00-10:00 Team meeting @Room 1"}), {"2024-04-01 00:00-2024-04-02 00:00 Team meeting @Room 1"});
    // An all-day series has no zone to take over, so the new times are expected in Berlin, which
    // is the process's zone here.
    QTest::newRow("all-day series, one given times")
        << berlin << allDayWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=4")) << day("2024-06-17") << QStringList{"timed"}
        << QStringList{"RECURRENCE-ID;VALUE=DATE:20240617", "DTSTART;TZID=Europe/Berlin:20240617T090000",
                       "DTEND;TZID=Europe/Berlin:20240617T100000"}
        << berlin
        << QStringList{"2024-06-10 00:00-2024-06-11 00:00 Bins out", "2024-06-17 09:00-10:00 Bins out",
                       "2024-06-24 00:00-2024-06-25 00:00 Bins out", "2024-07-01 00:00-2024-07-02 00:00 Bins out"};
    // 9:00 in Berlin on 1 April is 7:00 UTC and 16:00 in Tokyo. The instant stays, so the series
    // printed in Berlin is the same as before.
    QTest::newRow("zoned series, one set in Tokyo")
        << berlin << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6")) << at("Europe/Berlin", "2024-04-01 09:00")
        << QStringList{"zone=Asia/Tokyo"}
        << QStringList{"RECURRENCE-ID;TZID=Europe/Berlin:20240401T090000", "DTSTART;TZID=Asia/Tokyo:20240401T160000",
                       "DTEND;TZID=Asia/Tokyo:20240401T170000"}
        << berlin << sixMondays;
    // The override had been moved from Monday to Tuesday and goes on to Wednesday. The day is
    // added to where it is, not to where the rule put it, and the id stays on Monday 1 April.
    QTest::newRow("the override there moves again")
        << berlin
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6"), {},
                        berlinOverride(QStringLiteral("20240401T090000"), QStringLiteral("20240402T110000"), QStringLiteral("20240402T120000")))
        << at("Europe/Berlin", "2024-04-01 09:00") << QStringList{"days=+1"}
        << QStringList{"RECURRENCE-ID;TZID=Europe/Berlin:20240401T090000", "DTSTART;TZID=Europe/Berlin:20240403T110000"} << berlin
        << with(without(sixMondays, {"2024-04-01 09:00-10:00 Team meeting @Room 1"}), {"2024-04-03 11:00-12:00 Team meeting @Room 1"});
}

void TestSeriesEdits::thisOne()
{
    QFETCH(QByteArray, processZone);
    QFETCH(QString, text);
    QFETCH(QDateTime, id);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, overrideLines);
    QFETCH(QByteArray, shownIn);
    QFETCH(QStringList, expected);

    // Comes before the text is read, because floating and all-day times are turned into instants
    // on the process's clock.
    useTimeZone(processZone.constData());
    const TaskRecord read = occurrence(text, id);
    // The edit gets both the occurrence as it was read and the one it became; what differs between
    // the two is what the user changed.
    const SeriesEdit edit = changeOccurrences(text, read, changed(read, changes), SeriesScope::ThisOne, Now);
    QVERIFY(edit.following.isEmpty());
    // The qualified name reaches the function; the fetched variable of the same name hides it
    // here.
    QCOMPARE(::shownIn(edit.series, shownIn), expected);

    const QList<QStringList> overrides = overridesIn(edit.series);
    // One override exactly: an existing one has to be reused, not joined by a second for the same
    // occurrence. front() below relies on it too.
    QCOMPARE(overrides.size(), 1);
    for (const QString& line : overrideLines)
        QVERIFY2(overrides.front().contains(line), qPrintable(line + QStringLiteral(" not in ") + overrides.front().join(u'|')));
    // An override made from a copy of the master must lose the rule and the exceptions, or it
    // would recur by itself.
    QVERIFY(named(overrides.front(), QStringLiteral("RRULE")).isEmpty());
    QVERIFY(named(overrides.front(), QStringLiteral("EXDATE")).isEmpty());
    QStringList uids = named(edit.series, QStringLiteral("UID"));
    // removeDuplicates returns how many entries it took out. With one UID shared by n events that
    // is n - 1, so this also fails when an event has no UID.
    QCOMPARE(uids.removeDuplicates(), events(edit.series).size() - 1);
    // The series' own rule is as it was.
    QCOMPARE(named(edit.series, QStringLiteral("RRULE")), named(text, QStringLiteral("RRULE")));
}

void TestSeriesEdits::wholeDaysAndZonesChangeOneOccurrenceAtATime_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("scope");
    // Gives four rows, two changes for two scopes. The scope travels as an int, a type Qt Test can
    // put into a column without further declarations.
    for (const char* change : {"all day", "zone=Asia/Tokyo"})
        for (const SeriesScope scope : {SeriesScope::All, SeriesScope::ThisAndFollowing})
            QTest::addRow("%s, %s", change, scope == SeriesScope::All ? "all" : "this and the following")
                << QString::fromLatin1(change) << int(scope);
}

// The series' exceptions and overrides name their occurrences in its form
// and zone: such a change for several is refused and the series stays.
void TestSeriesEdits::wholeDaysAndZonesChangeOneOccurrenceAtATime()
{
    QFETCH(QString, change);
    QFETCH(int, scope);
    const QString text = berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6"));
    const TaskRecord read = occurrence(text, at("Europe/Berlin", "2024-04-08 09:00"));
    QVERIFY_THROWS_EXCEPTION(StoreError, changeOccurrences(text, read, changed(read, {change}), SeriesScope(scope), Now));
    // The one occurrence takes it, with its zone's VTIMEZONE.
    const SeriesEdit one = changeOccurrences(text, read, changed(read, {change}), SeriesScope::ThisOne, Now);
    // Compares two conditions: Tokyo's zone has to be in the text when the change was to Tokyo,
    // and must be absent when the occurrence was made all day.
    QCOMPARE(one.series.contains(QStringLiteral("TZID:Asia/Tokyo")), change.contains(u"Tokyo"));
    // The master and the override's RECURRENCE-ID still name Berlin, so its zone has to stay
    // whatever the occurrence became.
    QVERIFY(one.series.contains(QStringLiteral("TZID:Europe/Berlin")));
}

// The expected EXDATE is in the form of the series' start: with TZID, in UTC with a Z, floating or
// as a date. It has to name the occurrence in the way the rule produces it to take it out.
void TestSeriesEdits::removeOne_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("id");
    QTest::addColumn<QString>("exdate"); // empty: no series is left
    QTest::addColumn<QStringList>("expected");

    const QStringList sixMondays = weekly("2024-03-04", 6, " 09:00-10:00 Team meeting @Room 1");
    QTest::newRow("zoned series")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6")) << at("Europe/Berlin", "2024-04-01 09:00")
        << QStringLiteral("EXDATE;TZID=Europe/Berlin:20240401T090000") << without(sixMondays, {"2024-04-01 09:00-10:00 Team meeting @Room 1"});
    QTest::newRow("UTC series") << utcWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=3")) << utc("2024-03-11 08:00")
                                << QStringLiteral("EXDATE:20240311T080000Z")
                                << QStringList{"2024-03-04 09:00-09:30 Sync", "2024-03-18 09:00-09:30 Sync"};
    QTest::newRow("floating series") << floatingWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=3")) << at("Europe/Berlin", "2024-03-11 07:00")
                                     << QStringLiteral("EXDATE:20240311T070000")
                                     << QStringList{"2024-03-04 07:00-08:00 Gym", "2024-03-18 07:00-08:00 Gym"};
    QTest::newRow("all-day series") << allDayWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=3")) << day("2024-06-17")
                                    << QStringLiteral("EXDATE;VALUE=DATE:20240617")
                                    << QStringList{"2024-06-10 00:00-2024-06-11 00:00 Bins out", "2024-06-24 00:00-2024-06-25 00:00 Bins out"};
    QTest::newRow("zone of Windows names") << windowsWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=3;BYDAY=TU;WKST=MO"))
                                           << at("Europe/Berlin", "2024-03-26 10:00")
                                           << QStringLiteral("EXDATE;TZID=W. Europe Standard Time:20240326T100000")
                                           << QStringList{"2024-03-19 10:00-11:30 Budget review", "2024-04-02 10:00-11:30 Budget review"};
    // The occurrence of 1 April takes place on 3 April. An EXDATE alone would leave its override
    // behind, so both have to be dealt with, and nothing may show on either day.
    QTest::newRow("an occurrence moved elsewhere goes with its override")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6"), {},
                        berlinOverride(QStringLiteral("20240401T090000"), QStringLiteral("20240403T150000"), QStringLiteral("20240403T160000")))
        << at("Europe/Berlin", "2024-04-01 09:00") << QStringLiteral("EXDATE;TZID=Europe/Berlin:20240401T090000")
        << without(sixMondays, {"2024-04-01 09:00-10:00 Team meeting @Room 1"});
    // The id given is midnight, and the override's own id is a date, yet the EXDATE has to name
    // 9:00 in Berlin, the start the rule gives that day.
    QTest::newRow("an override that names its occurrence by its date goes too")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6"), {},
                        vevent(TeamUid, QStringLiteral("RECURRENCE-ID;VALUE=DATE:20240401\nDTSTART;TZID=Europe/Berlin:20240401T130000\n"
                                                       "DTEND;TZID=Europe/Berlin:20240401T140000\nSUMMARY:Team meeting\n")))
        << day("2024-04-01") << QStringLiteral("EXDATE;TZID=Europe/Berlin:20240401T090000")
        << without(sixMondays, {"2024-04-01 09:00-10:00 Team meeting @Room 1"});
    // COUNT=2 gives 4 and 11 March, and the first is already excluded. Taking out the second
    // leaves a rule without an occurrence, and then no text may remain.
    QTest::newRow("the last one left takes the task along")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2"), QStringLiteral("EXDATE;TZID=Europe/Berlin:20240304T090000\n"))
        << at("Europe/Berlin", "2024-03-11 09:00") << QString() << QStringList{};
    // The same when the remaining occurrence is an override shown on 12 March: its moved start
    // must not keep the series alive.
    QTest::newRow("the last one left, an override, takes the task along")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2"), QStringLiteral("EXDATE;TZID=Europe/Berlin:20240304T090000\n"),
                        berlinOverride(QStringLiteral("20240311T090000"), QStringLiteral("20240312T090000"), QStringLiteral("20240312T100000")))
        << at("Europe/Berlin", "2024-03-11 09:00") << QString() << QStringList{};
}

void TestSeriesEdits::removeOne()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, id);
    QFETCH(QString, exdate);
    QFETCH(QStringList, expected);

    const SeriesEdit edit = removeOccurrences(text, id, SeriesScope::ThisOne, Now);
    QVERIFY(edit.following.isEmpty());
    // An empty `exdate` announces that nothing is left; result and expectation have to agree on
    // that before either is looked into.
    QCOMPARE(edit.series.isEmpty(), exdate.isEmpty());
    // There is no calendar to read from here on.
    if (exdate.isEmpty())
        return;
    QCOMPARE(shownIn(edit.series), expected);
    QVERIFY2(named(edit.series, QStringLiteral("EXDATE")).contains(exdate), qPrintable(named(edit.series, QStringLiteral("EXDATE")).join(u'|')));
    // No row has an override for an occurrence other than the removed one, so none may be left.
    QVERIFY(overridesIn(edit.series).isEmpty());
    // Asks for the removed occurrence by the same id it was removed with, which for one row is
    // midnight of its day.
    QVERIFY(!occurrenceAt(edit.series, id));
}

// A split gives two rules. With COUNT, the number is divided between them; with UNTIL, the old
// rule ends a second before the chosen occurrence, or a day before for dates. `before` and `after`
// list the occurrences on either side.
void TestSeriesEdits::thisAndFollowing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("id");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("oldRule"); // empty: no old series is left
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("newRule"); // empty: the change went to the whole series
    QTest::addColumn<QStringList>("after");

    const char* const meeting = " 09:00-10:00 Team meeting @Room 1";
    const char* const later = " 10:00-11:00 Team meeting @Room 1";

    // Ten Mondays from 4 March to 6 May, split at 15 April. Six lie before it, the excluded 18
    // March among them, because COUNT includes excluded dates; four remain, again with one
    // excluded, 22 April. The hour also shifts the later override, from 14:00 to 15:00, while the
    // earlier one of 25 March stays.
    QTest::newRow("COUNT recounted, with the exceptions and overrides on either side")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=10"),
                        QStringLiteral("EXDATE;TZID=Europe/Berlin:20240318T090000,20240422T090000\n"),
                        berlinOverride(QStringLiteral("20240325T090000"), QStringLiteral("20240325T113000"), QStringLiteral("20240325T123000"),
                                       QStringLiteral("DESCRIPTION:Quarter's end\n"))
                            + berlinOverride(QStringLiteral("20240429T090000"), QStringLiteral("20240429T140000"),
                                             QStringLiteral("20240429T150000")))
        << at("Europe/Berlin", "2024-04-15 09:00") << QStringList{"move=+60"} << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6")
        << QStringList{QStringLiteral("2024-03-04") + meeting, QStringLiteral("2024-03-11") + meeting,
                       QStringLiteral("2024-03-25 11:30-12:30 Team meeting @Room 1"), QStringLiteral("2024-04-01") + meeting,
                       QStringLiteral("2024-04-08") + meeting}
        << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=4")
        << QStringList{QStringLiteral("2024-04-15") + later, QStringLiteral("2024-04-29 15:00-16:00 Team meeting @Room 1"),
                       QStringLiteral("2024-05-06") + later};
    // UNTIL is inclusive. 15 April 9:00 in Berlin is 7:00 UTC, so the old rule has to end at
    // 6:59:59 to leave that occurrence out. The new rule keeps its UNTIL, since no time moved.
    QTest::newRow("a zoned series ends in UTC")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240506T070000Z")) << at("Europe/Berlin", "2024-04-15 09:00")
        << QStringList{"description=Sync"} << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240415T065959Z")
        << weekly("2024-03-04", 6, meeting) << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240506T070000Z")
        << weekly("2024-04-15", 4, " 09:00-10:00 Sync @Room 1");
    // The last occurrence moves to 8:30 UTC on 15 April. With UNTIL left at 8:00 it would drop
    // out, so the limit has to move by the same half hour.
    QTest::newRow("UTC series, its UNTIL moved along")
        << utcWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;UNTIL=20240415T080000Z")) << utc("2024-04-01 08:00") << QStringList{"move=+30"}
        << QStringLiteral("RRULE:FREQ=WEEKLY;UNTIL=20240401T075959Z")
        << QStringList{"2024-03-04 09:00-09:30 Sync", "2024-03-11 09:00-09:30 Sync", "2024-03-18 09:00-09:30 Sync",
                       "2024-03-25 09:00-09:30 Sync"}
        << QStringLiteral("RRULE:FREQ=WEEKLY;UNTIL=20240415T083000Z")
        << QStringList{"2024-04-01 10:30-11:00 Sync", "2024-04-08 10:30-11:00 Sync", "2024-04-15 10:30-11:00 Sync"};
    // 25 March is the fourth of six, which leaves three on either side.
    QTest::newRow("floating series, COUNT recounted")
        << floatingWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=6")) << at("Europe/Berlin", "2024-03-25 07:00") << QStringList{"move=-60"}
        << QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=3") << weekly("2024-03-04", 3, " 07:00-08:00 Gym")
        << QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=3") << weekly("2024-03-25", 3, " 06:00-07:00 Gym");
    // The limit has to be written without a Z, like the start: a second before 7:00 on the local
    // clock.
    QTest::newRow("floating series without COUNT ends with a floating UNTIL")
        << floatingWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;UNTIL=20240408T070000")) << at("Europe/Berlin", "2024-03-25 07:00")
        << QStringList{"place=Studio"} << QStringLiteral("RRULE:FREQ=WEEKLY;UNTIL=20240325T065959")
        << weekly("2024-03-04", 3, " 07:00-08:00 Gym") << QStringLiteral("RRULE:FREQ=WEEKLY;UNTIL=20240408T070000")
        << weekly("2024-03-25", 3, " 07:00-08:00 Gym @Studio");
    // With dates the old rule ends on the day before, 23 June. The new limit goes from 15 to 16
    // July along with the move, or the last occurrence on 16 July would be lost.
    QTest::newRow("all-day series ends on the day before, and the rest goes a day on")
        << allDayWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;UNTIL=20240715")) << day("2024-06-24") << QStringList{"days=+1"}
        << QStringLiteral("RRULE:FREQ=WEEKLY;UNTIL=20240623")
        << QStringList{"2024-06-10 00:00-2024-06-11 00:00 Bins out", "2024-06-17 00:00-2024-06-18 00:00 Bins out"}
        << QStringLiteral("RRULE:FREQ=WEEKLY;UNTIL=20240716")
        << QStringList{"2024-06-25 00:00-2024-06-26 00:00 Bins out", "2024-07-02 00:00-2024-07-03 00:00 Bins out",
                       "2024-07-09 00:00-2024-07-10 00:00 Bins out", "2024-07-16 00:00-2024-07-17 00:00 Bins out"};
    // 8 April is the sixth of eight Mondays. The remaining three fall on Tuesdays, so BYDAY has to
    // change as well; a start on Tuesday with BYDAY=MO would give Mondays again.
    QTest::newRow("to the next day: the rest moves to that weekday")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=8")) << at("Europe/Berlin", "2024-04-08 09:00")
        << QStringList{"days=+1"} << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=5") << weekly("2024-03-04", 5, meeting)
        << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=TU;COUNT=3") << weekly("2024-04-09", 3, meeting);
    // The weekend of 26 October lasts 49 hours because the clocks go back on the 27th. A length
    // carried over in seconds would miss midnight on one side of the change, so it has to be
    // counted in days.
    QTest::newRow("all-day weekends across the October change stay two days long")
        << allDayWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=4"), {}, {}, QStringLiteral("20241012"), QStringLiteral("20241014"))
        << day("2024-10-26") << QStringList{"place=Cabin"} << QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=2")
        << QStringList{"2024-10-12 00:00-2024-10-14 00:00 Bins out", "2024-10-19 00:00-2024-10-21 00:00 Bins out"}
        << QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=2")
        << QStringList{"2024-10-26 00:00-2024-10-28 00:00 Bins out @Cabin", "2024-11-02 00:00-2024-11-04 00:00 Bins out @Cabin"};
    // What counts is the difference between the occurrence as read and as changed. That is the
    // room alone, so the two hours by which 1 April had been moved must not spread to 8 April,
    // which stays at 9:00.
    QTest::newRow("an occurrence moved alone before: the rest stays at its time")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6"), {},
                        berlinOverride(QStringLiteral("20240401T090000"), QStringLiteral("20240401T110000"), QStringLiteral("20240401T120000"),
                                       QStringLiteral("DESCRIPTION:After the holiday\n")))
        << at("Europe/Berlin", "2024-04-01 09:00") << QStringList{"place=Room 2"} << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=4")
        << weekly("2024-03-04", 4, meeting) << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2")
        << QStringList{"2024-04-01 11:00-12:00 Team meeting @Room 2", "2024-04-08 09:00-10:00 Team meeting @Room 2"};
    // The difference is half an hour: 1 April goes from 11:00 to 11:30 and 8 April from 9:00 to
    // 9:30. Taking the new start as the series' start would put 8 April at 11:30.
    QTest::newRow("an occurrence moved alone before, moved on: the rest moves as much")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6"), {},
                        berlinOverride(QStringLiteral("20240401T090000"), QStringLiteral("20240401T110000"), QStringLiteral("20240401T120000")))
        << at("Europe/Berlin", "2024-04-01 09:00") << QStringList{"move=+30"} << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=4")
        << weekly("2024-03-04", 4, meeting) << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2")
        << QStringList{"2024-04-01 11:30-12:30 Team meeting @Room 1", "2024-04-08 09:30-10:30 Team meeting @Room 1"};
    // The id is midnight, yet the split has to fall at the 9:00 occurrence of that day: four
    // before it and two from it on.
    QTest::newRow("at an override that names its occurrence by its date")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6"), {},
                        vevent(TeamUid, QStringLiteral("RECURRENCE-ID;VALUE=DATE:20240401\nDTSTART;TZID=Europe/Berlin:20240401T130000\n"
                                                       "DTEND;TZID=Europe/Berlin:20240401T140000\nSUMMARY:Team meeting\nLOCATION:Room 1\n")))
        << day("2024-04-01") << QStringList{"place=Room 2"} << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=4")
        << weekly("2024-03-04", 4, meeting) << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2")
        << QStringList{"2024-04-01 13:00-14:00 Team meeting @Room 2", "2024-04-08 09:00-10:00 Team meeting @Room 2"};
    // With nothing before the chosen occurrence there is no reason to split. The series is changed
    // as a whole, keeps its COUNT, and no second text is returned.
    QTest::newRow("on the first occurrence it changes the whole series")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3")) << at("Europe/Berlin", "2024-03-04 09:00") << QStringList{"move=+60"}
        << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3") << weekly("2024-03-04", 3, later) << QString() << QStringList{};
    // 4 March is excluded, so the old series would have no occurrence to show and is dropped. The
    // excluded date still used up one of the four, which leaves COUNT=3.
    QTest::newRow("nothing left before it: the old series goes")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=4"), QStringLiteral("EXDATE;TZID=Europe/Berlin:20240304T090000\n"))
        << at("Europe/Berlin", "2024-03-11 09:00") << QStringList{"move=+60"} << QString() << QStringList{}
        << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3") << weekly("2024-03-11", 3, later);
}

void TestSeriesEdits::thisAndFollowing()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, id);
    QFETCH(QStringList, changes);
    QFETCH(QString, oldRule);
    QFETCH(QStringList, before);
    QFETCH(QString, newRule);
    QFETCH(QStringList, after);

    const TaskRecord read = occurrence(text, id);
    const SeriesEdit edit = changeOccurrences(text, read, changed(read, changes), SeriesScope::ThisAndFollowing, Now);
    QCOMPARE(edit.series.isEmpty(), oldRule.isEmpty());
    if (!oldRule.isEmpty()) {
        QCOMPARE(named(edit.series, QStringLiteral("RRULE")), QStringList{oldRule});
        QCOMPARE(readTask(edit.series).uid, readTask(text).uid);
        // Looks as far as 2030, so an old rule that was not cut shows its further occurrences.
        QCOMPARE(described(occurrencesIn(edit.series, utc("2023-06-01 00:00"), utc("2030-01-01 00:00"))), before);
    }

    QCOMPARE(edit.following.isEmpty(), newRule.isEmpty());
    QCOMPARE(shownIn(edit.following), after);
    // The edit went to the whole series, so there is no second one to examine.
    if (newRule.isEmpty())
        return;
    QCOMPARE(named(edit.following, QStringLiteral("RRULE")), QStringList{newRule});
    const QStringList uids = named(edit.following, QStringLiteral("UID"));
    // One UID for each event, master and overrides alike.
    QCOMPARE(uids.size(), events(edit.following).size());
    // Counts on a copy, as removeDuplicates changes the list it is called on and `uids` is used
    // again below.
    QCOMPARE(QStringList(uids).removeDuplicates(), uids.size() - 1);
    // The new series needs a UID of its own: with the old one, both texts would claim to be the
    // same series.
    QVERIFY(!uids.contains(QStringLiteral("UID:") + readTask(text).uid));
    // The team meeting comes with SEQUENCE 2 and its overrides with 3. Under a new UID the count
    // starts over, in the overrides too.
    for (const QStringList& event : events(edit.following))
        QCOMPARE(named(event, QStringLiteral("SEQUENCE")), QStringList{"SEQUENCE:0"});
    // In the form the series had: the same zone, or UTC, floating or a date.
    const auto form = [](const QString& calendar) {
        const QString dtstart = named(events(calendar).front(), QStringLiteral("DTSTART")).front();
        return dtstart.section(u':', 0, 0) + (dtstart.endsWith(u'Z') ? QStringLiteral(" UTC") : QString());
    };
    QCOMPARE(form(edit.following), form(text));
    // The new series starts with the changed occurrence.
    const TaskRecord first = occurrencesIn(edit.following, utc("2023-06-01 00:00"), utc("2030-01-01 00:00")).front();
    const TaskRecord wanted = changed(read, changes);
    QCOMPARE(first.start, wanted.start);
    QCOMPARE(first.finish, wanted.finish);
    // A series with COUNT keeps as many occurrences as it had, on both sides.
    const QString count = readTask(text).rule.section(QStringLiteral("COUNT="), 1).section(u';', 0, 0);
    // For ten occurrences split at the seventh this is 6 + 4. It does not hold when the old series
    // was dropped: the excluded occurrences before the split are then counted nowhere.
    if (!count.isEmpty() && !edit.series.isEmpty())
        QCOMPARE(readTask(edit.series).rule.section(QStringLiteral("COUNT="), 1).section(u';', 0, 0).toInt()
                     + readTask(edit.following).rule.section(QStringLiteral("COUNT="), 1).section(u';', 0, 0).toInt(),
                 count.toInt());
}

// The cut works like the old half of a split, but nothing follows it. `rule` is the expected RRULE
// line of what is left.
void TestSeriesEdits::removeFollowing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("id");
    QTest::addColumn<QString>("rule"); // empty: no series is left
    QTest::addColumn<QStringList>("expected");

    const char* const meeting = " 09:00-10:00 Team meeting @Room 1";
    QTest::newRow("COUNT recounted")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=10")) << at("Europe/Berlin", "2024-04-15 09:00")
        << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6") << weekly("2024-03-04", 6, meeting);
    // 18 March lies before the clock change, so 9:00 in Berlin is 8:00 UTC and the rule ends at
    // 7:59:59. The rule had no end, so an UNTIL has to be added.
    QTest::newRow("zoned series without end: UNTIL in UTC")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO")) << at("Europe/Berlin", "2024-03-18 09:00")
        << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240318T075959Z") << weekly("2024-03-04", 2, meeting);
    QTest::newRow("all-day series: a DATE UNTIL")
        << allDayWeekly(QStringLiteral("RRULE:FREQ=WEEKLY")) << day("2024-06-24") << QStringLiteral("RRULE:FREQ=WEEKLY;UNTIL=20240623")
        << QStringList{"2024-06-10 00:00-2024-06-11 00:00 Bins out", "2024-06-17 00:00-2024-06-18 00:00 Bins out"};
    // 8 April is the sixth date of the rule, so COUNT becomes 5. RDATE adds dates of its own that
    // COUNT does not include: 21 March stays and 2 May goes. The override of 29 April takes place
    // on 26 March, before the cut, and still has to go, because its RECURRENCE-ID decides and not
    // its start.
    QTest::newRow("later exceptions and overrides go, earlier ones stay")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=10"),
                        QStringLiteral("EXDATE;TZID=Europe/Berlin:20240311T090000\nEXDATE;TZID=Europe/Berlin:20240422T090000\n"
                                       "RDATE;TZID=Europe/Berlin:20240321T090000,20240502T090000\n"),
                        berlinOverride(QStringLiteral("20240318T090000"), QStringLiteral("20240318T120000"), QStringLiteral("20240318T130000"))
                            + berlinOverride(QStringLiteral("20240429T090000"), QStringLiteral("20240326T120000"),
                                             QStringLiteral("20240326T130000")))
        << at("Europe/Berlin", "2024-04-08 09:00") << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=5")
        << QStringList{QStringLiteral("2024-03-04") + meeting, QStringLiteral("2024-03-18 12:00-13:00 Team meeting @Room 1"),
                       QStringLiteral("2024-03-21") + meeting, QStringLiteral("2024-03-25") + meeting, QStringLiteral("2024-04-01") + meeting};
    // As a date the override's id means the whole of 25 March. Read as midnight it would lie
    // before the cut at 9:00 and be kept by mistake.
    QTest::newRow("an override that names its occurrence by its date goes with it")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6"), {},
                        vevent(TeamUid, QStringLiteral("RECURRENCE-ID;VALUE=DATE:20240325\nDTSTART;TZID=Europe/Berlin:20240325T130000\n"
                                                       "DTEND;TZID=Europe/Berlin:20240325T140000\nSUMMARY:Team meeting\n")))
        << at("Europe/Berlin", "2024-03-25 09:00") << QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3") << weekly("2024-03-04", 3, meeting);
    QTest::newRow("from the first occurrence: all of it")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=10")) << at("Europe/Berlin", "2024-03-04 09:00") << QString()
        << QStringList{};
    QTest::newRow("from the first occurrence of a series without end: all of it")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO")) << at("Europe/Berlin", "2024-03-04 09:00") << QString() << QStringList{};
    // 4 March is excluded already, so 11 March is the first occurrence there is, and cutting there
    // leaves nothing.
    QTest::newRow("from the first one left: all of it")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=4"), QStringLiteral("EXDATE;TZID=Europe/Berlin:20240304T090000\n"))
        << at("Europe/Berlin", "2024-03-11 09:00") << QString() << QStringList{};
}

void TestSeriesEdits::removeFollowing()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, id);
    QFETCH(QString, rule);
    QFETCH(QStringList, expected);

    const SeriesEdit edit = removeOccurrences(text, id, SeriesScope::ThisAndFollowing, Now);
    // Removing never creates a second series, whatever the scope; the later occurrences are simply
    // gone.
    QVERIFY(edit.following.isEmpty());
    QCOMPARE(edit.series.isEmpty(), rule.isEmpty());
    if (rule.isEmpty())
        return;
    QCOMPARE(named(edit.series, QStringLiteral("RRULE")), QStringList{rule});
    // The window reaches to 2030, so a rule without end that was not cut cannot go unnoticed.
    QCOMPARE(described(occurrencesIn(edit.series, utc("2023-06-01 00:00"), utc("2030-01-01 00:00"))), expected);
}

// Whichever occurrence the user edits, the whole series moves by the same amount, and everything
// that names an occurrence has to move along. `lines` may be found anywhere in the resulting
// calendar.
void TestSeriesEdits::all_data()
{
    QTest::addColumn<QByteArray>("processZone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("id");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("lines"); // among the result's lines
    QTest::addColumn<QByteArray>("shownIn");
    QTest::addColumn<QStringList>("expected");

    const QByteArray berlin = "Europe/Berlin";
    // EXDATE, RDATE and RECURRENCE-ID all go from 9:00 to 10:00. An EXDATE left at 9:00 would
    // match nothing, and 18 March would come back. The override goes from 11:00 to 12:00 and keeps
    // its distance. Six dates less one excluded plus one added make six lines.
    QTest::newRow("an hour later, with its EXDATE, RDATE and override")
        << berlin
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6"),
                        QStringLiteral("EXDATE;TZID=Europe/Berlin:20240318T090000\nRDATE;TZID=Europe/Berlin:20240321T090000\n"),
                        berlinOverride(QStringLiteral("20240401T090000"), QStringLiteral("20240401T110000"), QStringLiteral("20240401T120000")))
        << at("Europe/Berlin", "2024-03-11 09:00") << QStringList{"move=+60"}
        << QStringList{"DTSTART;TZID=Europe/Berlin:20240304T100000", "EXDATE;TZID=Europe/Berlin:20240318T100000",
                       "RDATE;TZID=Europe/Berlin:20240321T100000", "RECURRENCE-ID;TZID=Europe/Berlin:20240401T100000",
                       "DTSTART;TZID=Europe/Berlin:20240401T120000", "RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6"}
        << berlin
        << QStringList{"2024-03-04 10:00-11:00 Team meeting @Room 1", "2024-03-11 10:00-11:00 Team meeting @Room 1",
                       "2024-03-21 10:00-11:00 Team meeting @Room 1", "2024-03-25 10:00-11:00 Team meeting @Room 1",
                       "2024-04-01 12:00-13:00 Team meeting @Room 1", "2024-04-08 10:00-11:00 Team meeting @Room 1"};
    // A period carries its own length, so the added occurrence stays two hours long where the
    // others take one. 14:00 UTC is 15:00 in Berlin on that day.
    QTest::newRow("a PERIOD RDATE moves along")
        << berlin
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2"), QStringLiteral("RDATE;VALUE=PERIOD:20240320T130000Z/PT2H\n"))
        << at("Europe/Berlin", "2024-03-04 09:00") << QStringList{"move=+60"} << QStringList{"RDATE;VALUE=PERIOD:20240320T140000Z/PT2H"}
        << berlin
        << QStringList{"2024-03-04 10:00-11:00 Team meeting @Room 1", "2024-03-11 10:00-11:00 Team meeting @Room 1",
                       "2024-03-20 15:00-17:00 Team meeting @Room 1"};
    // Both ends of the period move to 31 March and stay at 14:00 and 16:00, although the clocks
    // change in between and that day is an hour shorter.
    QTest::newRow("a PERIOD RDATE in the series' zone, to the next day")
        << berlin
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2"),
                        QStringLiteral("RDATE;VALUE=PERIOD;TZID=Europe/Berlin:20240330T140000/20240330T160000\n"))
        << at("Europe/Berlin", "2024-03-04 09:00") << QStringList{"days=+1"}
        << QStringList{"RDATE;VALUE=PERIOD;TZID=Europe/Berlin:20240331T140000/20240331T160000"} << berlin
        << QStringList{"2024-03-05 09:00-10:00 Team meeting @Room 1", "2024-03-12 09:00-10:00 Team meeting @Room 1",
                       "2024-03-31 14:00-16:00 Team meeting @Room 1"};
    // The id moves by whole days and stays a date, or the override would no longer belong to the
    // Tuesday occurrence of 12 March.
    QTest::newRow("an override that names its occurrence by its date moves along")
        << berlin
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3"), {},
                        vevent(TeamUid, QStringLiteral("RECURRENCE-ID;VALUE=DATE:20240311\nDTSTART;TZID=Europe/Berlin:20240311T130000\n"
                                                       "DTEND;TZID=Europe/Berlin:20240311T140000\nSUMMARY:Team meeting\nLOCATION:Room 1\n")))
        << at("Europe/Berlin", "2024-03-04 09:00") << QStringList{"days=+1"}
        << QStringList{"RECURRENCE-ID;VALUE=DATE:20240312", "DTSTART;TZID=Europe/Berlin:20240312T130000"} << berlin
        << QStringList{"2024-03-05 09:00-10:00 Team meeting @Room 1", "2024-03-12 13:00-14:00 Team meeting @Room 1",
                       "2024-03-19 09:00-10:00 Team meeting @Room 1"};
    // The user moves the second occurrence, but DTSTART is the first one's and goes from 4 to 5
    // March.
    QTest::newRow("to the next day: the rule's weekday moves along")
        << berlin << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=4")) << at("Europe/Berlin", "2024-03-11 09:00")
        << QStringList{"days=+1"} << QStringList{"DTSTART;TZID=Europe/Berlin:20240305T090000", "RRULE:FREQ=WEEKLY;BYDAY=TU;COUNT=4"} << berlin
        << weekly("2024-03-05", 4, " 09:00-10:00 Team meeting @Room 1");
    // BYMONTHDAY goes from 4 to 5 together with the start. With the old day in the rule the
    // occurrences would fall on the 4th again.
    QTest::newRow("monthly, to the next day: the day of the month moves along")
        << berlin << berlinWeekly(QStringLiteral("RRULE:FREQ=MONTHLY;BYMONTHDAY=4;COUNT=3")) << at("Europe/Berlin", "2024-04-04 09:00")
        << QStringList{"days=+1"} << QStringList{"RRULE:FREQ=MONTHLY;BYMONTHDAY=5;COUNT=3"} << berlin
        << QStringList{"2024-03-05 09:00-10:00 Team meeting @Room 1", "2024-04-05 09:00-10:00 Team meeting @Room 1",
                       "2024-05-05 09:00-10:00 Team meeting @Room 1"};
    // Saturdays become Sundays. The move is made on 23 March, where a day has 24 hours, but the
    // excluded 30 March goes to 31 March over a night that is an hour short. It still has to read
    // 9:00, or the exclusion would miss its occurrence. Of five dates four remain.
    QTest::newRow("a Saturday to Sunday across the clock change keeps its 9:00, its EXDATE and its override")
        << berlin
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=5"), QStringLiteral("EXDATE;TZID=Europe/Berlin:20240330T090000\n"),
                        berlinOverride(QStringLiteral("20240406T090000"), QStringLiteral("20240406T100000"), QStringLiteral("20240406T110000")),
                        QStringLiteral("20240316T090000"), QStringLiteral("20240316T100000"))
        << at("Europe/Berlin", "2024-03-23 09:00") << QStringList{"days=+1"}
        << QStringList{"DTSTART;TZID=Europe/Berlin:20240317T090000", "EXDATE;TZID=Europe/Berlin:20240331T090000",
                       "RECURRENCE-ID;TZID=Europe/Berlin:20240407T090000", "DTSTART;TZID=Europe/Berlin:20240407T100000"}
        << berlin
        << QStringList{"2024-03-17 09:00-10:00 Team meeting @Room 1", "2024-03-24 09:00-10:00 Team meeting @Room 1",
                       "2024-04-07 10:00-11:00 Team meeting @Room 1", "2024-04-14 09:00-10:00 Team meeting @Room 1"};
    // Monday 25 March to Sunday 31 March at 9:00 is an hour less than six full days. Applied as
    // elapsed time to the start on 4 March this would give 8:00; moved by days it stays at 9:00.
    QTest::newRow("moved in the week of the clock change, it stays at 9:00")
        << berlin << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=6")) << at("Europe/Berlin", "2024-03-25 09:00")
        << QStringList{"days=+6"} << QStringList{"DTSTART;TZID=Europe/Berlin:20240310T090000"} << berlin
        << weekly("2024-03-10", 6, " 09:00-10:00 Team meeting @Room 1");
    // The edited occurrence lies between the two clock changes, and the series runs past both.
    // Counted in New York time, it is at 10:00 throughout.
    QTest::newRow("New York series moved in Berlin stays in New York")
        << berlin << newYorkWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6")) << at("America/New_York", "2024-03-18 09:00")
        << QStringList{"move=+60"}
        << QStringList{"DTSTART;TZID=America/New_York:20240226T100000", "DTEND;TZID=America/New_York:20240226T103000",
                       "TZID:America/New_York"}
        << QByteArray("America/New_York") << weekly("2024-02-26", 6, " 10:00-10:30 Stand-up");
    QTest::newRow("zone of Windows names, half an hour earlier")
        << berlin << windowsWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=3;BYDAY=TU;WKST=MO")) << at("Europe/Berlin", "2024-04-02 10:00")
        << QStringList{"move=-30"} << QStringList{"DTSTART;TZID=W. Europe Standard Time:20240319T093000"} << berlin
        << weekly("2024-03-19", 3, " 09:30-11:00 Budget review");
    // Sundays from 17 March go to Mondays. The edited one is 31 March, a day of 23 hours in
    // Berlin, which still has to count as one whole day for the start, the EXDATE and the
    // RECURRENCE-ID.
    QTest::newRow("all-day series to the next day across the clock change")
        << berlin
        << allDayWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=5"), QStringLiteral("EXDATE;VALUE=DATE:20240407\n"),
                        vevent(QStringLiteral("bins@mailclient.example"),
                               QStringLiteral("RECURRENCE-ID;VALUE=DATE:20240414\nDTSTART;VALUE=DATE:20240414\nDTEND;VALUE=DATE:20240415\n"
                                              "SUMMARY:Bins out\nLOCATION:Back door\n")),
                        QStringLiteral("20240317"), QStringLiteral("20240318"))
        << day("2024-03-31") << QStringList{"days=+1"}
        << QStringList{"DTSTART;VALUE=DATE:20240318", "EXDATE;VALUE=DATE:20240408", "RECURRENCE-ID;VALUE=DATE:20240415"} << berlin
        << QStringList{"2024-03-18 00:00-2024-03-19 00:00 Bins out", "2024-03-25 00:00-2024-03-26 00:00 Bins out",
                       "2024-04-01 00:00-2024-04-02 00:00 Bins out", "2024-04-15 00:00-2024-04-16 00:00 Bins out @Back door"};
    // An hour earlier is still the same day, so the date stays. Treating UNTIL as midnight and
    // taking an hour off would give 7 April and lose the last occurrence.
    QTest::newRow("a DATE UNTIL, an hour earlier, keeps its last day")
        << berlin << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240408")) << at("Europe/Berlin", "2024-03-11 09:00")
        << QStringList{"move=-60"} << QStringList{"RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240408"} << berlin
        << weekly("2024-03-04", 6, " 08:00-09:00 Team meeting @Room 1");
    // The limit is the last start itself, 8 April 9:00 in Berlin. It has to follow to 9 April, as
    // otherwise the last Tuesday would fall outside.
    QTest::newRow("a UTC UNTIL moves along")
        << berlin << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20240408T070000Z")) << at("Europe/Berlin", "2024-03-11 09:00")
        << QStringList{"days=+1"} << QStringList{"RRULE:FREQ=WEEKLY;BYDAY=TU;UNTIL=20240409T070000Z"} << berlin
        << weekly("2024-03-05", 6, " 09:00-10:00 Team meeting @Room 1");
    // The extra half hour goes to the override too. What that one says on its own, here a
    // description, is not part of the change and stays.
    QTest::newRow("longer: every occurrence, its overrides too")
        << berlin
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3"), {},
                        berlinOverride(QStringLiteral("20240311T090000"), QStringLiteral("20240311T090000"), QStringLiteral("20240311T100000"),
                                       QStringLiteral("DESCRIPTION:Bring the figures\n")))
        << at("Europe/Berlin", "2024-03-18 09:00") << QStringList{"finish=+30"}
        << QStringList{"DTSTART;TZID=Europe/Berlin:20240304T090000", "DTEND;TZID=Europe/Berlin:20240304T103000",
                       "DESCRIPTION:Bring the figures"}
        << berlin << weekly("2024-03-04", 3, " 09:00-10:30 Team meeting @Room 1");
    // The new name replaces that of the override, while the time the override was moved to stays
    // at 14:00.
    QTest::newRow("a new name reaches the master and its overrides")
        << berlin
        << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3"), {},
                        berlinOverride(QStringLiteral("20240311T090000"), QStringLiteral("20240311T140000"), QStringLiteral("20240311T150000")))
        << at("Europe/Berlin", "2024-03-04 09:00") << QStringList{"description=Weekly sync"}
        << QStringList{"RECURRENCE-ID;TZID=Europe/Berlin:20240311T090000", "DTSTART;TZID=Europe/Berlin:20240311T140000"} << berlin
        << QStringList{"2024-03-04 09:00-10:00 Weekly sync @Room 1", "2024-03-11 14:00-15:00 Weekly sync @Room 1",
                       "2024-03-18 09:00-10:00 Weekly sync @Room 1"};
    // The process runs in New York, and the floating 7:00 means 7:00 there. The result must still
    // have no zone.
    QTest::newRow("floating series an hour later, read in New York")
        << QByteArray("America/New_York") << floatingWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=3;BYDAY=MO"))
        << at("America/New_York", "2024-03-11 07:00") << QStringList{"move=+60"}
        << QStringList{"DTSTART:20240304T080000", "DTEND:20240304T090000"} << QByteArray("America/New_York")
        << weekly("2024-03-04", 3, " 08:00-09:00 Gym");
}

void TestSeriesEdits::all()
{
    QFETCH(QByteArray, processZone);
    QFETCH(QString, text);
    QFETCH(QDateTime, id);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, shownIn);
    QFETCH(QStringList, expected);

    // As in thisOne(), the zone has to be set before the text is read.
    useTimeZone(processZone.constData());
    const TaskRecord read = occurrence(text, id);
    const SeriesEdit edit = changeOccurrences(text, read, changed(read, changes), SeriesScope::All, Now);
    QVERIFY(edit.following.isEmpty());
    QCOMPARE(::shownIn(edit.series, shownIn), expected);
    // Takes the lines of the whole calendar, not just those of the events, so a row can also ask
    // for the TZID of a zone.
    const QStringList result = contentLines(edit.series);
    for (const QString& line : lines)
        QVERIFY2(result.contains(line), qPrintable(line));
    // Changing the whole series keeps its identity, so other programs see an update and not a new
    // series.
    QCOMPARE(readTask(edit.series).uid, readTask(text).uid);
    // Overrides are moved or renamed, but none may be dropped and none added.
    QCOMPARE(overridesIn(edit.series).size(), overridesIn(text).size());
}

void TestSeriesEdits::removeAll()
{
    const QString text = berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6"));
    // The chosen occurrence lies in the middle to show that the scope alone decides.
    const SeriesEdit edit = removeOccurrences(text, at("Europe/Berlin", "2024-03-18 09:00"), SeriesScope::All, Now);
    QVERIFY(edit.series.isEmpty());
    QVERIFY(edit.following.isEmpty());
}

void TestSeriesEdits::allMovesTheRulesCountedDays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("id");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("rule");

    // The second Monday of each month from March, moved a week on: the third.
    QTest::newRow("the second Monday a week later")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=MONTHLY;BYDAY=2MO;COUNT=4"), {}, {}, QStringLiteral("20240311T090000"),
                        QStringLiteral("20240311T100000"))
        << at("Europe/Berlin", "2024-04-08 09:00") << 7 << "FREQ=MONTHLY;BYDAY=3MO;COUNT=4";
    // From Friday 26 April to Thursday 25 April: the weekday changes and the count from the end of
    // the month stays at -1.
    QTest::newRow("the last Friday a day earlier")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=MONTHLY;BYDAY=-1FR"), {}, {}, QStringLiteral("20240329T090000"),
                        QStringLiteral("20240329T100000"))
        << at("Europe/Berlin", "2024-04-26 09:00") << -1 << "FREQ=MONTHLY;BYDAY=-1TH";
    // Three days on from 29 March is 1 April, so the month in the rule has to change along with
    // the day.
    QTest::newRow("a yearly date in another month")
        << berlinWeekly(QStringLiteral("RRULE:FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=29"), {}, {}, QStringLiteral("20240329T090000"),
                        QStringLiteral("20240329T100000"))
        << at("Europe/Berlin", "2024-03-29 09:00") << 3 << "FREQ=YEARLY;BYMONTH=4;BYMONTHDAY=1";
}

// All occurrences moved to other days take the days the rule counts along.
void TestSeriesEdits::allMovesTheRulesCountedDays()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, id);
    QFETCH(int, days);
    QFETCH(QString, rule);
    const TaskRecord read = occurrence(text, id);
    const SeriesEdit edit = changeOccurrences(text, read, changed(read, {QStringLiteral("days=%1").arg(days)}), SeriesScope::All, Now);
    // The order of the parts in a rule has no meaning, so both sides are sorted before they are
    // compared.
    QStringList parts = readTask(edit.series).rule.split(u';');
    QStringList expected = rule.split(u';');
    parts.sort();
    expected.sort();
    QCOMPARE(parts, expected);
    const QStringList moved = shownIn(edit.series);
    // The text of the rule alone does not prove that the series still has the occurrence the user
    // moved. The line is built from its new start in Berlin and looked for among the expanded
    // ones.
    QVERIFY2(moved.contains(read.start.addDays(days).toTimeZone(QTimeZone("Europe/Berlin")).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                            + QStringLiteral("-10:00 Team meeting @Room 1")),
             qPrintable(moved.join(u'\n')));
}

// A series given another rule keeps none of the old one's exceptions and
// overrides, which name occurrences the new rule may not have.
void TestSeriesEdits::newRuleDropsTheOldExceptions()
{
    // The first argument holds two lines, the rule and an EXDATE for 11 March. Together with the
    // override of 18 March the series has one exception of each kind to lose.
    const QString text = berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6\nEXDATE;TZID=Europe/Berlin:20240311T090000"), {},
                                      berlinOverride(QStringLiteral("20240318T090000"), QStringLiteral("20240319T090000"),
                                                     QStringLiteral("20240319T100000")));
    const TaskRecord read = occurrence(text, at("Europe/Berlin", "2024-03-25 09:00"));
    TaskRecord change = read;
    // Nothing but the rule differs from what was read, so dropping the exceptions can be put down
    // to it.
    change.rule = QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU;COUNT=4");
    const SeriesEdit edit = changeOccurrences(text, read, change, SeriesScope::All, Now);
    // 11 March is back, because its exclusion went with the old rule. The four occurrences are the
    // Mondays and Tuesdays of two weeks from the start on 4 March.
    QCOMPARE(shownIn(edit.series), (QStringList{"2024-03-04 09:00-10:00 Team meeting @Room 1", "2024-03-05 09:00-10:00 Team meeting @Room 1",
                                                "2024-03-11 09:00-10:00 Team meeting @Room 1", "2024-03-12 09:00-10:00 Team meeting @Room 1"}));
    QVERIFY(overridesIn(edit.series).isEmpty());
    QVERIFY(!edit.series.contains(QStringLiteral("EXDATE")));
}

void TestSeriesEdits::newRuleEndsInTheStartsForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("id");
    QTest::addColumn<QString>("until");

    // The last second of 1 April in Berlin is 21:59:59 UTC, since summer time began the day
    // before.
    QTest::newRow("zoned, in UTC") << berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO")) << at("Europe/Berlin", "2024-03-04 09:00")
                                  << "UNTIL=20240401T215959Z";
    QTest::newRow("floating, on the local clock") << floatingWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO"))
                                                 << local("2024-03-04 07:00") << "UNTIL=20240401T235959";
    QTest::newRow("all day, as a date") << allDayWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO")) << local("2024-06-10 00:00")
                                       << "UNTIL=20240401";
}

// The dialog writes an end date as the last second of that day in UTC; a
// floating or all-day series gets it in its own form, as other programs need it.
void TestSeriesEdits::newRuleEndsInTheStartsForm()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, id);
    QFETCH(QString, until);
    const TaskRecord read = occurrence(text, id);
    TaskRecord change = read;
    // The text gives the time to the minute, so 59 seconds are added to reach the last one of the
    // day. T and Z are quoted because they would otherwise be read as format letters.
    change.rule = QStringLiteral("FREQ=WEEKLY;BYDAY=MO;UNTIL=") + local("2024-04-01 23:59").addSecs(59).toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const SeriesEdit edit = changeOccurrences(text, read, change, SeriesScope::All, Now);
    QVERIFY2(readTask(edit.series).rule.split(u';').contains(until), qPrintable(edit.series));
}

// readTask gives the series as a whole, which has no valid `occurrence`. Without it there is no
// way to tell which one the change is meant for, so the edit has to be refused.
void TestSeriesEdits::notAnOccurrence()
{
    const QString text = berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6"));
    TaskRecord whole = readTask(text);
    QVERIFY(!whole.occurrence.isValid());
    QVERIFY_THROWS_EXCEPTION(StoreError, changeOccurrences(text, whole, changed(whole, {"move=+60"}), SeriesScope::ThisOne, Now));
}

// Each row expects Room 7, which the user never saw: it is written to the store after he read the
// occurrence. Of his edit the description alone may reach the stored series.
void TestSeriesEdits::storeEditsTheSeriesAsStoredNow_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<QStringList>("expected");

    const char* const meeting = " 09:00-10:00 Team meeting @Room 7";
    QTest::newRow("this one") << int(SeriesScope::ThisOne)
                              << QStringList{QStringLiteral("2024-03-04") + meeting, QStringLiteral("2024-03-11") + meeting,
                                             QStringLiteral("2024-03-18 09:00-10:00 Planning @Room 7"), QStringLiteral("2024-03-25") + meeting};
    QTest::newRow("this and the following")
        << int(SeriesScope::ThisAndFollowing)
        << QStringList{QStringLiteral("2024-03-04") + meeting, QStringLiteral("2024-03-11") + meeting,
                       QStringLiteral("2024-03-18 09:00-10:00 Planning @Room 7"), QStringLiteral("2024-03-25 09:00-10:00 Planning @Room 7")};
    QTest::newRow("all") << int(SeriesScope::All) << weekly("2024-03-04", 4, " 09:00-10:00 Planning @Room 7");
}

void TestSeriesEdits::storeEditsTheSeriesAsStoredNow()
{
    QFETCH(int, scope);
    QFETCH(QStringList, expected);

    // Declared before the store, so it is destroyed after it: the file is closed before its
    // directory is removed.
    QTemporaryDir dir;
    CalendarStore store(dir.filePath(QStringLiteral("calendar.tolmeca")));
    store.importCalendar(berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=4")).toUtf8());
    const QDateTime from = local("2024-03-01 00:00");
    const QDateTime to = local("2024-04-01 00:00");
    // March has four occurrences, and index 2 is the third, Monday 18 March. The next check makes
    // sure of that.
    const TaskRecord read = store.occurrences(from, to)[2];
    QCOMPARE(read.occurrence, at("Europe/Berlin", "2024-03-18 09:00"));

    // Another writer gives the series another room meanwhile.
    TaskRecord theirs = *store.find(TeamUid);
    theirs.place = QStringLiteral("Room 7");
    store.update(theirs);

    // `read.component` is the text the occurrence was read from. It is passed along with the
    // change, so the store can cope when the series has been removed or altered meanwhile.
    const SeriesWrite write = store.changeOccurrences(changed(read, {"description=Planning"}), read.component, SeriesScope(scope));
    QVERIFY(write.replaced);
    // `replaced` has to be what was in the store just before the write, with the other writer's
    // room, and not what the user had read. That is what an undo would have to put back.
    QCOMPARE(write.replaced->place, QStringLiteral("Room 7"));
    QVERIFY(write.stored);
    // A second series comes from a split alone.
    QCOMPARE(write.following.has_value(), scope == int(SeriesScope::ThisAndFollowing));
    QCOMPARE(described(store.occurrences(from, to)), expected);
    // The split adds a task to the store; the other two scopes rewrite the one there is.
    QCOMPARE(store.count(), write.following ? 2 : 1);
}

void TestSeriesEdits::storeBringsBackARemovedSeries()
{
    QTemporaryDir dir;
    CalendarStore store(dir.filePath(QStringLiteral("calendar.tolmeca")));
    store.importCalendar(berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=4")).toUtf8());
    const QDateTime from = local("2024-03-01 00:00");
    const QDateTime to = local("2024-04-01 00:00");
    // Read before the removal, as it carries the text from which the series can be built again.
    const TaskRecord read = store.occurrences(from, to)[1];

    store.remove(TeamUid);
    const SeriesWrite changedBack = store.changeOccurrences(changed(read, {"move=+60"}), read.component, SeriesScope::ThisOne);
    // Nothing was in the store to be replaced, so the series is written anew from the text that
    // came with the occurrence, and `recreated` says so. The other three occurrences come back as
    // well.
    QVERIFY(!changedBack.replaced);
    QVERIFY(changedBack.stored);
    QVERIFY(changedBack.recreated);
    QCOMPARE(described(store.occurrences(from, to)),
             (QStringList{"2024-03-04 09:00-10:00 Team meeting @Room 1", "2024-03-11 10:00-11:00 Team meeting @Room 1",
                          "2024-03-18 09:00-10:00 Team meeting @Room 1", "2024-03-25 09:00-10:00 Team meeting @Room 1"}));

    // Taking an occurrence out of a series removed meanwhile leaves it removed.
    store.remove(TeamUid);
    const SeriesWrite removedBack = store.removeOccurrences(TeamUid, read.occurrence, read.component, SeriesScope::ThisOne);
    QVERIFY(!removedBack.stored);
    QVERIFY(!removedBack.replaced);
    QCOMPARE(store.count(), 0);

    // Without the version it was read from, a series that is gone is an error.
    QVERIFY_THROWS_EXCEPTION(StoreError, store.changeOccurrences(changed(read, {"move=+60"}), QString(), SeriesScope::ThisOne));
    QCOMPARE(store.count(), 0);
}

void TestSeriesEdits::storeWritesBothSeriesOrNeither()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("calendar.tolmeca"));
    CalendarStore store(path);
    store.importCalendar(berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=4")).toUtf8());
    const TaskRecord before = *store.find(TeamUid);
    const TaskRecord read = store.occurrences(local("2024-03-18 00:00"), local("2024-03-19 00:00")).front();
    {
        // The new series' row cannot go in.
        RawConnection raw(path);
        // The trigger rejects new rows but lets updates through. Shortening the old series could
        // therefore succeed while the new one fails, which would lose the occurrences from 18
        // March on.
        raw.exec(QStringLiteral("CREATE TRIGGER no_new_tasks BEFORE INSERT ON tasks BEGIN SELECT RAISE(ABORT, 'full'); END"));
    }
    QVERIFY_THROWS_EXCEPTION(StoreError,
                             store.changeOccurrences(changed(read, {"move=+60"}), read.component, SeriesScope::ThisAndFollowing));
    QCOMPARE(store.count(), 1);
    // The stored text is compared as a whole, so even a shortened rule or a changed time stamp in
    // the old series would be noticed.
    QCOMPARE(store.find(TeamUid)->component, before.component);
}

void TestSeriesEdits::storeReachFollowsTheEdit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("calendar.tolmeca"));
    CalendarStore store(path);
    store.importCalendar(berlinWeekly(QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO")).toUtf8());
    // Reads the column straight from the file on a connection of its own, opened for each call, so
    // it sees what has been committed. A missing row gives -1. The query is declared after the
    // connection and so is destroyed before it.
    const auto reachOf = [&](const QString& uid) {
        RawConnection raw(path);
        QSqlQuery query = raw.exec(QStringLiteral("SELECT reach FROM tasks WHERE uid = ?"), {uid});
        return query.next() ? query.value(0).toLongLong() : -1;
    };
    // A rule without an end has no last moment, which the store marks with NoEnd.
    QCOMPARE(reachOf(TeamUid), NoEnd);

    const TaskRecord read = store.occurrences(local("2024-04-15 00:00"), local("2024-04-16 00:00")).front();
    const SeriesWrite write = store.changeOccurrences(changed(read, {"move=+60"}), read.component, SeriesScope::ThisAndFollowing);
    QVERIFY(write.following);
    // The reach may lie anywhere from the finish of the last remaining occurrence, 8 April 10:00,
    // up to but not including 15 April 10:00. Too small and the store could miss that occurrence;
    // too large and the split would not show in it.
    QVERIFY(reachOf(TeamUid) >= at("Europe/Berlin", "2024-04-08 10:00").toSecsSinceEpoch());
    QVERIFY(reachOf(TeamUid) < at("Europe/Berlin", "2024-04-15 10:00").toSecsSinceEpoch());
    // The new series takes over the open end of the old rule.
    QCOMPARE(reachOf(write.following->uid), NoEnd);
    // The window spans the split: one occurrence of the old series at 9:00, then those of the new
    // one at 10:00, with 15 April listed once.
    QCOMPARE(described(store.occurrences(local("2024-04-08 00:00"), local("2024-04-30 00:00"))),
             (QStringList{"2024-04-08 09:00-10:00 Team meeting @Room 1", "2024-04-15 10:00-11:00 Team meeting @Room 1",
                          "2024-04-22 10:00-11:00 Team meeting @Room 1", "2024-04-29 10:00-11:00 Team meeting @Room 1"}));

    // Ended earlier still, it shows nothing after its new end.
    const TaskRecord third = store.occurrences(local("2024-03-18 00:00"), local("2024-03-19 00:00")).front();
    store.removeOccurrences(TeamUid, third.occurrence, third.component, SeriesScope::ThisAndFollowing);
    QVERIFY(reachOf(TeamUid) < at("Europe/Berlin", "2024-03-18 10:00").toSecsSinceEpoch());
    // The gap runs from the day after the last remaining Monday, 11 March, up to the day on which
    // the new series begins.
    QVERIFY(store.occurrences(local("2024-03-12 00:00"), local("2024-04-15 00:00")).empty());
    // range() is asked beyond the gap and has to name the new series alone: the old one ends
    // before the window opens.
    QCOMPARE(uidsOf(store.range(local("2024-03-12 00:00"), local("2024-05-01 00:00"))), QStringList{write.following->uid});
}

TOLMECA_STORE_TEST_MAIN(TestSeriesEdits)
#include "tst_seriesedits.moc"
