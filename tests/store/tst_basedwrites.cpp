/*
 * Tests what CalendarStore does when a change or an undo rests on a version of a task that another
 * writer has since replaced. The rows describe changes as short texts, which apply() carries out
 * on a record and shown() turns back into one comparable line. A test stores a base task, lets the
 * other writer change it through the plain update(), then writes its own change with the old
 * component or calls restore(). What the store holds afterwards is compared line by line, together
 * with the reported outcome.
 */
#include "CalendarStore.h"
#include "StoreTestSupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tolmeca;

namespace {

// A change to a task as a row of a table reads it: "place=Room 4",
// "times=+60" (minutes later), "remind=5"; "-" changes nothing.
void apply(TaskRecord& task, const QString& change)
{
    if (change == u"-")
        return;
    const QString field = change.section(u'=', 0, 0);
    // Takes everything after the first equals sign, so "rule=FREQ=WEEKLY;BYDAY=MO" keeps the whole
    // rule.
    const QString value = change.section(u'=', 1);
    if (field == u"times") {
        // Moves start and finish alike, so the length stays; "finish" below moves the end alone,
        // also by minutes, so "finish=30" makes 10:00 into 10:30.
        task.start = task.start.addSecs(value.toInt() * 60);
        task.finish = task.finish.addSecs(value.toInt() * 60);
    } else if (field == u"finish") {
        task.finish = task.finish.addSecs(value.toInt() * 60);
    } else if (field == u"description") {
        task.description = value;
    } else if (field == u"place") {
        task.place = value;
    } else if (field == u"notes") {
        task.notes = value;
    } else if (field == u"remind") {
        task.remindEvery = value.toInt();
    } else if (field == u"private") {
        task.isPrivate = value == u"yes";
    } else if (field == u"type") {
        task.type = std::uint8_t(value.toInt());
    } else if (field == u"state") {
        task.state = std::uint8_t(value.toInt());
    } else if (field == u"priority") {
        task.priority = std::uint8_t(value.toInt());
    } else if (field == u"rule") {
        task.rule = value;
    } else {
        // A misspelt field in a row stops the run instead of passing as no change.
        qFatal("no field %s", qPrintable(field));
    }
}

void apply(TaskRecord& task, const QStringList& changes)
{
    // Applied in order, so of two changes to one field the later text wins, and shifts of the
    // times add up.
    for (const QString& change : changes)
        apply(task, change);
}

// What a reader sees of a task: its properties in one line.
QString shown(const TaskRecord& task)
{
    // Dates and the uid are left out: a move by whole days would not show here, and a copy can be
    // compared without knowing its uid. The base task begins "09:00-10:00 Review @Room 1 [] r10
    // p0".
    return QStringLiteral("%1-%2 %3 @%4 [%5] r%6 p%7 t%8 s%9 %10")
               .arg(task.start.toString(QStringLiteral("HH:mm")), task.finish.toString(QStringLiteral("HH:mm")), task.description, task.place,
                    task.notes)
               .arg(task.remindEvery)
               .arg(task.isPrivate ? 1 : 0)
               .arg(task.type)
               .arg(task.state)
               .arg(task.priority)
           + (task.rule.isEmpty() ? QString() : QStringLiteral(" repeats ") + task.rule);
}

QStringList allShown(const CalendarStore& store)
{
    QStringList lines;
    for (const TaskRecord& task : store.all())
        lines << shown(task);
    // Sorted so that the order in which the store lists its tasks does not matter. A list compared
    // with this one has to be sorted as well.
    lines.sort();
    return lines;
}

// The task both tests start from; the uid stays unset unless a test gives one. The expected lines
// are built from it through shownWith, so a change here moves both sides of the comparisons.
TaskRecord baseTask()
{
    TaskRecord task = makeTask(QStringLiteral("Review"), "2026-03-02 09:00", "2026-03-02 10:00");
    task.place = QStringLiteral("Room 1");
    task.remindEvery = 10;
    return task;
}

QString shownWith(const QStringList& changes)
{
    TaskRecord task = baseTask();
    apply(task, changes);
    return shown(task);
}

} // namespace

class TestBasedWrites : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void changeOnAnOlderVersion_data();
    void changeOnAnOlderVersion();
    void changeOnARemovedTask();
    void undoAfterAnotherChange_data();
    void undoAfterAnotherChange();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CalendarStore> m_store;
};

void TestBasedWrites::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<CalendarStore>(m_dir->filePath(QStringLiteral("calendar.sqlite")));
}

void TestBasedWrites::cleanup()
{
    // The store goes before the directory that holds its file.
    m_store.reset();
    m_dir.reset();
}

// In each row, there is what the other writer stored and here what is changed on the old version.
// The result lists first the line expected under the task's own uid, then the conflicted copy if
// one is made.
void TestBasedWrites::changeOnAnOlderVersion_data()
{
    QTest::addColumn<QStringList>("there");
    QTest::addColumn<QStringList>("here");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("result");
    const auto merged = int(BasedWrite::Outcome::Merged);
    const auto conflicted = int(BasedWrite::Outcome::Conflicted);
    // The first list is taken by value, so joining the second to it leaves the caller's list
    // alone.
    const auto both = [](QStringList a, const QStringList& b) { return QStringList{shownWith(a << b)}; };

    // The other writer does store the task again, but with nothing altered, so the change counts
    // as plainly written and not as merged.
    QTest::newRow("nothing changed there") << QStringList{"-"} << QStringList{"place=Room 4"} << int(BasedWrite::Outcome::Written)
                                           << QStringList{shownWith({"place=Room 4"})};
    // Times and place do not touch, so the one task ends as 10:00-11:00 in Room 4.
    QTest::newRow("moved there, place here") << QStringList{"times=+60"} << QStringList{"place=Room 4"} << merged
                                             << both({"times=+60"}, {"place=Room 4"});
    QTest::newRow("place there, moved here") << QStringList{"place=Room 4"} << QStringList{"times=+60"} << merged
                                             << both({"place=Room 4"}, {"times=+60"});
    QTest::newRow("description there, notes here") << QStringList{"description=Budget review"} << QStringList{"notes=Bring numbers"}
                                                   << merged << both({"description=Budget review"}, {"notes=Bring numbers"});
    QTest::newRow("state there, priority here") << QStringList{"state=1"} << QStringList{"priority=2"} << merged
                                                << both({"state=1"}, {"priority=2"});
    QTest::newRow("reminders there, private here") << QStringList{"remind=5"} << QStringList{"private=yes"} << merged
                                                   << both({"remind=5"}, {"private=yes"});
    QTest::newRow("type there, longer here") << QStringList{"type=1"} << QStringList{"finish=30"} << merged
                                             << both({"type=1"}, {"finish=30"});
    // Both sides setting the same value is no clash, so the notes still go into the stored task.
    QTest::newRow("the same place on both sides") << QStringList{"place=Room 4"} << QStringList{"place=Room 4", "notes=N"} << merged
                                                  << both({"place=Room 4"}, {"notes=N"});
    // A change that alters nothing must not put the old Room 1 back over Room 4.
    QTest::newRow("nothing new here") << QStringList{"place=Room 4"} << QStringList{"-"} << merged << QStringList{shownWith({"place=Room 4"})};
    QTest::newRow("places differ") << QStringList{"place=Room 4"} << QStringList{"place=Room 7"} << conflicted
                                   << QStringList{shownWith({"place=Room 4"}),
                                                  shownWith({"place=Room 7", "description=Review (conflicted copy)"})};
    // Builds the two lines of a clash: the stored task with the other writer's change, and the
    // copy with the change made here and a marked description.
    const auto clash = [&](const QString& there, const QString& here) {
        return QStringList{shownWith({there}), shownWith({here, QStringLiteral("description=Review (conflicted copy)")})};
    };
    QTest::newRow("notes differ") << QStringList{"notes=A"} << QStringList{"notes=B"} << conflicted << clash("notes=A", "notes=B");
    QTest::newRow("states differ") << QStringList{"state=1"} << QStringList{"state=2"} << conflicted << clash("state=1", "state=2");
    QTest::newRow("reminders differ") << QStringList{"remind=5"} << QStringList{"remind=0"} << conflicted
                                      << clash("remind=5", "remind=0");
    QTest::newRow("types differ") << QStringList{"type=1"} << QStringList{"type=2"} << conflicted << clash("type=1", "type=2");
    QTest::newRow("priorities differ") << QStringList{"priority=0"} << QStringList{"priority=2"} << conflicted
                                       << clash("priority=0", "priority=2");
    // The mark is added to the description given here, not to the one of the base task.
    QTest::newRow("descriptions differ") << QStringList{"description=Budget"} << QStringList{"description=Plan"} << conflicted
                                         << QStringList{shownWith({"description=Budget"}),
                                                        shownWith({"description=Plan (conflicted copy)"})};
    QTest::newRow("repeat there, place here") << QStringList{"rule=FREQ=WEEKLY;BYDAY=MO"} << QStringList{"place=Room 4"} << merged
                                              << both({"rule=FREQ=WEEKLY;BYDAY=MO"}, {"place=Room 4"});
    // The copy of a clash keeps the repeat it was given here.
    QTest::newRow("repeats differ") << QStringList{"rule=FREQ=WEEKLY;BYDAY=MO"} << QStringList{"rule=FREQ=DAILY"} << conflicted
                                    << clash("rule=FREQ=WEEKLY;BYDAY=MO", "rule=FREQ=DAILY");
    QTest::newRow("private on both sides") << QStringList{"private=yes"} << QStringList{"private=yes"} << merged
                                           << QStringList{shownWith({"private=yes"})};
    // The times clash, 10:00-11:00 against 09:30-10:30, and the place does not. Still the whole
    // change goes to the copy: the stored task stays in Room 1 and does not pick up Room 7.
    QTest::newRow("moved on both sides") << QStringList{"times=+60"} << QStringList{"times=+30", "place=Room 7"} << conflicted
                                         << QStringList{shownWith({"times=+60"}),
                                                        shownWith({"times=+30", "place=Room 7", "description=Review (conflicted copy)"})};
    // Both sides altered the finish, to 11:00 there and 10:30 here, so this clashes although the
    // start was left alone here.
    QTest::newRow("moved there, longer here") << QStringList{"times=+60"} << QStringList{"finish=30"} << conflicted
                                              << QStringList{shownWith({"times=+60"}),
                                                             shownWith({"finish=30", "description=Review (conflicted copy)"})};
}

// A planner's copy of a task changed after another writer stored a later
// version: never written over it. Each side's changes stay where they touch
// other properties; a clash keeps the stored one and the change as a copy.
void TestBasedWrites::changeOnAnOlderVersion()
{
    QFETCH(QStringList, there);
    QFETCH(QStringList, here);
    QFETCH(int, outcome);
    QFETCH(QStringList, result);
    const TaskRecord base = m_store->add(baseTask());
    TaskRecord other = base;
    apply(other, there);
    // The update without a component plays the other writer: after it the stored task is later
    // than base.
    m_store->update(other);

    // Starts from base and not from the stored task, like an editor opened before the other
    // change.
    TaskRecord mine = base;
    apply(mine, here);
    // base.component tells the store which version the change was made on; with it the store can
    // tell what changed on each side.
    const BasedWrite written = m_store->update(mine, base.component);
    QCOMPARE(int(written.outcome), outcome);
    QCOMPARE(shown(*m_store->find(base.uid)), result.front());
    QCOMPARE(shown(written.stored), result.front());
    // A copy is reported exactly when the row expects a second line.
    QCOMPARE(written.copy.has_value(), result.size() == 2);
    QStringList expected = result;
    expected.sort();
    // Comparing the whole store also shows that nothing was added besides the expected copy.
    QCOMPARE(allShown(*m_store), expected);
}

// A task removed by another writer while it was being changed here comes
// back with the change: nothing typed is lost.
void TestBasedWrites::changeOnARemovedTask()
{
    const TaskRecord base = m_store->add(baseTask());
    m_store->remove(base.uid);
    TaskRecord mine = base;
    mine.place = QStringLiteral("Room 4");
    const BasedWrite written = m_store->update(mine, base.component);
    QCOMPARE(int(written.outcome), int(BasedWrite::Outcome::Recreated));
    QCOMPARE(allShown(*m_store), QStringList{shownWith({"place=Room 4"})});
    // The task returns under its old uid, not as a new one.
    QCOMPARE(m_store->find(base.uid)->uid, base.uid);
}

// The step is the one to be undone, meanwhile is what another writer does after it, and left
// counts the tasks the undo could not fully put back. The result has to be written in sorted
// order, because it is compared as it stands.
void TestBasedWrites::undoAfterAnotherChange_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("meanwhile");
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<int>("left");
    QTest::newRow("move undone, nothing else") << "times=+60" << QStringList{"-"} << QStringList{shownWith({})} << 0;
    // Only the move goes back, to 09:00-10:00; Room 4 came later and stays.
    QTest::newRow("move undone after a new place") << "times=+60" << QStringList{"place=Room 4"} << QStringList{shownWith({"place=Room 4"})}
                                                   << 0;
    // The task was moved by 60 minutes and then by 30 more, so it stands at 10:30-11:30, the base
    // plus 90. The undo leaves that alone and gives the old 09:00-10:00 as a copy.
    QTest::newRow("move undone after another move")
        << "times=+60" << QStringList{"times=+30"}
        << QStringList{shownWith({"description=Review (conflicted copy)"}), shownWith({"times=+90"})} << 1;
    // A task removed since the step is not brought back by undoing its move.
    QTest::newRow("move undone after the task went") << "times=+60" << QStringList{"removed"} << QStringList{} << 1;
    // Undoing a creation would remove the task, and the new place with it, so the task stays.
    QTest::newRow("create undone after a new place") << "created" << QStringList{"place=Room 4"} << QStringList{shownWith({"place=Room 4"})}
                                                     << 1;
    // The task is there again with Room 9, so the deleted version is not written over it.
    QTest::newRow("delete undone after it came back") << "removed" << QStringList{"added"} << QStringList{shownWith({"place=Room 9"})} << 1;
}

// An undo puts back what its step changed, and no more: what another writer
// (a sync) did since stays.
void TestBasedWrites::undoAfterAnotherChange()
{
    QFETCH(QString, step);
    QFETCH(QStringList, meanwhile);
    QFETCH(QStringList, result);
    QFETCH(int, left);
    TaskRecord task = baseTask();
    // A fixed uid lets the task be removed and added again as the same task, and names it to
    // restore().
    task.uid = QStringLiteral("review@test");
    // The records on either side of the step: a creation leaves before empty, a removal leaves
    // after empty, and a change fills both.
    std::vector<TaskRecord> before, after;
    if (step == u"created") {
        after = {m_store->add(task)};
    } else {
        before = {m_store->add(task)};
        if (step == u"removed") {
            m_store->remove(task.uid);
        } else {
            TaskRecord changed = before.front();
            apply(changed, step);
            // Keeps the record as the store returned it, not the one handed in, so after is the
            // version really stored.
            after = {m_store->update(changed)};
        }
    }
    if (meanwhile.front() == u"removed") {
        m_store->remove(task.uid);
    } else if (meanwhile.front() == u"added") {
        TaskRecord again = task;
        again.place = QStringLiteral("Room 9");
        m_store->add(again);
    } else {
        // Read from the store after the step, so a shift of the times here adds to the one the
        // step made.
        TaskRecord other = *m_store->find(task.uid);
        apply(other, meanwhile);
        m_store->update(other);
    }

    // Comparing after with what is stored now shows what was changed since the step; before holds
    // what to go back to.
    const RestoreReport report = m_store->restore({task.uid}, before, after);
    QCOMPARE(report.left, left);
    QCOMPARE(allShown(*m_store), result);
}

// Supplies main, which sets the Berlin zone before a test builds its first local time.
TOLMECA_STORE_TEST_MAIN(TestBasedWrites)
#include "tst_basedwrites.moc"
