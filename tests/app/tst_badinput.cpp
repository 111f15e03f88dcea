/*
 * Drives the task and options dialogs with simulated mouse and keyboard input and checks what
 * accepted and refused entries leave behind. Each data row carries the input steps, the expected
 * message and two functions that turn the values before into the values expected after. The test
 * adds one task to a fresh main window, copies the task's values and the options, runs the row's
 * dialog and then compares messages, task and both planners. The steps run in a callback while the
 * modal dialog is open, so that is also where the state of a refused task dialog is checked.
 */
#include "Conversions.h"
#include "DateTime.h"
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
#include "SpinEdit.h"
#include "TaskFrm.h"
#include "TaskOptFrm.h"
#include "ProgramFixture.h"
#include "TestMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace tolmeca;

namespace {

// Chooses the Run method for a row and, with it, the form type that the row's steps may cast to.
enum class TDialog { Task, Options };

// What a person does in one of the two dialogs, ending with how they confirm.
struct TEntry
{
    TDialog Dialog;
    // Takes the base class so that rows for both dialogs fit one column. The casts behind it are
    // unchecked, so Dialog must name the form that really opens; InTaskDialog and InOptionsDialog
    // set the two together.
    std::function<void(QDialog&)> Steps;
};

// A copy of a task's fields. The dialog edits the live task object in place, so the values before
// can only be compared if they were copied out.
struct TTaskValues
{
    TDateTime Start = 0;
    TDateTime Finish = 0;
    QString Description;
    QString Where;
    QString Notes;
    int RemindEvery = 0;
    bool Private = false;
    int Priority = 0;
    int TaskType = 0;
    int State = 0;
};

using TaskChange = std::function<void(TTaskValues&)>;
using OptionsChange = std::function<void(TPlannerOptions&)>;

// Fills the struct by position: the order here must follow the order of its fields.
TTaskValues ValuesOf(const TKaTaskObject& task)
{
    return {task.Start, task.Finish, task.Description, task.Where, task.Notes, task.RemindEvery,
            task.Private, task.Priority, task.TaskType, task.State};
}

// Every field, so that a failed comparison names the one that differs.
QStringList Describe(const TTaskValues& v)
{
    // Seventeen significant digits tell any two doubles apart, so two differing times never print
    // alike.
    return {
        QStringLiteral("Start=%1").arg(v.Start, 0, 'g', 17),
        QStringLiteral("Finish=%1").arg(v.Finish, 0, 'g', 17),
        QStringLiteral("Description=") + v.Description,
        QStringLiteral("Where=") + v.Where,
        QStringLiteral("Notes=") + v.Notes,
        QStringLiteral("RemindEvery=%1").arg(v.RemindEvery),
        QStringLiteral("Private=%1").arg(v.Private),
        QStringLiteral("Priority=%1").arg(v.Priority),
        QStringLiteral("TaskType=%1").arg(v.TaskType),
        QStringLiteral("State=%1").arg(v.State),
    };
}

TDateTime Today()
{
    return FromQDate(QDate::currentDate());
}

// Select all and Delete remove the digits, but the mask's colons stay: an emptied time reads '  :
// :  ', which is the text the error messages quote.
void Clear(TMaskEdit* edit)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
}

// The steps are captured by value because the entry outlives the data function that built it.
TEntry InTaskDialog(std::function<void(TTaskForm&)> steps)
{
    return {TDialog::Task, [steps](QDialog& d) { steps(static_cast<TTaskForm&>(d)); }};
}

TEntry InOptionsDialog(std::function<void(TTaskOptionsForm&)> steps)
{
    return {TDialog::Options, [steps](QDialog& d) { steps(static_cast<TTaskOptionsForm&>(d)); }};
}

// Every task row also edits the description and every options row also
// picks another scale first, so that a refused entry shows that nothing at
// all was stored, not just the field that was wrong.
const QString EditedDescription = QStringLiteral("Budget review, moved");
// Has to be the last choice in the scale box, since RunOptionsDialog selects it with the End key
// and checks the text.
constexpr int EditedScale = 60;

} // namespace

// Lets Qt Test keep these types in its data table, which stores values as QVariant.
Q_DECLARE_METATYPE(TEntry)
Q_DECLARE_METATYPE(TaskChange)
Q_DECLARE_METATYPE(OptionsChange)
Q_DECLARE_METATYPE(TMessageKind)

class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void badInputThroughTheDialogs_data();
    void badInputThroughTheDialogs();

private:
    TKaTaskObject* AddTask();
    void RunTaskDialog(TTaskItem* item, const TEntry& entry, const QString& message, bool accepted);
    void RunOptionsDialog(const TEntry& entry);

    // Members are destroyed in reverse order, so even without cleanup() the window would go before
    // the recorder, and the recorder before the pictures and date format.
    std::unique_ptr<ProgramScope> m_program;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TMainForm> m_form;
};

void TestBadInput::initTestCase()
{
    m_program = std::make_unique<ProgramScope>();
}

void TestBadInput::cleanupTestCase()
{
    m_program.reset();
}

// Runs before every data row, so no row sees a task or an option left by another.
void TestBadInput::init()
{
    OpenMainForm(m_messages, m_form);
    // Clicks and popups need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestBadInput::cleanup()
{
    CloseMainForm(m_messages, m_form);
}

// A task of today with every detail set, kept by the daily planner and shown
// as one box.
TKaTaskObject* TestBadInput::AddTask()
{
    auto task = std::make_unique<TKaTaskObject>(7);
    // The rows count on these times: 09:14 is a minute before the start, 09:15 equals it, and the
    // form shows the start as ' 9:15:00'.
    task->Start = Today() + EncodeTime(9, 15, 0, 0);
    task->Finish = Today() + EncodeTime(10, 45, 0, 0);
    task->Description = QStringLiteral("Budget review");
    task->Where = QStringLiteral("Room 4");
    task->Notes = QStringLiteral("Bring the figures");
    // These values all differ from the defaults in TTaskValues, so a field that was reset instead
    // of kept would show.
    task->RemindEvery = 30;
    task->Private = true;
    task->Priority = 2;
    task->TaskType = 1;
    task->State = 2;
    // Taken before the task is moved away. The planner owns the object afterwards, and the pointer
    // holds only as long as the planner keeps the task.
    TKaTaskObject* result = task.get();
    std::vector<std::unique_ptr<TTaskObject>> tasks;
    tasks.push_back(std::move(task));
    Child<TPlanner>(*m_form, "DailyPlanner")->SetTopRow(37);
    Child<TPlanner>(*m_form, "DailyPlanner")->Items().AddTasks(std::move(tasks));
    return result;
}

// The last two columns are applied only to accepted rows; a refused row expects the values from
// before. The kind is compared only when a message is expected, so rows with an empty message pass
// error just to fill the column.
void TestBadInput::badInputThroughTheDialogs_data()
{
    QTest::addColumn<TEntry>("entry");
    QTest::addColumn<QString>("message");
    QTest::addColumn<TMessageKind>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<TaskChange>("task");
    QTest::addColumn<OptionsChange>("options");

    const TaskChange sameTask = [](TTaskValues&) {};
    const OptionsChange sameOptions = [](TPlannerOptions&) {};
    // Builds the expected change, not the input: the row types its own digits and this states what
    // they must be stored as.
    const auto start = [](int h, int m, int s) {
        return TaskChange([=](TTaskValues& v) { v.Start = Today() + EncodeTime(h, m, s, 0); });
    };
    const auto finish = [](int h, int m, int s) {
        return TaskChange([=](TTaskValues& v) { v.Finish = Today() + EncodeTime(h, m, s, 0); });
    };
    const auto ok = [](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
    };
    const TMessageKind error = TMessageKind::Error;
    // The reminder row uses the running locale's own separator, so it types 1.5 or 1,5 as the
    // locale has it.
    const QString decimalPoint = QLocale().decimalPoint();

    // Task dialog, on the planner's task through its box's "Update...".
    //
    // Letters never reach the time parser: the fields' mask admits only
    // digits, whether the letters are typed or set with SetText, and leaves
    // what remains in place.
    QTest::newRow("task: letters typed between the start's digits are dropped")
        << InTaskDialog([=](TTaskForm& f) {
               ReplaceTime(Child<TMaskEdit>(f, "StartTimeEdit"), "08h30m00s");
               // Checked before OK, while the field can still be read: of '08h30m00s' only 083000
               // is left to fill the three parts.
               QCOMPARE(Child<TMaskEdit>(f, "StartTimeEdit")->Text(), QStringLiteral("08:30:00"));
               ok(f);
           })
        << QString() << error << true << start(8, 30, 0) << sameOptions;
    QTest::newRow("task: letters set into the start leave a blank")
        << InTaskDialog([=](TTaskForm& f) {
               // The dropped letter's place stays blank and the 9 is not shifted, which gives '9
               // :15:00'.
               Child<TMaskEdit>(f, "StartTimeEdit")->SetText(QStringLiteral("9a:15:00"));
               ok(f);
           })
        << "'9 :15:00' is not a valid time" << error << false << sameTask << sameOptions;
    QTest::newRow("task: a minute digit of the start deleted, Enter")
        << InTaskDialog([](TTaskForm& f) {
               QTest::mouseClick(Child<TMaskEdit>(f, "StartTimeEdit"), Qt::LeftButton);
               // From the end of ' 9:15:00', two steps left put the caret behind the second colon.
               // Backspace passes over the colon, which belongs to the mask, and blanks the 5.
               QTest::keyClick(Child<TMaskEdit>(f, "StartTimeEdit"), Qt::Key_End);
               QTest::keyClick(Child<TMaskEdit>(f, "StartTimeEdit"), Qt::Key_Left);
               QTest::keyClick(Child<TMaskEdit>(f, "StartTimeEdit"), Qt::Key_Left);
               QTest::keyClick(Child<TMaskEdit>(f, "StartTimeEdit"), Qt::Key_Backspace);
               PressEnter(f);
           })
        << "' 9:1 :00' is not a valid time" << error << false << sameTask << sameOptions;
    // The colon typed after one digit skips to the next part of the mask.
    QTest::newRow("task: start typed as 9:5:00, Enter")
        << InTaskDialog([](TTaskForm& f) {
               // Typed digits fill a part from the left, so the 9 lands in the tens place as '9 ',
               // unlike the ' 9' the form shows by itself.
               ReplaceTime(Child<TMaskEdit>(f, "StartTimeEdit"), "9:5:00");
               PressEnter(f);
           })
        << "'9 :5 :00' is not a valid time" << error << false << sameTask << sameOptions;
    QTest::newRow("task: finish emptied, Enter")
        << InTaskDialog([](TTaskForm& f) {
               Clear(Child<TMaskEdit>(f, "EndTimeEdit"));
               PressEnter(f);
           })
        << "'  :  :  ' is not a valid time" << error << false << sameTask << sameOptions;
    QTest::newRow("task: finish 24:00:00")
        << InTaskDialog([=](TTaskForm& f) {
               // Digits alone satisfy the mask, so this entry gets through it and is refused only
               // when the text is turned into a time.
               ReplaceTime(Child<TMaskEdit>(f, "EndTimeEdit"), "240000");
               ok(f);
           })
        << "'24:00:00' is not a valid time" << error << false << sameTask << sameOptions;
    QTest::newRow("task: start 12:60:00, finish 24:00:00: the start is reported")
        << InTaskDialog([=](TTaskForm& f) {
               // Both fields are wrong. As the test compares the whole list of messages, a second
               // one about the finish would fail the row.
               ReplaceTime(Child<TMaskEdit>(f, "StartTimeEdit"), "126000");
               ReplaceTime(Child<TMaskEdit>(f, "EndTimeEdit"), "240000");
               ok(f);
           })
        << "'12:60:00' is not a valid time" << error << false << sameTask << sameOptions;
    QTest::newRow("task: finish a minute before the start")
        << InTaskDialog([=](TTaskForm& f) {
               // Both times are valid by themselves, so it is the comparison that refuses them,
               // with a message of kind Information instead of Error.
               ReplaceTime(Child<TMaskEdit>(f, "EndTimeEdit"), "091400");
               ok(f);
           })
        << "The time of start exceeds time of end." << TMessageKind::Information << false << sameTask
        << sameOptions;
    QTest::newRow("task: finish a day before the start")
        << InTaskDialog([=](TTaskForm& f) {
               // The time stays 10:45, later than the start's 09:15; only a comparison that
               // includes the date finds this finish too early.
               Child<QDateEdit>(f, "EndDateEdit")->setDate(Child<QDateEdit>(f, "StartDateEdit")->date().addDays(-1));
               ok(f);
           })
        << "The time of start exceeds time of end." << TMessageKind::Information << false << sameTask
        << sameOptions;
    QTest::newRow("task: finish equal to the start")
        << InTaskDialog([=](TTaskForm& f) {
               // Only a start later than the finish is refused, so a task of no length is accepted
               // and stored.
               ReplaceTime(Child<TMaskEdit>(f, "EndTimeEdit"), "091500");
               ok(f);
           })
        << QString() << error << true << finish(9, 15, 0) << sameOptions;
    QTest::newRow("task: reminder a lone minus, Enter in the spin edit")
        << InTaskDialog([](TTaskForm& f) {
               TypeReminder(f, "-");
               // Enter goes to the spin edit itself, to show that the key confirms the dialog from
               // there too.
               QTest::keyClick(Child<TSpinEdit>(f, "EveryEdit"), Qt::Key_Return);
           })
        << "'-' is not a valid integer value" << error << false << sameTask << sameOptions;
    QTest::newRow("task: reminder emptied")
        << InTaskDialog([=](TTaskForm& f) {
               TypeReminder(f, "");
               ok(f);
           })
        << "'' is not a valid integer value" << error << false << sameTask << sameOptions;
    QTest::newRow("task: reminder with a decimal separator")
        << InTaskDialog([=](TTaskForm& f) {
               TypeReminder(f, qPrintable(QStringLiteral("1") + decimalPoint + QStringLiteral("5")));
               ok(f);
           })
        << QStringLiteral("'1") + decimalPoint + QStringLiteral("5' is not a valid integer value") << error << false
        << sameTask
        << sameOptions;

    // Options dialog, through Tools, Options...: it checks nothing itself, so
    // it closes and the error comes from storing the options.
    QTest::newRow("options: letters typed between the day start's digits are dropped")
        << InOptionsDialog([=](TTaskOptionsForm& d) {
               ReplaceTime(Child<TMaskEdit>(d, "DayStartEdit"), "07h45m00s");
               ok(d);
           })
        << QString() << error << true << sameTask
        << OptionsChange([](TPlannerOptions& o) { o.DayStart = EncodeTime(7, 45, 0, 0); });
    QTest::newRow("options: day start after day finish")
        << InOptionsDialog([=](TTaskOptionsForm& d) {
               // No order is enforced between the two times: 18:00 and 08:00 are expected in the
               // options just as typed.
               ReplaceTime(Child<TMaskEdit>(d, "DayStartEdit"), "180000");
               ReplaceTime(Child<TMaskEdit>(d, "DayEndEdit"), "080000");
               ok(d);
           })
        << QString() << error << true << sameTask << OptionsChange([](TPlannerOptions& o) {
               o.DayStart = EncodeTime(18, 0, 0, 0);
               o.DayEnd = EncodeTime(8, 0, 0, 0);
           });
    QTest::newRow("options: week start Sunday after week finish Monday")
        << InOptionsDialog([=](TTaskOptionsForm& d) {
               // Days count from Monday as 0, so End picks Sunday, stored as 6, and Home picks
               // Monday, stored as 0. As with the times, the order is not checked.
               QTest::keyClick(Child<QComboBox>(d, "WeekStartCbx"), Qt::Key_End);
               QTest::keyClick(Child<QComboBox>(d, "WeekEndCbx"), Qt::Key_Home);
               ok(d);
           })
        << QString() << error << true << sameTask << OptionsChange([](TPlannerOptions& o) {
               o.WeekStart = 6;
               o.WeekEnd = 0;
           });
    QTest::newRow("options: day finish 24:00:00")
        << InOptionsDialog([=](TTaskOptionsForm& d) {
               // The dialog closes here as well, so the refusal shows only in the message and in
               // the options, where even the scale picked first must be unchanged.
               ReplaceTime(Child<TMaskEdit>(d, "DayEndEdit"), "240000");
               ok(d);
           })
        << "'24:00:00' is not a valid time" << error << false << sameTask << sameOptions;
    QTest::newRow("options: day start 12:60:00, day finish emptied: the start is reported")
        << InOptionsDialog([](TTaskOptionsForm& d) {
               // The finish is invalid too, yet only the start may be reported, as in the task
               // dialog.
               ReplaceTime(Child<TMaskEdit>(d, "DayStartEdit"), "126000");
               Clear(Child<TMaskEdit>(d, "DayEndEdit"));
               PressEnter(d);
           })
        << "'12:60:00' is not a valid time" << error << false << sameTask << sameOptions;
    QTest::newRow("options: day finish emptied, Enter")
        << InOptionsDialog([](TTaskOptionsForm& d) {
               Clear(Child<TMaskEdit>(d, "DayEndEdit"));
               PressEnter(d);
           })
        << "'  :  :  ' is not a valid time" << error << false << sameTask << sameOptions;
    QTest::newRow("options: day start typed as 9:5:00, Enter")
        << InOptionsDialog([](TTaskOptionsForm& d) {
               ReplaceTime(Child<TMaskEdit>(d, "DayStartEdit"), "9:5:00");
               PressEnter(d);
           })
        << "'9 :5 :00' is not a valid time" << error << false << sameTask << sameOptions;
}

// Works out the expected state before any dialog opens, from copies of the state at that moment,
// so nothing the dialog does can leak into the expectation.
void TestBadInput::badInputThroughTheDialogs()
{
    QFETCH(TEntry, entry);
    QFETCH(QString, message);
    QFETCH(TMessageKind, kind);
    QFETCH(bool, accepted);
    QFETCH(TaskChange, task);
    QFETCH(OptionsChange, options);

    TPlanner* daily = Child<TPlanner>(*m_form, "DailyPlanner");
    TPlanner* weekly = Child<TPlanner>(*m_form, "WeeklyPlanner");
    TKaTaskObject* kept = AddTask();
    QCOMPARE(daily->Items().Count(), 1);
    TTaskItem* item = daily->Items().List().front().get();
    const TTaskValues taskBefore = ValuesOf(*kept);
    const TPlannerOptions optionsBefore = daily->PlannerOptions();
    // Both planners have to start out equal, or finding them equal at the end would prove nothing.
    QVERIFY(weekly->PlannerOptions() == optionsBefore);

    TTaskValues taskExpected = taskBefore;
    TPlannerOptions optionsExpected = optionsBefore;
    // For a refused row the expectation stays as it was, without the edited description or scale,
    // though both were entered.
    if (accepted) {
        if (entry.Dialog == TDialog::Task)
            taskExpected.Description = EditedDescription;
        else
            optionsExpected.Scale = EditedScale;
        // Both functions run for either dialog; a row passes one that does nothing for the side it
        // leaves alone.
        task(taskExpected);
        options(optionsExpected);
    }

    if (entry.Dialog == TDialog::Task)
        RunTaskDialog(item, entry, message, accepted);
    else
        RunOptionsDialog(entry);
    // A failed check inside the Run methods or their callbacks returns only from that function, so
    // the test has to stop here by itself.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!QApplication::activeModalWidget());

    const QStringList shown = ShownMessages(*m_messages);
    // Compares the full list, so an extra message fails the row as surely as a missing one. Once
    // it matches, a first message is known to exist for the check of its kind.
    QCOMPARE(shown, message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(m_messages->Messages().first().Kind, kind);

    // Nothing lost: the planner still holds the same task, shown by a box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(daily->Items().Count(), 1);
    // Identity, not equality: a planner that rebuilt the item would fail. The order matters too,
    // since item and kept are used only after the planner is shown to hold them still.
    QCOMPARE(daily->Items().List().front().get(), item);
    QCOMPARE(item->Task.get(), static_cast<TTaskObject*>(kept));
    QCOMPARE(item->Points.size(), size_t(1));
    QCOMPARE(Describe(ValuesOf(*kept)), Describe(taskExpected));

    // Both planners hold one set of options: all of the new one or all of the old.
    QCOMPARE(Describe(daily->PlannerOptions()), Describe(optionsExpected));
    // Describe gives a readable difference when something is wrong; the operator then compares the
    // options themselves.
    QVERIFY(daily->PlannerOptions() == optionsExpected);
    QVERIFY(weekly->PlannerOptions() == optionsExpected);
}

// Opens the task through its box's menu and handles the dialog in a callback. For refused rows the
// callback also checks that the form is still open and the live task unchanged.
void TestBadInput::RunTaskDialog(TTaskItem* item, const TEntry& entry, const QString& message, bool accepted)
{
    const auto* task = static_cast<const TKaTaskObject*>(item->Task.get());
    const TTaskValues before = ValuesOf(*task);
    MessageRecorder* messages = m_messages.get();
    bool ran = false;
    // Set up before the menu is used, because choosing the entry opens a modal dialog and this
    // function gets no further until that ends. The callback holds references to local variables,
    // so it must run before the function returns.
    WhenModalOpens<TTaskForm>([&](TTaskForm& form) {
        form.activateWindow();
        // Key input needs the dialog to be the active window.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // End puts the caret after 'Budget review', so the typed ', moved' completes
        // EditedDescription instead of replacing the old text.
        QTest::keyClick(Child<QLineEdit>(form, "DescEdit"), Qt::Key_End);
        QTest::keyClicks(Child<QLineEdit>(form, "DescEdit"), QStringLiteral(", moved"));
        entry.Steps(form);
        // An accepted form has been confirmed by now; its results are compared by the test after
        // the dialog is gone.
        if (accepted)
            return;
        // Refused: the dialog stays open with the entries, and the
        // task is untouched while it does.
        QVERIFY2(form.isVisible(), "the dialog closed");
        QCOMPARE(form.ModalResult(), 0);
        // Retries for a while, since the message may still be on its way through the event loop.
        QTRY_COMPARE(messages->Texts(), QStringList{message});
        QCOMPARE(Child<QLineEdit>(form, "DescEdit")->text(), EditedDescription);
        QCOMPARE(Describe(ValuesOf(*task)), Describe(before));
    }, &ran);
    TPointControl* box = item->Points.front();
    QVERIFY(!box->isHidden());
    OpenContextMenu(box, box->rect().center());
    QVERIFY(ChooseFromPopup(QStringLiteral("Update...")));
    // Without this, a dialog that never opened would skip all the checks above and go unnoticed.
    QVERIFY(ran);
}

// Needs neither the message nor the accepted flag: the dialog closes either way, so the test can
// check everything afterwards.
void TestBadInput::RunOptionsDialog(const TEntry& entry)
{
    bool ran = false;
    WhenModalOpens<TTaskOptionsForm>([&](TTaskOptionsForm& dialog) {
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // End selects the last scale, and the next line makes sure that it is the one the expected
        // options name.
        QTest::keyClick(Child<QComboBox>(dialog, "ScaleCbx"), Qt::Key_End);
        QCOMPARE(Child<QComboBox>(dialog, "ScaleCbx")->currentText(), QString::number(EditedScale));
        entry.Steps(dialog);
    }, &ran);
    // Triggering the action runs the modal dialog, so the callback has to be in place already.
    Child<QAction>(*m_form, "Options1")->trigger();
    QVERIFY(ran);
}

// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
TOLMECA_TEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
