/*
 * Checks that a CalendarStore keeps its data through reopening, returns ranges in order, and
 * refuses bad changes, unsuitable files, locked databases and second openers without altering what
 * is there. Each test opens its own store on calendarPath(), since many must prepare the file
 * first or close and reopen it, and block scopes decide when a store closes. The refusal tests
 * share one pattern: record the state, run the action through errorOf(), then compare the message
 * and the state. A RawConnection plays the other program that touches the same file.
 */
#include "CalendarStore.h"
#include "StoreError.h"
#include "StoreTestSupport.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace tolmeca;

namespace {

// Runs SQL on the calendar file as another program would, past the store.
QString errorOf(const std::function<void()>& action)
{
    // Only a StoreError is turned into text; other exceptions pass through. If nothing is thrown
    // the result is an empty string, which contains none of the expected messages, so a missing
    // refusal fails the test.
    try {
        action();
    } catch (const StoreError& error) {
        return error.message();
    }
    return {};
}

} // namespace

class TestCalendarStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void persistsAcrossReopen();
    void range_data();
    void range();
    void refusedChangesKeepTheCalendar_data();
    void refusedChangesKeepTheCalendar();
    void refusesFileUntouched_data();
    void refusesFileUntouched();
    void readOnlyFileKeepsData();
    void lockedDatabaseKeepsData();
    void importFailingHalfwayKeepsData();
    void secondOpenerRefused();
    void staleLockTakenOver();

private:
    QString calendarPath() const { return m_dir->filePath(QStringLiteral("tasks.tolmeca")); }
    // Replaced by init() before each test and data row, which deletes the directory of the one
    // before. The stores are locals of the tests and are closed by then.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCalendarStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestCalendarStore::persistsAcrossReopen()
{
    QString edited;
    {
        // The block closes this store, so everything checked after it has to come from the file.
        CalendarStore store(calendarPath());
        store.add(makeTask(QStringLiteral("Late"), "2024-06-10 15:00", "2024-06-10 16:00"));
        TaskRecord early = store.add(makeTask(QStringLiteral("Early"), "2024-06-10 08:00", "2024-06-10 09:00"));
        const TaskRecord gone = store.add(makeTask(QStringLiteral("Gone"), "2024-06-10 10:00", "2024-06-10 11:00"));
        early.notes = QStringLiteral("moved\nto the afternoon");
        // Moved from 08:00 to 14:00, the task still starts before "Late" at 15:00, so it must come
        // first although "Late" was added first.
        early.start = local("2024-06-10 14:00");
        early.finish = local("2024-06-10 14:30");
        edited = store.update(early).uid;
        store.remove(gone.uid);
        QCOMPARE(store.count(), 2);
    }
    CalendarStore store(calendarPath());
    const std::vector<TaskRecord> tasks = store.all();
    QCOMPARE(tasks.size(), 2u);
    QCOMPARE(tasks[0].uid, edited);
    QCOMPARE(tasks[0].notes, QStringLiteral("moved\nto the afternoon"));
    QCOMPARE(tasks[0].start, local("2024-06-10 14:00"));
    // One update has raised the sequence to 1.
    QCOMPARE(tasks[0].sequence, 1);
    QCOMPARE(tasks[1].description, QStringLiteral("Late"));
    QCOMPARE(store.find(edited)->finish, local("2024-06-10 14:30"));
    // Looking up an unknown UID gives an empty optional, whereas update() and remove() with one
    // throw.
    QVERIFY(!store.find(QStringLiteral("nobody")).has_value());
}

void TestCalendarStore::range_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QStringList>("descriptions");

    // "Long" began at 08:00 but still runs, so it belongs in the range and comes first. "Ten"
    // starts exactly at the end, 10:00, and is left out.
    QTest::newRow("the morning, in calendar order") << local("2024-06-10 09:00") << local("2024-06-10 10:00")
                                                    << QStringList{"Long", "Nine", "Nine-B", "Instant"};
    // "Nine-B" finishes at 10:00, just as the range begins, so it is out, while "Ten" starts at
    // that moment and is in.
    QTest::newRow("a task ending where the range begins is out")
        << local("2024-06-10 10:00") << local("2024-06-10 10:30") << QStringList{"Long", "Ten"};
    // "Instant" lies at 09:30, the end of the range, and the end is not part of it.
    QTest::newRow("a task starting where the range ends is out")
        << local("2024-06-10 08:00") << local("2024-06-10 09:30") << QStringList{"Long", "Nine", "Nine-B"};
    // "Instant" starts and finishes at 09:30. A plain test for a finish after the range's start
    // would drop it, since 09:30 is not after 09:30, so tasks without length need their own
    // treatment.
    QTest::newRow("a task without length at the range's start is in")
        << local("2024-06-10 09:30") << local("2024-06-10 09:31") << QStringList{"Long", "Nine", "Nine-B", "Instant"};
    QTest::newRow("the next day") << local("2024-06-11 00:00") << local("2024-06-12 00:00") << QStringList{"Tomorrow"};
    QTest::newRow("nothing") << local("2024-06-12 00:00") << local("2024-06-13 00:00") << QStringList{};
}

void TestCalendarStore::range()
{
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QStringList, descriptions);

    CalendarStore store(calendarPath());
    // Added out of order on purpose: the expected lists can match only if the store sorts its
    // results.
    store.add(makeTask(QStringLiteral("Tomorrow"), "2024-06-11 09:00", "2024-06-11 10:00"));
    store.add(makeTask(QStringLiteral("Ten"), "2024-06-10 10:00", "2024-06-10 11:00"));
    store.add(makeTask(QStringLiteral("Instant"), "2024-06-10 09:30", "2024-06-10 09:30"));
    store.add(makeTask(QStringLiteral("Nine-B"), "2024-06-10 09:00", "2024-06-10 10:00"));
    store.add(makeTask(QStringLiteral("Nine"), "2024-06-10 09:00", "2024-06-10 09:45"));
    store.add(makeTask(QStringLiteral("Long"), "2024-06-10 08:00", "2024-06-10 12:00"));

    QStringList found;
    for (const TaskRecord& task : store.range(from, to))
        found += task.description;
    QCOMPARE(found, descriptions);
}

void TestCalendarStore::refusedChangesKeepTheCalendar_data()
{
    // The number picks the case in the test's switch. The message is only part of the full error
    // text.
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("message");

    QTest::newRow("add with a UID already there") << 0 << "already in the calendar";
    QTest::newRow("update of an unknown UID") << 1 << "no task with the UID";
    QTest::newRow("update to an invalid task") << 2 << "the finish is before the start";
    QTest::newRow("remove of an unknown UID") << 3 << "no task with the UID";
}

void TestCalendarStore::refusedChangesKeepTheCalendar()
{
    QFETCH(int, change);
    QFETCH(QString, message);

    CalendarStore store(calendarPath());
    const TaskRecord stored = store.add(makeTask(QStringLiteral("Keep"), "2024-06-10 09:00", "2024-06-10 10:00"));
    const QString error = errorOf([&] {
        // Starts from a copy of the stored task so that each case has just one thing wrong. Case 0
        // changes nothing, because the UID being there already is the error.
        TaskRecord task = stored;
        switch (change) {
        case 0:
            store.add(task);
            break;
        case 1:
            task.uid = QStringLiteral("unknown");
            store.update(task);
            break;
        case 2:
            // One second before the start, 08:59:59 against 09:00:00, is the smallest step that
            // makes the task invalid at this precision.
            task.finish = task.start.addSecs(-1);
            store.update(task);
            break;
        case 3:
            store.remove(QStringLiteral("unknown"));
            break;
        }
    });
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(store.count(), 1);
    // The count alone would miss an update that was refused but partly written, so the stored
    // component is compared as well.
    QCOMPARE(store.find(stored.uid)->component, stored.component);
}

void TestCalendarStore::refusesFileUntouched_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");

    QTest::newRow("text file") << 0 << "not an SQLite database";
    QTest::newRow("random bytes") << 1 << "not an SQLite database";
    QTest::newRow("SQLite header over junk") << 2 << "damaged";
    QTest::newRow("another program's database") << 3 << "another program's database";
    QTest::newRow("newer schema") << 4 << "written by a newer Tolmeca (schema version 99";
    QTest::newRow("cut-off calendar") << 5 << "damaged";
}

void TestCalendarStore::refusesFileUntouched()
{
    QFETCH(int, kind);
    QFETCH(QString, message);

    const QString path = calendarPath();
    // Opening with WriteOnly empties the file first, which lets the cut-off case shorten an
    // existing calendar. The file is closed when the lambda ends, so the bytes are on disk before
    // the store looks at them.
    const auto writeFile = [&](const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    QByteArray junk(8192, Qt::Uninitialized);
    // The fixed seed gives the same junk on every run, so a failure can be repeated.
    QRandomGenerator generator(7);
    for (char& c : junk)
        c = char(generator.bounded(256));
    switch (kind) {
    case 0:
        writeFile("Shopping list\nmilk\n");
        break;
    case 1:
        writeFile(junk);
        break;
    case 2:
        // The length is given because the header ends in a null byte: 15 characters and that byte
        // make 16. Without it QByteArray would stop at 15.
        writeFile(QByteArray("SQLite format 3\0", 16) + junk);
        break;
    // A sound SQLite database that merely belongs to something else, so the refusal can't rest on
    // the file format.
    case 3: {
        RawConnection raw(path);
        raw.exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"));
        break;
    }
    // The temporary store is destroyed at the end of its statement, so the calendar is complete
    // and closed before its version is raised to 99.
    case 4: {
        { CalendarStore(path).add(makeTask(QStringLiteral("Old"), "2024-06-10 09:00", "2024-06-10 10:00")); }
        RawConnection raw(path);
        raw.exec(QStringLiteral("PRAGMA user_version = 99"));
        break;
    }
    case 5: {
        { CalendarStore(path).add(makeTask(QStringLiteral("Old"), "2024-06-10 09:00", "2024-06-10 10:00")); }
        // The old content is read in full before writeFile() empties the file. The SQLite header
        // survives in the first 2048 bytes, but later pages are gone.
        writeFile(readBytes(path).left(2048));
        break;
    }
    }
    // Taken after the switch, when the raw connections have gone out of scope and the file has its
    // final content.
    const QByteArray before = readBytes(path);

    const QString error = errorOf([&] { CalendarStore store(path); });
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(readBytes(path), before);
    // A refused file must not be left with a lock or a write-ahead log beside it either.
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
}

void TestCalendarStore::readOnlyFileKeepsData()
{
    const QString path = calendarPath();
    TaskRecord stored;
    {
        CalendarStore store(path);
        stored = store.add(makeTask(QStringLiteral("Fixed"), "2024-06-10 09:00", "2024-06-10 10:00"));
    }
    // Read after the store has closed, so nothing it still had to write can blur the comparison
    // below.
    const QByteArray before = readBytes(path);
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    {
        CalendarStore store(path);
        QVERIFY(store.isReadOnly());
        QCOMPARE(store.find(stored.uid)->description, QStringLiteral("Fixed"));
        TaskRecord changed = stored;
        changed.description = QStringLiteral("Changed");
        // Updating, adding and importing are each tried, since each is a separate way to write.
        QVERIFY(errorOf([&] { store.update(changed); }).contains(QStringLiteral("is read-only")));
        QVERIFY(errorOf([&] { store.add(makeTask(QStringLiteral("New"), "2024-06-11 09:00", "2024-06-11 10:00")); })
                    .contains(QStringLiteral("is read-only")));
        QVERIFY(errorOf([&] { store.importCalendar(testData(QStringLiteral("phone-export.ics"))); })
                    .contains(QStringLiteral("is read-only")));
        QCOMPARE(store.count(), 1);
    }
    // Compared once the read-only store is closed, so that neither opening, reading nor closing it
    // may have touched the file.
    QCOMPARE(readBytes(path), before);
    // With write permission back, the store opens for writing again: being read-only came from the
    // file's permissions and left no mark in the data.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    CalendarStore store(path);
    QVERIFY(!store.isReadOnly());
    QCOMPARE(store.find(stored.uid)->description, QStringLiteral("Fixed"));
}

void TestCalendarStore::lockedDatabaseKeepsData()
{
    CalendarStore store(calendarPath());
    const TaskRecord stored = store.add(makeTask(QStringLiteral("Keep"), "2024-06-10 09:00", "2024-06-10 10:00"));
    RawConnection other(calendarPath());
    // Takes SQLite's write lock at once, without changing anything, and holds it until the
    // ROLLBACK below, so the store's update can't begin writing.
    other.exec(QStringLiteral("BEGIN IMMEDIATE"));

    TaskRecord changed = stored;
    changed.description = QStringLiteral("Changed");
    const QString error = errorOf([&] { store.update(changed); });
    QVERIFY2(error.contains(QStringLiteral("locked by another program")) && error.contains(QStringLiteral("unchanged")),
             qPrintable(error));
    other.exec(QStringLiteral("ROLLBACK"));
    QCOMPARE(store.find(stored.uid)->description, QStringLiteral("Keep"));
    // The very same change now succeeds, which shows that the failed attempt left the open store
    // usable and not stuck in a transaction.
    QCOMPARE(store.update(changed).description, QStringLiteral("Changed"));
}

void TestCalendarStore::importFailingHalfwayKeepsData()
{
    QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n";
    // The refused event stands in the middle, so one event has been handled before the failure and
    // one is still to come.
    for (const char* uid : {"first", "refused", "third"})
        ics += QByteArray("BEGIN:VEVENT\r\nUID:") + uid
               + "\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20240610T090000Z\r\nDTEND:20240610T100000Z\r\nSUMMARY:Imported\r\n"
                 "END:VEVENT\r\n";
    ics += "END:VCALENDAR\r\n";
    CalendarStore store(calendarPath());
    const TaskRecord stored = store.add(makeTask(QStringLiteral("Keep"), "2024-06-10 09:00", "2024-06-10 10:00"));
    {
        // The connection closes at the end of the block, but the trigger stays in the file and
        // works on the store's own inserts.
        RawConnection other(calendarPath());
        // ABORT undoes only the failing INSERT and leaves earlier ones in the transaction. "first"
        // therefore disappears only if the import rolls back as a whole.
        other.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tasks WHEN new.uid = 'refused'"
                                  " BEGIN SELECT RAISE(ABORT, 'refused by a trigger'); END"));
    }
    const QString error = errorOf([&] { store.importCalendar(ics); });
    QVERIFY2(error.contains(QStringLiteral("refused by a trigger")) && error.contains(QStringLiteral("unchanged")), qPrintable(error));
    QCOMPARE(store.count(), 1);
    QCOMPARE(store.all().front().uid, stored.uid);

    {
        RawConnection other(calendarPath());
        other.exec(QStringLiteral("DROP TRIGGER refuse"));
    }
    // All three count as added, so nothing of "first" was left from the failed import. With the
    // task from the start that makes 4.
    QCOMPARE(store.importCalendar(ics).added, 3);
    QCOMPARE(store.count(), 4);
}

void TestCalendarStore::secondOpenerRefused()
{
    // Held by pointer so that the test can close it midway with reset().
    auto first = std::make_unique<CalendarStore>(calendarPath());
    first->add(makeTask(QStringLiteral("Mine"), "2024-06-10 09:00", "2024-06-10 10:00"));
    const QByteArray before = readBytes(calendarPath());

    // Both stores live in the same process, so the lock must hold even against its own pid, which
    // is the one the message names.
    const QString error = errorOf([&] { CalendarStore second(calendarPath()); });
    QVERIFY2(error.contains(QStringLiteral("already in use by another Tolmeca (pid %1").arg(QCoreApplication::applicationPid())),
             qPrintable(error));
    QCOMPARE(readBytes(calendarPath()), before);
    // The refused opener must leave the lock alone, as it still belongs to the first store.
    QVERIFY(QFile::exists(calendarPath() + QStringLiteral(".lock")));

    first.reset();
    QVERIFY(!QFile::exists(calendarPath() + QStringLiteral(".lock")));
    // Once the first store is closed, the same path opens again and still has its task.
    QCOMPARE(CalendarStore(calendarPath()).count(), 1);
}

void TestCalendarStore::staleLockTakenOver()
{
    // A lock exactly as Tolmeca writes it, but of a process that has ended.
    const QString lockPath = calendarPath() + QStringLiteral(".lock");
    QByteArray content;
    {
        QLockFile lock(lockPath);
        QVERIFY(lock.tryLock(0));
        // Read while the lock is held, because unlock() removes the file. Taking the content from
        // a real QLockFile keeps its format right apart from the pid.
        content = readBytes(lockPath);
        lock.unlock();
    }
    QProcess finished;
    finished.start(QStringLiteral("true"));
    QVERIFY(finished.waitForStarted());
    // The pid has to be read before waiting for the end, as QProcess reports 0 once the program
    // has finished.
    const qint64 deadPid = finished.processId();
    // Waiting also collects the ended child, so its pid no longer belongs to a process when the
    // store checks it.
    QVERIFY(finished.waitForFinished());
    const QByteArray ownPid = QByteArray::number(QCoreApplication::applicationPid());
    // Makes sure the content begins with the pid on a line of its own, so the replacement below
    // swaps just that number. The two pids may differ in length.
    QVERIFY(content.startsWith(ownPid + '\n'));
    content.replace(0, ownPid.size(), QByteArray::number(deadPid));
    QFile lockFile(lockPath);
    QVERIFY(lockFile.open(QIODevice::WriteOnly));
    lockFile.write(content);
    // Closing writes out the buffered content, so the store finds the complete lock.
    lockFile.close();

    CalendarStore store(calendarPath());
    store.add(makeTask(QStringLiteral("Taken over"), "2024-06-10 09:00", "2024-06-10 10:00"));
    // The lock now names this process, so the store replaced the stale one rather than working
    // beside it. The store is still open here, which is why the lock file exists.
    QVERIFY(readBytes(lockPath).startsWith(ownPid + '\n'));
}

TOLMECA_STORE_TEST_MAIN(TestCalendarStore)
#include "tst_calendarstore.moc"
