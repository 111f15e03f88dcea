/*
 * Drives the main form much as a user would, with mouse and key events sent to its widgets, and
 * checks that the two planners, the status panel and the dialogs stay in step. Each test, and each
 * row of a data-driven test, runs on a form opened by init() and closed by cleanup(), while one
 * program scope lasts for the whole class. A modal dialog blocks the code that opens it, so a
 * handler is registered with WhenModalOpens before the command is given, and a flag shows
 * afterwards that it ran. The helpers turn grid cells into pixels and back through the planner's
 * own MouseToCell, so the tests can speak of rows and columns.
 */
#include "Conversions.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FormChild.h"
#include "FormInput.h"
#include "KaObjects.h"
#include "MainFrm.h"
#include "MaskEdit.h"
#include "MenuInput.h"
#include "MessageRecorder.h"
#include "ModalDialog.h"
#include "Planner.h"
#include "PointControl.h"
#include "TaskFrm.h"
#include "TaskOptFrm.h"
#include "ProgramFixture.h"
#include "TestMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>

using namespace tolmeca;

using OptionsAction = std::function<void(TTaskOptionsForm&)>;
// QTest stores the columns of a data table as QVariant, so a type needs this declaration before
// addColumn and QFETCH can use it. The macro specializes a template and has to stand outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(OptionsAction)
Q_DECLARE_METATYPE(TPlannerOptions)

namespace {

// Builds options from plain literals. Weekdays count from Monday as 0, so Options(5, 1, ...) means
// Saturday to Tuesday, a range that runs over the week's end. The scale is the number of minutes a
// row stands for.
TPlannerOptions Options(int weekStart, int weekEnd, const char* dayStart, const char* dayEnd, int scale)
{
    return TPlannerOptions{static_cast<std::uint8_t>(weekStart), static_cast<std::uint8_t>(weekEnd),
                           StrToTime(QLatin1String(dayStart)), StrToTime(QLatin1String(dayEnd)),
                           static_cast<std::uint8_t>(scale)};
}

// The extent of one cell in the planner's client area, found the way the
// mouse finds cells.
QRect CellArea(const TPlanner* planner, int col, int row)
{
    // -1 means not found yet. MouseToCell knows just the cells now in the client area, so a row
    // has to be scrolled into view before its area is asked for.
    int left = -1, right = -1, top = -1, bottom = -1;
    int c = -1, r = -1;
    // Columns are probed along the top edge and rows along the left edge, so one pass over each
    // axis is enough. The first matching pixel fixes the near side, and each later match pushes
    // the far side on.
    for (int x = 0; x < planner->ClientWidth(); ++x) {
        planner->MouseToCell(x, 0, c, r);
        if (c == col) {
            left = left < 0 ? x : left;
            right = x;
        }
    }
    for (int y = 0; y < planner->ClientHeight(); ++y) {
        planner->MouseToCell(0, y, c, r);
        if (r == row) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    // A cell outside the client area gives an empty rectangle rather than a wrong one.
    if (left < 0 || top < 0)
        return {};
    // This QRect constructor takes both corners as part of the rectangle, which fits left, top,
    // right and bottom being the outermost pixels that matched.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The buttons argument is the state after the event: a press passes the left button, a release
// passes none. sendEvent delivers at once, so the effects can be checked on the next line.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons)
{
    // By Qt's convention a move carries no causing button; a button held during the move shows in
    // the buttons argument instead.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Both rows must be in view, because their centres come from CellArea. The stop half way makes the
// pointer travel in two moves instead of jumping straight to the target.
void Drag(TPlanner* planner, int col, int fromRow, int toRow)
{
    QWidget* viewport = planner->viewport();
    const QPoint from = CellArea(planner, col, fromRow).center();
    const QPoint to = CellArea(planner, col, toRow).center();
    SendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Goes through the boxes of every task in the planner's list. isHidden() asks about the box itself
// and not about its parents, so lying on a tab page that is not in front does not count as hidden.
QList<TPointControl*> ShownBoxes(TPlanner* planner)
{
    QList<TPointControl*> boxes;
    for (const auto& item : planner->Items().List())
        for (TPointControl* box : item->Points)
            if (!box->isHidden())
                boxes.append(box);
    return boxes;
}

// The first and last grid row that the box covers.
QPair<int, int> BoxRows(const TPlanner* planner, const TPointControl* box)
{
    // The last row is read at the lowest pixel inside the box, top + height - 1. One pixel further
    // down could already belong to the next row.
    const QRect g = box->geometry();
    int c = -1, first = -1, last = -1;
    planner->MouseToCell(g.center().x(), g.top(), c, first);
    planner->MouseToCell(g.center().x(), g.top() + g.height() - 1, c, last);
    return {first, last};
}

// Measured at the middle of the box, so the margins at its sides do not matter.
int BoxColumn(const TPlanner* planner, const TPointControl* box)
{
    int col = -1, row = -1;
    planner->MouseToCell(box->geometry().center().x(), box->geometry().center().y(), col, row);
    return col;
}

// Matches the date format of the status panel, with two digits for day and month, as in
// 11.03.2024.
QString DateText(const QDate& date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// The slots whose names end in _data fill the table for the slot of the same name without that
// ending; QTest pairs them by name and runs the test once for each row.
class TestMainForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void taskThroughMouseAndKeyboard();

    void selectedTaskText_data();
    void selectedTaskText();
    void selectedTaskTextFollowsUpdate_data();
    void selectedTaskTextFollowsUpdate();
    void selectingAForeignTaskFails();

    void scaleIndex_data();
    void scaleIndex();
    void optionsDialogShowsDailyPlannerOptions();
    void optionsGoToBothPlanners_data();
    void optionsGoToBothPlanners();
    void invalidOptionTime_data();
    void invalidOptionTime();
    void weekNumbersSwitchInOptions_data();
    void weekNumbersSwitchInOptions();

private:
    // Members are destroyed in reverse order, so the form would go before the message recorder,
    // and both before the program scope.
    std::unique_ptr<ProgramScope> m_program;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TMainForm> m_form;
};

void TestMainForm::initTestCase()
{
    m_program = std::make_unique<ProgramScope>();
}

void TestMainForm::cleanupTestCase()
{
    m_program.reset();
}

// QTest calls this before every test function and every data row, so options or tasks changed by
// one row do not reach the next through the form. The wait matters because the helpers work with
// the geometry of a window that is on screen.
void TestMainForm::init()
{
    OpenMainForm(m_messages, m_form);
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestMainForm::cleanup()
{
    CloseMainForm(m_messages, m_form);
}

// One long session in which each step builds on the state left by the one before: create, select,
// update, change options, switch pages, delete, close. Steps cannot be moved or dropped alone.
void TestMainForm::taskThroughMouseAndKeyboard()
{
    TMainForm& form = *m_form;
    TPlanner* daily = Child<TPlanner>(form, "DailyPlanner");
    TPlanner* weekly = Child<TPlanner>(form, "WeeklyPlanner");
    QLabel* panel = form.StatusPanel(1);
    // The day the planner opened on, which is not today once midnight passed.
    const QDate today = ToQDate(daily->ViewDate());
    const QDate tomorrow = today.addDays(1);
    QVERIFY(panel->text().isEmpty());
    QCOMPARE(Child<QTabWidget>(form, "PageControl")->currentWidget(), Child<QWidget>(form, "TabSheet1"));

    // Drag over 9:00 to the slot of 9:45 (rows 37 to 40 at 15 minutes a row).
    daily->SetTopRow(37);
    QCOMPARE(daily->TopRow(), 37);
    // Row 0 is the header, so a time's row is minutes / 15 + 1: 9:00 is 540 / 15 + 1 = 37 and 9:45
    // is 585 / 15 + 1 = 40. Column 2 is the day's column.
    Drag(daily, 2, 37, 40);
    QCOMPARE(daily->Selection().Top, 37);
    QCOMPARE(daily->Selection().Bottom, 40);

    bool ran = false;
    // Registered before the menu is opened, since choosing "New task..." does not return until the
    // dialog is closed. The times show that the selection gives the start of its first slot and
    // the start of its last one, 9:45 and not 10:00. The end is then replaced by 10:00.
    WhenModalOpens<TTaskForm>([](TTaskForm& dialog) {
        QCOMPARE(Child<TMaskEdit>(dialog, "StartTimeEdit")->Text(), QStringLiteral(" 9:00:00"));
        QCOMPARE(Child<TMaskEdit>(dialog, "EndTimeEdit")->Text(), QStringLiteral(" 9:45:00"));
        QTest::keyClicks(Child<QLineEdit>(dialog, "DescEdit"), QStringLiteral("Team meeting"));
        ReplaceTime(Child<TMaskEdit>(dialog, "EndTimeEdit"), "100000");
        QTest::mouseClick(Child<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    }, &ran);
    // The click falls on row 38, inside the selected rows 37 to 40, and the dialog still starts
    // from the whole selection.
    OpenContextMenu(daily->viewport(), CellArea(daily, 2, 38).center());
    QVERIFY(ChooseFromPopup(QStringLiteral("New task...")));
    QVERIFY(ran);

    // The box reaches from row 37 to row 41: the row that begins at the finish time, 600 / 15 + 1
    // = 41, is covered too. The weekly planner has its own item list, which stays empty.
    QCOMPARE(daily->Items().Count(), 1);
    QList<TPointControl*> boxes = ShownBoxes(daily);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(BoxColumn(daily, boxes[0]), 2);
    QCOMPARE(BoxRows(daily, boxes[0]), qMakePair(37, 41));
    QVERIFY(weekly->Items().Count() == 0);

    // Pressing the box selects its task.
    const QString todayText = DateText(today) + QStringLiteral(" 9:00:00 - ") + DateText(today)
                              + QStringLiteral(" 10:00:00 - Team meeting");
    QTest::mouseClick(boxes[0], Qt::LeftButton);
    QCOMPARE(panel->text(), todayText);

    // Pressing the empty grid unselects; pressing it again changes nothing.
    const QPoint emptyCell = CellArea(daily, 2, 50).center();
    // Row 50 stands for 12:15, well below the box, whose last row is 41. Press and release are
    // sent by hand so that they go through the viewport, as in Drag().
    SendMouse(daily->viewport(), QEvent::MouseButtonPress, emptyCell, Qt::LeftButton);
    SendMouse(daily->viewport(), QEvent::MouseButtonRelease, emptyCell, Qt::NoButton);
    QVERIFY(panel->text().isEmpty());
    QVERIFY(!daily->SelectedItem);
    SendMouse(daily->viewport(), QEvent::MouseButtonPress, emptyCell, Qt::LeftButton);
    SendMouse(daily->viewport(), QEvent::MouseButtonRelease, emptyCell, Qt::NoButton);
    QVERIFY(panel->text().isEmpty());
    QTest::mouseClick(boxes[0], Qt::LeftButton);
    QCOMPARE(panel->text(), todayText);

    // Update... to tomorrow: the box leaves today's view; the panel follows the task.
    ran = false;
    // The date is captured by value, and both dates are moved, so the task keeps its times of 9:00
    // to 10:00 and changes only its day.
    WhenModalOpens<TTaskForm>([tomorrow](TTaskForm& dialog) {
        QCOMPARE(Child<QLineEdit>(dialog, "DescEdit")->text(), QStringLiteral("Team meeting"));
        Child<QDateEdit>(dialog, "StartDateEdit")->setDate(tomorrow);
        Child<QDateEdit>(dialog, "EndDateEdit")->setDate(tomorrow);
        QTest::mouseClick(Child<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    }, &ran);
    OpenContextMenu(boxes[0], boxes[0]->rect().center());
    QVERIFY(ChooseFromPopup(QStringLiteral("Update...")));
    QVERIFY(ran);
    // Delivers the pending deleteLater() calls now instead of at the next turn of the event loop,
    // so widgets that are due to go are gone before the boxes are counted. The old list of boxes
    // must not be used after this; it is read again below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(ShownBoxes(daily).isEmpty());
    const QString tomorrowText = DateText(tomorrow) + QStringLiteral(" 9:00:00 - ") + DateText(tomorrow)
                                 + QStringLiteral(" 10:00:00 - Team meeting");
    // The task is still selected although the day in view no longer shows it, so the panel gives
    // the new date.
    QCOMPARE(panel->text(), tomorrowText);

    // One day on, the box stands in the same rows.
    QTest::mouseClick(daily->NextButton(), Qt::LeftButton);
    QCOMPARE(ToQDate(daily->ViewDate()), tomorrow);
    boxes = ShownBoxes(daily);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(BoxRows(daily, boxes[0]), qMakePair(37, 41));

    // Options: an hour a row, Saturday to Tuesday, for both planners.
    ran = false;
    // Choices are looked up by their text, so the handler does not depend on the position of an
    // entry. The scale of 15 read first is the one behind the row numbers used above.
    WhenModalOpens<TTaskOptionsForm>([](TTaskOptionsForm& dialog) {
        QCOMPARE(Child<QComboBox>(dialog, "ScaleCbx")->currentText(), QStringLiteral("15"));
        Child<QComboBox>(dialog, "WeekStartCbx")->setCurrentIndex(Child<QComboBox>(dialog, "WeekStartCbx")->findText(QStringLiteral("Sat")));
        Child<QComboBox>(dialog, "WeekEndCbx")->setCurrentIndex(Child<QComboBox>(dialog, "WeekEndCbx")->findText(QStringLiteral("Tue")));
        Child<QComboBox>(dialog, "ScaleCbx")->setCurrentIndex(Child<QComboBox>(dialog, "ScaleCbx")->findText(QStringLiteral("60")));
        QTest::mouseClick(Child<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    }, &ran);
    Child<QAction>(form, "Options1")->trigger();
    QVERIFY(ran);
    // At an hour a row there are 1440 / 60 = 24 slots and a header, 25 rows. The weekly planner
    // has two columns before its days, so Saturday to Tuesday makes 2 + 4 = 6.
    QCOMPARE(daily->RowCount(), 25);
    QCOMPARE(weekly->RowCount(), 25);
    QCOMPARE(daily->ColCount(), 3);
    QCOMPARE(weekly->ColCount(), 6);
    // DayOfWeek counts from Sunday as 1, unlike the options, which count from Monday as 0.
    // Saturday is therefore 7 here and Tuesday 3.
    QCOMPARE(DayOfWeek(weekly->ColDate(2)), 7);
    QCOMPARE(DayOfWeek(weekly->ColDate(5)), 3);
    // With the header in row 0, the row of 9:00 is 9 + 1 = 10. The task now covers rows 10 and 11,
    // again with the row that begins at its finish.
    QCOMPARE(daily->Cells(0, 10), QStringLiteral("9"));
    boxes = ShownBoxes(daily);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(BoxRows(daily, boxes[0]), qMakePair(10, 11));

    // The weekly page's Today moves only the weekly planner.
    QTabBar* tabs = Child<QTabWidget>(form, "PageControl")->tabBar();
    // A tab is not a widget of its own, so the click goes to the bar at the place of the tab.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCOMPARE(Child<QTabWidget>(form, "PageControl")->currentWidget(), Child<QWidget>(form, "TabSheet2"));
    QTest::mouseClick(weekly->NextButton(), Qt::LeftButton);
    const TDateTime nextWeek = weekly->ViewDate();
    // The click goes to the button that the tool bar made for the action, so the button is tested
    // together with its command.
    QTest::mouseClick(Child<QToolBar>(form, "ToolBar2")->widgetForAction(Child<QAction>(form, "ToolButton2")), Qt::LeftButton);
    // The index counts from Monday as 0, and 5 is the Saturday on which the week now starts. The
    // view goes to the Saturday of today's Monday-based week: on a Wednesday, index 2, that is
    // today - (2 - 5), three days ahead; on a Sunday, index 6, it is yesterday.
    const int todayIndex = today.dayOfWeek() - 1;
    QCOMPARE(weekly->ViewDate(), FromQDate(today) - (todayIndex - 5));
    // The Next button had moved the view on by seven days, so Today has to bring back the date
    // from before that click.
    QCOMPARE(weekly->ViewDate(), nextWeek - 7);
    QCOMPARE(ToQDate(daily->ViewDate()), tomorrow);
    QCOMPARE(panel->text(), tomorrowText);

    // Back on the daily page: select the moved task, then delete it.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(Child<QTabWidget>(form, "PageControl")->currentWidget(), Child<QWidget>(form, "TabSheet1"));
    // The list is read anew because boxes may have been replaced since the last look.
    boxes = ShownBoxes(daily);
    QCOMPARE(boxes.size(), 1);
    QTest::mouseClick(boxes[0], Qt::LeftButton);
    QCOMPARE(panel->text(), tomorrowText);
    OpenContextMenu(boxes[0], boxes[0]->rect().center());
    QVERIFY(ChooseFromPopup(QStringLiteral("Delete")));
    // Deleting the selected task clears the panel at once; pending widget deletions are flushed
    // below before the boxes are counted.
    QVERIFY(panel->text().isEmpty());
    QCOMPARE(daily->Items().Count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(ShownBoxes(daily).isEmpty());

    // File, Close.
    QMenuBar* menuBar = Child<QMenuBar>(form, "MainMenu");
    QTest::mouseClick(menuBar, Qt::LeftButton, {}, menuBar->actionGeometry(Child<QMenu>(form, "File1")->menuAction()).center());
    // The popup has to be open before an entry can be chosen from it. The entry's text includes
    // the ampersand that marks its access key.
    QTRY_VERIFY(Child<QMenu>(form, "File1")->isVisible());
    QVERIFY(ChooseFromPopup(QStringLiteral("&Close")));
    // The form is still read after it was closed: m_form owns the object until cleanup(), so
    // closing may hide it but must not delete it.
    QTRY_VERIFY(!form.isVisible());
    QVERIFY(ShownMessages(*m_messages).isEmpty());
}

// The panel shows start, finish and description joined by " - ". A time at exactly midnight is
// left out and just the date remains, and the hour has no leading zero.
void TestMainForm::selectedTaskText_data()
{
    QTest::addColumn<TDateTime>("start");
    QTest::addColumn<TDateTime>("finish");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("text");

    const TDateTime day = EncodeDate(2024, 3, 11);
    QTest::newRow("times and description")
        << day + EncodeTime(9, 0, 0, 0) << day + EncodeTime(9, 45, 0, 0) << "Review"
        << "11.03.2024 9:00:00 - 11.03.2024 9:45:00 - Review";
    QTest::newRow("midnight start: the date alone")
        << day << day + EncodeTime(0, 30, 0, 0) << "Night shift" << "11.03.2024 - 11.03.2024 0:30:00 - Night shift";
    // A TDateTime counts days, so day + 1 is the next midnight: the finish shows the date
    // 12.03.2024 with no time.
    QTest::newRow("midnight finish on the next day")
        << day + EncodeTime(23, 0, 0, 0) << day + 1 << "Late" << "11.03.2024 23:00:00 - 12.03.2024 - Late";
    // The separator is written whether or not a description follows.
    QTest::newRow("empty description: a final separator")
        << day + EncodeTime(14, 15, 0, 0) << day + EncodeTime(15, 0, 0, 0) << ""
        << "11.03.2024 14:15:00 - 11.03.2024 15:00:00 - ";
    QTest::newRow("seconds and a separator in the description")
        << day + EncodeTime(8, 0, 30, 0) << day + EncodeTime(8, 1, 0, 0) << "A - B"
        << "11.03.2024 8:00:30 - 11.03.2024 8:01:00 - A - B";
}

void TestMainForm::selectedTaskText()
{
    QFETCH(TDateTime, start);
    QFETCH(TDateTime, finish);
    QFETCH(QString, description);
    QFETCH(QString, text);

    // The task lives in this function's frame and belongs to neither planner. Selecting it in the
    // name of the weekly planner and unselecting it in the name of the daily one shows that the
    // text does not depend on which planner reports.
    TKaTaskObject task(0);
    task.Start = start;
    task.Finish = finish;
    task.Description = description;
    // A text set beforehand makes sure the panel is really written and does not just happen to
    // match.
    m_form->StatusPanel(1)->setText(QStringLiteral("before"));
    m_form->DoSelectTask(Child<TPlanner>(*m_form, "WeeklyPlanner"), &task);
    QCOMPARE(m_form->StatusPanel(1)->text(), text);
    QVERIFY(m_form->StatusPanel(0)->text().isEmpty());
    QVERIFY(m_form->StatusPanel(2)->text().isEmpty());

    m_form->DoUnselectTask(Child<TPlanner>(*m_form, "DailyPlanner"), &task);
    QVERIFY(m_form->StatusPanel(1)->text().isEmpty());
}

// Covers the two ways into the dialog, the box's menu and the Enter key, and the two ways out of
// it. The same changes are typed in each row, so the Cancel row shows that they are dropped.
void TestMainForm::selectedTaskTextFollowsUpdate_data()
{
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    const QString updated = QStringLiteral("11.03.2024 14:00:00 - 11.03.2024 15:00:00 - Review, moved");
    const QString unchanged = QStringLiteral("11.03.2024 9:00:00 - 11.03.2024 9:45:00 - Review");
    QTest::newRow("Update... from the box's menu, OK") << false << true << updated;
    QTest::newRow("Enter on the selected task, OK") << true << true << updated;
    QTest::newRow("Update... from the box's menu, Cancel") << false << false << unchanged;
}

void TestMainForm::selectedTaskTextFollowsUpdate()
{
    QFETCH(bool, byEnter);
    QFETCH(bool, ok);
    QFETCH(QString, text);

    TPlanner* daily = Child<TPlanner>(*m_form, "DailyPlanner");
    const TDateTime day = EncodeDate(2024, 3, 11);
    daily->SetDate(day);
    // Puts 8:00 at the top, so the box that starts at 9:00 is in view and can be clicked.
    daily->SetTopRow(daily->TimeToCell(day + EncodeTime(8, 0, 0, 0)).Row);
    auto task = std::make_unique<TKaTaskObject>(0);
    task->Start = day + EncodeTime(9, 0, 0, 0);
    task->Finish = day + EncodeTime(9, 45, 0, 0);
    task->Description = QStringLiteral("Review");
    std::vector<std::unique_ptr<TTaskObject>> tasks;
    tasks.push_back(std::move(task));
    // The tasks are handed over with the vector, and task is empty after the move. The test
    // reaches the item through its box from here on.
    daily->Items().AddTasks(std::move(tasks));
    QList<TPointControl*> boxes = ShownBoxes(daily);
    QCOMPARE(boxes.size(), 1);
    QTest::mouseClick(boxes[0], Qt::LeftButton);
    QCOMPARE(m_form->StatusPanel(1)->text(), QStringLiteral("11.03.2024 9:00:00 - 11.03.2024 9:45:00 - Review"));

    bool ran = false;
    WhenModalOpens<TTaskForm>([ok](TTaskForm& dialog) {
        ReplaceTime(Child<TMaskEdit>(dialog, "StartTimeEdit"), "140000");
        ReplaceTime(Child<TMaskEdit>(dialog, "EndTimeEdit"), "150000");
        Child<QLineEdit>(dialog, "DescEdit")->setText(QStringLiteral("Review, moved"));
        QTest::mouseClick(Child<QPushButton>(dialog, ok ? "OKBtn" : "CancelBtn"), Qt::LeftButton);
    }, &ran);
    // Enter goes to the planner itself and acts on the selected task, so the click above is
    // needed. The menu is opened on the box instead.
    if (byEnter) {
        daily->setFocus();
        QTest::keyClick(daily, Qt::Key_Return);
    } else {
        OpenContextMenu(boxes[0], boxes[0]->rect().center());
        QVERIFY(ChooseFromPopup(QStringLiteral("Update...")));
    }
    QVERIFY(ran);
    QCOMPARE(m_form->StatusPanel(1)->text(), text);
    // The task stays selected after OK as well as after Cancel.
    QVERIFY(daily->SelectedItem);
    QVERIFY(ShownMessages(*m_messages).isEmpty());
}

// A plain TTaskObject is not the TKaTaskObject that the form works with, so the cast raises
// EInvalidCast. The panel keeps its text, which shows that the cast comes before any change to the
// panel.
void TestMainForm::selectingAForeignTaskFails()
{
    TTaskObject task(0);
    m_form->StatusPanel(1)->setText(QStringLiteral("before"));
    try {
        m_form->DoSelectTask(Child<TPlanner>(*m_form, "DailyPlanner"), &task);
        QFAIL("no error raised");
    } catch (const EInvalidCast& e) {
        QCOMPARE(e.Message(), QStringLiteral("Invalid class typecast"));
    }
    QCOMPARE(m_form->StatusPanel(1)->text(), QStringLiteral("before"));
}

void TestMainForm::scaleIndex_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("index");

    QTest::newRow("5") << 5 << 0;
    QTest::newRow("6") << 6 << 1;
    QTest::newRow("10") << 10 << 2;
    QTest::newRow("15") << 15 << 3;
    QTest::newRow("30") << 30 << 4;
    QTest::newRow("60") << 60 << 5;
    // A scale that is not in the table gives 6, one past the last index, instead of an error. 0
    // and 255 are the ends of the range of std::uint8_t.
    QTest::newRow("20: not in the table") << 20 << 6;
    QTest::newRow("0: not in the table") << 0 << 6;
    QTest::newRow("255: not in the table") << 255 << 6;
}

void TestMainForm::scaleIndex()
{
    QFETCH(int, scale);
    QFETCH(int, index);
    QCOMPARE(ScaleIndex(static_cast<std::uint8_t>(scale)), index);
}

void TestMainForm::optionsDialogShowsDailyPlannerOptions()
{
    // The weekly planner's own options are never read.
    Child<TPlanner>(*m_form, "DailyPlanner")->SetOptions(Options(2, 5, "7:15:30", "16:00:00", 30));
    // Each weekly value differs from the daily one, so a value read from the wrong planner would
    // show up as Tue, Thu or 10.
    Child<TPlanner>(*m_form, "WeeklyPlanner")->SetOptions(Options(1, 3, "9:00:00", "12:00:00", 10));

    bool ran = false;
    WhenModalOpens<TTaskOptionsForm>([](TTaskOptionsForm& dialog) {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
        QCOMPARE(dialog.focusWidget(), Child<QComboBox>(dialog, "WeekStartCbx"));
        const QStringList days{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        for (QComboBox* list : {Child<QComboBox>(dialog, "WeekStartCbx"), Child<QComboBox>(dialog, "WeekEndCbx")}) {
            QStringList items;
            for (int i = 0; i < list->count(); ++i)
                items.append(list->itemText(i));
            QCOMPARE(items, days);
        }
        QStringList scales;
        for (int i = 0; i < Child<QComboBox>(dialog, "ScaleCbx")->count(); ++i)
            scales.append(Child<QComboBox>(dialog, "ScaleCbx")->itemText(i));
        // The extra parentheses keep the commas inside the braces from being taken as separate
        // macro arguments.
        QCOMPARE(scales, (QStringList{"5", "6", "10", "15", "30", "60"}));
        // Index 2 counted from Monday is Wed and index 5 is Sat. The edits pad a one-digit hour
        // with a space, hence " 7:15:30" next to "16:00:00".
        QCOMPARE(Child<QComboBox>(dialog, "WeekStartCbx")->currentText(), QStringLiteral("Wed"));
        QCOMPARE(Child<QComboBox>(dialog, "WeekEndCbx")->currentText(), QStringLiteral("Sat"));
        QCOMPARE(Child<TMaskEdit>(dialog, "DayStartEdit")->Text(), QStringLiteral(" 7:15:30"));
        QCOMPARE(Child<TMaskEdit>(dialog, "DayEndEdit")->Text(), QStringLiteral("16:00:00"));
        QCOMPARE(Child<QComboBox>(dialog, "ScaleCbx")->currentText(), QStringLiteral("30"));
        QTest::mouseClick(Child<QPushButton>(dialog, "CancelBtn"), Qt::LeftButton);
    }, &ran);
    Child<QAction>(*m_form, "Options1")->trigger();
    QVERIFY(ran);
}

void TestMainForm::optionsGoToBothPlanners_data()
{
    QTest::addColumn<OptionsAction>("steps");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<TPlannerOptions>("expected");

    // These small functions build the steps of a row, which run later, when the dialog is open.
    // They capture pointers to string literals, which live as long as the program, so the steps
    // can outlast this function.
    const OptionsAction none = [](TTaskOptionsForm&) {};
    const auto pick = [](const char* list, const char* text) {
        return OptionsAction([list, text](TTaskOptionsForm& dialog) {
            QComboBox* box = Child<QComboBox>(dialog, list);
            box->setCurrentIndex(box->findText(QLatin1String(text)));
        });
    };
    const auto type = [](const char* edit, const char* digits) {
        return OptionsAction([edit, digits](TTaskOptionsForm& dialog) { ReplaceTime(Child<TMaskEdit>(dialog, edit), digits); });
    };
    // Runs two steps in the given order and can itself be nested.
    const auto both = [](OptionsAction a, OptionsAction b) {
        return OptionsAction([a, b](TTaskOptionsForm& dialog) {
            a(dialog);
            b(dialog);
        });
    };

    QTest::newRow("OK without changes: the defaults") << none << true << DefaultPlannerOptions();
    QTest::newRow("scale 60") << pick("ScaleCbx", "60") << true
                              << Options(0, 4, "8:00:00", "17:30:00", 60);
    QTest::newRow("scale 5") << pick("ScaleCbx", "5") << true
                             << Options(0, 4, "8:00:00", "17:30:00", 5);
    QTest::newRow("Saturday to Tuesday")
        << both(pick("WeekStartCbx", "Sat"), pick("WeekEndCbx", "Tue")) << true
        << Options(5, 1, "8:00:00", "17:30:00", 15);
    // A day that starts after it finishes is taken as entered: the times are neither swapped nor
    // refused.
    QTest::newRow("day start after day finish")
        << both(type("DayStartEdit", "180000"), type("DayEndEdit", "080000"))
        << true << Options(0, 4, "18:00:00", "8:00:00", 15);
    QTest::newRow("seconds kept") << type("DayStartEdit", "081530") << true
                                  << Options(0, 4, "8:15:30", "17:30:00", 15);
    // The form is new for each row, so the daily planner must still have the defaults after
    // Cancel.
    QTest::newRow("Cancel after changes")
        << both(pick("ScaleCbx", "60"), pick("WeekEndCbx", "Sun")) << false
        << DefaultPlannerOptions();
}

void TestMainForm::optionsGoToBothPlanners()
{
    QFETCH(OptionsAction, steps);
    QFETCH(bool, ok);
    QFETCH(TPlannerOptions, expected);

    TPlanner* daily = Child<TPlanner>(*m_form, "DailyPlanner");
    TPlanner* weekly = Child<TPlanner>(*m_form, "WeeklyPlanner");
    const TPlannerOptions weeklyBefore = weekly->PlannerOptions();
    bool ran = false;
    WhenModalOpens<TTaskOptionsForm>([steps, ok](TTaskOptionsForm& dialog) {
        steps(dialog);
        QTest::mouseClick(ok ? Child<QPushButton>(dialog, "OKBtn") : Child<QPushButton>(dialog, "CancelBtn"), Qt::LeftButton);
    }, &ran);
    Child<QAction>(*m_form, "Options1")->trigger();
    QVERIFY(ran);

    // QVERIFY by itself reports no values, so the options are first compared through Describe().
    // The check after it uses the type's own equality.
    QCOMPARE(Describe(daily->PlannerOptions()), Describe(expected));
    QVERIFY(daily->PlannerOptions() == expected);
    // After Cancel the weekly planner is held against its own earlier options rather than against
    // the row's.
    const TPlannerOptions weeklyExpected = ok ? expected : weeklyBefore;
    QVERIFY(weekly->PlannerOptions() == weeklyExpected);
    // A header and one row for each step of the day: 25 rows at scale 60, 97 at 15 and 289 at 5.
    const int rows = 1440 / expected.Scale + 1;
    QCOMPARE(daily->RowCount(), rows);
    QCOMPARE(weekly->RowCount(), rows);
    QCOMPARE(weekly->ColCount(), 2 + WeekDayCount(weeklyExpected));
    QVERIFY(ShownMessages(*m_messages).isEmpty());
}

// The texts are written as the edits hold them, with a space for each blank digit, because the
// message quotes the text unchanged. When both times are wrong, the start is converted first and
// is the one reported.
void TestMainForm::invalidOptionTime_data()
{
    QTest::addColumn<QString>("dayStart");
    QTest::addColumn<QString>("dayEnd");
    QTest::addColumn<QString>("message");

    QTest::newRow("start minutes above 59") << " 9:75:00" << "17:30:00" << "' 9:75:00' is not a valid time";
    QTest::newRow("finish hour above 23") << " 8:00:00" << "24:00:00" << "'24:00:00' is not a valid time";
    QTest::newRow("finish without minutes") << " 8:00:00" << "17:  :00" << "'17:  :00' is not a valid time";
    QTest::newRow("both wrong: the start is reported") << "  :  :  " << "24:00:00" << "'  :  :  ' is not a valid time";
}

void TestMainForm::invalidOptionTime()
{
    QFETCH(QString, dayStart);
    QFETCH(QString, dayEnd);
    QFETCH(QString, message);

    TPlanner* daily = Child<TPlanner>(*m_form, "DailyPlanner");
    TPlanner* weekly = Child<TPlanner>(*m_form, "WeeklyPlanner");
    const TPlannerOptions before = daily->PlannerOptions();
    const int dailyRows = daily->RowCount();
    const int weeklyCols = weekly->ColCount();

    bool ran = false;
    // The scale and the last weekday are changed to valid values along with the bad time, so the
    // checks at the end would notice options applied in part. Copies are captured because the
    // lambda runs later, from the event loop.
    const auto fill = [=](TTaskOptionsForm& dialog) {
        Child<QComboBox>(dialog, "ScaleCbx")->setCurrentIndex(Child<QComboBox>(dialog, "ScaleCbx")->findText(QStringLiteral("60")));
        Child<QComboBox>(dialog, "WeekEndCbx")->setCurrentIndex(Child<QComboBox>(dialog, "WeekEndCbx")->findText(QStringLiteral("Sun")));
        Child<TMaskEdit>(dialog, "DayStartEdit")->SetText(dayStart);
        Child<TMaskEdit>(dialog, "DayEndEdit")->SetText(dayEnd);
        QTest::mouseClick(Child<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    };
    // Through the event loop, which shows what the command raises.
    TMainForm* form = m_form.get();
    QMetaObject::invokeMethod(qApp, [form, fill, &ran] {
        WhenModalOpens<TTaskOptionsForm>(fill, &ran);
        Child<QAction>(*form, "Options1")->trigger();
    }, Qt::QueuedConnection);
    QTRY_VERIFY(ran);
    // The flag tells that the dialog was filled in, not that the error has been shown, so the
    // message is waited for separately.
    QTRY_COMPARE(m_messages->Texts(), QStringList{message});
    QCOMPARE(m_messages->Messages().first().Kind, TMessageKind::Error);
    QVERIFY(!QApplication::activeModalWidget());

    QVERIFY(daily->PlannerOptions() == before);
    QVERIFY(weekly->PlannerOptions() == before);
    QCOMPARE(daily->RowCount(), dailyRows);
    // Both planners use the same scale, so the daily row count serves for the weekly one too.
    QCOMPARE(weekly->RowCount(), dailyRows);
    QCOMPARE(weekly->ColCount(), weeklyCols);
}

void TestMainForm::weekNumbersSwitchInOptions_data()
{
    QTest::addColumn<OptionsAction>("steps");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("shown");

    const OptionsAction none = [](TTaskOptionsForm&) {};
    // Access keys work in the active window, so the dialog is activated and waited for before
    // Alt+N is sent. The wait at the end lets the delayed click finish before OK or Cancel is
    // pressed.
    const OptionsAction key = [](TTaskOptionsForm& dialog) {
        auto* box = Child<QCheckBox>(dialog, "WeekNumbersChk");
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(dialog.focusWidget(), Qt::Key_N, Qt::AltModifier);
        // A letter no other caption shares: the box is clicked, not only
        // focused (Qt shows the press briefly before the click).
        QCOMPARE(dialog.focusWidget(), box);
        QTRY_VERIFY(!box->isChecked());
    };
    const OptionsAction click = [](TTaskOptionsForm& dialog) {
        QTest::mouseClick(Child<QCheckBox>(dialog, "WeekNumbersChk"), Qt::LeftButton);
    };
    QTest::newRow("on unless switched off") << none << true << true;
    QTest::newRow("off with its key") << key << true << false;
    QTest::newRow("off with a click") << click << true << false;
    QTest::newRow("off, then Cancel") << key << false << true;
}

void TestMainForm::weekNumbersSwitchInOptions()
{
    QFETCH(OptionsAction, steps);
    QFETCH(bool, ok);
    QFETCH(bool, shown);

    TPlanner* weekly = Child<TPlanner>(*m_form, "WeeklyPlanner");
    // The switch for week numbers is not part of TPlannerOptions, so these must compare equal
    // afterwards even when the switch was changed.
    const TPlannerOptions options = weekly->PlannerOptions();
    bool ran = false;
    WhenModalOpens<TTaskOptionsForm>([steps, ok](TTaskOptionsForm& dialog) {
        QVERIFY(Child<QCheckBox>(dialog, "WeekNumbersChk")->isChecked());
        steps(dialog);
        QTest::mouseClick(ok ? Child<QPushButton>(dialog, "OKBtn") : Child<QPushButton>(dialog, "CancelBtn"), Qt::LeftButton);
    }, &ran);
    Child<QAction>(*m_form, "Options1")->trigger();
    QVERIFY(ran);

    QCOMPARE(weekly->ShowWeekNumbers(), shown);
    // The name is empty exactly when the numbers are off. The daily planner has none in either
    // case.
    QCOMPARE(weekly->WeekNumberName().isEmpty(), !shown);
    QVERIFY(Child<TPlanner>(*m_form, "DailyPlanner")->WeekNumberName().isEmpty());
    QVERIFY(weekly->PlannerOptions() == options);
    QVERIFY(ShownMessages(*m_messages).isEmpty());
}

TOLMECA_TEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
