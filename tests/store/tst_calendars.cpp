/*
 * Exercises how a CalendarStore sorts tasks into calendars: upgrading an older file, adding,
 * renaming, hiding and removing calendars, and moving, importing and exporting tasks between them.
 * Each test gets a fresh directory and an open store from init(), and cleanup() closes the store
 * before the directory goes. The helpers reduce calendars and tasks to lists of strings, so one
 * comparison checks content, count and order together. Where a test needs to see or change the
 * file past the store, it opens a RawConnection on the same path.
 */
#include "StoreTestSupport.h"

#include "CalendarStore.h"
#include "StoreError.h"
#include "StoreSchema.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tolmeca;

namespace {

QStringList namesOf(const std::vector<CalendarEntry>& calendars)
{
    QStringList names;
    for (const CalendarEntry& calendar : calendars)
        names << calendar.name;
    return names;
}

QStringList descriptionsOf(const std::vector<TaskRecord>& tasks)
{
    QStringList descriptions;
    for (const TaskRecord& task : tasks)
        descriptions << task.description;
    return descriptions;
}

// The calendar id is set as given, without checking that such a calendar exists; refusals() relies
// on this to send a task to a missing one.
TaskRecord taskIn(qint64 calendar, const QString& description, const char* start, const char* finish)
{
    TaskRecord task = makeTask(description, start, finish);
    task.calendar = calendar;
    return task;
}

} // namespace

class TestCalendars : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void olderFileComesIntoOneCalendar_data();
    void olderFileComesIntoOneCalendar();
    void newFileHasOneCalendar();
    void calendarsKeepWhatTheyAreGiven();
    void refusals_data();
    void refusals();
    void removingACalendarTakesItsTasks();
    void hiddenCalendarsAreLeftOutOfShownReads();
    void taskMovesToAnotherCalendarAndBack();
    void newTasksGoWhereTheyAreSent();
    void importAndExportNameACalendar();

private:
    // Needs m_dir, so it works only between init() and cleanup(). The base name matters: a new
    // file's first calendar is expected to be called "tasks" after it.
    QString calendarPath() const { return m_dir->filePath(QStringLiteral("tasks.tolmeca")); }
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir so that it is destroyed first, as members go in reverse order; the
    // store is then closed while its directory still exists.
    std::unique_ptr<CalendarStore> m_store;
};

// Qt Test runs this before every test function and again for every data row, so rows share no
// calendars or tasks.
void TestCalendars::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<CalendarStore>(calendarPath());
}

// The order matters: the store holds its file open, and QTemporaryDir deletes the directory when
// destroyed.
void TestCalendars::cleanup()
{
    m_store.reset();
    m_dir.reset();
}

void TestCalendars::olderFileComesIntoOneCalendar_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("expectedName");

    // The calendar is named after the file without its last suffix only: "Family.sqlite" gives
    // "Family", while "work.2024.tolmeca" keeps its inner dot and gives "work.2024".
    QTest::newRow("kept here only") << "Family.sqlite" << "" << "Family";
    QTest::newRow("synced with an account") << "work.2024.tolmeca" << "jo@https://cal.example/" << "work.2024";
}

// A file of the schema before calendars: every task, its reminder, its
// place in the search index and its pending sync change go into one
// calendar named after the file, which belongs to the sync account if any.
void TestCalendars::olderFileComesIntoOneCalendar()
{
    QFETCH(QString, fileName);
    QFETCH(QString, account);
    QFETCH(QString, expectedName);
    const QString path = m_dir->filePath(fileName);
    QString reminding;
    {
        // The file is first written with the current schema and then taken back to the older one
        // below. The block closes this store before the raw connection changes the tables.
        CalendarStore store(path);
        TaskRecord task = makeTask(QStringLiteral("Dentist"), "2030-06-10 09:00", "2030-06-10 10:00");
        // Only this task gets a reminder, so the single pending reminder found after the upgrade
        // has to carry its uid.
        task.remindEvery = 10;
        reminding = store.add(task).uid;
        store.add(makeTask(QStringLiteral("Budget review"), "2024-06-11 09:00", "2024-06-11 10:00"));
    }
    {
        RawConnection raw(path);
        // With an empty account no sync rows are written, and the calendar made by the upgrade
        // must then have neither account nor collection.
        if (!account.isEmpty()) {
            raw.exec(QStringLiteral("INSERT INTO sync_state (name, value) VALUES ('account', ?), ('collection', ?)"),
                     {account, QStringLiteral("https://cal.example/jo/work/")});
        }
        // Taking away the table and the column undoes what calendars added, and version 7 marks
        // the file as one from before them. Opening the store again below then has to bring both
        // back.
        raw.exec(QStringLiteral("DROP TABLE calendars"));
        raw.exec(QStringLiteral("ALTER TABLE tasks DROP COLUMN calendar"));
        raw.exec(QStringLiteral("PRAGMA user_version = 7"));
    }
    CalendarStore store(path);
    const std::vector<CalendarEntry> calendars = store.calendars();
    // Comparing with a list of one name also proves that the upgrade made no second calendar.
    QCOMPARE(namesOf(calendars), QStringList{expectedName});
    QCOMPARE(calendars.front().account, account);
    QCOMPARE(calendars.front().collection, account.isEmpty() ? QString() : QStringLiteral("https://cal.example/jo/work/"));
    QCOMPARE(calendars.front().color, QString());
    QVERIFY(calendars.front().shown);
    QCOMPARE(store.calendarTaskCount(calendars.front().id), 2);
    for (const TaskRecord& task : store.all())
        QCOMPARE(task.calendar, calendars.front().id);
    QCOMPARE(store.pendingReminders().size(), std::size_t(1));
    QCOMPARE(store.pendingReminders().front().task.uid, reminding);
    // The lower-case start of a word, "budg", must find "Budget review" among shown calendars.
    // That needs both an intact search index and a calendar that came in as shown.
    QCOMPARE(descriptionsOf(store.search(QStringLiteral("budg"), local("2024-06-01 00:00"), 10, CalendarStore::Showing::Shown).tasks),
             QStringList{"Budget review"});
    RawConnection raw(path);
    QSqlQuery version = raw.exec(QStringLiteral("PRAGMA user_version"));
    QVERIFY(version.next());
    // The upgrade must also record the new version, so the file no longer says 7.
    QCOMPARE(version.value(0).toInt(), SchemaVersion);
}

void TestCalendars::newFileHasOneCalendar()
{
    const std::vector<CalendarEntry> calendars = m_store->calendars();
    QCOMPARE(namesOf(calendars), QStringList{"tasks"});
    QVERIFY(calendars.front().account.isEmpty());
    // No calendar is named for this task, so it goes into the only one there is.
    QCOMPARE(m_store->add(makeTask(QStringLiteral("Lunch"), "2024-06-10 12:00", "2024-06-10 13:00")).calendar, calendars.front().id);
}

void TestCalendars::calendarsKeepWhatTheyAreGiven()
{
    // Blanks around a name are dropped before it is stored: "  Family " becomes "Family".
    const CalendarEntry family = m_store->addCalendar(QStringLiteral("  Family "), QStringLiteral("#2a9d8f"));
    QCOMPARE(family.name, QStringLiteral("Family"));
    const CalendarEntry work = m_store->addCalendar(QStringLiteral("Work"));
    m_store->renameCalendar(work.id, QStringLiteral("Office"));
    m_store->setCalendarColor(work.id, QStringLiteral("#E76F51"));
    m_store->setCalendarShown(family.id, false);
    // An empty colour is accepted and takes away the one given when the calendar was added.
    m_store->setCalendarColor(family.id, QString());
    // Closing first is necessary. The assignment below builds the new store before it destroys the
    // old one, and a file still held by an open store is refused to a second opener.
    m_store.reset();
    m_store = std::make_unique<CalendarStore>(calendarPath());
    const std::vector<CalendarEntry> calendars = m_store->calendars();
    // Calendars come back in the order they were added, not by name, and renaming "Work" to
    // "Office" keeps its place.
    QCOMPARE(namesOf(calendars), (QStringList{"tasks", "Family", "Office"}));
    QCOMPARE(calendars[1].color, QString());
    QVERIFY(!calendars[1].shown);
    QCOMPARE(calendars[2].color, QStringLiteral("#E76F51"));
    QVERIFY(calendars[2].shown);
    // Lookup by name ignores case, and the id is unchanged by the rename; the old name no longer
    // finds anything.
    QCOMPARE(m_store->calendarNamed(QStringLiteral("office"))->id, work.id);
    QVERIFY(!m_store->calendarNamed(QStringLiteral("Work")));
    // Renamed to itself in other letters, a calendar clashes with nothing.
    m_store->renameCalendar(work.id, QStringLiteral("OFFICE"));
    QCOMPARE(m_store->calendarNamed(QStringLiteral("Office"))->name, QStringLiteral("OFFICE"));
}

void TestCalendars::refusals_data()
{
    // The number picks the case in refusals(), so the rows and that switch must be changed
    // together. The message is compared whole, not in part.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("message");

    QTest::newRow("new without a name") << 0 << "Could not add the calendar: a calendar needs a name.";
    QTest::newRow("new with a name taken, other case") << 1 << "Could not add the calendar: there is already a calendar named 'WORK'.";
    QTest::newRow("new with a colour not #rrggbb") << 2 << "Could not add the calendar: 'red' is not a colour written #rrggbb.";
    QTest::newRow("renamed to a name taken") << 3 << "Could not rename the calendar: there is already a calendar named 'tasks'.";
    QTest::newRow("renamed to blanks") << 4 << "Could not rename the calendar: a calendar needs a name.";
    QTest::newRow("colour cut short") << 5 << "Could not change the calendar's colour: '#12345' is not a colour written #rrggbb.";
    QTest::newRow("calendar gone") << 6 << "Could not hide the calendar: the calendar is no longer there.";
    QTest::newRow("the only calendar deleted") << 7 << "Could not delete the calendar: it is the only one, and every task needs a calendar.";
    QTest::newRow("task sent to a calendar gone") << 8 << "Could not add the task: the calendar is no longer there.";
}

// Each refusal says why and leaves every calendar and task as it was.
void TestCalendars::refusals()
{
    QFETCH(int, action);
    QFETCH(QString, message);
    const qint64 first = m_store->calendars().front().id;
    // Gives every row a second calendar with a colour and a task in it, so that a refused action
    // has something it could have damaged.
    const CalendarEntry work = m_store->addCalendar(QStringLiteral("Work"), QStringLiteral("#112233"));
    m_store->add(taskIn(work.id, QStringLiteral("Standup"), "2024-06-10 09:00", "2024-06-10 09:15"));
    // Only this row needs a single calendar. Removing "Work" takes "Standup" with it and happens
    // before the state is recorded, so it doesn't count as a change.
    if (action == 7)
        m_store->removeCalendar(work.id);
    const std::vector<CalendarEntry> before = m_store->calendars();
    const std::vector<TaskRecord> tasksBefore = m_store->all();
    try {
        // Adding 100 to the newest id gives one that belongs to no calendar, which stands for a
        // calendar that has gone.
        switch (action) {
        case 0: m_store->addCalendar(QStringLiteral(" ")); break;
        case 1: m_store->addCalendar(QStringLiteral("WORK")); break;
        case 2: m_store->addCalendar(QStringLiteral("Red"), QStringLiteral("red")); break;
        case 3: m_store->renameCalendar(work.id, QStringLiteral("tasks")); break;
        case 4: m_store->renameCalendar(work.id, QStringLiteral("  ")); break;
        case 5: m_store->setCalendarColor(work.id, QStringLiteral("#12345")); break;
        case 6: m_store->setCalendarShown(work.id + 100, false); break;
        case 7: m_store->removeCalendar(first); break;
        case 8: m_store->add(taskIn(work.id + 100, QStringLiteral("Lost"), "2024-06-10 09:00", "2024-06-10 10:00")); break;
        }
        // Reached only if the action threw nothing. QFAIL records the failure and returns, so the
        // checks below don't run.
        QFAIL("no error");
    } catch (const StoreError& error) {
        QCOMPARE(error.message(), message);
    }
    const std::vector<CalendarEntry> after = m_store->calendars();
    // Must come before the loop: a failed QCOMPARE returns, so once the names match, both lists
    // have the same length and before[i] is in range.
    QCOMPARE(namesOf(after), namesOf(before));
    for (std::size_t i = 0; i < after.size(); ++i)
        QCOMPARE(after[i].color, before[i].color);
    QCOMPARE(uidsOf(m_store->all()), uidsOf(tasksBefore));
}

// A calendar goes with all its tasks in one write: their reminders and
// search rows too; the other calendars keep theirs.
void TestCalendars::removingACalendarTakesItsTasks()
{
    const qint64 first = m_store->calendars().front().id;
    const CalendarEntry family = m_store->addCalendar(QStringLiteral("Family"));
    TaskRecord party = taskIn(family.id, QStringLiteral("Party planning"), "2030-06-10 18:00", "2030-06-10 20:00");
    party.remindEvery = 15;
    m_store->add(party);
    m_store->add(taskIn(family.id, QStringLiteral("Party games"), "2024-06-11 18:00", "2024-06-11 19:00"));
    m_store->add(taskIn(first, QStringLiteral("Party budget"), "2024-06-12 09:00", "2024-06-12 10:00"));
    // These counts are taken before the removal, so the empty results afterwards can't come from
    // tasks or a reminder that were never stored.
    QCOMPARE(m_store->calendarTaskCount(family.id), 2);
    QCOMPARE(m_store->pendingReminders().size(), std::size_t(1));

    // The return value is the number of tasks that went with the calendar, here "Party planning"
    // and "Party games".
    QCOMPARE(m_store->removeCalendar(family.id), 2);
    QCOMPARE(namesOf(m_store->calendars()), QStringList{"tasks"});
    QCOMPARE(descriptionsOf(m_store->all()), QStringList{"Party budget"});
    QVERIFY(m_store->pendingReminders().empty());
    // All three descriptions start with "Party", so a search row left behind by a removed task
    // could show up here.
    QCOMPARE(descriptionsOf(m_store->search(QStringLiteral("party"), local("2024-06-01 00:00"), 10).tasks), QStringList{"Party budget"});
    RawConnection raw(calendarPath());
    // Counts the rows of the table itself, so a reminder left without its task is found even if
    // the store wouldn't report it.
    QSqlQuery reminders = raw.exec(QStringLiteral("SELECT count(*) FROM reminders"));
    QVERIFY(reminders.next());
    QCOMPARE(reminders.value(0).toInt(), 0);
}

// The planners read the shown calendars only, series and their occurrences
// as well; an export or a listing reads them all.
void TestCalendars::hiddenCalendarsAreLeftOutOfShownReads()
{
    const qint64 first = m_store->calendars().front().id;
    const CalendarEntry family = m_store->addCalendar(QStringLiteral("Family"), QStringLiteral("#ff0000"));
    m_store->add(taskIn(first, QStringLiteral("Review"), "2024-06-10 09:00", "2024-06-10 10:00"));
    m_store->add(taskIn(family.id, QStringLiteral("Swim lesson"), "2024-06-10 17:00", "2024-06-10 18:00"));
    TaskRecord weekly = taskIn(family.id, QStringLiteral("Piano lesson"), "2024-06-03 16:00", "2024-06-03 17:00");
    // Four weekly occurrences from 3 June fall on 3, 10, 17 and 24 June, so exactly one lies in
    // the day read below.
    weekly.rule = QStringLiteral("FREQ=WEEKLY;COUNT=4");
    m_store->add(weekly);
    const QDateTime from = local("2024-06-10 00:00"), to = local("2024-06-11 00:00");
    // Reads the store anew at each call, so the same line can be compared before and after the
    // calendar is hidden.
    const auto shown = [&] { return descriptionsOf(m_store->occurrences(from, to, {}, CalendarStore::Showing::Shown)); };
    // The order is by start, 09:00, 16:00 and 17:00, although the swim lesson was added before the
    // piano series.
    QCOMPARE(shown(), (QStringList{"Review", "Piano lesson", "Swim lesson"}));
    // Without a Showing argument every calendar is read. An occurrence made from the series must
    // carry the calendar of its series.
    for (const TaskRecord& task : m_store->occurrences(from, to))
        QCOMPARE(task.calendar, task.description == QLatin1String("Review") ? first : family.id);

    m_store->setCalendarShown(family.id, false);
    QCOMPARE(shown(), QStringList{"Review"});
    QCOMPARE(descriptionsOf(m_store->occurrences(from, to)), (QStringList{"Review", "Piano lesson", "Swim lesson"}));
    QVERIFY(m_store->search(QStringLiteral("lesson"), from, 10, CalendarStore::Showing::Shown).tasks.empty());
    // Four piano lessons and one swim lesson make 5. The piano lesson of 3 June counts too,
    // although it lies before the date passed in.
    QCOMPARE(m_store->search(QStringLiteral("lesson"), from, 10).tasks.size(), std::size_t(5));

    // Hiding only filters reads: showing the calendar again brings everything back without adding
    // anything.
    m_store->setCalendarShown(family.id, true);
    QCOMPARE(shown(), (QStringList{"Review", "Piano lesson", "Swim lesson"}));
    QCOMPARE(m_store->search(QStringLiteral("lesson"), from, 10, CalendarStore::Showing::Shown).tasks.size(), std::size_t(5));
}

// A change that names another calendar moves the task in the same write;
// one that names none leaves it where it is, and putting the version from
// before back (an undo) moves it back.
void TestCalendars::taskMovesToAnotherCalendarAndBack()
{
    const qint64 first = m_store->calendars().front().id;
    const CalendarEntry work = m_store->addCalendar(QStringLiteral("Work"));
    const TaskRecord before = m_store->add(makeTask(QStringLiteral("Review"), "2024-06-10 09:00", "2024-06-10 10:00"));
    QCOMPARE(before.calendar, first);

    TaskRecord moved = before;
    moved.calendar = work.id;
    moved.place = QStringLiteral("Room 4");
    // The component passed along is the version this change is based on. It is still the stored
    // one, so the write goes through, and the replaced version comes back with its old calendar.
    const BasedWrite written = m_store->update(moved, before.component);
    QCOMPARE(written.stored.calendar, work.id);
    QCOMPARE(written.replaced->calendar, first);
    QCOMPARE(m_store->find(before.uid)->calendar, work.id);
    QCOMPARE(m_store->find(before.uid)->place, QStringLiteral("Room 4"));
    QCOMPARE(m_store->calendarTaskCount(first), 0);

    TaskRecord edited = *m_store->find(before.uid);
    // An id of 0 names no calendar, so the notes change while the task stays in "Work".
    edited.calendar = 0;
    edited.notes = QStringLiteral("Bring the figures");
    QCOMPARE(m_store->update(edited).calendar, work.id);

    // Read afresh because the notes were edited after the move; restore() is given this current
    // version along with the older one to put back.
    const TaskRecord after = *m_store->find(before.uid);
    const RestoreReport report = m_store->restore({before.uid}, {before}, {after});
    QCOMPARE(report.exact, 1);
    QCOMPARE(m_store->find(before.uid)->calendar, first);
    // The place is empty again as well, so the whole older version returned and not just its
    // calendar.
    QCOMPARE(m_store->find(before.uid)->place, QString());
}

void TestCalendars::newTasksGoWhereTheyAreSent()
{
    const CalendarEntry work = m_store->addCalendar(QStringLiteral("Work"));
    const TaskRecord added = m_store->add(taskIn(work.id, QStringLiteral("Standup"), "2024-06-10 09:00", "2024-06-10 09:15"));
    QCOMPARE(added.calendar, work.id);
    QCOMPARE(m_store->find(added.uid)->calendar, work.id);
    // A conflicted copy stays in its task's calendar.
    TaskRecord theirs = added;
    theirs.description = QStringLiteral("Standup (moved)");
    // This write changes the stored task, so added.component is now out of date for whoever still
    // builds on it.
    m_store->update(theirs, added.component);
    TaskRecord mine = added;
    mine.description = QStringLiteral("Standup (mine)");
    // Based on the same old version as the write before it, this one conflicts, and the losing
    // edit is kept as a separate copy with its own uid.
    const BasedWrite clash = m_store->update(mine, added.component);
    QCOMPARE(clash.outcome, BasedWrite::Outcome::Conflicted);
    QCOMPARE(m_store->find(clash.copy->uid)->calendar, work.id);
}

void TestCalendars::importAndExportNameACalendar()
{
    const qint64 first = m_store->calendars().front().id;
    const CalendarEntry family = m_store->addCalendar(QStringLiteral("Family"));
    m_store->add(taskIn(first, QStringLiteral("Review"), "2024-06-10 09:00", "2024-06-10 10:00"));
    const ImportReport report = m_store->importFile(QStringLiteral(TOLMECA_TEST_DATA "/phone-export.ics"), family.id);
    // Without this, an import that added nothing would pass the next comparison as 0 equal to 0.
    QVERIFY(report.added > 0);
    QCOMPARE(m_store->calendarTaskCount(family.id), report.added);
    QCOMPARE(m_store->calendarTaskCount(first), 1);

    const QString exported = m_dir->filePath(QStringLiteral("family.ics"));
    m_store->exportFile(exported, family.id);
    CalendarStore other(m_dir->filePath(QStringLiteral("other.tolmeca")));
    // An equal count in an empty store shows that the export left out no task of "Family"; the
    // next check shows that it took none from the other calendar.
    QCOMPARE(other.importFile(exported).added, report.added);
    QVERIFY(!descriptionsOf(other.all()).contains(QStringLiteral("Review")));
}

// The .moc include that follows holds the meta-object code of the class above. It is needed
// because a Q_OBJECT class is defined in a .cpp file.
TOLMECA_STORE_TEST_MAIN(TestCalendars)
#include "tst_calendars.moc"
