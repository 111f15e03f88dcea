/*
 * Checks the conversion between a stored task record and the planner's task object, which count
 * the end differently. A record holds the moment the task ends; the object's Finish holds the
 * start of the last row it covers, so the two differ by one row of `scale` minutes. The tests go
 * through both directions, then through a full round trip, where times nobody touched must come
 * back as they were stored even if they do not fit the rows. The remaining tests cover the other
 * details and the conversion of single times.
 */
#include "KaObjects.h"
#include "TaskRecordMapping.h"
#include "TestMain.h"

#include <QTest>

using namespace tolmeca;

namespace {

// Text that does not match the pattern gives an invalid QDateTime, so the rows below must keep to
// it exactly.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

class TaskRecordMappingTest : public QObject
{
    Q_OBJECT
private slots:
    void endIsOneSlotAfterTheFinish_data();
    void endIsOneSlotAfterTheFinish();
    void finishIsTheLastSlotBeforeTheEnd_data();
    void finishIsTheLastSlotBeforeTheEnd();
    void untouchedTimesAreWrittenBackAsStored_data();
    void untouchedTimesAreWrittenBackAsStored();
    void movedTaskGetsItsEndFromTheSlots();
    void detailsAndUidGoBothWays();
    void dateTimesConvertExactly_data();
    void dateTimesConvertExactly();
};

void TaskRecordMappingTest::endIsOneSlotAfterTheFinish_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("finish");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QDateTime>("end");
    // A task of one row has the same start and finish: 09:00 to 09:00 at 15 minutes a row ends at
    // 09:00 + 15 = 09:15.
    QTest::newRow("one row of 15") << At("2024-06-10 09:00") << At("2024-06-10 09:00") << 15 << At("2024-06-10 09:15");
    QTest::newRow("four rows of 15") << At("2024-06-10 09:00") << At("2024-06-10 09:45") << 15 << At("2024-06-10 10:00");
    QTest::newRow("one row of 60") << At("2024-06-10 09:00") << At("2024-06-10 09:00") << 60 << At("2024-06-10 10:00");
    // 23:55 + 5 minutes is midnight, which belongs to the next date, so the end must carry the
    // date along.
    QTest::newRow("last row of the day") << At("2024-06-10 23:55") << At("2024-06-10 23:55") << 5 << At("2024-06-11 00:00");
    QTest::newRow("over midnight") << At("2024-06-10 23:30") << At("2024-06-11 00:15") << 15 << At("2024-06-11 00:30");
}

void TaskRecordMappingTest::endIsOneSlotAfterTheFinish()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, finish);
    QFETCH(int, scale);
    QFETCH(QDateTime, end);
    TKaTaskObject task(0);
    task.Start = FromQDateTime(start);
    task.Finish = FromQDateTime(finish);
    const tolmeca::TaskRecord record = TaskToRecord(task, scale);
    QCOMPARE(record.start, start);
    QCOMPARE(record.finish, end);

    // Read back at the same scale, the task covers the same rows.
    TKaTaskObject back(0);
    // The reverse step takes off the row that TaskToRecord() added, as in 10:00 - 15 = 09:45, so
    // both have to use the same scale.
    TaskFromRecord(back, record, scale);
    QCOMPARE(back.Start, task.Start);
    QCOMPARE(back.Finish, task.Finish);
}

void TaskRecordMappingTest::finishIsTheLastSlotBeforeTheEnd_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QDateTime>("finish");
    QTest::newRow("an hour at 15") << At("2024-06-10 09:00") << At("2024-06-10 10:00") << 15 << At("2024-06-10 09:45");
    QTest::newRow("an hour at 30") << At("2024-06-10 09:00") << At("2024-06-10 10:00") << 30 << At("2024-06-10 09:30");
    // One row is taken off the end without rounding to the rows: 09:50 - 15 = 09:35.
    QTest::newRow("ends between rows") << At("2024-06-10 09:00") << At("2024-06-10 09:50") << 15 << At("2024-06-10 09:35");
    // 09:10 - 15 would be 08:55, before the start, so the finish is held at the start. The row
    // after it, with no length at all, needs the same limit.
    QTest::newRow("shorter than a row") << At("2024-06-10 09:00") << At("2024-06-10 09:10") << 15 << At("2024-06-10 09:00");
    QTest::newRow("takes no time") << At("2024-06-10 09:00") << At("2024-06-10 09:00") << 15 << At("2024-06-10 09:00");
    // Midnight of the next day less 30 minutes is 23:30, which keeps the finish on the task's own
    // day.
    QTest::newRow("all day") << At("2024-06-10 00:00") << At("2024-06-11 00:00") << 30 << At("2024-06-10 23:30");
}

void TaskRecordMappingTest::finishIsTheLastSlotBeforeTheEnd()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(int, scale);
    QFETCH(QDateTime, finish);
    tolmeca::TaskRecord record;
    record.uid = QStringLiteral("a@example.com");
    record.start = start;
    record.finish = end;
    TKaTaskObject task(0);
    TaskFromRecord(task, record, scale);
    QCOMPARE(task.Start, FromQDateTime(start));
    QCOMPARE(task.Finish, FromQDateTime(finish));
}

void TaskRecordMappingTest::untouchedTimesAreWrittenBackAsStored_data()
{
    // Uses the same cases again; the expected finish is not fetched, as this test compares the end
    // that is written back.
    finishIsTheLastSlotBeforeTheEnd_data();
}

void TaskRecordMappingTest::untouchedTimesAreWrittenBackAsStored()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(int, scale);
    tolmeca::TaskRecord record;
    record.uid = QStringLiteral("a@example.com");
    record.start = start;
    record.finish = end;
    TKaTaskObject task(0);
    TaskFromRecord(task, record, scale);
    // A change to another detail must not make the times count as changed. The case of 09:00-09:10
    // shows why this matters: its finish is held at 09:00, and adding a row would give 09:15
    // instead of the stored 09:10.
    task.Description = QStringLiteral("renamed");
    const tolmeca::TaskRecord written = TaskToRecord(task, scale);
    QCOMPARE(written.start, start);
    QCOMPARE(written.finish, end);
}

void TaskRecordMappingTest::movedTaskGetsItsEndFromTheSlots()
{
    tolmeca::TaskRecord record;
    record.uid = QStringLiteral("a@example.com");
    record.start = At("2024-06-10 09:00");
    record.finish = At("2024-06-10 09:50");
    TKaTaskObject task(0);
    TaskFromRecord(task, record, 15);
    // Once the finish has been changed, the stored end of 09:50 no longer holds, and the rows
    // decide again: 10:00 + 15 = 10:15.
    task.Finish = FromQDateTime(At("2024-06-10 10:00"));
    const tolmeca::TaskRecord written = TaskToRecord(task, 15);
    QCOMPARE(written.start, At("2024-06-10 09:00"));
    QCOMPARE(written.finish, At("2024-06-10 10:15"));
}

void TaskRecordMappingTest::detailsAndUidGoBothWays()
{
    TKaTaskObject task(0);
    task.Uid = QStringLiteral("kept@example.com");
    task.Start = FromQDateTime(At("2024-06-10 09:00"));
    task.Finish = task.Start;
    // The texts hold characters that iCalendar escapes or treats specially (semicolon, comma,
    // quote, backslash, line break) and letters outside ASCII. The record must hold them plain,
    // with no escaping left in.
    task.Description = QStringLiteral("Planung; Straße, \"Q3\"");
    task.Where = QStringLiteral("Raum 2\\B");
    task.Notes = QStringLiteral("line one\nline two, with 会议");
    task.RemindEvery = 15;
    task.Private = true;
    task.TaskType = tolmeca::TypeMeeting;
    task.State = tolmeca::StateSuspend;
    task.Priority = tolmeca::PriorityHigh;

    const tolmeca::TaskRecord record = TaskToRecord(task, 15);
    QCOMPARE(record.uid, task.Uid);
    QCOMPARE(record.description, task.Description);
    QCOMPARE(record.place, task.Where);
    QCOMPARE(record.notes, task.Notes);
    QCOMPARE(record.remindEvery, 15);
    QVERIFY(record.isPrivate);
    QCOMPARE(record.type, tolmeca::TypeMeeting);
    QCOMPARE(record.state, tolmeca::StateSuspend);
    QCOMPARE(record.priority, tolmeca::PriorityHigh);

    // A new object, so that a detail the reverse step forgot would keep its initial value and not
    // the one set above.
    TKaTaskObject back(0);
    TaskFromRecord(back, record, 15);
    QCOMPARE(back.Uid, task.Uid);
    QCOMPARE(back.Description, task.Description);
    QCOMPARE(back.Where, task.Where);
    QCOMPARE(back.Notes, task.Notes);
    QCOMPARE(back.RemindEvery, task.RemindEvery);
    QCOMPARE(back.Private, task.Private);
    QCOMPARE(back.TaskType, task.TaskType);
    QCOMPARE(back.State, task.State);
    QCOMPARE(back.Priority, task.Priority);
}

void TaskRecordMappingTest::dateTimesConvertExactly_data()
{
    QTest::addColumn<QDateTime>("time");
    // 09:15 is 555 of 1440 minutes, which has no finite binary form as a fraction of a day. A
    // conversion by way of day fractions has to round to get it back exactly.
    QTest::newRow("a quarter hour") << At("2024-06-10 09:15");
    QTest::newRow("midnight") << At("2024-01-01 00:00");
    QTest::newRow("the last minute of a year") << At("1999-12-31 23:59");
    QTest::newRow("before 1900") << At("1850-03-01 12:30");
    // Checks that rounding goes no coarser than a second: 08:15:30 must not become a whole minute.
    QTest::newRow("with seconds") << QDateTime(QDate(2024, 6, 10), QTime(8, 15, 30));
}

void TaskRecordMappingTest::dateTimesConvertExactly()
{
    QFETCH(QDateTime, time);
    QCOMPARE(ToQDateTime(FromQDateTime(time)), time);
}

TOLMECA_TEST_MAIN(TaskRecordMappingTest)
#include "tst_taskrecordmapping.moc"
