/*
 * Kills a process that is writing a calendar, round after round, and proves that the changes it
 * reported are still there. The test rebuilds the writer's plan from the shared seed, so the
 * number of whole lines printed is enough to tell which state the calendar must hold. The database
 * is first checked by SQLite itself and then opened through the store, whose tasks are compared
 * with that state.
 */
#include "BurstPlan.h"
#include "CalendarStore.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace tolmeca;

namespace {

constexpr int Rounds = 10;
// Has to outlast the first commit plus a delay of up to 429 ms, since a writer that ended by
// itself would fail the CrashExit check.
constexpr int PlanLength = 100000;

QString IntegrityCheck(const QString& path)
{
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        if (!db.open())
            return db.lastError().text();
        QSqlQuery query(db);
        result = query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next() ? query.value(0).toString()
                                                                                      : query.lastError().text();
    }
    // By now the block has destroyed the query and the handle, as Qt requires before a connection
    // is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return result;
}

} // namespace

class CrashSafetyTest : public QObject
{
    Q_OBJECT
private slots:
    void killedWriterLosesNoCommittedChange();
};

// Each round kills a writer at a seeded moment. What it printed had
// committed; the change it was making may or may not have.
void CrashSafetyTest::killedWriterLosesNoCommittedChange()
{
    std::mt19937 random(20240610);
    for (int round = 0; round < Rounds; ++round) {
        const unsigned seed = 1000 + static_cast<unsigned>(round);
        const int delayMs = 30 + static_cast<int>(random() % 400);
        QTemporaryDir dir;
        const QString calendar = dir.filePath(QStringLiteral("calendar.sqlite"));

        QProcess writer;
        writer.start(QStringLiteral(TOLMECA_BURST_WRITER), {calendar, QString::number(seed), QString::number(PlanLength)});
        QVERIFY(writer.waitForStarted());
        QByteArray output;
        // Wait for the first commit so that every kill lands inside the burst.
        while (!output.contains('\n') && writer.waitForReadyRead(10000))
            output += writer.readAllStandardOutput();
        QThread::msleep(static_cast<unsigned long>(delayMs));
        writer.kill();
        QVERIFY(writer.waitForFinished(10000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        output += writer.readAllStandardOutput();

        // Only whole lines were printed after a commit returned.
        const qsizetype lastLine = output.lastIndexOf('\n');
        QVERIFY(lastLine >= 0);
        // Lines count up from zero. From "0\n1\n2" the unfinished "2" is cut, "0\n1" splits into
        // two parts, so done is 2 and the last number must be 1.
        const size_t done = static_cast<size_t>(output.left(lastLine).split('\n').size());
        QCOMPARE(output.left(lastLine).split('\n').last().toULongLong(), done - 1);

        QCOMPARE(IntegrityCheck(calendar), QStringLiteral("ok"));
        // The dead writer's lock is taken over.
        tolmeca::CalendarStore store(calendar);
        QMap<QString, QString> stored;
        for (const tolmeca::TaskRecord& task : store.all())
            stored[task.uid] = task.description;
        // One change more than was reported, for a kill between commit and print. This relies on a
        // seed giving the same opening changes whatever the length asked for.
        const std::vector<BurstChange> plan = MakeBurstPlan(seed, static_cast<int>(done) + 1);
        const bool matches = stored == BurstState(plan, done) || stored == BurstState(plan, done + 1);
        QVERIFY2(matches, qPrintable(QStringLiteral("round %1: %2 changes had committed, the calendar holds %3 tasks")
                                         .arg(round)
                                         .arg(done)
                                         .arg(stored.size())));
    }
}

QTEST_GUILESS_MAIN(CrashSafetyTest)
#include "tst_crashsafety.moc"
