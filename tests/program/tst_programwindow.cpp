#include "CalendarStore.h"
#include "ChildProgram.h"
#include "RefusedCalendars.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace tolmeca;

Q_DECLARE_METATYPE(RefusedCalendar)

namespace {

// Tasks of the same times come in the order of their UIDs, which are random.
QByteArrayList SortedLines(const QByteArray& output)
{
    QByteArrayList lines = output.split('\n');
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

class ProgramWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void tasksMadeInTheWindowAreThereAfterARestart();
    void firstStartMakesAnEmptyCalendarSilently();
    void tasksComeAsThePlannersStepToThem();
    void refusedCalendarClosesWithAMessage_data();
    void refusedCalendarClosesWithAMessage();
    void secondTolmecaSaysSoAndWritesNothing();

private:
    ChildRun Window(const QString& action, const QStringList& arguments) const
    {
        return RunChild(QStringLiteral(TOLMECA_WINDOW_DRIVER), QStringList{action} + arguments, m_dir->path());
    }
    ChildRun List(const QString& calendar) const
    {
        return RunChild(QStringLiteral(TOLMECA_EXE), {QStringLiteral("--calendar"), calendar, QStringLiteral("list")}, m_dir->path());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void ProgramWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void ProgramWindowTest::tasksMadeInTheWindowAreThereAfterARestart()
{
    const QString calendar = m_dir->filePath(QStringLiteral("calendar.sqlite"));
    const QStringList open = {QStringLiteral("--calendar"), calendar};

    ChildRun run = Window(QStringLiteral("create:Dentist"), open);
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Output, QByteArray("daily: Dentist\nweekly: Dentist\n"));

    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toLatin1();
    run = List(calendar);
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Output, today + " 10:00\t" + today + " 11:00\tDentist\n");

    const QByteArrayList both = SortedLines("daily: Dentist\ndaily: Dentist again\nweekly: Dentist\nweekly: Dentist again\n");
    run = Window(QStringLiteral("create:Dentist again"), open);
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(SortedLines(run.Output), both);
    run = Window(QStringLiteral("show"), open);
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(SortedLines(run.Output), both);
}

void ProgramWindowTest::firstStartMakesAnEmptyCalendarSilently()
{
    const ChildRun run = Window(QStringLiteral("create:First"), {});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Output, QByteArray("daily: First\nweekly: First\n"));
    const QString calendar = m_dir->filePath(QStringLiteral("data/Tolmeca/calendar.sqlite"));
    QVERIFY(QFile::exists(calendar));
    QVERIFY(List(calendar).Output.endsWith("\tFirst\n"));
}

// The planners hold the days they show and the days next to them; the rest
// comes as they step to it.
void ProgramWindowTest::tasksComeAsThePlannersStepToThem()
{
    const QString calendar = m_dir->filePath(QStringLiteral("calendar.sqlite"));
    {
        tolmeca::CalendarStore store(calendar);
        for (const int days : {-400, 0, 60}) {
            tolmeca::TaskRecord task;
            task.start = QDateTime(QDate::currentDate().addDays(days), QTime(9, 0));
            task.finish = task.start.addSecs(3600);
            task.description = QStringLiteral("Day %1").arg(days);
            store.add(task);
        }
    }
    const ChildRun run = Window(QStringLiteral("forward:60"), {QStringLiteral("--calendar"), calendar});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Output, QByteArray("daily: Day 0\nweekly: Day 0\nforward\ndaily: Day 60\nweekly: Day 60\n"));
}

void ProgramWindowTest::refusedCalendarClosesWithAMessage_data()
{
    QTest::addColumn<RefusedCalendar>("kind");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("not a database") << RefusedCalendar::NotSqlite << QByteArray("not an SQLite database");
    QTest::newRow("cut short") << RefusedCalendar::CutShort << QByteArray("damaged");
    QTest::newRow("newer schema") << RefusedCalendar::NewerSchema << QByteArray("newer Tolmeca");
}

void ProgramWindowTest::refusedCalendarClosesWithAMessage()
{
    QFETCH(RefusedCalendar, kind);
    QFETCH(QByteArray, message);
    const QString calendar = m_dir->filePath(QStringLiteral("calendar.sqlite"));
    WriteRefusedCalendar(calendar, kind);
    const QByteArray before = FileDigest(calendar);
    const ChildRun run = Window(QStringLiteral("create:Lost"), {QStringLiteral("--calendar"), calendar});
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Output.startsWith("message: ") && run.Output.count('\n') == 1, run.Output.constData());
    QVERIFY2(run.Output.contains(message), run.Output.constData());
    QVERIFY2(run.Output.contains("was not changed"), run.Output.constData());
    QCOMPARE(FileDigest(calendar), before);
}

void ProgramWindowTest::secondTolmecaSaysSoAndWritesNothing()
{
    const QString calendar = m_dir->filePath(QStringLiteral("calendar.sqlite"));
    QCOMPARE(Window(QStringLiteral("create:Mine"), {QStringLiteral("--calendar"), calendar}).ExitCode, 0);
    {
        const tolmeca::CalendarStore first(calendar);
        const ChildRun run = Window(QStringLiteral("create:Second"), {QStringLiteral("--calendar"), calendar});
        QCOMPARE(run.ExitCode, 1);
        QVERIFY2(run.Output.contains("message: The calendar") && run.Output.contains("already in use by another Tolmeca"),
                 run.Output.constData());
        QVERIFY(!run.Output.contains("Second"));
    }
    const ChildRun run = List(calendar);
    QCOMPARE(run.ExitCode, 0);
    QVERIFY2(run.Output.endsWith("\tMine\n") && run.Output.count('\n') == 1, run.Output.constData());
}

QTEST_GUILESS_MAIN(ProgramWindowTest)
#include "tst_programwindow.moc"
