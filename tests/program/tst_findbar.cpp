/*
 * Drives the search bar of the main window with real key presses and clicks, and checks which task
 * ends up selected in a planner and where the focus goes. Each test seeds a calendar file through
 * Open(), which shows the window on it with the focus in the daily planner. Tasks are dated
 * relative to today because the expected order of results depends on their distance from it.
 * Planner selections are compared as text, built by Selected() on one side and At() on the other.
 */
#include "Calendar.h"
#include "CalendarStore.h"
#include "FindBar.h"
#include "FormChild.h"
#include "KaObjects.h"
#include "MainFrm.h"
#include "MessageRecorder.h"
#include "Planner.h"
#include "ProgramFixture.h"
#include "TaskRecordMapping.h"
#include "TestMain.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

using namespace tolmeca;

namespace {

// A one-hour task; negative days lie in the past. The uid is left unset.
tolmeca::TaskRecord DayAt(int days, int hour, const QString& description)
{
    tolmeca::TaskRecord record;
    record.start = QDateTime(QDate::currentDate().addDays(days), QTime(hour, 0));
    record.finish = record.start.addSecs(3600);
    record.description = description;
    return record;
}

// "description yyyy-MM-dd HH:mm" of the task selected in the planner.
QString Selected(TPlanner* planner)
{
    if (!planner->SelectedItem)
        return {};
    // The cast is unchecked, so a selected item has to carry a TKaTaskObject.
    const auto* task = static_cast<const TKaTaskObject*>(planner->SelectedItem->Task.get());
    return task->Description + u' ' + ToQDateTime(task->Start).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Must keep the format used in Selected(), since the tests append this to a description and
// compare the two strings.
QString At(int days, int hour)
{
    return QDateTime(QDate::currentDate().addDays(days), QTime(hour, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QStringList Rows(QTreeWidget* list)
{
    QStringList rows;
    // Column 1 holds the description.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(1);
    return rows;
}

} // namespace

class FindBarTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void keysFindAndGoToTheTask();
    void clickGoesToTheTaskOnTheWeekShown();
    void seriesOccurrenceIsChosenAlone();
    void nothingFoundSaysSo();
    void escapeGivesTheFocusBack();

private:
    void Open(const std::vector<tolmeca::TaskRecord>& seed, const QByteArray& imported = {});
    TPlanner* Planner(const char* name) const { return Child<TPlanner>(*m_form, name); }
    TFindBar* Bar() const { return m_form->FindBar(); }

    // Declared in order of need. Members are destroyed in reverse, so the form goes before the
    // calendar attached to it, and the calendar before the folder with its file. cleanup() keeps
    // the same order.
    std::unique_ptr<ProgramScope> m_scope;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TCalendar> m_calendar;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TMainForm> m_form;
};

void FindBarTest::init()
{
    m_scope = std::make_unique<ProgramScope>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void FindBarTest::cleanup()
{
    CloseMainForm(m_messages, m_form);
    m_calendar.reset();
    m_dir.reset();
    m_scope.reset();
}

void FindBarTest::Open(const std::vector<tolmeca::TaskRecord>& seed, const QByteArray& imported)
{
    const QString path = m_dir->filePath(QStringLiteral("calendar.sqlite"));
    {
        // The block closes this store before the calendar opens the same file with a store of its
        // own.
        tolmeca::CalendarStore store(path);
        for (const tolmeca::TaskRecord& record : seed)
            store.add(record);
        if (!imported.isEmpty())
            store.importCalendar(imported);
    }
    m_calendar = std::make_unique<TCalendar>(std::make_unique<tolmeca::CalendarStore>(path));
    OpenMainForm(m_messages, m_form);
    m_form->AttachCalendar(m_calendar.get());
    // Focus checks mean nothing until the window is on screen and active, so this comes before the
    // focus is set.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    Planner("DailyPlanner")->setFocus();
}

void FindBarTest::keysFindAndGoToTheTask()
{
    // The tasks lie 21, 40, 0 and 3 days from today, deliberately out of order, so that the
    // sorting of the results shows.
    Open({DayAt(-21, 9, QStringLiteral("Dentist")), DayAt(40, 10, QStringLiteral("Budget review")),
          DayAt(0, 13, QStringLiteral("Budget lunch")), DayAt(-3, 15, QStringLiteral("Café with the budget team"))});
    QVERIFY(!Bar()->isVisible());
    QTest::keyClick(Planner("DailyPlanner"), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(Bar()->isVisible());
    QCOMPARE(QApplication::focusWidget(), Bar()->Field());

    QTest::keyClicks(Bar()->Field(), QStringLiteral("BUDG"));
    // Nearest to today comes first, past or future alike: 0, 3, then 40 days. Case is ignored, and
    // the typed text may start a word anywhere in the description.
    QCOMPARE(Rows(Bar()->Results()), (QStringList{"Budget lunch", "Café with the budget team", "Budget review"}));
    // A second word narrows the search, as both must match, and "cafe" finds "Café" without its
    // accent.
    QTest::keyClicks(Bar()->Field(), QStringLiteral(" cafe"));
    QCOMPARE(Rows(Bar()->Results()), QStringList{"Café with the budget team"});
    // Five presses take away the space and the four letters of "cafe", which brings back the three
    // results for "BUDG".
    QTest::keyClick(Bar()->Field(), Qt::Key_Backspace);
    QTest::keyClick(Bar()->Field(), Qt::Key_Backspace);
    QTest::keyClick(Bar()->Field(), Qt::Key_Backspace);
    QTest::keyClick(Bar()->Field(), Qt::Key_Backspace);
    QTest::keyClick(Bar()->Field(), Qt::Key_Backspace);
    QCOMPARE(Rows(Bar()->Results()).size(), 3);

    // The arrows choose in the list while the field keeps the focus.
    QTest::keyClick(Bar()->Field(), Qt::Key_Down);
    QTest::keyClick(Bar()->Field(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), Bar()->Field());
    // Two steps down reach the third row, so the first was already current when the results
    // appeared.
    QCOMPARE(Bar()->Results()->currentItem()->text(1), QStringLiteral("Budget review"));
    QTest::keyClick(Bar()->Field(), Qt::Key_Return);
    QCOMPARE(Selected(Planner("DailyPlanner")), QStringLiteral("Budget review ") + At(40, 10));
    // The field keeps the focus for the next search.
    QCOMPARE(QApplication::focusWidget(), Bar()->Field());
    Bar()->Field()->selectAll();
    QTest::keyClicks(Bar()->Field(), QStringLiteral("dent"));
    // Enter on the keypad is a different key from Return and has to work too. No arrow was
    // pressed, so it takes the first result.
    QTest::keyClick(Bar()->Field(), Qt::Key_Enter);
    QCOMPARE(Selected(Planner("DailyPlanner")), QStringLiteral("Dentist ") + At(-21, 9));

    // Esc leaves the search for the task found, whose keys work at once.
    QTest::keyClick(Bar()->Field(), Qt::Key_Escape);
    QVERIFY(!Bar()->isVisible());
    QCOMPARE(QApplication::focusWidget(), Planner("DailyPlanner"));
    QCOMPARE(Selected(Planner("DailyPlanner")), QStringLiteral("Dentist ") + At(-21, 9));

    // Back into the field with the keys, the text ready to be typed over.
    QTest::keyClick(Planner("DailyPlanner"), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), Bar()->Field());
    QCOMPARE(Bar()->Field()->selectedText(), QStringLiteral("dent"));
}

void FindBarTest::clickGoesToTheTaskOnTheWeekShown()
{
    Open({DayAt(0, 9, QStringLiteral("Stand-up")), DayAt(14, 11, QStringLiteral("Offsite planning"))});
    // Find has to start from the weekly tab here, because the page shown decides which planner a
    // result opens in.
    Child<QTabWidget>(*m_form, "PageControl")->setCurrentWidget(Child<QWidget>(*m_form, "TabSheet2"));
    m_form->Find1Click();
    QTest::keyClicks(Bar()->Field(), QStringLiteral("offsite"));
    QTreeWidget* list = Bar()->Results();
    QCOMPARE(Rows(list), QStringList{"Offsite planning"});
    // Item views receive mouse events on their viewport, and visualItemRect() gives its
    // coordinates in the viewport too.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    const QDate day = QDate::currentDate().addDays(14);
    // Where the weekly planner can show the day, it does; else the daily one.
    const bool weekShowsIt = day.dayOfWeek() <= 5;
    TPlanner* shown = Planner(weekShowsIt ? "WeeklyPlanner" : "DailyPlanner");
    QCOMPARE(Selected(shown), QStringLiteral("Offsite planning ") + At(14, 11));
    // Unlike Return in the field, a click leaves the focus in the list, so Esc has to work from
    // there as well.
    QCOMPARE(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), shown);
}

void FindBarTest::seriesOccurrenceIsChosenAlone()
{
    // The Monday three weeks before this week's. On a Wednesday the offset is 1 - 3 - 21 = -23
    // days, so the three occurrences fall 23, 16 and 9 days ago.
    const QString monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek() - 21).toString(QStringLiteral("yyyyMMdd"));
    // One arg() call fills both %1 markers. The times carry no zone, so they are local and can be
    // compared with 09:00 below.
    const QByteArray weekly = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Web Calendar//EN\r\nBEGIN:VEVENT\r\n"
                                             "UID:weekly@webcal.example\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:%1T090000\r\n"
                                             "DTEND:%1T093000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nSUMMARY:Retro\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                                  .arg(monday)
                                  .toUtf8();
    Open({}, weekly);
    m_form->Find1Click();
    QTest::keyClicks(Bar()->Field(), QStringLiteral("retro"));
    // The last of three Mondays is the nearest to today.
    QCOMPARE(Rows(Bar()->Results()), (QStringList{"Retro", "Retro", "Retro"}));
    QTest::keyClick(Bar()->Field(), Qt::Key_Return);
    // The third occurrence is two weeks after the first. Landing on it shows that the chosen row
    // stands for one occurrence and not for the start of the series.
    const QDate last = QDate::fromString(monday, QStringLiteral("yyyyMMdd")).addDays(14);
    QCOMPARE(Selected(Planner("DailyPlanner")), QStringLiteral("Retro ") + QDateTime(last, QTime(9, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

void FindBarTest::nothingFoundSaysSo()
{
    Open({DayAt(0, 9, QStringLiteral("Stand-up"))});
    m_form->Find1Click();
    QTest::keyClicks(Bar()->Field(), QStringLiteral("dentist"));
    // With no match the note is shown in place of the list.
    QVERIFY(!Bar()->Results()->isVisible());
    QVERIFY(Bar()->Note()->isVisible());
    QCOMPARE(Bar()->Note()->text(), QStringLiteral("No task holds words starting with \"dentist\"."));
    Bar()->Field()->clear();
    QVERIFY(!Bar()->Note()->isVisible());
    // With an empty field there is no result to go to, so Return must leave the planner's
    // selection alone.
    QTest::keyClick(Bar()->Field(), Qt::Key_Return);
    QVERIFY(!Planner("DailyPlanner")->SelectedItem);
}

void FindBarTest::escapeGivesTheFocusBack()
{
    Open({DayAt(0, 9, QStringLiteral("Stand-up"))});
    Child<QTabWidget>(*m_form, "PageControl")->setCurrentWidget(Child<QWidget>(*m_form, "TabSheet2"));
    Planner("WeeklyPlanner")->setFocus();
    QTest::keyClick(Planner("WeeklyPlanner"), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(Bar()->Field(), QStringLiteral("stand"));
    // Down marks a row without going to it. Esc must then drop the search, leaving nothing
    // selected in the planner that had the focus before.
    QTest::keyClick(Bar()->Field(), Qt::Key_Down);
    QTest::keyClick(Bar()->Field(), Qt::Key_Escape);
    QVERIFY(!Bar()->isVisible());
    QCOMPARE(QApplication::focusWidget(), Planner("WeeklyPlanner"));
    QVERIFY(!Planner("WeeklyPlanner")->SelectedItem);

    // From the list as well.
    QTest::keyClick(Planner("WeeklyPlanner"), Qt::Key_F, Qt::ControlModifier);
    Bar()->Results()->setFocus();
    QTest::keyClick(Bar()->Results(), Qt::Key_Escape);
    QVERIFY(!Bar()->isVisible());
    QCOMPARE(QApplication::focusWidget(), Planner("WeeklyPlanner"));
}

TOLMECA_TEST_MAIN(FindBarTest)
#include "tst_findbar.moc"
