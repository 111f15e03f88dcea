/*
 * Checks that the store, the daily planner and the weekly planner agree on the tasks after edits,
 * refused writes, imports and zone changes, and that options, export, printing and PDF follow what
 * the window shows. Tests seed a calendar file and open it through Open(), which must run before
 * m_form or m_calendar is used. They then act through named child widgets and compare Shown() with
 * Stored(), which write tasks in the same text form. Modal dialogs block their caller, so the
 * steps for a dialog are queued before the action that opens it, and a flag or a result set in
 * those steps shows that it did open.
 */
#include "Calendar.h"
#include "CalendarStore.h"
#include "FormChild.h"
#include "FormInput.h"
#include "KaObjects.h"
#include "MainFrm.h"
#include "MaskEdit.h"
#include "MenuInput.h"
#include "MessageRecorder.h"
#include "ModalDialog.h"
#include "PdfReading.h"
#include "Planner.h"
#include "PointControl.h"
#include "PrintFrm.h"
#include "ProgramFixture.h"
#include "SystemZoneWatch.h"
#include "ZoneScope.h"
#include "SpinEdit.h"
#include "TaskFrm.h"
#include "TaskOptFrm.h"
#include "TaskRecordMapping.h"
#include "TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QStatusBar>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

using namespace tolmeca;

using DialogSteps = std::function<void(TTaskForm&)>;
// Lets a test table carry functions as column values, for addColumn() and QFETCH. The macro has to
// stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(DialogSteps)

namespace {

// Fills the task dialog once it opens and presses OK.
void WhenTaskFormOpens(const std::function<void(TTaskForm&)>& fill, bool* ran)
{
    // The function is copied into the lambda, which runs after this call has returned. The flag is
    // passed on as a pointer, so the caller's variable must live until the dialog has closed.
    WhenModalOpens<TTaskForm>([fill](TTaskForm& dialog) {
        fill(dialog);
        QTest::mouseClick(Child<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    }, ran);
}

// What a planner holds, in the calendar's order: "description from - to".
QStringList Shown(TPlanner* planner)
{
    QStringList tasks;
    for (const auto& item : planner->Items().List()) {
        const auto* task = static_cast<const TKaTaskObject*>(item->Task.get());
        // The finish of a planner's task is the start of its last row, not its end: a task stored
        // as 09:00 to 10:00 reads "09:00 - 09:45" with rows of 15 minutes. All three texts go into
        // one arg() call, so a percent sign in a description is not taken for a placeholder.
        tasks << QStringLiteral("%1 %2 - %3")
                     .arg(task->Description, ToQDateTime(task->Start).toString(QStringLiteral("HH:mm")),
                          ToQDateTime(task->Finish).toString(QStringLiteral("HH:mm")));
    }
    // The result is in text order, so the description decides before the time: Lunch at 13:00
    // comes before Review at 11:00.
    tasks.sort();
    return tasks;
}

// Writes the stored records as Shown() writes a planner's tasks, so that the two can be compared.
// The scale is the row length in minutes and must be that of the planner: at 15, a record from
// 11:00 to 12:00 gives "11:00 - 11:45".
QStringList Stored(const tolmeca::CalendarStore& store, int scale)
{
    QStringList tasks;
    for (const tolmeca::TaskRecord& record : store.all()) {
        TKaTaskObject task(0);
        TaskFromRecord(task, record, scale);
        tasks << QStringLiteral("%1 %2 - %3")
                     .arg(task.Description, ToQDateTime(task.Start).toString(QStringLiteral("HH:mm")),
                          ToQDateTime(task.Finish).toString(QStringLiteral("HH:mm")));
    }
    tasks.sort();
    return tasks;
}

// Gives the first box of the task, or null while it has none. A task can be in the planner without
// a box, when its rows are out of view for instance, so callers scroll first or try again.
TPointControl* BoxOf(TPlanner* planner, const QString& description)
{
    for (const auto& item : planner->Items().List())
        if (static_cast<TKaTaskObject*>(item->Task.get())->Description == description && !item->Points.empty())
            return item->Points.front();
    return nullptr;
}

tolmeca::TaskRecord TodayAt(int hour, const QString& description)
{
    tolmeca::TaskRecord record;
    record.start = QDateTime(QDate::currentDate(), QTime(hour, 0));
    record.finish = record.start.addSecs(3600);
    record.description = description;
    return record;
}

// Every weekday shown, so that today is in the weekly view too.
TPlannerOptions WholeWeek()
{
    // Just the two ends of the week are changed. The scale stays at its default of 15 minutes,
    // which the tests pass to Stored().
    TPlannerOptions options = DefaultPlannerOptions();
    options.WeekStart = 0;
    options.WeekEnd = 6;
    return options;
}

} // namespace

// The fixture is made anew for each test and each data row. Unlike the scope and the folder, the
// calendar and the window are made by Open(), because tests differ in their tasks and in whether
// the file may be written.
class CalendarViewsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void bothPlannersShowTheStoredTasks();
    void changeInOnePlannerReachesTheOther_data();
    void changeInOnePlannerReachesTheOther();
    void failedWriteShowsWhatIsStored_data();
    void failedWriteShowsWhatIsStored();
    void whatTheTaskDialogTakesIsStored_data();
    void whatTheTaskDialogTakesIsStored();
    void optionsAreKeptAndRestored();
    void weekNumbersAreKeptAndRestored();
    void importReportsAndShowsTheNewTasks();
    void exportOfTheShownWeekLeavesOtherWeeksOut();
    void printPreviewShowsTheShownPage_data();
    void printPreviewShowsTheShownPage();
    void exportPdfWritesTheShownWeek();
    void systemZoneChangeShowsNewLocalTimes();
    void wholeDaysAndTimesGoThroughAnUpdate_data();
    void wholeDaysAndTimesGoThroughAnUpdate();

private:
    // Opens the calendar file in a window; `seed` tasks are stored first.
    void Open(const std::vector<tolmeca::TaskRecord>& seed, bool readOnly = false);
    void CreateIn(TPlanner* planner, const QString& description);

    // The order of these members matters: they are destroyed from last to first, so the window
    // goes before the calendar it points to, and the calendar before the folder with its file.
    std::unique_ptr<ProgramScope> m_scope;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TCalendar> m_calendar;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TMainForm> m_form;
};

void CalendarViewsTest::init()
{
    m_scope = std::make_unique<ProgramScope>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void CalendarViewsTest::cleanup()
{
    // The window must not outlive the calendar it was given, nor the calendar the folder in which
    // its file lies; the steps below keep that order.
    CloseMainForm(m_messages, m_form);
    m_calendar.reset();
    m_dir.reset();
    m_scope.reset();
}

void CalendarViewsTest::Open(const std::vector<tolmeca::TaskRecord>& seed, bool readOnly)
{
    const QString path = m_dir->filePath(QStringLiteral("calendar.sqlite"));
    {
        // The tasks are written through a store of its own that ends with this block. The calendar
        // therefore reads them back from the file, and a file that is to be read-only can still be
        // filled first.
        tolmeca::CalendarStore store(path);
        for (const tolmeca::TaskRecord& record : seed)
            store.add(record);
    }
    // Permissions are taken away after seeding and before the calendar opens the file, so that the
    // store finds it read-only from the start.
    if (readOnly)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    m_calendar = std::make_unique<TCalendar>(std::make_unique<tolmeca::CalendarStore>(path));
    OpenMainForm(m_messages, m_form);
    // Both planners get the whole week before the calendar is attached; with a shorter week,
    // today's tasks could fall outside the weekly view on some days.
    Child<TPlanner>(*m_form, "DailyPlanner")->SetOptions(WholeWeek());
    Child<TPlanner>(*m_form, "WeeklyPlanner")->SetOptions(WholeWeek());
    // The window gets a bare pointer; m_calendar stays the owner.
    m_form->AttachCalendar(m_calendar.get());
    // The window opens at the present time; the tests' tasks lie from 9:00 on,
    // and boxes are made only for rows in view.
    for (const char* name : {"DailyPlanner", "WeeklyPlanner"}) {
        TPlanner* planner = Child<TPlanner>(*m_form, name);
        planner->SetTopRow(planner->TimeToCell(Date() + EncodeTime(8, 0, 0, 0)).Row);
    }
}

// Makes a task from 14:00 to 14:30 through the context menu and the task dialog, as a user would.
// Its checks leave just this helper when they fail, not the test that called it.
void CalendarViewsTest::CreateIn(TPlanner* planner, const QString& description)
{
    // The planner's own page has to be in front, since the menu is opened on its viewport.
    Child<QTabWidget>(*m_form, "PageControl")->setCurrentWidget(planner == Child<TPlanner>(*m_form, "DailyPlanner") ? Child<QWidget>(*m_form, "TabSheet1") : Child<QWidget>(*m_form, "TabSheet2"));
    const TCellCoord cell = planner->TimeToCell(Date() + EncodeTime(14, 0, 0, 0));
    // A negative column would mean that today is not among the days this planner shows.
    QVERIFY(cell.Col >= 0);
    // Two rows are chosen, 14:00 and 14:15, so the new task reads "14:00 - 14:15" in Shown() and
    // ends at 14:30 in the store. The times come from this selection and not from the point
    // clicked below.
    planner->SetSelection(TGridRect{cell.Col, cell.Row, cell.Col, cell.Row + 1});
    bool ran = false;
    WhenTaskFormOpens([description](TTaskForm& dialog) { Child<QLineEdit>(dialog, "DescEdit")->setText(description); }, &ran);
    OpenContextMenu(planner->viewport(), QPoint(100, 100));
    // The dialog opens and closes inside this call, so the flag is already final on the next line.
    QVERIFY(ChooseFromPopup(QStringLiteral("New task...")));
    QVERIFY(ran);
}

void CalendarViewsTest::bothPlannersShowTheStoredTasks()
{
    Open({TodayAt(9, QStringLiteral("Stand-up")), TodayAt(11, QStringLiteral("Review")), TodayAt(13, QStringLiteral("Lunch"))});
    const QStringList expected = {QStringLiteral("Lunch 13:00 - 13:45"), QStringLiteral("Review 11:00 - 11:45"),
                                  QStringLiteral("Stand-up 09:00 - 09:45")};
    QCOMPARE(Shown(Child<TPlanner>(*m_form, "DailyPlanner")), expected);
    QCOMPARE(Shown(Child<TPlanner>(*m_form, "WeeklyPlanner")), expected);
    QVERIFY(BoxOf(Child<TPlanner>(*m_form, "DailyPlanner"), QStringLiteral("Review")));
    Child<QTabWidget>(*m_form, "PageControl")->setCurrentWidget(Child<QWidget>(*m_form, "TabSheet2"));
    // The weekly planner's boxes may come a moment after its page does, so the check is repeated
    // until one is there.
    QTRY_VERIFY(BoxOf(Child<TPlanner>(*m_form, "WeeklyPlanner"), QStringLiteral("Review")));
}

void CalendarViewsTest::changeInOnePlannerReachesTheOther_data()
{
    QTest::addColumn<bool>("inWeekly");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expected");
    // This text sorts after "New one", "Renamed" and "Review", so it is last in each expected
    // list. The test relies on that when it calls removeLast() after deleting this task.
    const QString kept = QStringLiteral("Stand-up 09:00 - 09:45");
    for (const bool weekly : {false, true}) {
        const char* where = weekly ? "weekly" : "daily";
        // Each change is made once in either planner, six rows in all; addRow() builds the row's
        // name as printf does.
        QTest::addRow("created in the %s planner", where)
            << weekly << QStringLiteral("create")
            << QStringList{QStringLiteral("New one 14:00 - 14:15"), QStringLiteral("Review 11:00 - 11:45"), kept};
        QTest::addRow("updated in the %s planner", where)
            << weekly << QStringLiteral("update") << QStringList{QStringLiteral("Renamed 11:00 - 11:45"), kept};
        QTest::addRow("deleted in the %s planner", where) << weekly << QStringLiteral("delete") << QStringList{kept};
    }
}

void CalendarViewsTest::changeInOnePlannerReachesTheOther()
{
    QFETCH(bool, inWeekly);
    QFETCH(QString, change);
    QFETCH(QStringList, expected);
    Open({TodayAt(9, QStringLiteral("Stand-up")), TodayAt(11, QStringLiteral("Review"))});
    // The planner that is edited and the one that must follow; the rest of the test is the same
    // for both directions.
    TPlanner* source = inWeekly ? Child<TPlanner>(*m_form, "WeeklyPlanner") : Child<TPlanner>(*m_form, "DailyPlanner");
    TPlanner* other = inWeekly ? Child<TPlanner>(*m_form, "DailyPlanner") : Child<TPlanner>(*m_form, "WeeklyPlanner");
    Child<QTabWidget>(*m_form, "PageControl")->setCurrentWidget(inWeekly ? Child<QWidget>(*m_form, "TabSheet2") : Child<QWidget>(*m_form, "TabSheet1"));

    if (change == u"create") {
        CreateIn(source, QStringLiteral("New one"));
    } else {
        TPointControl* box = nullptr;
        // The inner parentheses make the assignment one macro argument. The macro tries it again
        // until a box is found and leaves the pointer set.
        QTRY_VERIFY((box = BoxOf(source, QStringLiteral("Review"))));
        // Delete opens no dialog, so the flag starts as true there; for an update it must be set
        // by the dialog's steps.
        bool ran = change != u"update";
        if (change == u"update")
            WhenTaskFormOpens([](TTaskForm& dialog) { Child<QLineEdit>(dialog, "DescEdit")->setText(QStringLiteral("Renamed")); }, &ran);
        OpenContextMenu(box, box->rect().center());
        QVERIFY(ChooseFromPopup(change == u"update" ? QStringLiteral("Update...") : QStringLiteral("Delete")));
        QVERIFY(ran);
    }
    // Objects given to deleteLater() go when control is back in the event loop, which does not
    // happen while the test function runs. Sending these events here removes them before the
    // planners are examined.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(m_messages->Texts().isEmpty());
    // The store is checked first and then both planners, so a failure shows whether the write or
    // the display went wrong.
    QCOMPARE(Stored(m_calendar->Store(), 15), expected);
    QCOMPARE(Shown(source), expected);
    QCOMPARE(Shown(other), expected);
    // The other planner's boxes follow too, and an edit there reaches the same record.
    Child<QTabWidget>(*m_form, "PageControl")->setCurrentWidget(inWeekly ? Child<QWidget>(*m_form, "TabSheet1") : Child<QWidget>(*m_form, "TabSheet2"));
    TPointControl* box = nullptr;
    QTRY_VERIFY((box = BoxOf(other, QStringLiteral("Stand-up"))));
    if (change != u"delete")
        QTRY_VERIFY(BoxOf(other, change == u"create" ? QStringLiteral("New one") : QStringLiteral("Renamed")));
    // The second edit goes the opposite way, from the planner that had merely followed. Deleting
    // the right record there shows that its tasks are tied to the same stored ones.
    OpenContextMenu(box, box->rect().center());
    QVERIFY(ChooseFromPopup(QStringLiteral("Delete")));
    expected.removeLast();
    QCOMPARE(Stored(m_calendar->Store(), 15), expected);
    QCOMPARE(Shown(source), expected);
}

void CalendarViewsTest::failedWriteShowsWhatIsStored_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("create") << QStringLiteral("create");
    QTest::newRow("update") << QStringLiteral("update");
    QTest::newRow("delete") << QStringLiteral("delete");
}

void CalendarViewsTest::failedWriteShowsWhatIsStored()
{
    QFETCH(QString, change);
    Open({TodayAt(11, QStringLiteral("Review"))}, true);
    // Stops the test early if the file can still be written, which may happen when it runs as
    // root, whom permissions do not hold back.
    QVERIFY(m_calendar->Store().isReadOnly());
    TPlanner* daily = Child<TPlanner>(*m_form, "DailyPlanner");
    if (change == u"create") {
        CreateIn(daily, QStringLiteral("New one"));
    } else {
        TPointControl* box = nullptr;
        QTRY_VERIFY((box = BoxOf(daily, QStringLiteral("Review"))));
        bool ran = change != u"update";
        if (change == u"update")
            WhenTaskFormOpens([](TTaskForm& dialog) {
                Child<QLineEdit>(dialog, "DescEdit")->setText(QStringLiteral("Renamed"));
                // The times are changed as well as the text, so a box left where the refused edit
                // put it would be noticed by the row check at the end.
                Child<TMaskEdit>(dialog, "StartTimeEdit")->SetText(QStringLiteral("15:00:00"));
                Child<TMaskEdit>(dialog, "EndTimeEdit")->SetText(QStringLiteral("16:00:00"));
            }, &ran);
        OpenContextMenu(box, box->rect().center());
        QVERIFY(ChooseFromPopup(change == u"update" ? QStringLiteral("Update...") : QStringLiteral("Delete")));
        QVERIFY(ran);
    }
    // Lets boxes that are marked for deletion go, so that BoxOf() below finds one that stands for
    // the stored task.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QStringList messages = ShownMessages(*m_messages);
    // One refused change must give one message, although two planners show the task.
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("read-only")), qPrintable(messages[0]));
    QVERIFY2(messages[0].contains(QStringLiteral("unchanged")), qPrintable(messages[0]));
    const QStringList stored = {QStringLiteral("Review 11:00 - 11:45")};
    QCOMPARE(Stored(m_calendar->Store(), 15), stored);
    QCOMPARE(Shown(daily), stored);
    QCOMPARE(Shown(Child<TPlanner>(*m_form, "WeeklyPlanner")), stored);
    // The box stands where the stored times put it.
    TPointControl* box = BoxOf(daily, QStringLiteral("Review"));
    QVERIFY(box);
    // The row that 11:00 falls on, taken from the planner itself so that it does not depend on the
    // scale or on where the rows begin.
    const TCellCoord start = daily->TimeToCell(Date() + EncodeTime(11, 0, 0, 0));
    // The window opens at the working hours or the present time, whichever is later.
    daily->SetTopRow(start.Row);
    int col = -1, row = -1;
    // The top edge of the box tells the row where the task begins. Had the box stayed at the
    // refused 15:00, a later row would come out; the column is filled in but not compared.
    daily->MouseToCell(box->geometry().center().x(), box->geometry().top(), col, row);
    QCOMPARE(row, start.Row);
}

void CalendarViewsTest::whatTheTaskDialogTakesIsStored_data()
{
    // What is done in the dialog after the texts are typed, ending with how
    // it is confirmed.
    QTest::addColumn<DialogSteps>("steps");
    // Shown while the dialog stays open, to be put right by `correction`;
    // empty when the dialog takes the entries at once.
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<DialogSteps>("correction");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<int>("remindEvery");

    // Confirms with the mouse. The reminder rows press Enter inside the field instead, which must
    // take the number just typed although the field never loses the focus.
    const DialogSteps ok = [](TTaskForm& dialog) { QTest::mouseClick(Child<QPushButton>(dialog, "OKBtn"), Qt::LeftButton); };
    const auto remindEvery = [](const char* minutes) {
        // Just the pointer to the digits is captured, so the text must outlive the table, as a
        // string literal does.
        return DialogSteps([minutes](TTaskForm& dialog) {
            TypeReminder(dialog, minutes);
            QTest::keyClick(Child<TSpinEdit>(dialog, "EveryEdit"), Qt::Key_Return);
        });
    };
    // The new task covers the slots of 14:00 and 14:15.
    const QDate today = QDate::currentDate();
    const QDateTime start(today, QTime(14, 0));
    // The end is stored as the moment the last row ends: the row of 14:15 plus 15 minutes.
    const QDateTime end(today, QTime(14, 30));

    // The limits are 1 and 59. This row goes over the upper one and the next falls below the lower
    // one; 20 and 59 are then accepted.
    QTest::newRow("reminder typed as 99, Enter in the spin edit")
        << remindEvery("99") << "Reminders come every 1 to 59 minutes, not 99." << remindEvery("20") << start << end
        << 20;
    QTest::newRow("reminder typed as 0, Enter in the spin edit")
        << remindEvery("0") << "Reminders come every 1 to 59 minutes, not 0." << remindEvery("59") << start << end
        << 59;
    QTest::newRow("start picked in 1850: the first day of 1900")
        << DialogSteps([ok](TTaskForm& dialog) {
               // Years before 1900 are out of range, and the date is brought to the nearest one
               // allowed without a message. The time of 14:00 stays as it was.
               Child<QDateEdit>(dialog, "StartDateEdit")->setDate(QDate(1850, 6, 1));
               ok(dialog);
           })
        << QString() << DialogSteps() << QDateTime(QDate(1900, 1, 1), QTime(14, 0)) << end << 0;
    // The stored end lies a row after the finish, in the last day of 2199.
    QTest::newRow("finish picked on the last day of 2199 at 23:59:59")
        << DialogSteps([ok](TTaskForm& dialog) {
               // One row added to 23:59:59 passes midnight: 23:59:59 plus 15 minutes is 00:14:59
               // on the next day. As the end is expected on 31 December, the finish has to count
               // as 30 December, a day before the date picked here.
               Child<QDateEdit>(dialog, "EndDateEdit")->setDate(QDate(2199, 12, 31));
               Child<TMaskEdit>(dialog, "EndTimeEdit")->SetText(QStringLiteral("23:59:59"));
               ok(dialog);
           })
        << QString() << DialogSteps() << start << QDateTime(QDate(2199, 12, 31), QTime(0, 14, 59)) << 0;
}

// The calendar refuses nothing the task dialog has taken: what it would
// refuse, the dialog refuses while everything typed is still there.
void CalendarViewsTest::whatTheTaskDialogTakesIsStored()
{
    QFETCH(DialogSteps, steps);
    QFETCH(QString, refusal);
    QFETCH(DialogSteps, correction);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(int, remindEvery);

    Open({});
    TPlanner* daily = Child<TPlanner>(*m_form, "DailyPlanner");
    const TCellCoord cell = daily->TimeToCell(Date() + EncodeTime(14, 0, 0, 0));
    // Two rows from 14:00 on, which give the start and the end that the table expects when the
    // steps leave them alone.
    daily->SetSelection(TGridRect{cell.Col, cell.Row, cell.Col, cell.Row + 1});
    const QString description = QStringLiteral("Dentist");
    const QString place = QStringLiteral("Main street 5");
    const QString notes = QStringLiteral("Bring the card");
    bool ran = false;
    // The locals can be captured by reference, because the dialog runs to its end inside
    // ChooseFromPopup() further down.
    WhenModalOpens<TTaskForm>([&](TTaskForm& dialog) {
        QTest::keyClicks(Child<QLineEdit>(dialog, "DescEdit"), description);
        QTest::keyClicks(Child<QLineEdit>(dialog, "WhereEdit"), place);
        Child<QPlainTextEdit>(dialog, "NotesMemo")->setPlainText(notes);
        // The steps confirm the dialog themselves, which is why WhenTaskFormOpens(), with its own
        // click on OK, is not used here.
        steps(dialog);
        // With no refusal expected, the steps have already closed the dialog and nothing is left
        // to put right.
        if (refusal.isEmpty())
            return;
        QTRY_COMPARE(m_messages->Texts(), QStringList{refusal});
        QVERIFY(dialog.isVisible());
        // A refused entry must not leave half a task behind in the store.
        QVERIFY(m_calendar->Store().all().empty());
        QCOMPARE(Child<QLineEdit>(dialog, "DescEdit")->text(), description);
        QCOMPARE(Child<QLineEdit>(dialog, "WhereEdit")->text(), place);
        QCOMPARE(Child<QPlainTextEdit>(dialog, "NotesMemo")->toPlainText(), notes);
        // The correction must end by confirming; otherwise the dialog stays open and the menu call
        // below does not return.
        correction(dialog);
    }, &ran);
    OpenContextMenu(daily->viewport(), QPoint(100, 100));
    QVERIFY(ChooseFromPopup(QStringLiteral("New task...")));
    QVERIFY(ran);

    // After the correction no further message may have come: the list holds the one refusal or is
    // empty.
    QCOMPARE(ShownMessages(*m_messages), refusal.isEmpty() ? QStringList() : QStringList{refusal});
    const std::vector<tolmeca::TaskRecord> stored = m_calendar->Store().all();
    QCOMPARE(stored.size(), size_t(1));
    QCOMPARE(stored[0].description, description);
    QCOMPARE(stored[0].place, place);
    QCOMPARE(stored[0].notes, notes);
    // Rows that do not touch the reminder expect 0 here.
    QCOMPARE(stored[0].remindEvery, remindEvery);
    QCOMPARE(stored[0].start, start);
    QCOMPARE(stored[0].finish, end);
}

void CalendarViewsTest::optionsAreKeptAndRestored()
{
    Open({TodayAt(9, QStringLiteral("Stand-up"))});
    QSettings settings(m_dir->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    m_form->AttachSettings(&settings);
    // Open() had set the whole week. Attaching settings that hold nothing yet puts the planner
    // back to the defaults, so this also shows that attaching replaces its options.
    QCOMPARE(Child<TPlanner>(*m_form, "DailyPlanner")->PlannerOptions(), DefaultPlannerOptions());

    bool ran = false;
    WhenModalOpens<TTaskOptionsForm>([](TTaskOptionsForm& dialog) {
        // The start, 5, is greater than the end, 1. Such a week must be kept as it is, neither
        // swapped nor refused.
        Child<QComboBox>(dialog, "WeekStartCbx")->setCurrentIndex(5);
        Child<QComboBox>(dialog, "WeekEndCbx")->setCurrentIndex(1);
        // The hour has one digit, and the space fills the first place of the mask.
        Child<TMaskEdit>(dialog, "DayStartEdit")->SetText(QStringLiteral(" 7:15:30"));
        Child<TMaskEdit>(dialog, "DayEndEdit")->SetText(QStringLiteral("19:00:00"));
        Child<QComboBox>(dialog, "ScaleCbx")->setCurrentIndex(5);
        QTest::mouseClick(Child<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    }, &ran);
    m_form->Options1Click();
    QVERIFY(ran);
    // Values stand in the order of the struct's fields: first and last day of the week, start and
    // end of the day, then the scale. Entry 5 of the scale box is 60 minutes.
    const TPlannerOptions chosen{5, 1, EncodeTime(7, 15, 30, 0), EncodeTime(19, 0, 0, 0), 60};
    QCOMPARE(Child<TPlanner>(*m_form, "WeeklyPlanner")->PlannerOptions(), chosen);
    // The finish follows the new scale: the stored hour is now one row.
    QCOMPARE(Shown(Child<TPlanner>(*m_form, "DailyPlanner")), QStringList{QStringLiteral("Stand-up 09:00 - 09:00")});

    // A new window knows nothing but what the settings hold. No calendar is attached this time,
    // since the options do not need one.
    CloseMainForm(m_messages, m_form);
    OpenMainForm(m_messages, m_form);
    m_form->AttachSettings(&settings);
    QCOMPARE(Child<TPlanner>(*m_form, "DailyPlanner")->PlannerOptions(), chosen);
    QCOMPARE(Child<TPlanner>(*m_form, "WeeklyPlanner")->PlannerOptions(), chosen);

    // Values no planner can show fall back to their defaults, one by one.
    settings.setValue(QStringLiteral("planner/scale"), 7);
    settings.setValue(QStringLiteral("planner/weekStart"), 9);
    settings.setValue(QStringLiteral("planner/dayEnd"), QStringLiteral("25:00:00"));
    // The bad values are written while the old window is still open, so they also have to survive
    // its closing for the new window to read them.
    CloseMainForm(m_messages, m_form);
    OpenMainForm(m_messages, m_form);
    m_form->AttachSettings(&settings);
    const TPlannerOptions defaults = DefaultPlannerOptions();
    // The last day, 1, and the start of the day, 7:15:30, were left valid and must be kept; the
    // other three were spoilt and come back as defaults.
    const TPlannerOptions partly{defaults.WeekStart, 1, EncodeTime(7, 15, 30, 0), defaults.DayEnd, defaults.Scale};
    QCOMPARE(Child<TPlanner>(*m_form, "DailyPlanner")->PlannerOptions(), partly);
}

void CalendarViewsTest::weekNumbersAreKeptAndRestored()
{
    Open({TodayAt(9, QStringLiteral("Stand-up"))});
    QSettings settings(m_dir->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // Opens a fresh window on the same settings and tells whether its weekly planner shows week
    // numbers. Each call replaces m_form, so pointers into the old window must not be used
    // afterwards.
    const auto reopen = [&] {
        CloseMainForm(m_messages, m_form);
        OpenMainForm(m_messages, m_form);
        m_form->AttachSettings(&settings);
        return Child<TPlanner>(*m_form, "WeeklyPlanner")->ShowWeekNumbers();
    };
    // With nothing stored yet, week numbers are shown; the click below therefore switches them
    // off.
    QVERIFY(reopen());

    bool ran = false;
    WhenModalOpens<TTaskOptionsForm>([](TTaskOptionsForm& dialog) {
        QTest::mouseClick(Child<QCheckBox>(dialog, "WeekNumbersChk"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    }, &ran);
    m_form->Options1Click();
    QVERIFY(ran);
    QVERIFY(!Child<TPlanner>(*m_form, "WeeklyPlanner")->ShowWeekNumbers());
    QVERIFY(!reopen());
    // The planner options were kept along with it, unchanged.
    QCOMPARE(Child<TPlanner>(*m_form, "WeeklyPlanner")->PlannerOptions(), DefaultPlannerOptions());

    // A value that is no switch falls back to the default.
    settings.setValue(QStringLiteral("planner/weekNumbers"), QStringLiteral("sometimes"));
    QVERIFY(reopen());
}

void CalendarViewsTest::importReportsAndShowsTheNewTasks()
{
    Open({TodayAt(9, QStringLiteral("Stand-up"))});
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString ics = m_dir->filePath(QStringLiteral("in.ics"));
    QFile file(ics);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One event today from 15:00 to 16:00, its times without a zone, and one to-do, which is no
    // task for a planner. Both places marked %1 are filled by the single arg() call, and lines end
    // with CR LF as iCalendar demands.
    file.write(QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                              "BEGIN:VEVENT\r\nUID:imported@example.com\r\nDTSTAMP:20240101T000000Z\r\n"
                              "DTSTART:%1T150000\r\nDTEND:%1T160000\r\nSUMMARY:Imported\r\nEND:VEVENT\r\n"
                              "BEGIN:VTODO\r\nUID:todo@example.com\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:x\r\nEND:VTODO\r\n"
                              "END:VCALENDAR\r\n")
                   .arg(day)
                   .toUtf8());
    file.close();
    m_form->ImportCalendarFile(ics);
    const QStringList expected = {QStringLiteral("Imported 15:00 - 15:45"), QStringLiteral("Stand-up 09:00 - 09:45")};
    QCOMPARE(Shown(Child<TPlanner>(*m_form, "DailyPlanner")), expected);
    QCOMPARE(Shown(Child<TPlanner>(*m_form, "WeeklyPlanner")), expected);
    const QStringList messages = m_messages->Texts();
    QCOMPARE(messages.size(), 1);
    // The message has to count both: what was added and what was passed over.
    QVERIFY2(messages[0].contains(QStringLiteral("1 task added")), qPrintable(messages[0]));
    QVERIFY2(messages[0].contains(QStringLiteral("1 to-do")), qPrintable(messages[0]));

    // A file that is no calendar changes nothing and says why.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a calendar\n");
    file.close();
    m_messages->Clear();
    // Called directly, the import lets its exception through to the test instead of turning it
    // into a message.
    QVERIFY_THROWS_EXCEPTION(std::exception, m_form->ImportCalendarFile(ics));
    QCOMPARE(Shown(Child<TPlanner>(*m_form, "DailyPlanner")), expected);
}

void CalendarViewsTest::exportOfTheShownWeekLeavesOtherWeeksOut()
{
    tolmeca::TaskRecord later = TodayAt(9, QStringLiteral("In a month"));
    // Thirty days is more than a week, so this task lies outside the shown week whatever day today
    // is. Start and finish move together to keep the length of an hour.
    later.start = later.start.addDays(30);
    later.finish = later.finish.addDays(30);
    Open({TodayAt(9, QStringLiteral("This week")), later});
    const QString week = m_dir->filePath(QStringLiteral("week.ics"));
    const QString all = m_dir->filePath(QStringLiteral("all.ics"));
    // The second argument limits the export to the shown week. The full export beside it proves
    // that the later task can be written, so its absence from the week's file is due to the limit.
    m_form->ExportCalendarFile(week, true);
    m_form->ExportCalendarFile(all, false);
    QFile weekFile(week);
    QFile allFile(all);
    QVERIFY(weekFile.open(QIODevice::ReadOnly));
    QVERIFY(allFile.open(QIODevice::ReadOnly));
    const QByteArray weekText = weekFile.readAll();
    const QByteArray allText = allFile.readAll();
    QVERIFY(weekText.contains("SUMMARY:This week"));
    QVERIFY(!weekText.contains("SUMMARY:In a month"));
    QVERIFY(allText.contains("SUMMARY:This week"));
    QVERIFY(allText.contains("SUMMARY:In a month"));
}

void CalendarViewsTest::printPreviewShowsTheShownPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("allHours");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("title");

    // A fixed locale, so that the names of days and months in the expected titles do not follow
    // the machine that runs the test.
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const QDate today = QDate::currentDate();
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday: on a Wednesday this goes back two days
    // (1 - 3 = -2), on a Sunday six.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // The settings' week is Monday to Friday; five columns of 24 hours do not
    // fit one page, one column does.
    QTest::newRow("the day, working hours") << QStringLiteral("TabSheet1") << false << 1 << english.toString(today, QStringLiteral("dddd d MMMM yyyy"));
    QTest::newRow("the week, all hours") << QStringLiteral("TabSheet2") << true << 2
                                         << english.toString(monday.addDays(4), QStringLiteral("dddd d MMMM yyyy"));
}

void CalendarViewsTest::printPreviewShowsTheShownPage()
{
    QFETCH(QString, page);
    QFETCH(bool, allHours);
    QFETCH(int, pages);
    QFETCH(QString, title);
    Open({TodayAt(9, QStringLiteral("Stand-up"))});
    QSettings settings(m_dir->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // Attaching the empty settings undoes the whole week set by Open(). The page count and the
    // Friday in the expected title depend on the default week.
    m_form->AttachSettings(&settings);
    // The page in front decides what is printed, the day or the week.
    Child<QTabWidget>(*m_form, "PageControl")->setCurrentWidget(Child<QWidget>(*m_form, page.toLatin1().constData()));

    int shownPages = 0;
    QString shownTitle;
    WhenModalOpens<TPrintForm>([&](TPrintForm& form) {
        // focusWidget() and the mnemonics need the active window, so the form is activated and
        // waited for before a key is sent.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(form.focusWidget(), allHours ? Qt::Key_A : Qt::Key_W, Qt::AltModifier);
        // A button's mnemonic clicks it as a short animation.
        QTRY_VERIFY(form.AllHoursBtn->isChecked() == allHours);
        // The preview opens once the choice is made.
        WhenModalOpens<QPrintPreviewDialog>([&](QPrintPreviewDialog& preview) {
            QVERIFY(QApplication::topLevelWidgets().contains(&preview));
            const auto* pagesShown = preview.findChild<QPrintPreviewWidget*>();
            QVERIFY(pagesShown);
            shownPages = pagesShown->pageCount();
            shownTitle = preview.windowTitle();
            // Closing the preview ends its loop, and with it the form's key press, so that
            // trigger() below can return.
            preview.close();
        });
        QTest::keyClick(form.focusWidget(), Qt::Key_Return);
    });
    Child<QAction>(*m_form, "PrintPreview1")->trigger();
    // Both results start out empty, so a preview that never opened fails here as well.
    QCOMPARE(shownPages, pages);
    QVERIFY2(shownTitle.contains(title), qPrintable(shownTitle));
    QCOMPARE(ShownMessages(*m_messages), QStringList());
    // The next print starts from this choice.
    QCOMPARE(settings.value(QStringLiteral("print/allHours")).toBool(), allHours);
}

void CalendarViewsTest::exportPdfWritesTheShownWeek()
{
    Open({TodayAt(9, QStringLiteral("Stand-up"))});
    Child<QTabWidget>(*m_form, "PageControl")->setCurrentWidget(Child<QWidget>(*m_form, "TabSheet2"));
    const QString pdf = m_dir->filePath(QStringLiteral("week.pdf"));
    WhenModalOpens<TPrintForm>([&](TPrintForm& form) {
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // A button's mnemonic clicks it as a short animation.
        QTest::keyClick(form.focusWidget(), Qt::Key_G, Qt::AltModifier);
        QTRY_VERIFY(form.GreyBtn->isChecked());
        WhenModalOpens<QFileDialog>([&](QFileDialog& files) {
            // The name is given without a suffix, yet the file is read as week.pdf below, so
            // ".pdf" has to be added on the way.
            files.selectFile(m_dir->filePath(QStringLiteral("week")));
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object system.
            QMetaObject::invokeMethod(&files, "accept");
        });
        QTest::keyClick(form.focusWidget(), Qt::Key_Return);
    });
    Child<QAction>(*m_form, "ExportPdf1")->trigger();
    QCOMPARE(ShownMessages(*m_messages), QStringList());
    const QString text = PdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Stand-up")), qPrintable(text));
    // Text alone would not tell whether the grey choice had any effect, so the rendered page is
    // examined too.
    QVERIFY(AllGrey(PdfPicture(pdf, 1, 36)));

    // The same name again: the dialog asks before replacing the file, and No keeps it.
    QFile first(pdf);
    QVERIFY(first.open(QIODevice::ReadOnly));
    // The whole file is kept in memory, to be compared byte for byte after the refused
    // replacement.
    const QByteArray written = first.readAll();
    first.close();
    bool asked = false;
    WhenModalOpens<TPrintForm>([&](TPrintForm& form) {
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        WhenModalOpens<QFileDialog>([&](QFileDialog& files) {
            files.selectFile(m_dir->filePath(QStringLiteral("week")));
            // Three dialogs lie one inside the other: print form, file dialog, question. Each set
            // of steps is queued just before the action that opens the next dialog.
            WhenModalOpens<QMessageBox>([&](QMessageBox& question) {
                asked = true;
                question.button(QMessageBox::No)->click();
            });
            QMetaObject::invokeMethod(&files, "accept");
            // After No the file dialog is still open, and it has to be closed by hand or its loop
            // would go on.
            files.reject();
        });
        QTest::keyClick(form.focusWidget(), Qt::Key_Return);
    });
    Child<QAction>(*m_form, "ExportPdf1")->trigger();
    QVERIFY(asked);
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), written);

    // A folder in the way: the message says so and the folder stays as it was.
    const QString folder = m_dir->filePath(QStringLiteral("folder.pdf"));
    // Makes a folder under the very name the export is to write to. The folder inside it is there
    // to show afterwards that nothing was removed.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/inside")));
    // Goes through HandleErrors() so that the failure ends as a message the recorder has caught,
    // not as an exception in the test.
    HandleErrors([&] { m_form->ExportPdfFile(folder, {}); });
    const QStringList messages = ShownMessages(*m_messages);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.front().startsWith(QStringLiteral("Could not write %1: ").arg(folder)), qPrintable(messages.front()));
    QVERIFY(QFileInfo(folder + QStringLiteral("/inside")).isDir());
}

// A task set in New York shows both clocks, and when the system's zone
// changes under the running program, the planners show the new local times
// and a floating task keeps its clock time.
void CalendarViewsTest::systemZoneChangeShowsNewLocalTimes()
{
    // The zone has to be set before a local time is made, since toLocalTime() and the plain
    // QDateTime values below depend on it.
    ZoneScope zone("Europe/Berlin");
    const QDate today = QDate::currentDate();
    const QTimeZone newYork("America/New_York");
    tolmeca::TaskRecord call;
    call.description = QStringLiteral("Call");
    call.zone = QStringLiteral("America/New_York");
    // The start is handed over in local time while the zone is kept beside it: 9:00 in New York is
    // usually 15:00 in Berlin. For a few weeks a year the two change their clocks at different
    // times and it is 14:00, so the test works the hour out.
    call.start = QDateTime(today, QTime(9, 0), newYork).toLocalTime();
    call.finish = call.start.addSecs(3600);
    tolmeca::TaskRecord lunch = TodayAt(12, QStringLiteral("Lunch"));
    lunch.floating = true;
    Open({call, lunch});

    TPlanner* daily = Child<TPlanner>(*m_form, "DailyPlanner");
    const auto startOf = [daily](const QString& description) {
        for (const auto& item : daily->Items().List())
            if (auto* task = static_cast<TKaTaskObject*>(item->Task.get()); task->Description == description)
                return ToQDateTime(task->Start);
        // An invalid value for a task that is not there; its time equals none of those expected.
        return QDateTime();
    };
    const auto localAt = [&](const char* zoneName) {
        return QDateTime(today, QTime(9, 0), newYork).toTimeZone(QTimeZone(zoneName)).time();
    };
    QCOMPARE(startOf(QStringLiteral("Call")).time(), localAt("Europe/Berlin"));
    QCOMPARE(startOf(QStringLiteral("Lunch")).time(), QTime(12, 0));

    // Selecting the task is what brings its times into the status bar.
    for (const auto& item : daily->Items().List())
        if (static_cast<TKaTaskObject*>(item->Task.get())->Description == u"Call")
            m_form->DoSelectTask(daily, item->Task.get());
    // Looks through the labels of the status bar without depending on which panel holds the text.
    const QList<QLabel*> panels = m_form->statusBar()->findChildren<QLabel*>();
    QVERIFY(std::any_of(panels.begin(), panels.end(), [](const QLabel* panel) {
        return panel->text().contains(QStringLiteral(", 9:00 to 10:00 in New York - Call"));
    }));

    ZoneScope::Use("Asia/Tokyo");
    // The check is made by hand here, so the test need not wait for the watch to notice the
    // change. It has to come after the zone is switched.
    m_form->ZoneWatch()->Check();
    // In Tokyo 9:00 in New York is 22:00 or 23:00 of the same day, depending on summer time, while
    // lunch stays at 12:00 by the clock.
    QCOMPARE(startOf(QStringLiteral("Call")).time(), localAt("Asia/Tokyo"));
    QCOMPARE(startOf(QStringLiteral("Lunch")).time(), QTime(12, 0));
}

void CalendarViewsTest::wholeDaysAndTimesGoThroughAnUpdate_data()
{
    QTest::addColumn<bool>("seedAllDay");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<int>("startDay"); // days after today
    QTest::addColumn<QTime>("startTime");
    QTest::addColumn<int>("finishDay");
    QTest::addColumn<QTime>("finishTime"); // the start of the last row, as a planner has it
    QTest::addColumn<QStringList>("lines"); // "%1" is today + startDay, "%2" today + finishDay + 1

    // Covers two days, tomorrow and the day after. The end date of whole days is the first day no
    // longer covered, so with finishDay 2 the line must say today + 3.
    QTest::newRow("whole days moved to other days")
        << true << true << 1 << QTime(0, 0) << 2 << QTime(23, 45) << QStringList{"DTSTART;VALUE=DATE:%1", "DTEND;VALUE=DATE:%2"};
    // The last row begins at 9:45 and lasts 15 minutes, hence the end of 10:00. The seed has no
    // zone of its own, so the zone of the test, Berlin, is written.
    QTest::newRow("whole days made timed, on their first day")
        << true << false << 0 << QTime(9, 0) << 0 << QTime(9, 45)
        << QStringList{"DTSTART;TZID=Europe/Berlin:%1T090000", "DTEND;TZID=Europe/Berlin:%1T100000"};
    QTest::newRow("timed made whole days") << false << true << 0 << QTime(0, 0) << 0 << QTime(23, 45)
                                           << QStringList{"DTSTART;VALUE=DATE:%1", "DTEND;VALUE=DATE:%2"};
    // 10:00 in New York tomorrow, as the test's zone shows it.
    const QTime tenThere = QDateTime(QDate::currentDate().addDays(1), QTime(10, 0), QTimeZone("America/New_York"))
                               .toTimeZone(QTimeZone("Europe/Berlin"))
                               .time();
    // An hour again, given by the start of its last row 45 minutes on: from 10:00 in New York the
    // end becomes 11:00 there, although the planner works in Berlin time.
    QTest::newRow("timed moved, in its own zone")
        << false << false << 1 << tenThere << 1 << tenThere.addSecs(45 * 60)
        << QStringList{"DTSTART;TZID=America/New_York:%1T100000", "DTEND;TZID=America/New_York:%1T110000"};
}

// The all-day strip and the dialog change a task through the calendar's
// update with new times and whole days or not; the store writes dates for
// whole days and times in the task's own zone.
void CalendarViewsTest::wholeDaysAndTimesGoThroughAnUpdate()
{
    QFETCH(bool, seedAllDay);
    QFETCH(bool, allDay);
    QFETCH(int, startDay);
    QFETCH(QTime, startTime);
    QFETCH(int, finishDay);
    QFETCH(QTime, finishTime);
    QFETCH(QStringList, lines);
    // Stands before the seed is built, so that its local times are those of Berlin, the zone the
    // expected lines name.
    ZoneScope zone("Europe/Berlin");
    const QDate today = QDate::currentDate();
    tolmeca::TaskRecord seed;
    seed.description = QStringLiteral("Trip");
    if (seedAllDay) {
        seed.allDay = true;
        seed.start = QDateTime(today, QTime(0, 0));
        // Whole days are stored with the midnight after the last day as their finish, so a task of
        // one day ends tomorrow at 0:00.
        seed.finish = QDateTime(today.addDays(1), QTime(0, 0));
    } else {
        seed.zone = QStringLiteral("America/New_York");
        seed.start = QDateTime(today, QTime(9, 0), QTimeZone("America/New_York")).toLocalTime();
        seed.finish = seed.start.addSecs(3600);
    }
    Open({seed});

    TPlanner* daily = Child<TPlanner>(*m_form, "DailyPlanner");
    QCOMPARE(daily->Items().List().size(), std::size_t(1));
    // This is the planner's own task object, not a new one. It carries what ties it to the stored
    // record, so Update() changes that record, and the count below must still be one.
    auto* copy = static_cast<TKaTaskObject*>(daily->Items().List().front()->Task.get());
    QCOMPARE(copy->AllDay, seedAllDay);
    copy->AllDay = allDay;
    copy->Start = FromQDateTime(QDateTime(today.addDays(startDay), startTime));
    // Given as a planner has it, the start of the last row; the update has to turn it into the end
    // that is stored.
    copy->Finish = FromQDateTime(QDateTime(today.addDays(finishDay), finishTime));
    QVERIFY(m_calendar->Update(*copy));

    const std::vector<tolmeca::TaskRecord> stored = m_calendar->Store().all();
    QCOMPARE(stored.size(), std::size_t(1));
    const QString text = stored.front().component;
    const QString first = today.addDays(startDay).toString(QStringLiteral("yyyyMMdd"));
    // One day past the last, which is how DTEND counts whole days: with finishDay 0 it is
    // tomorrow.
    const QString after = today.addDays(finishDay + 1).toString(QStringLiteral("yyyyMMdd"));
    // Each line is taken as a copy, because replace() changes the string in place.
    for (QString line : lines) {
        line.replace(QStringLiteral("%1"), first).replace(QStringLiteral("%2"), after);
        // The line break belongs to the search: without it, a line that goes on after the expected
        // text would match too.
        QVERIFY2(text.contains(line + QStringLiteral("\r\n")), qPrintable(line + u'\n' + text));
    }
    // A time zone block is needed just where a line names a TZID; dates of whole days name none,
    // so it must be gone once a task no longer has times.
    QCOMPARE(text.contains(QStringLiteral("BEGIN:VTIMEZONE")), !allDay);
    QCOMPARE(stored.front().allDay, allDay);
}

TOLMECA_TEST_MAIN(CalendarViewsTest)
#include "tst_calendarviews.moc"

