/*
 * Starts the window driver and the command-line program as child processes and judges them by exit
 * code, printed lines and the calendar file they leave. Each test gets a new directory from
 * init(), fills a calendar there through CalendarStore or an earlier child, then runs Window() or
 * List() on it. A store opened in the test process has to be closed before a child opens the same
 * file, except where that clash is what is tested. Event times are built from the current date,
 * because the planners open on today.
 */
#include "CalendarStore.h"
#include "ChildProgram.h"
#include "RefusedCalendars.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace tolmeca;

// Test columns keep their values by metatype, so the enum has to be declared here, at global
// scope, before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(RefusedCalendar)

namespace {

// Tasks of the same times come in the order of their UIDs, which are random.
QByteArrayList SortedLines(const QByteArray& output)
{
    // split() keeps the empty piece after the last newline: "b\na\n" becomes "", "a", "b".
    // Expected text that is compared with this result has to pass through the same function.
    QByteArrayList lines = output.split('\n');
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The lines of the output that begin so, sorted.
QByteArrayList SortedLines(const QByteArray& output, const QByteArray& prefix)
{
    QByteArrayList lines;
    // With a prefix that is not empty, the empty piece after the last newline drops out, so the
    // expected lists here hold real lines only.
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith(prefix))
            lines << line;
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Gives one VEVENT to be put between the VCALENDAR lines. The summary goes in unescaped, so it
// must hold no comma, semicolon, backslash or line break. An empty rule leaves the RRULE line out.
QByteArray Event(const QByteArray& summary, const QDateTime& start, int minutes, const QByteArray& rule = {})
{
    // Counts on through the whole process, so events of different rows and tests never share a
    // UID, which in iCalendar would make them the same event.
    static int number = 0;
    // Written in UTC with a Z, so the calendar needs no time zone of its own: 09:00 local at two
    // hours ahead of UTC becomes T070000Z.
    const auto utc = [](const QDateTime& time) { return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1(); };
    return "BEGIN:VEVENT\r\nUID:event-" + QByteArray::number(++number) + "@example.com\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:"
           + utc(start) + "\r\nDTEND:" + utc(start.addSecs(qint64(minutes) * 60)) + "\r\nSUMMARY:" + summary
           + (rule.isEmpty() ? QByteArray() : "\r\nRRULE:" + rule) + "\r\nEND:VEVENT\r\n";
}

QDateTime Today(int hour, int minute = 0)
{
    return QDateTime(QDate::currentDate(), QTime(hour, minute));
}

} // namespace

class ProgramWindowTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and each data row, so no row sees the calendar of
    // another.
    void init();
    void tasksMadeInTheWindowAreThereAfterARestart();
    void firstStartMakesAnEmptyCalendarSilently();
    void tasksComeAsThePlannersStepToThem();
    void firstFrameHasTheDaysTaskBoxes_data();
    void firstFrameHasTheDaysTaskBoxes();
    void daysAroundTheShownDayComeAfterTheFirstFrame();
    void missedReminderComesAfterTheStart();
    void windowNeverPaintedStillGetsItsStart();
    void refusedCalendarClosesWithAMessage_data();
    void refusedCalendarClosesWithAMessage();
    void secondTolmecaSaysSoAndWritesNothing();

private:
    // The action is the first argument and the options follow it. Without --calendar the child
    // keeps its calendar below the test's directory, in data/Tolmeca.
    ChildRun Window(const QString& action, const QStringList& arguments) const
    {
        return RunChild(QStringLiteral(TOLMECA_WINDOW_DRIVER), QStringList{action} + arguments, m_dir->path());
    }
    // Looks at the saved calendar without the window. A task is one line of tab-separated start,
    // finish, description and the word calendar.
    ChildRun List(const QString& calendar) const
    {
        return RunChild(QStringLiteral(TOLMECA_EXE), {QStringLiteral("--calendar"), calendar, QStringLiteral("list")}, m_dir->path());
    }

    // Replacing the pointer destroys the previous directory, and QTemporaryDir removes its files
    // with it.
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
    // The window's process has ended by now, so what is listed can only come from the file.
    run = List(calendar);
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Output, today + " 10:00\t" + today + " 11:00\tDentist\tcalendar\n");

    const QByteArrayList both = SortedLines("daily: Dentist\ndaily: Dentist again\nweekly: Dentist\nweekly: Dentist again\n");
    run = Window(QStringLiteral("create:Dentist again"), open);
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(SortedLines(run.Output), both);
    // Nothing is created in this run, so both tasks must have been read back from the calendar.
    run = Window(QStringLiteral("show"), open);
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(SortedLines(run.Output), both);
}

void ProgramWindowTest::firstStartMakesAnEmptyCalendarSilently()
{
    const ChildRun run = Window(QStringLiteral("create:First"), {});
    QCOMPARE(run.ExitCode, 0);
    // The whole output is compared: a message shown on the first start would add a line and fail
    // here.
    QCOMPARE(run.Output, QByteArray("daily: First\nweekly: First\n"));
    const QString calendar = m_dir->filePath(QStringLiteral("data/Tolmeca/calendar.sqlite"));
    QVERIFY(QFile::exists(calendar));
    // The line begins with today's times, so only its end is compared.
    QVERIFY(List(calendar).Output.endsWith("\tFirst\tcalendar\n"));
}

// The planners hold the days they show and the days next to them; the rest
// comes as they step to it.
void ProgramWindowTest::tasksComeAsThePlannersStepToThem()
{
    const QString calendar = m_dir->filePath(QStringLiteral("calendar.sqlite"));
    {
        // The block closes the store before the child starts; a calendar still open here would be
        // refused as in use.
        tolmeca::CalendarStore store(calendar);
        // Day 0 is where the planners open and day 60 is where they step to. Day -400 is near
        // neither and must not turn up in the output.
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

void ProgramWindowTest::firstFrameHasTheDaysTaskBoxes_data()
{
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<QByteArrayList>("painted");

    // Five days of eight meetings with today in the middle: the daily
    // planner opens on today.
    QByteArray week;
    QByteArrayList todays;
    for (int day = -2; day <= 2; ++day) {
        // Meetings of 45 minutes on the hours 8 to 15 never overlap. Over five days that makes 40
        // events, of which the 8 of day 0 are expected.
        for (int hour = 8; hour < 16; ++hour) {
            const QByteArray summary = "Day " + QByteArray::number(day) + " at " + QByteArray::number(hour);
            week += Event(summary, QDateTime(QDate::currentDate().addDays(day), QTime(hour, 0)), 45);
            if (day == 0)
                todays << "painted: " + summary;
        }
    }
    QTest::newRow("a working week") << week << todays;
    // The window opens on the working hours; these are out of sight below and
    // above, on boxes of their own all the same.
    QTest::newRow("out of sight at the day's ends")
        << Event("Early", Today(0, 30), 30) + Event("Late", Today(22), 60) + Event("Tomorrow", Today(9).addDays(1), 60)
        << QByteArrayList{"painted: Early", "painted: Late"};
    // The series starts 30 days before the shown day, so its box today can come only from working
    // out the rule, not from the stored start.
    QTest::newRow("a daily series begun a month ago")
        << Event("Stand-up", Today(9).addDays(-30), 15, "FREQ=DAILY") << QByteArrayList{"painted: Stand-up"};
}

// When the window first paints, the tasks it shows are there with their
// boxes, not in a later frame.
void ProgramWindowTest::firstFrameHasTheDaysTaskBoxes()
{
    QFETCH(QByteArray, events);
    QFETCH(QByteArrayList, painted);
    // The rows list the tasks by hour, but byte order puts "at 10" before "at 8", so the expected
    // lines need the same sorting as the output.
    std::sort(painted.begin(), painted.end());
    const QString calendar = m_dir->filePath(QStringLiteral("calendar.sqlite"));
    // The store is a temporary and closes at the end of this statement, before the child needs the
    // file.
    tolmeca::CalendarStore(calendar).importCalendar("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n" + events
                                                    + "END:VCALENDAR\r\n");
    const ChildRun run = Window(QStringLiteral("painted"), {QStringLiteral("--calendar"), calendar});
    QCOMPARE(run.ExitCode, 0);
    // The whole list is compared, so a painted task of another day fails the test as much as a
    // missing one does.
    QCOMPARE(SortedLines(run.Output, "painted: "), painted);
}

// The first frame reads the shown day alone; the days on either side, which
// a step back or forth shows at once, come right after it.
void ProgramWindowTest::daysAroundTheShownDayComeAfterTheFirstFrame()
{
    const QString calendar = m_dir->filePath(QStringLiteral("calendar.sqlite"));
    tolmeca::CalendarStore(calendar).importCalendar(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n" + Event("Yesterday", Today(9).addDays(-1), 60)
        + Event("Today", Today(9), 60) + Event("Tomorrow", Today(9).addDays(1), 60)
        + Event("In three days", Today(9).addDays(3), 60) + "END:VCALENDAR\r\n");
    const ChildRun run = Window(QStringLiteral("painted"), {QStringLiteral("--calendar"), calendar});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(SortedLines(run.Output, "painted: "), QByteArrayList{"painted: Today"});
    // "In three days" lies past the neighbouring days and must be missing. The extra parentheses
    // keep the macro from taking the commas in the braces as argument separators.
    QCOMPARE(SortedLines(run.Output, "daily: "), (QByteArrayList{"daily: Today", "daily: Tomorrow", "daily: Yesterday"}));
}

// The reminders start after the first frame; one due while Tolmeca was
// closed still comes, in Tolmeca's own window where no notification service
// runs.
void ProgramWindowTest::missedReminderComesAfterTheStart()
{
    const QString calendar = m_dir->filePath(QStringLiteral("calendar.sqlite"));
    {
        tolmeca::CalendarStore store(calendar);
        tolmeca::TaskRecord task;
        // The task began an hour ago and has an hour left. At one reminder every 5 minutes,
        // several fell due in the past hour.
        task.start = QDateTime::currentDateTime().addSecs(-3600);
        task.finish = task.start.addSecs(7200);
        task.description = QStringLiteral("Call the garage");
        task.remindEvery = 5;
        // Last seen two hours ago: the reminders of the past hour were missed.
        store.setReminderState(store.add(task).uid, {QDateTime::currentDateTimeUtc().addSecs(-7200), {}});
    }
    const ChildRun run = Window(QStringLiteral("reminder"), {QStringLiteral("--calendar"), calendar});
    QCOMPARE(run.ExitCode, 0);
    // The reminder has to be the very first line; later lines are not looked at.
    QVERIFY2(run.Output.startsWith("reminder: ") && run.Output.split('\n').front().contains("Call the garage"),
             run.Output.constData());
}

// A window shown where it is never painted (another desktop) still gets
// the weekly planner's tasks and the rest of its start, a little later.
void ProgramWindowTest::windowNeverPaintedStillGetsItsStart()
{
    const QString calendar = m_dir->filePath(QStringLiteral("calendar.sqlite"));
    tolmeca::CalendarStore(calendar).importCalendar("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n"
                                                    + Event("Dentist", Today(10), 60) + "END:VCALENDAR\r\n");
    const ChildRun run = Window(QStringLiteral("unpainted"), {QStringLiteral("--calendar"), calendar});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Output, QByteArray("daily: Dentist\nweekly: Dentist\n"));
}

void ProgramWindowTest::refusedCalendarClosesWithAMessage_data()
{
    QTest::addColumn<RefusedCalendar>("kind");
    QTest::addColumn<QByteArray>("message");
    // Each row has its own piece of the message, so the three reasons for refusing are told apart.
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
    // Taken before the start, so that the same digest afterwards proves that not a byte changed
    // although the driver was told to create a task.
    const QByteArray before = FileDigest(calendar);
    const ChildRun run = Window(QStringLiteral("create:Lost"), {QStringLiteral("--calendar"), calendar});
    QCOMPARE(run.ExitCode, 1);
    // A single newline means the message is all there is: no planner lines were printed.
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
        // Plays the Tolmeca that already has the calendar open. It has to live while the child
        // runs and be gone before List() opens the file.
        const tolmeca::CalendarStore first(calendar);
        const ChildRun run = Window(QStringLiteral("create:Second"), {QStringLiteral("--calendar"), calendar});
        QCOMPARE(run.ExitCode, 1);
        QVERIFY2(run.Output.contains("message: The calendar") && run.Output.contains("already in use by another Tolmeca"),
                 run.Output.constData());
        QVERIFY(!run.Output.contains("Second"));
    }
    const ChildRun run = List(calendar);
    QCOMPARE(run.ExitCode, 0);
    // One line means one task: the first is still there and the second was not written.
    QVERIFY2(run.Output.endsWith("\tMine\tcalendar\n") && run.Output.count('\n') == 1, run.Output.constData());
}

// The windows belong to the child processes, so this one needs no GUI application.
QTEST_GUILESS_MAIN(ProgramWindowTest)
#include "tst_programwindow.moc"
