/*
 * Checks the store's text search, from typed words to ranked findings, against a real calendar
 * file in a temporary directory. Tasks get in through single writes, changes to occurrences, or
 * imports of iCalendar text built by the helpers here. They come back through search, which takes
 * the words, a day to rank by and a limit. Results are compared as uids or as lines of start and
 * description, so a check can cover order as well as content. Qt Test runs init and cleanup around
 * each data row, so no row sees another's tasks.
 */
#include "StoreTestSupport.h"

#include "CalendarStore.h"
#include "Occurrences.h"
#include "StoreError.h"
#include "TaskMapping.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tolmeca;

namespace {

// The body has to end with its own line break, because END:VCALENDAR follows it directly.
QString ics(const QString& body)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Web Calendar//EN\r\n") + body + QStringLiteral("END:VCALENDAR\r\n");
}

// A weekly series of ten Monday standups from 4 March 2024 at 9:00 Berlin
// time, with `more` inside it and `after` after it.
QString standups(const QString& after = {})
{
    // The ten Mondays run from 4 March to 6 May 2024 and cross the change to summer time on 31
    // March. The rule counts in Berlin time, so the standup stays at 9:00 while its UTC time moves
    // from 8:00 to 7:00.
    QString text = QString::fromLatin1(BerlinZone)
                   + vevent(QStringLiteral("standup@webcal.example"),
                            QStringLiteral("DTSTART;TZID=Europe/Berlin:20240304T090000\nDTEND;TZID=Europe/Berlin:20240304T091500\n"
                                           "RRULE:FREQ=WEEKLY;COUNT=10\nSUMMARY:Standup\nLOCATION:\nDESCRIPTION:\n"))
                   + after;
    // Done before ics adds its frame, whose lines already end in CRLF; replacing afterwards would
    // turn those into CR CR LF.
    text.replace(u'\n', QStringLiteral("\r\n"));
    return ics(text);
}

// Shares the uid of the series, which makes it an override and not a second task. The one argument
// fills both RECURRENCE-ID and DTSTART, so the occurrence keeps its original time; `lines` has to
// bring the end and the summary.
QString standupOverride(const char* recurrenceId, const char* lines)
{
    return vevent(QStringLiteral("standup@webcal.example"),
                  QStringLiteral("RECURRENCE-ID;TZID=Europe/Berlin:%1\nDTSTART;TZID=Europe/Berlin:%1\n").arg(QLatin1String(recurrenceId))
                      + QLatin1String(lines));
}

// Each found task as "yyyy-MM-dd HH:mm description".
QStringList described(const std::vector<TaskRecord>& tasks)
{
    // Keeps the order of the findings, so comparing the list also checks their ranking.
    QStringList lines;
    for (const TaskRecord& task : tasks)
        lines << task.start.toString(QStringLiteral("yyyy-MM-dd HH:mm ")) + task.description;
    return lines;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class TestTaskSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void findsByWords_data();
    void findsByWords();
    void nearestToTheDayFirst();
    void seriesFoundByOccurrence_data();
    void seriesFoundByOccurrence();
    void farSeriesLeaveRoomForNearTasks();
    void occurrenceChangedAloneFarAway();
    void indexFollowsEveryWrite();
    void importsAreIndexed();
    void olderCalendarGetsItsIndex();

private:
    // Needs the directory made by init. Raw connections open the same path to look at or change
    // the file behind the store.
    QString calendarPath() const { return m_dir->filePath(QStringLiteral("tasks.tolmeca")); }
    // Declared before the store, so that on destruction the store goes first and its file is
    // closed before the directory is deleted.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CalendarStore> m_store;
};

void TestTaskSearch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<CalendarStore>(calendarPath());
}

void TestTaskSearch::cleanup()
{
    // The store has to let go of its file first: some platforms refuse to delete an open file,
    // which would leave the directory behind.
    m_store.reset();
    m_dir.reset();
}

void TestTaskSearch::findsByWords_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");

    const QString none;
    QTest::newRow("a word of the description") << "Budget review" << none << none << "review" << true;
    QTest::newRow("a word of the place") << "Lunch" << "Café Central" << none << "central" << true;
    QTest::newRow("a word of the notes") << "Lunch" << none << "Bring the\nquarterly figures" << "figures" << true;
    QTest::newRow("the start of a word") << "Budget review" << none << none << "bud" << true;
    QTest::newRow("the starts of several words, in any order") << "Budget review" << none << none << "rev bud" << true;
    // "anna" is in the notes and "lunch" in the description, so the fields have to be matched
    // together; no single field holds both words.
    QTest::newRow("words from different fields") << "Lunch" << "Café Central" << "with Anna" << "anna lunch" << true;
    // "budget" alone would match. The row fails if typed words are joined by "or" instead of
    // "and".
    QTest::newRow("every typed word must be there") << "Budget review" << none << none << "budget lunch" << false;
    QTest::newRow("the middle of a word is not its start") << "Budget review" << none << none << "view" << false;
    QTest::newRow("case does not count") << "QUARTERLY Review" << none << none << "quarterly REV" << true;
    QTest::newRow("accents left out when typing") << "Café au lait" << none << none << "cafe" << true;
    QTest::newRow("accents typed that the text lacks") << "Cafe" << none << none << "café" << true;
    // Unlike é, the letters Ø and ß do not decompose into a plain letter and an accent in Unicode,
    // so stripping accents is not enough: they need their own mapping to "o" and "ss".
    QTest::newRow("letters without a plain form") << "Ørsted, Straße" << none << none << "orsted strasse" << true;
    QTest::newRow("a word typed with its punctuation") << "Follow-up call" << none << none << "follow-up" << true;
    // "up" and "follow" both start words of the text and would match if typed apart, as "rev bud"
    // does above. Joined by a hyphen they have to appear next to each other in the typed order.
    QTest::newRow("words joined by punctuation stay in order") << "Follow-up call" << none << none << "up-follow" << false;
    // Quotes, stars, OR, NEAR and a column name before a colon are operators in SQLite's full-text
    // queries. This row and the next two show that typed text is never run as such a query.
    QTest::newRow("quotes and stars are text") << R"(Say "hi" to Bo)" << none << none << R"("hi" *bo*)" << true;
    // Read as plain words, "or" is the start of "Order" and "near" is there in full, so the task
    // is found.
    QTest::newRow("query words are text") << "Order near the station" << none << none << "OR NEAR(" << true;
    // Read as a column filter this would find "Budget". As text it also asks for a word starting
    // with "words", which the task lacks.
    QTest::newRow("a column name is text") << "Budget" << none << none << "words:budget" << false;
    // Only separators are left, so there is no word to look for. That has to give no findings, not
    // all tasks.
    QTest::newRow("nothing searchable typed") << "Budget" << none << none << " ,;- " << false;
    QTest::newRow("digits are words") << "Room 101 booked" << none << none << "10" << true;
}

void TestTaskSearch::findsByWords()
{
    QFETCH(QString, description);
    QFETCH(QString, place);
    QFETCH(QString, notes);
    QFETCH(QString, typed);
    QFETCH(bool, found);

    TaskRecord task = makeTask(description, "2024-06-10 09:00", "2024-06-10 10:00");
    task.place = place;
    task.notes = notes;
    const QString uid = m_store->add(task).uid;
    // Shares no word start with any row's typed text, so a search that matches too much shows up
    // as an extra uid.
    m_store->add(makeTask(QStringLiteral("Something else"), "2024-06-10 11:00", "2024-06-10 12:00"));

    // The day lies nine days before both tasks: it ranks findings and does not filter them. The
    // limit of 10 is above the two stored tasks, so `more` has to stay false.
    const CalendarStore::Findings findings = m_store->search(typed, local("2024-06-01 00:00"), 10);
    QCOMPARE(uidsOf(findings.tasks), found ? QStringList{uid} : QStringList{});
    QVERIFY(!findings.more);
}

void TestTaskSearch::nearestToTheDayFirst()
{
    // Stored in an order that is neither by start nor by distance, so the expected ranking cannot
    // come about by insertion order.
    for (const auto& [start, finish] : std::initializer_list<std::pair<const char*, const char*>>{{"2023-01-02 09:00", "2023-01-02 10:00"},
                                                                                                {"2024-06-12 09:00", "2024-06-12 10:00"},
                                                                                                {"2024-06-09 09:00", "2024-06-09 10:00"},
                                                                                                {"2031-05-01 09:00", "2031-05-01 10:00"},
                                                                                                {"2024-06-05 09:00", "2024-06-12 09:00"}})
        m_store->add(makeTask(QStringLiteral("Review ") + QLatin1String(start), start, finish));
    // Only four hours from the day, so it would rank near the top if the words were ignored.
    m_store->add(makeTask(QStringLiteral("Lunch"), "2024-06-10 12:00", "2024-06-10 13:00"));

    const QDateTime day = local("2024-06-10 08:00");
    // Distance counts from the nearer end of a task. The one from 5 to 12 June is running on the
    // day and comes first at distance zero, then the one that ended 22 hours before, then the one
    // starting 49 hours after. 2023 is about a year and a half away and 2031 almost seven.
    const QStringList nearest = {"2024-06-05 09:00 Review 2024-06-05 09:00", "2024-06-09 09:00 Review 2024-06-09 09:00",
                                 "2024-06-12 09:00 Review 2024-06-12 09:00", "2023-01-02 09:00 Review 2023-01-02 09:00",
                                 "2031-05-01 09:00 Review 2031-05-01 09:00"};
    CalendarStore::Findings findings = m_store->search(QStringLiteral("review"), day, 10);
    QCOMPARE(described(findings.tasks), nearest);
    QVERIFY(!findings.more);

    // Five tasks match, so a limit of 3 must drop the two farthest and report through `more` that
    // there are others.
    findings = m_store->search(QStringLiteral("review"), day, 3);
    QCOMPARE(described(findings.tasks), nearest.mid(0, 3));
    QVERIFY(findings.more);
}

void TestTaskSearch::seriesFoundByOccurrence_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDateTime>("around");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("found");

    const QDateTime april = local("2024-04-10 12:00");
    // Seen from Wednesday 10 April, 8 April is about two days back, 15 April five ahead, 1 April
    // nine back and 22 April twelve ahead, so past and future alternate.
    QTest::newRow("the occurrences nearest the day")
        << standups() << "standup" << april << 4
        << QStringList{"2024-04-08 09:00 Standup", "2024-04-15 09:00 Standup", "2024-04-01 09:00 Standup", "2024-04-22 09:00 Standup"};
    QTest::newRow("every occurrence of a short series")
        << standups() << "stand" << april << 20
        << QStringList{"2024-04-08 09:00 Standup", "2024-04-15 09:00 Standup", "2024-04-01 09:00 Standup", "2024-04-22 09:00 Standup",
                       "2024-03-25 09:00 Standup", "2024-04-29 09:00 Standup", "2024-03-18 09:00 Standup", "2024-05-06 09:00 Standup",
                       "2024-03-11 09:00 Standup", "2024-03-04 09:00 Standup"};
    QTest::newRow("a series that ended years ago, by its last occurrences")
        << standups() << "standup" << local("2027-01-01 00:00") << 2 << QStringList{"2024-05-06 09:00 Standup", "2024-04-29 09:00 Standup"};
    // The override's own text replaces that of the series for 8 April. That date drops out and 22
    // April moves up to fill the limit of 3.
    QTest::newRow("an occurrence renamed alone is not found by the series' words")
        << standups(standupOverride("20240408T090000", "DTEND;TZID=Europe/Berlin:20240408T100000\nSUMMARY:Planning\n")) << "standup"
        << april << 3 << QStringList{"2024-04-15 09:00 Standup", "2024-04-01 09:00 Standup", "2024-04-22 09:00 Standup"};
    QTest::newRow("but by its own")
        << standups(standupOverride("20240408T090000", "DTEND;TZID=Europe/Berlin:20240408T100000\nSUMMARY:Planning\n")) << "planning"
        << april << 3 << QStringList{"2024-04-08 09:00 Planning"};
    // The summary still says Standup, so it is the status alone that keeps 8 April out.
    QTest::newRow("a cancelled occurrence is not found")
        << standups(standupOverride("20240408T090000", "DTEND;TZID=Europe/Berlin:20240408T091500\nSUMMARY:Standup\nSTATUS:CANCELLED\n"))
        << "standup" << april << 2 << QStringList{"2024-04-15 09:00 Standup", "2024-04-01 09:00 Standup"};
}

void TestTaskSearch::seriesFoundByOccurrence()
{
    QFETCH(QString, series);
    QFETCH(QString, typed);
    QFETCH(QDateTime, around);
    QFETCH(int, limit);
    QFETCH(QStringList, found);

    // Also holds for the rows with an override: two events with one uid count as one added task.
    QCOMPARE(m_store->importCalendar(series.toUtf8()).added, 1);
    const CalendarStore::Findings findings = m_store->search(typed, around, limit);
    QCOMPARE(described(findings.tasks), found);
    // Each finding has to say which occurrence it is, since the uid alone names the whole series.
    for (const TaskRecord& occurrence : findings.tasks)
        QVERIFY(occurrence.occurrence.isValid());
}

void TestTaskSearch::farSeriesLeaveRoomForNearTasks()
{
    // Yearly series all run across the day, yet their next occurrences lie
    // months away.
    QString birthdays;
    // Month 1 gives 10 February for Ann, month 5 gives 10 June for Eve. The end date of an all-day
    // event is exclusive, so the 11th makes it one day long.
    for (int month = 1; month <= 5; ++month)
        birthdays += vevent(QStringLiteral("birthday-%1@phone.example").arg(month),
                            QStringLiteral("DTSTART;VALUE=DATE:2020%1%2\nDTEND;VALUE=DATE:2020%1%3\nRRULE:FREQ=YEARLY\nSUMMARY:Birthday of %4\n")
                                .arg(month + 1, 2, 10, QLatin1Char('0'))
                                .arg(10, 2, 10, QLatin1Char('0'))
                                .arg(11, 2, 10, QLatin1Char('0'))
                                .arg(QStringLiteral("Ann Bea Cid Dan Eve").split(u' ')[month - 1]));
    QCOMPARE(m_store->importCalendar(ics(birthdays).toUtf8()).added, 5);
    m_store->add(makeTask(QStringLiteral("Birthday party"), "2024-12-18 19:00", "2024-12-18 23:00"));
    // Ranked by their whole span, the five endless series would be at distance zero and fill the
    // limit of 3 before the party, a day and a half away. Ranked by occurrence, the party leads,
    // then Ann after 55 days and Bea after 83.
    const CalendarStore::Findings findings = m_store->search(QStringLiteral("birthday"), local("2024-12-17 12:00"), 3);
    QCOMPARE(described(findings.tasks),
             (QStringList{"2024-12-18 19:00 Birthday party", "2025-02-10 00:00 Birthday of Ann", "2025-03-10 00:00 Birthday of Bea"}));
    QVERIFY(findings.more);
}

void TestTaskSearch::occurrenceChangedAloneFarAway()
{
    const QString series = ics(QString::fromLatin1(BerlinZone)
                               + vevent(QStringLiteral("weekly@webcal.example"),
                                        QStringLiteral("DTSTART;TZID=Europe/Berlin:20200106T090000\nDTEND;TZID=Europe/Berlin:20200106T100000\n"
                                                       "RRULE:FREQ=WEEKLY\nSUMMARY:Planning\n"))
                               + vevent(QStringLiteral("weekly@webcal.example"),
                                        QStringLiteral("RECURRENCE-ID;TZID=Europe/Berlin:20210104T090000\n"
                                                       "DTSTART;TZID=Europe/Berlin:20210104T100000\nDTEND;TZID=Europe/Berlin:20210104T120000\n"
                                                       "SUMMARY:Kickoff special\n")));
    QCOMPARE(m_store->importCalendar(series.toUtf8()).added, 1);
    // The word is only in the override, almost six years before the day, so looking at occurrences
    // around the day would miss it. It is reported at its moved time, 10:00, not at the 9:00 it
    // replaces.
    QCOMPARE(described(m_store->search(QStringLiteral("kickoff"), local("2026-12-17 12:00"), 10).tasks),
             QStringList{"2021-01-04 10:00 Kickoff special"});
    // The series' own occurrences come near the day, the override not among them.
    QCOMPARE(described(m_store->search(QStringLiteral("planning"), local("2026-12-16 12:00"), 2).tasks),
             (QStringList{"2026-12-14 09:00 Planning", "2026-12-21 09:00 Planning"}));
}

void TestTaskSearch::indexFollowsEveryWrite()
{
    // After each write the tests ask for both the old and the new words: old ones left in the
    // index are as wrong as new ones missing.
    const auto found = [this](const char* typed) { return uidsOf(m_store->search(QLatin1String(typed), local("2024-06-10 00:00"), 10).tasks); };
    const TaskRecord added = m_store->add(makeTask(QStringLiteral("Dentist"), "2024-06-10 09:00", "2024-06-10 10:00"));
    QCOMPARE(found("dentist"), QStringList{added.uid});

    TaskRecord changed = added;
    changed.description = QStringLiteral("Orthodontist");
    changed.place = QStringLiteral("Harbour clinic");
    const TaskRecord updated = m_store->update(changed);
    QCOMPARE(found("dentist"), QStringList{});
    QCOMPARE(found("harbour ortho"), QStringList{added.uid});

    // A change based on what a planner showed goes through the merge.
    TaskRecord later = updated;
    later.notes = QStringLiteral("Ask about the retainer");
    // The second argument is the component the change was based on. Nothing was written in
    // between, so the outcome is a plain Written.
    QCOMPARE(m_store->update(later, updated.component).outcome, BasedWrite::Outcome::Written);
    QCOMPARE(found("retainer"), QStringList{added.uid});

    // An undo puts the words back with the text.
    m_store->restore({added.uid}, {added}, {*m_store->find(added.uid)});
    QCOMPARE(found("retainer"), QStringList{});
    QCOMPARE(found("dentist"), QStringList{added.uid});

    // A series changed in part: each half and each occurrence by its own words.
    QCOMPARE(m_store->importCalendar(standups().toUtf8()).added, 1);
    // Hides the function of the same name above. Sorting by month and day drops the ranking, as
    // only the set of occurrences matters here, and 20 is above the ten there are.
    const auto described = [this](const char* typed) {
        QStringList lines;
        for (const TaskRecord& task : m_store->search(QLatin1String(typed), local("2024-04-10 12:00"), 20).tasks)
            lines << task.start.toString(QStringLiteral("MM-dd ")) + task.description;
        lines.sort();
        return lines;
    };
    const QString series = m_store->find(QStringLiteral("standup@webcal.example"))->component;
    TaskRecord renamed = *occurrenceAt(series, at("Europe/Berlin", "2024-04-08 09:00"));
    renamed.description = QStringLiteral("Sprint review");
    m_store->changeOccurrences(renamed, series, SeriesScope::ThisOne);
    QCOMPARE(described("sprint"), QStringList{"04-08 Sprint review"});
    // Read again from the store, because the change just made has rewritten the component and
    // `series` still holds the old text.
    TaskRecord following = *occurrenceAt(m_store->find(QStringLiteral("standup@webcal.example"))->component, at("Europe/Berlin", "2024-04-29 09:00"));
    following.description = QStringLiteral("Daily sync");
    m_store->changeOccurrences(following, m_store->find(QStringLiteral("standup@webcal.example"))->component, SeriesScope::ThisAndFollowing);
    QCOMPARE(described("daily"), (QStringList{"04-29 Daily sync", "05-06 Daily sync"}));
    // Ten standups less the sprint review on 8 April and the two daily syncs on 29 April and 6
    // May.
    QCOMPARE(described("standup").size(), 7);
    // The occurrence is named by its place in the series, and its own words have to go with it.
    m_store->removeOccurrences(QStringLiteral("standup@webcal.example"), at("Europe/Berlin", "2024-04-08 09:00"),
                               m_store->find(QStringLiteral("standup@webcal.example"))->component, SeriesScope::ThisOne);
    QCOMPARE(described("sprint"), QStringList{});

    m_store->remove(added.uid);
    QCOMPARE(found("dentist"), QStringList{});
    // Searches cannot show index rows whose task is gone, so the tables are counted directly: one
    // row in each search table per task, also after the series was split and a task removed.
    RawConnection raw(calendarPath());
    QSqlQuery left = raw.exec(QStringLiteral("SELECT (SELECT count(*) FROM tasks), (SELECT count(*) FROM task_search), (SELECT count(*) FROM search_ids)"));
    QVERIFY(left.next());
    const int tasks = left.value(0).toInt();
    QCOMPARE(left.value(1).toInt(), tasks);
    QCOMPARE(left.value(2).toInt(), tasks);
}

void TestTaskSearch::importsAreIndexed()
{
    // The same uid each time, with a sequence number that lets a later import count as a newer
    // state of the same event.
    const auto event = [](const char* sequence, const char* summary) {
        return ics(vevent(QStringLiteral("offsite@mail.example"),
                          QStringLiteral("SEQUENCE:%1\nDTSTART:20240610T070000Z\nDTEND:20240610T150000Z\nSUMMARY:%2\n")
                              .arg(QLatin1String(sequence), QString::fromUtf8(summary)))
                   .replace(u'\n', QStringLiteral("\r\n")));
    };
    // Enough events for the import's batched statements, and one over.
    QString many;
    // For i = 57 this gives batch-57, starting and ending at 09:00:07 UTC. The events have no
    // length and still have to be found.
    for (int i = 0; i < 101; ++i)
        many += vevent(QStringLiteral("batch-%1@mail.example").arg(i),
                       QStringLiteral("DTSTART:20240611T%1Z\nDTEND:20240611T%1Z\nSUMMARY:Batch %2\n").arg(QStringLiteral("0900%1").arg(i % 10, 2, 10, QLatin1Char('0'))).arg(i));
    QCOMPARE(m_store->importCalendar(ics(many).toUtf8()).added, 101);
    QCOMPARE(m_store->search(QStringLiteral("batch"), local("2024-06-11 00:00"), 200).tasks.size(), 101u);

    QCOMPARE(m_store->importCalendar(event("0", "Offsite in Malmö").toUtf8()).added, 1);
    QCOMPARE(uidsOf(m_store->search(QStringLiteral("malmo"), local("2024-06-10 00:00"), 10).tasks), QStringList{"offsite@mail.example"});
    // The higher sequence replaces the stored event, so "malmo" must stop matching and "lund" must
    // start.
    QCOMPARE(m_store->importCalendar(event("1", "Offsite in Lund").toUtf8()).replaced, 1);
    QVERIFY(m_store->search(QStringLiteral("malmo"), local("2024-06-10 00:00"), 10).tasks.empty());
    QCOMPARE(uidsOf(m_store->search(QStringLiteral("lund"), local("2024-06-10 00:00"), 10).tasks), QStringList{"offsite@mail.example"});
}

void TestTaskSearch::olderCalendarGetsItsIndex()
{
    const QString uid = m_store->add(makeTask(QStringLiteral("Café with Jo"), "2024-06-10 09:00", "2024-06-10 10:00")).uid;
    QCOMPARE(m_store->importCalendar(standups().toUtf8()).added, 1);
    // Closed before the file is changed from outside; the raw connection below likewise ends with
    // its block, before the store opens the file again.
    m_store.reset();
    {
        RawConnection raw(calendarPath());
        // The trigger goes before the search tables, so that it is not left on `tasks` without
        // them.
        raw.exec(QStringLiteral("DROP TRIGGER tasks_removed_from_search"));
        raw.exec(QStringLiteral("DROP TABLE task_search"));
        raw.exec(QStringLiteral("DROP TABLE search_ids"));
        raw.exec(QStringLiteral("DROP TABLE calendars"));
        raw.exec(QStringLiteral("ALTER TABLE tasks DROP COLUMN calendar"));
        raw.exec(QStringLiteral("PRAGMA user_version = 6"));
    }
    // Nothing is written after this, so the findings below can only come from an index filled on
    // opening with the tasks already in the file.
    m_store = std::make_unique<CalendarStore>(calendarPath());
    QCOMPARE(uidsOf(m_store->search(QStringLiteral("cafe jo"), local("2024-06-01 00:00"), 10).tasks), QStringList{uid});
    QCOMPARE(described(m_store->search(QStringLiteral("standup"), local("2024-03-01 00:00"), 1).tasks), QStringList{"2024-03-04 09:00 Standup"});
}

// The moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
TOLMECA_STORE_TEST_MAIN(TestTaskSearch)
#include "tst_tasksearch.moc"
