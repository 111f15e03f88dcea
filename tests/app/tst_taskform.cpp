/*
 * Drives the task dialog with simulated keys and clicks and checks what reaches the task object.
 * Most tests build a task, hand it with a list of steps to a helper that opens the modal dialog,
 * and compare the task's fields afterwards with their earlier state or with expected values. The
 * steps run inside the dialog's own event loop, so the call that opened it returns after they are
 * done. Messages go to a recorder that is renewed for every data row, while the program scope
 * lasts for the whole run. The list painting test builds the form itself and calls its drawing
 * method directly.
 */
#include "Bitmaps.h"
#include "Conversions.h"
#include "DateTime.h"
#include "FormChild.h"
#include "FormInput.h"
#include "KaObjects.h"
#include "MaskEdit.h"
#include "MessageRecorder.h"
#include "ModalDialog.h"
#include "PaintRecorder.h"
#include "SpinEdit.h"
#include "TaskFrm.h"
#include "TaskRecordMapping.h"
#include "ProgramFixture.h"
#include "TestMain.h"
#include "ZoneScope.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <ctime>
#include <functional>
#include <memory>

using namespace tolmeca;

using FormAction = std::function<void(TTaskForm&)>;
// Test data columns store their values by meta type, so the function type and the message kind,
// both used as columns, are declared to Qt.
Q_DECLARE_METATYPE(FormAction)
Q_DECLARE_METATYPE(TMessageKind)

namespace {

// Tests count days from here. It lies in the weeks when New York already has summer time and
// Berlin does not, which the zone test's expected values depend on.
const QDate CalendarDay(2024, 3, 11);
// Midnight of the day. In a TDateTime a day is 1 and a time of day is a fraction, so tests add a
// whole number to move by days and EncodeTime to set the time.
TDateTime TaskDay()
{
    return FromQDate(CalendarDay);
}

// A task as a new selection from 9:15 to the slot of 10:45 hands it to the dialog.
std::unique_ptr<TKaTaskObject> NewTask()
{
    // The caller owns the task through the pointer, so a check that returns early from a test
    // still frees it.
    auto task = std::make_unique<TKaTaskObject>(0);
    task->Start = TaskDay() + EncodeTime(9, 15, 0, 0);
    task->Finish = TaskDay() + EncodeTime(10, 45, 0, 0);
    return task;
}

// The values differ from what the dialog shows for a new task, so a field that is lost between
// loading and storing shows up in a comparison. The notes have two lines so that the line break is
// covered too.
void SetEveryDetail(TKaTaskObject& task)
{
    task.Description = QStringLiteral("Board meeting");
    task.Where = QStringLiteral("Room 4");
    task.Notes = QStringLiteral("Agenda\nMinutes");
    task.RemindEvery = 30;
    task.Private = true;
    task.Priority = 2;
    task.TaskType = 1;
    task.State = 1;
}

// Every field, so that a comparison names the field that differs.
QStringList Fields(const TKaTaskObject& task)
{
    // Seventeen significant digits tell any two doubles apart, so a start or finish that comes
    // back changed by the smallest step already fails the comparison.
    return {
        QStringLiteral("Start=%1").arg(task.Start, 0, 'g', 17),
        QStringLiteral("Finish=%1").arg(task.Finish, 0, 'g', 17),
        QStringLiteral("ID=%1").arg(task.ID),
        QStringLiteral("Description=") + task.Description,
        QStringLiteral("Where=") + task.Where,
        QStringLiteral("Notes=") + task.Notes,
        QStringLiteral("RemindEvery=%1").arg(task.RemindEvery),
        QStringLiteral("Private=%1").arg(task.Private),
        QStringLiteral("Priority=%1").arg(task.Priority),
        QStringLiteral("TaskType=%1").arg(task.TaskType),
        QStringLiteral("State=%1").arg(task.State),
    };
}

QStringList ItemTexts(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->itemText(i));
    return texts;
}

// The key goes to the widget with the focus, or to the form while nothing has it, so the
// accelerator is looked up from where a user would be typing.
void PressAltS(TTaskForm& form)
{
    QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, Qt::Key_S, Qt::AltModifier);
}

// This is a mouse click rather than a direct call, so the button can take the focus from the field
// being edited, and checks tied to losing the focus run as they would for a user.
void PressOk(TTaskForm& form)
{
    QTest::mouseClick(Child<QPushButton>(form, "OKBtn"), Qt::LeftButton);
}

void PressCancel(TTaskForm& form)
{
    QTest::mouseClick(Child<QPushButton>(form, "CancelBtn"), Qt::LeftButton);
}

// Opens the task dialog on the task the way the planner does and runs the
// test's steps on it once it shows. Steps that leave it open are followed by
// Cancel with valid times, so that a failed step cannot hang the test.
bool EditWith(TKaTaskObject& task, const FormAction& steps, bool* ran = nullptr)
{
    // The steps have to be registered before Insert is called, because Insert does not return
    // until the dialog has closed. They are copied into the lambda, so it does not depend on the
    // caller's argument.
    WhenModalOpens<TTaskForm>([steps](TTaskForm& form) {
        form.activateWindow();
        // Focus and accelerators need an active window, so the steps wait for it. A check that
        // fails in here leaves just this lambda, not the test function, which carries on after the
        // dialog closes.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        steps(form);
    }, ran);
    return task.Insert();
}

} // namespace

// Qt Test calls initTestCase once, then init and cleanup around every data row, and
// cleanupTestCase at the end. A slot whose name ends in _data fills the rows for the slot named
// without that ending, so the two names must be changed together.
class TestTaskForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void newTaskDefaults();
    void okWithoutChangesKeepsTask_data();
    void okWithoutChangesKeepsTask();
    void enteredValuesAreStored();
    void updateIsTheSameDialog();

    void remindShowsAndHidesEveryControls();
    void storedReminder_data();
    void storedReminder();
    void badReminderRefused_data();
    void badReminderRefused();
    void listWithoutChoiceRefused_data();
    void listWithoutChoiceRefused();
    void timeTheClocksSkipRefused_data();
    void timeTheClocksSkipRefused();

    void startAfterFinish_data();
    void startAfterFinish();
    void closingWithoutOkLeavesTaskUntouched_data();
    void closingWithoutOkLeavesTaskUntouched();
    void locationButtons();
    void dateOnlyChangeKeepsTimes_data();
    void dateOnlyChangeKeepsTimes();

    void invalidTime_data();
    void invalidTime();
    void timeFieldLosesFocus_data();
    void timeFieldLosesFocus();
    void escapeAbandonsTimeChange();

    void typeListItem_data();
    void typeListItem();

    void sharedAcceleratorFollowsTabOrder_data();
    void sharedAcceleratorFollowsTabOrder();

    void allDayShowsDatesAlone();
    void zonePickedByKeys();

private:
    // Shared by all tests of the run, from initTestCase to cleanupTestCase.
    std::unique_ptr<ProgramScope> m_program;
    // Made anew for every row, so the messages a test counts are its own. Tests with steps that
    // read it pass a plain pointer into the lambda, and the pointer is good until cleanup.
    std::unique_ptr<MessageRecorder> m_messages;
};

void TestTaskForm::initTestCase()
{
    m_program = std::make_unique<ProgramScope>();
}

void TestTaskForm::cleanupTestCase()
{
    m_program.reset();
}

void TestTaskForm::init()
{
    m_messages = std::make_unique<MessageRecorder>();
}

void TestTaskForm::cleanup()
{
    // Events still queued are delivered while the recorder exists, so whatever they bring up
    // belongs to the test that caused it and not to the next one.
    QCoreApplication::processEvents();
    m_messages.reset();
}

void TestTaskForm::newTaskDefaults()
{
    const auto task = NewTask();
    const QStringList before = Fields(*task);
    // Most checks sit inside the steps, and a call that opened no dialog could also return false
    // and leave the task alone. The flag proves that the steps really ran.
    bool ran = false;
    const bool result = EditWith(*task, [](TTaskForm& form) {
        QCOMPARE(form.windowTitle(), QStringLiteral("Task"));
        QCOMPARE(Child<QTabWidget>(form, "PageControl")->currentWidget(), Child<QWidget>(form, "GeneralSheet"));
        QCOMPARE(form.focusWidget(), Child<QLineEdit>(form, "DescEdit"));
        // The first hour position may stay blank, so 9:15 reads with a leading space and the text
        // keeps its eight characters. Expected texts and messages elsewhere carry the same space.
        QCOMPARE(Child<TMaskEdit>(form, "StartTimeEdit")->Text(), QStringLiteral(" 9:15:00"));
        QCOMPARE(Child<TMaskEdit>(form, "EndTimeEdit")->Text(), QStringLiteral("10:45:00"));
        QCOMPARE(Child<QDateEdit>(form, "StartDateEdit")->date(), CalendarDay);
        QCOMPARE(Child<QDateEdit>(form, "EndDateEdit")->date(), CalendarDay);
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of the macro's arguments.
        QCOMPARE(ItemTexts(Child<QComboBox>(form, "TypeCbx")), (QStringList{"Task", "Meeting", "Event"}));
        QCOMPARE(ItemTexts(Child<QComboBox>(form, "StatusCbx")), (QStringList{"Active", "Complete", "Suspend"}));
        QCOMPARE(ItemTexts(Child<QComboBox>(form, "PriorityCbx")), (QStringList{"Low", "Normal", "High"}));
        QCOMPARE(Child<QComboBox>(form, "TypeCbx")->currentText(), QStringLiteral("Task"));
        QCOMPARE(Child<QComboBox>(form, "StatusCbx")->currentText(), QStringLiteral("Active"));
        // Normal is the second entry, so a new task carries priority 1 while its type and state
        // are 0. The "new task" row of the next test relies on the same codes.
        QCOMPARE(Child<QComboBox>(form, "PriorityCbx")->currentText(), QStringLiteral("Normal"));
        QVERIFY(!Child<QCheckBox>(form, "ReminderChk")->isChecked());
        QVERIFY(!Child<QLabel>(form, "EveryLabel")->isVisible());
        QVERIFY(!Child<TSpinEdit>(form, "EveryEdit")->isVisible());
        QVERIFY(!Child<QLabel>(form, "Label10")->isVisible());
        QVERIFY(!Child<QCheckBox>(form, "PrivateChk")->isChecked());
        QVERIFY(Child<QLineEdit>(form, "DescEdit")->text().isEmpty());
        QVERIFY(Child<QLineEdit>(form, "WhereEdit")->text().isEmpty());
        QVERIFY(Child<QPlainTextEdit>(form, "NotesMemo")->toPlainText().isEmpty());
        PressCancel(form);
    }, &ran);
    QVERIFY(ran);
    QVERIFY(!result);
    // Everything was shown and nothing changed, so Cancel must leave the fields exactly as they
    // were.
    QCOMPARE(Fields(*task), before);
    QVERIFY(ShownMessages(*m_messages).isEmpty());
}

void TestTaskForm::okWithoutChangesKeepsTask_data()
{
    QTest::addColumn<bool>("everyDetail");
    QTest::addColumn<int>("taskType");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("priority");
    QTest::addColumn<TDateTime>("finish");

    QTest::newRow("new task") << false << 0 << 0 << 1 << TaskDay() + EncodeTime(10, 45, 0, 0);
    QTest::newRow("every detail, meeting, complete, high") << true << 1 << 1 << 2 << TaskDay() + EncodeTime(10, 45, 0, 0);
    QTest::newRow("event, suspended, low") << false << 2 << 2 << 0 << TaskDay() + EncodeTime(10, 45, 0, 0);
    // The finish is the last second of 14 March, three days after the start. It catches a dialog
    // that drops seconds or takes the finish date from the start.
    QTest::newRow("seconds and a later day") << true << 0 << 0 << 1 << TaskDay() + 3 + EncodeTime(23, 59, 59, 0);
}

void TestTaskForm::okWithoutChangesKeepsTask()
{
    QFETCH(bool, everyDetail);
    QFETCH(int, taskType);
    QFETCH(int, state);
    QFETCH(int, priority);
    QFETCH(TDateTime, finish);

    const auto task = NewTask();
    if (everyDetail)
        SetEveryDetail(*task);
    // The codes are set after SetEveryDetail, which writes type, state and priority as well and
    // would otherwise overwrite the row's values.
    task->TaskType = static_cast<std::uint8_t>(taskType);
    task->State = static_cast<std::uint8_t>(state);
    task->Priority = static_cast<std::uint8_t>(priority);
    task->Finish = finish;
    const QStringList before = Fields(*task);

    // OK takes the times apart into a date and a text and puts them together again. The fields
    // must still match to the last digit, so rounding on the way would fail here.
    QVERIFY(EditWith(*task, PressOk));
    QCOMPARE(Fields(*task), before);
    QVERIFY(ShownMessages(*m_messages).isEmpty());
}

void TestTaskForm::enteredValuesAreStored()
{
    const auto task = NewTask();
    QVERIFY(EditWith(*task, [](TTaskForm& form) {
        // The digits are typed without colons: 083000 is expected back as 8:30:00 and 114515 as
        // 11:45:15.
        ReplaceTime(Child<TMaskEdit>(form, "StartTimeEdit"), "083000");
        ReplaceTime(Child<TMaskEdit>(form, "EndTimeEdit"), "114515");
        QTest::keyClicks(Child<QLineEdit>(form, "DescEdit"), QStringLiteral("Dentist"));
        QTest::keyClicks(Child<QLineEdit>(form, "WhereEdit"), QStringLiteral("Main street 5"));
        // The arrow keys move a closed list by one entry. Type goes from 0 to 1, state in two
        // presses from 0 to 2, and priority, which starts at 1, goes up to 0.
        QTest::keyClick(Child<QComboBox>(form, "TypeCbx"), Qt::Key_Down);
        QTest::keyClick(Child<QComboBox>(form, "StatusCbx"), Qt::Key_Down);
        QTest::keyClick(Child<QComboBox>(form, "StatusCbx"), Qt::Key_Down);
        QTest::keyClick(Child<QComboBox>(form, "PriorityCbx"), Qt::Key_Up);
        QTest::mouseClick(Child<QCheckBox>(form, "PrivateChk"), Qt::LeftButton);
        // The memo is on another page, which is brought to the front before typing. OK is then
        // pressed with that page showing, so the values from the general page must be stored
        // although it is hidden.
        Child<QTabWidget>(form, "PageControl")->setCurrentWidget(Child<QWidget>(form, "NotesSheet"));
        QTest::keyClicks(Child<QPlainTextEdit>(form, "NotesMemo"), QStringLiteral("Bring the card"));
        PressOk(form);
    }));

    QCOMPARE(task->Start, TaskDay() + EncodeTime(8, 30, 0, 0));
    QCOMPARE(task->Finish, TaskDay() + EncodeTime(11, 45, 15, 0));
    QCOMPARE(task->Description, QStringLiteral("Dentist"));
    QCOMPARE(task->Where, QStringLiteral("Main street 5"));
    QCOMPARE(task->Notes, QStringLiteral("Bring the card"));
    QCOMPARE(task->TaskType, 1);
    QCOMPARE(task->State, 2);
    QCOMPARE(task->Priority, 0);
    QVERIFY(task->Private);
    // The reminder box was not touched, so no interval may be stored, even though the spin edit
    // behind it has a value to offer.
    QCOMPARE(task->RemindEvery, 0);
    QVERIFY(ShownMessages(*m_messages).isEmpty());
}

void TestTaskForm::updateIsTheSameDialog()
{
    const auto task = NewTask();
    SetEveryDetail(*task);
    // Update blocks until the dialog closes, so the step is queued first and runs once the
    // dialog's event loop starts. The form is then found as the active modal widget.
    QTimer::singleShot(0, qApp, [] {
        auto* form = qobject_cast<TTaskForm*>(QApplication::activeModalWidget());
        QVERIFY(form);
        QCOMPARE(Child<QLineEdit>(*form, "DescEdit")->text(), QStringLiteral("Board meeting"));
        Child<QLineEdit>(*form, "DescEdit")->setText(QStringLiteral("Board meeting, moved"));
        PressOk(*form);
    });
    QVERIFY(task->Update());
    QCOMPARE(task->Description, QStringLiteral("Board meeting, moved"));

    // The second round starts from the stored change: Cancel must keep "Board meeting, moved" and
    // bring back neither the text before it nor the dropped one.
    QTimer::singleShot(0, qApp, [] {
        auto* form = qobject_cast<TTaskForm*>(QApplication::activeModalWidget());
        QVERIFY(form);
        Child<QLineEdit>(*form, "DescEdit")->setText(QStringLiteral("Dropped"));
        PressCancel(*form);
    });
    QVERIFY(!task->Update());
    QCOMPARE(task->Description, QStringLiteral("Board meeting, moved"));
}

void TestTaskForm::remindShowsAndHidesEveryControls()
{
    const auto task = NewTask();
    EditWith(*task, [](TTaskForm& form) {
        QTest::mouseClick(Child<QCheckBox>(form, "ReminderChk"), Qt::LeftButton);
        QVERIFY(Child<QCheckBox>(form, "ReminderChk")->isChecked());
        QVERIFY(Child<QLabel>(form, "EveryLabel")->isVisible());
        QVERIFY(Child<TSpinEdit>(form, "EveryEdit")->isVisible());
        QVERIFY(Child<QLabel>(form, "Label10")->isVisible());
        QCOMPARE(Child<QLabel>(form, "EveryLabel")->text(), QStringLiteral("every"));
        QCOMPARE(Child<QLabel>(form, "Label10")->text(), QStringLiteral("minute"));
        // The interval offered for a task that had none is 15 minutes. It becomes the stored value
        // if the box stays ticked and nothing is typed.
        QCOMPARE(Child<TSpinEdit>(form, "EveryEdit")->Text(), QStringLiteral("15"));

        QTest::mouseClick(Child<QCheckBox>(form, "ReminderChk"), Qt::LeftButton);
        QVERIFY(!Child<QCheckBox>(form, "ReminderChk")->isChecked());
        QVERIFY(!Child<QLabel>(form, "EveryLabel")->isVisible());
        QVERIFY(!Child<TSpinEdit>(form, "EveryEdit")->isVisible());
        QVERIFY(!Child<QLabel>(form, "Label10")->isVisible());
        PressCancel(form);
    });

    // A task that already has a reminder must open with the box ticked and the controls shown,
    // without any click. The value 45 differs from the offered 15, so a default cannot pass for
    // the stored interval.
    task->RemindEvery = 45;
    EditWith(*task, [](TTaskForm& form) {
        QVERIFY(Child<QCheckBox>(form, "ReminderChk")->isChecked());
        QVERIFY(Child<QLabel>(form, "EveryLabel")->isVisible());
        QVERIFY(Child<TSpinEdit>(form, "EveryEdit")->isVisible());
        QVERIFY(Child<QLabel>(form, "Label10")->isVisible());
        QCOMPARE(Child<TSpinEdit>(form, "EveryEdit")->Text(), QStringLiteral("45"));
        PressCancel(form);
    });
}

void TestTaskForm::storedReminder_data()
{
    QTest::addColumn<int>("loaded");
    QTest::addColumn<FormAction>("steps");
    QTest::addColumn<int>("stored");

    // A click toggles the box, so the same step ticks it for a task without a reminder and unticks
    // it for one loaded with 30.
    const FormAction tick = [](TTaskForm& form) { QTest::mouseClick(Child<QCheckBox>(form, "ReminderChk"), Qt::LeftButton); };
    // Joins two actions into one and copies both, since the rows outlive this function's locals.
    // Longer sequences are nested: the row with 40 ticks, types, unticks and presses OK, in that
    // order.
    const auto then = [](FormAction first, FormAction second) {
        return FormAction([first, second](TTaskForm& form) {
            first(form);
            second(form);
        });
    };
    const FormAction ok = PressOk;
    // Enter confirms the dialog while the spin edit keeps the focus, so the value is taken without
    // the correction that happens when the field is left.
    const FormAction enterInSpinEdit = [](TTaskForm& form) { QTest::keyClick(Child<TSpinEdit>(form, "EveryEdit"), Qt::Key_Return); };
    const FormAction leaveSpinEdit = [](TTaskForm& form) {
        QTest::keyClick(Child<TSpinEdit>(form, "EveryEdit"), Qt::Key_Tab);
        // The rows using this step are about losing the focus, so it proves that Tab really moved
        // it before OK is pressed.
        QVERIFY(!Child<TSpinEdit>(form, "EveryEdit")->hasFocus());
    };
    // Only the pointer is kept in the action. That holds because the callers pass string literals,
    // which live as long as the program.
    const auto type = [](const char* text) {
        return FormAction([text](TTaskForm& form) { TypeReminder(form, text); });
    };

    QTest::newRow("ticked: the offered 15") << 0 << then(tick, ok) << 15;
    // The box decides, not the number: 40 was entered, but with the box unticked 0 is stored.
    QTest::newRow("ticked, changed, unticked") << 0 << then(then(tick, type("40")), then(tick, ok)) << 0;
    QTest::newRow("loaded reminder unticked") << 30 << then(tick, ok) << 0;
    QTest::newRow("loaded reminder kept") << 30 << ok << 30;
    // A negative interval counts as no reminder when loaded, so a plain OK stores 0 in place of
    // -3.
    QTest::newRow("negative reminder loads unticked") << -3 << ok << 0;
    QTest::newRow("typed 25") << 0 << then(then(tick, type("25")), ok) << 25;
    QTest::newRow("typed 59, Enter in the spin edit") << 0 << then(then(tick, type("59")), enterInSpinEdit) << 59;
    QTest::newRow("typed 1, Enter in the spin edit") << 0 << then(then(tick, type("1")), enterInSpinEdit) << 1;
    // Leaving the field brings the number into the range of 1 to 59, so 75 is stored as 59 and no
    // message appears. Confirmed with Enter in the field, a number out of range is refused
    // instead, as badReminderRefused shows.
    QTest::newRow("typed 75, focus left first: brought to 59")
        << 0 << then(then(tick, type("75")), then(leaveSpinEdit, ok)) << 59;
    QTest::newRow("typed 0, focus left first: brought to 1")
        << 0 << then(then(tick, type("0")), then(leaveSpinEdit, ok)) << 1;
}

void TestTaskForm::storedReminder()
{
    QFETCH(int, loaded);
    QFETCH(FormAction, steps);
    QFETCH(int, stored);

    const auto task = NewTask();
    task->RemindEvery = loaded;
    QVERIFY(EditWith(*task, steps));
    QCOMPARE(task->RemindEvery, stored);
    QVERIFY(ShownMessages(*m_messages).isEmpty());
}

void TestTaskForm::badReminderRefused_data()
{
    QTest::addColumn<QString>("reminderText");
    QTest::addColumn<bool>("ticked");
    // Confirmed with Enter while the spin edit has the focus, which leaves
    // the text as typed, or else with OK.
    QTest::addColumn<bool>("enterInSpinEdit");
    QTest::addColumn<QString>("message");
    QTest::addColumn<TMessageKind>("kind");

    const TMessageKind error = TMessageKind::Error;
    const TMessageKind information = TMessageKind::Information;
    QTest::newRow("lone minus") << "-" << true << false << "'-' is not a valid integer value" << error;
    QTest::newRow("empty field") << "" << true << false << "'' is not a valid integer value" << error;
    QTest::newRow("decimal") << "1.5" << true << false << "'1.5' is not a valid integer value" << error;
    QTest::newRow("99, Enter in the spin edit")
        << "99" << true << true << "Reminders come every 1 to 59 minutes, not 99." << information;
    QTest::newRow("0, Enter in the spin edit")
        << "0" << true << true << "Reminders come every 1 to 59 minutes, not 0." << information;
    // The nearest value above the range. 60 has to be refused with its own number in the message,
    // not quietly stored as 59.
    QTest::newRow("60") << "60" << true << false << "Reminders come every 1 to 59 minutes, not 60." << information;
    QTest::newRow("-5") << "-5" << true << false << "Reminders come every 1 to 59 minutes, not -5." << information;
    // An empty message stands for a row that is accepted, so the kind given here is not compared.
    QTest::newRow("unticked: the text is not read") << "-" << false << false << "" << error;
}

void TestTaskForm::badReminderRefused()
{
    QFETCH(QString, reminderText);
    QFETCH(bool, ticked);
    QFETCH(bool, enterInSpinEdit);
    QFETCH(QString, message);
    QFETCH(TMessageKind, kind);

    const auto task = NewTask();
    task->Description = QStringLiteral("Original");
    const QStringList before = Fields(*task);
    const bool refused = !message.isEmpty();
    MessageRecorder* messages = m_messages.get();

    // The steps may capture locals by reference because EditWith returns after the dialog has
    // closed, while this function's variables still exist.
    const bool result = EditWith(*task, [&](TTaskForm& form) {
        Child<QLineEdit>(form, "DescEdit")->setText(QStringLiteral("Changed"));
        ReplaceTime(Child<TMaskEdit>(form, "StartTimeEdit"), "080000");
        QTest::mouseClick(Child<QCheckBox>(form, "ReminderChk"), Qt::LeftButton);
        if (enterInSpinEdit) {
            TypeReminder(form, qPrintable(reminderText));
            QTest::keyClick(Child<TSpinEdit>(form, "EveryEdit"), Qt::Key_Return);
        } else {
            // The text is put straight into the inner line edit instead of being typed. A typed
            // number is corrected once the focus leaves the field, so 60 would become 59 before OK
            // could refuse it.
            Child<TSpinEdit>(form, "EveryEdit")->findChild<QLineEdit*>()->setText(reminderText);
            // The box is unticked after the bad text is in place, so the row shows that the text
            // is ignored and not that it was missing.
            if (!ticked)
                QTest::mouseClick(Child<QCheckBox>(form, "ReminderChk"), Qt::LeftButton);
            PressOk(form);
        }
        if (!refused)
            return;
        // The message may come a little after the click, so the comparison is repeated until it
        // matches or the time runs out.
        QTRY_COMPARE(messages->Texts(), QStringList{message});
        QCOMPARE(messages->Messages().first().Kind, kind);
        QVERIFY(form.isVisible());
        // A result of 0 means that the dialog has not been told to close, so the user can correct
        // the entry and try again.
        QCOMPARE(form.ModalResult(), 0);
        // The description and the start of 8:00 are valid, yet neither may have been stored: a
        // refused OK writes nothing at all. The checks that follow make sure the entries are still
        // in the form.
        QCOMPARE(Fields(*task), before);
        QCOMPARE(Child<QLineEdit>(form, "DescEdit")->text(), QStringLiteral("Changed"));
        QCOMPARE(Child<TSpinEdit>(form, "EveryEdit")->Text(), reminderText);

        // The same dialog is corrected and confirmed, which shows that a refusal does not block
        // the next OK. That is why refused rows end with 20 stored and with a single message.
        Child<TSpinEdit>(form, "EveryEdit")->findChild<QLineEdit*>()->setText(QStringLiteral("20"));
        PressOk(form);
    });

    QVERIFY(result);
    QCOMPARE(task->Description, QStringLiteral("Changed"));
    QCOMPARE(task->Start, TaskDay() + EncodeTime(8, 0, 0, 0));
    QCOMPARE(task->RemindEvery, refused ? 20 : 0);
    QCOMPARE(ShownMessages(*messages).size(), refused ? 1 : 0);
}

void TestTaskForm::listWithoutChoiceRefused_data()
{
    QTest::addColumn<int>("taskType");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("priority");
    QTest::addColumn<QString>("emptyList");
    // Type, state and priority stored once the last entry of the empty list is chosen.
    QTest::addColumn<QList<int>>("stored");

    // The lists have three entries, 0 to 2, so code 3 has none. End chooses the last one, and the
    // stored type is then 2 while state 0 and priority 1 stay as loaded.
    QTest::newRow("type 3") << 3 << 0 << 1 << "TypeCbx" << QList<int>{2, 0, 1};
    QTest::newRow("state 3") << 0 << 3 << 1 << "StatusCbx" << QList<int>{0, 2, 1};
    // 255 is the largest value the byte can hold. It must not be read as a valid entry either.
    QTest::newRow("priority 255") << 0 << 0 << 255 << "PriorityCbx" << QList<int>{0, 0, 2};
}

// A task whose code has no entry in its list shows the list empty; OK waits
// until something is chosen there.
void TestTaskForm::listWithoutChoiceRefused()
{
    QFETCH(int, taskType);
    QFETCH(int, state);
    QFETCH(int, priority);
    QFETCH(QString, emptyList);
    QFETCH(QList<int>, stored);

    const auto task = NewTask();
    task->TaskType = static_cast<std::uint8_t>(taskType);
    task->State = static_cast<std::uint8_t>(state);
    task->Priority = static_cast<std::uint8_t>(priority);
    const QStringList before = Fields(*task);
    MessageRecorder* messages = m_messages.get();

    const bool result = EditWith(*task, [&](TTaskForm& form) {
        Child<QLineEdit>(form, "DescEdit")->setText(QStringLiteral("Changed"));
        auto* list = form.findChild<QComboBox*>(emptyList);
        QVERIFY(list);
        // No entry is chosen, rather than the first one, so the unknown code is not silently
        // turned into a real one.
        QCOMPARE(list->currentIndex(), -1);
        PressOk(form);
        QTRY_COMPARE(messages->Texts(), QStringList{QStringLiteral("Choose a type, a state and a priority.")});
        QCOMPARE(messages->Messages().first().Kind, TMessageKind::Information);
        QVERIFY(form.isVisible());
        QCOMPARE(Fields(*task), before);
        QCOMPARE(Child<QLineEdit>(form, "DescEdit")->text(), QStringLiteral("Changed"));

        // The key goes to the list itself and picks its last entry, which gives the task a code
        // that OK accepts.
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->currentIndex(), 2);
        PressOk(form);
    });

    QVERIFY(result);
    QCOMPARE(task->Description, QStringLiteral("Changed"));
    QCOMPARE((QList<int>{task->TaskType, task->State, task->Priority}), stored);
}

void TestTaskForm::timeTheClocksSkipRefused_data()
{
    QTest::addColumn<QString>("startTime");
    QTest::addColumn<QString>("finishTime");
    QTest::addColumn<QString>("message");

    // In Berlin the clocks went from 2:00 to 3:00 on 31 March 2024.
    QTest::newRow("start in the skipped hour")
        << " 2:30:00" << " 3:30:00" << "31.03.2024 2:30:00 does not exist in this time zone: the clocks skip it.";
    // 2:59:59 is the last second that does not exist that night. The start of 1:30 is fine, so the
    // finish alone must be enough for a refusal.
    QTest::newRow("finish in the skipped hour")
        << " 1:30:00" << " 2:59:59" << "31.03.2024 2:59:59 does not exist in this time zone: the clocks skip it.";
    // These are the closest times on both sides of the gap. Both exist, so OK is accepted, and in
    // real time they lie one second apart.
    QTest::newRow("around the skipped hour") << " 1:59:59" << " 3:00:00" << "";
}

void TestTaskForm::timeTheClocksSkipRefused()
{
    QFETCH(QString, startTime);
    QFETCH(QString, finishTime);
    QFETCH(QString, message);

    const QByteArray zone = qgetenv("TZ");
    const auto setZone = [](const QByteArray& name) {
        // The C library keeps the zone it read earlier, so tzset is needed after every change of
        // the variable.
        qputenv("TZ", name);
        tzset();
    };
    setZone("Europe/Berlin");
    // The guard also runs when a check returns early. Without it a failure here would leave the
    // tests that follow in the Berlin zone.
    const auto restoreZone = qScopeGuard([&] {
        // A null value means that the variable was not set at all, which differs from an empty
        // one, so it is removed again instead of being set to nothing.
        if (zone.isNull()) {
            qunsetenv("TZ");
            tzset();
        } else {
            setZone(zone);
        }
    });

    const QDate day(2024, 3, 31);
    auto task = std::make_unique<TKaTaskObject>(0);
    // The task is loaded with 1:00 to 4:00, two times that exist, so a refusal comes from what the
    // steps enter and not from the task.
    task->Start = FromQDate(day) + EncodeTime(1, 0, 0, 0);
    task->Finish = FromQDate(day) + EncodeTime(4, 0, 0, 0);
    const QStringList before = Fields(*task);
    MessageRecorder* messages = m_messages.get();

    const bool result = EditWith(*task, [&](TTaskForm& form) {
        Child<QLineEdit>(form, "DescEdit")->setText(QStringLiteral("Night train"));
        Child<TMaskEdit>(form, "StartTimeEdit")->SetText(startTime);
        Child<TMaskEdit>(form, "EndTimeEdit")->SetText(finishTime);
        PressOk(form);
        if (message.isEmpty())
            return;
        QTRY_COMPARE(messages->Texts(), QStringList{message});
        QCOMPARE(messages->Messages().first().Kind, TMessageKind::Information);
        QVERIFY(form.isVisible());
        QCOMPARE(Fields(*task), before);
        QCOMPARE(Child<QLineEdit>(form, "DescEdit")->text(), QStringLiteral("Night train"));
        PressCancel(form);
    });

    // Rows with a message end with Cancel and rows without one with OK, so the empty message is
    // also what tells the expected result.
    QCOMPARE(result, message.isEmpty());
    if (result)
        QCOMPARE(task->Start, FromQDate(day) + StrToTime(startTime));
    else
        QCOMPARE(Fields(*task), before);
}

void TestTaskForm::startAfterFinish_data()
{
    QTest::addColumn<QString>("finishTime");
    QTest::addColumn<int>("finishDayShift");
    QTest::addColumn<bool>("pressOk");
    QTest::addColumn<bool>("refused");
    // Read for accepted rows alone; the others give 0.0 and compare the whole task with its
    // earlier state.
    QTest::addColumn<TDateTime>("storedFinish");

    // The start is 9:15:00 on the task's day.
    QTest::newRow("finish a minute earlier, OK") << " 9:14:00" << 0 << true << true << 0.0;
    // One second is enough for a refusal: 9:14:59 against a start of 9:15:00.
    QTest::newRow("finish a second earlier, OK") << " 9:14:59" << 0 << true << true << 0.0;
    // The time of day is later than the start's, but the date is 10 March, so the check has to
    // take date and time together.
    QTest::newRow("finish a day earlier, OK") << "10:45:00" << -1 << true << true << 0.0;
    QTest::newRow("finish earlier, Cancel") << " 9:14:00" << 0 << false << false << 0.0;
    // A task without any length is accepted; the finish may equal the start but not come before
    // it.
    QTest::newRow("finish equal to start, OK") << " 9:15:00" << 0 << true << false << TaskDay() + EncodeTime(9, 15, 0, 0);
    QTest::newRow("earlier time on a later day, OK")
        << " 8:00:00" << 1 << true << false << TaskDay() + 1 + EncodeTime(8, 0, 0, 0);
}

void TestTaskForm::startAfterFinish()
{
    QFETCH(QString, finishTime);
    QFETCH(int, finishDayShift);
    QFETCH(bool, pressOk);
    QFETCH(bool, refused);
    QFETCH(TDateTime, storedFinish);

    const auto task = NewTask();
    const QStringList before = Fields(*task);
    MessageRecorder* messages = m_messages.get();

    const bool result = EditWith(*task, [&](TTaskForm& form) {
        Child<QLineEdit>(form, "DescEdit")->setText(QStringLiteral("Entered"));
        Child<TMaskEdit>(form, "EndTimeEdit")->SetText(finishTime);
        Child<QDateEdit>(form, "EndDateEdit")->setDate(CalendarDay.addDays(finishDayShift));
        // The order of the times matters to OK and not to Cancel, so the dialog closes without a
        // message. A text that is no time at all does hold up Cancel, as invalidTime shows.
        if (!pressOk) {
            PressCancel(form);
            return;
        }
        PressOk(form);
        if (!refused)
            return;
        QTRY_COMPARE(messages->Texts(), QStringList{QStringLiteral("The time of start exceeds time of end.")});
        QCOMPARE(messages->Messages().first().Kind, TMessageKind::Information);
        QVERIFY(form.isVisible());
        QCOMPARE(form.ModalResult(), 0);
        QCOMPARE(Child<TMaskEdit>(form, "EndTimeEdit")->Text(), finishTime);
        QCOMPARE(Child<QLineEdit>(form, "DescEdit")->text(), QStringLiteral("Entered"));
        QCOMPARE(Fields(*task), before);
        PressCancel(form);
        // The wrong order is still in the fields here, and Cancel must close the dialog all the
        // same.
        QVERIFY(!form.isVisible());
    });

    const bool accepted = pressOk && !refused;
    QCOMPARE(result, accepted);
    if (accepted) {
        QCOMPARE(task->Finish, storedFinish);
        QCOMPARE(task->Description, QStringLiteral("Entered"));
    } else {
        QCOMPARE(Fields(*task), before);
    }
    QCOMPARE(ShownMessages(*messages).size(), refused ? 1 : 0);
}

void TestTaskForm::closingWithoutOkLeavesTaskUntouched_data()
{
    QTest::addColumn<FormAction>("close");

    QTest::newRow("Cancel") << FormAction(PressCancel);
    // The key is sent to the description field. In a time field with a change under way Esc has
    // another meaning, which escapeAbandonsTimeChange covers.
    QTest::newRow("Esc") << FormAction([](TTaskForm& form) { QTest::keyClick(Child<QLineEdit>(form, "DescEdit"), Qt::Key_Escape); });
    QTest::newRow("window close command") << FormAction([](TTaskForm& form) { form.close(); });
}

void TestTaskForm::closingWithoutOkLeavesTaskUntouched()
{
    QFETCH(FormAction, close);

    const auto task = NewTask();
    SetEveryDetail(*task);
    const QStringList before = Fields(*task);
    const bool result = EditWith(*task, [close](TTaskForm& form) {
        // Every value entered from here on differs from what SetEveryDetail stored, so a single
        // field written in spite of the way the dialog is closed would show. The times stay valid,
        // with the finish two days after the start's day, so they do not hold up the closing.
        ReplaceTime(Child<TMaskEdit>(form, "StartTimeEdit"), "070000");
        Child<QDateEdit>(form, "EndDateEdit")->setDate(CalendarDay.addDays(2));
        Child<QLineEdit>(form, "DescEdit")->setText(QStringLiteral("Other"));
        Child<QLineEdit>(form, "WhereEdit")->setText(QStringLiteral("Elsewhere"));
        Child<QPlainTextEdit>(form, "NotesMemo")->setPlainText(QStringLiteral("More"));
        // The task has a reminder and is private, so these two clicks clear the boxes rather than
        // tick them.
        QTest::mouseClick(Child<QCheckBox>(form, "ReminderChk"), Qt::LeftButton);
        QTest::mouseClick(Child<QCheckBox>(form, "PrivateChk"), Qt::LeftButton);
        Child<QComboBox>(form, "TypeCbx")->setCurrentIndex(2);
        Child<QComboBox>(form, "StatusCbx")->setCurrentIndex(0);
        Child<QComboBox>(form, "PriorityCbx")->setCurrentIndex(0);
        close(form);
        QVERIFY(!form.isVisible());
    });
    QVERIFY(!result);
    QCOMPARE(Fields(*task), before);
    QVERIFY(ShownMessages(*m_messages).isEmpty());
}

void TestTaskForm::locationButtons()
{
    const auto task = NewTask();
    task->Where = QStringLiteral("Office");
    QVERIFY(EditWith(*task, [](TTaskForm& form) {
        // Pressing this button must leave the place as it is; the one below empties it, and OK
        // then stores the empty text.
        QTest::mouseClick(Child<QToolButton>(form, "LocationBtn"), Qt::LeftButton);
        QCOMPARE(Child<QLineEdit>(form, "WhereEdit")->text(), QStringLiteral("Office"));
        QTest::mouseClick(Child<QToolButton>(form, "LocationClearBtn"), Qt::LeftButton);
        QVERIFY(Child<QLineEdit>(form, "WhereEdit")->text().isEmpty());
        PressOk(form);
    }));
    QVERIFY(task->Where.isEmpty());
}

void TestTaskForm::dateOnlyChangeKeepsTimes_data()
{
    QTest::addColumn<int>("startShift");
    QTest::addColumn<int>("finishShift");

    QTest::newRow("both two days later") << 2 << 2;
    QTest::newRow("finish a day later") << 0 << 1;
    QTest::newRow("both a week earlier") << -7 << -7;
    // 21 days after 11 March is 1 April and 22 days after is 2 April, so both dates leave the
    // month.
    QTest::newRow("across a month end") << 21 << 22;
}

void TestTaskForm::dateOnlyChangeKeepsTimes()
{
    QFETCH(int, startShift);
    QFETCH(int, finishShift);

    const auto task = NewTask();
    QVERIFY(EditWith(*task, [=](TTaskForm& form) {
        Child<QDateEdit>(form, "StartDateEdit")->setDate(CalendarDay.addDays(startShift));
        Child<QDateEdit>(form, "EndDateEdit")->setDate(CalendarDay.addDays(finishShift));
        PressOk(form);
    }));
    // The dates move by whole days and the times of 9:15 and 10:45 come through exactly, since
    // whole values are compared and not just their dates.
    QCOMPARE(task->Start, TaskDay() + startShift + EncodeTime(9, 15, 0, 0));
    QCOMPARE(task->Finish, TaskDay() + finishShift + EncodeTime(10, 45, 0, 0));
}

void TestTaskForm::invalidTime_data()
{
    QTest::addColumn<FormAction>("steps");
    QTest::addColumn<QString>("message");

    // A null string leaves its field alone, which is what {} gives, so a row names just the time
    // it spoils. The last argument is the button to press, as both OK and Cancel are tried.
    const auto setTimes = [](QString start, QString finish, FormAction close) {
        return FormAction([=](TTaskForm& form) {
            if (!start.isNull())
                Child<TMaskEdit>(form, "StartTimeEdit")->SetText(start);
            if (!finish.isNull())
                Child<TMaskEdit>(form, "EndTimeEdit")->SetText(finish);
            close(form);
        });
    };
    const FormAction ok = PressOk;
    const FormAction cancel = PressCancel;

    QTest::newRow("start minutes above 59, OK") << setTimes(" 9:75:00", {}, ok) << "' 9:75:00' is not a valid time";
    QTest::newRow("start typed with hour 25, OK")
        << FormAction([](TTaskForm& form) {
               ReplaceTime(Child<TMaskEdit>(form, "StartTimeEdit"), "250000");
               PressOk(form);
           })
        << "'25:00:00' is not a valid time";
    QTest::newRow("finish seconds above 59, OK") << setTimes({}, "10:00:60", ok) << "'10:00:60' is not a valid time";
    // Cancel is refused too when a time cannot be read, so a malformed time must be put right or
    // abandoned before the dialog closes.
    QTest::newRow("finish without minutes, Cancel")
        << setTimes({}, "10:  :00", cancel) << "'10:  :00' is not a valid time";
    QTest::newRow("start without any digit, Cancel") << setTimes("  :  :  ", {}, cancel) << "'  :  :  ' is not a valid time";
    // Both texts are wrong but one message is expected, about the start, so the start has to be
    // read first.
    QTest::newRow("both wrong: the start is reported")
        << setTimes(" 9:75:00", "10:00:60", ok) << "' 9:75:00' is not a valid time";
    QTest::newRow("incomplete start confirmed with Enter")
        << FormAction([](TTaskForm& form) {
               // From the end of " 9:15:00" two steps left pass the seconds. Backspace then skips
               // the colon and clears the 5 of the minutes, which leaves " 9:1 :00".
               QTest::mouseClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::LeftButton);
               QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_End);
               QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_Left);
               QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_Left);
               QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_Backspace);
               QCOMPARE(Child<TMaskEdit>(form, "StartTimeEdit")->Text(), QStringLiteral(" 9:1 :00"));
               PressEnter(form);
               // The field must still have the focus after Enter, ready to be corrected.
               QCOMPARE(form.focusWidget(), Child<TMaskEdit>(form, "StartTimeEdit"));
           })
        << "' 9:1 :00' is not a valid time";
}

void TestTaskForm::invalidTime()
{
    QFETCH(FormAction, steps);
    QFETCH(QString, message);

    const auto task = NewTask();
    const QStringList before = Fields(*task);
    MessageRecorder* messages = m_messages.get();
    const bool result = EditWith(*task, [&](TTaskForm& form) {
        steps(form);
        QTRY_COMPARE(messages->Texts(), QStringList{message});
        QCOMPARE(messages->Messages().first().Kind, TMessageKind::Error);
        QVERIFY(form.isVisible());
        QCOMPARE(form.ModalResult(), 0);

        // Both fields get valid times before Cancel, because Cancel would otherwise be refused
        // again and add a second message to the one counted below.
        Child<TMaskEdit>(form, "StartTimeEdit")->SetText(QStringLiteral(" 9:30:00"));
        Child<TMaskEdit>(form, "EndTimeEdit")->SetText(QStringLiteral("10:00:00"));
        PressCancel(form);
        QVERIFY(!form.isVisible());
    });
    QVERIFY(!result);
    QCOMPARE(Fields(*task), before);
    QCOMPARE(ShownMessages(*messages).size(), 1);
}

void TestTaskForm::timeFieldLosesFocus_data()
{
    QTest::addColumn<FormAction>("edit");
    QTest::addColumn<bool>("refused");

    // Backspace at the end clears the last digit of the seconds, a position that may not stay
    // blank.
    QTest::newRow("a required digit cleared") << FormAction([](TTaskForm& form) {
        QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_End);
        QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_Backspace);
    }) << true;
    QTest::newRow("every digit cleared") << FormAction([](TTaskForm& form) {
        QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_Delete);
    }) << true;
    // The loaded 9:15 already has a blank in the first hour position, so 10:45:00 is set first to
    // have a digit there to delete. What remains is a complete entry, and leaving the field is
    // accepted.
    QTest::newRow("the optional hour digit cleared") << FormAction([](TTaskForm& form) {
        Child<TMaskEdit>(form, "StartTimeEdit")->SetText(QStringLiteral("10:45:00"));
        QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_Home);
        QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_Delete);
    }) << false;
    // The cursor stands before the last digit, and typing 5 replaces that digit instead of pushing
    // it on.
    QTest::newRow("a digit typed over") << FormAction([](TTaskForm& form) {
        QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_End);
        QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_Left);
        QTest::keyClicks(Child<TMaskEdit>(form, "StartTimeEdit"), QStringLiteral("5"));
    }) << false;
    QTest::newRow("untouched") << FormAction([](TTaskForm&) {}) << false;
}

void TestTaskForm::timeFieldLosesFocus()
{
    QFETCH(FormAction, edit);
    QFETCH(bool, refused);

    const auto task = NewTask();
    MessageRecorder* messages = m_messages.get();
    EditWith(*task, [&](TTaskForm& form) {
        QTest::mouseClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::LeftButton);
        QVERIFY(Child<TMaskEdit>(form, "StartTimeEdit")->hasFocus());
        edit(form);
        QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_Tab);
        // Tab does move the focus away at first. For a bad entry the message follows and the focus
        // comes back, which is why that branch waits for both.
        QVERIFY(!Child<TMaskEdit>(form, "StartTimeEdit")->hasFocus());
        // A refusal may arrive through the event queue. Running the queue here keeps the accepted
        // rows from passing merely because the message had no time to appear.
        QCoreApplication::processEvents();

        if (refused) {
            QTRY_COMPARE(messages->Texts(),
                     QStringList{QStringLiteral("Invalid input value.  Use escape key to abandon changes")});
            QCOMPARE(messages->Messages().first().Kind, TMessageKind::Error);
            QTRY_VERIFY(Child<TMaskEdit>(form, "StartTimeEdit")->hasFocus());
            // Pressing Cancel would take the focus and be refused once more.
            QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_Escape);
        } else {
            QVERIFY(ShownMessages(*messages).isEmpty());
            QVERIFY(!Child<TMaskEdit>(form, "StartTimeEdit")->hasFocus());
        }
        QVERIFY(form.isVisible());
        PressCancel(form);
    });
}

void TestTaskForm::escapeAbandonsTimeChange()
{
    const auto task = NewTask();
    QVERIFY(EditWith(*task, [](TTaskForm& form) {
        QTest::mouseClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::LeftButton);
        QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_End);
        QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_Backspace);
        // The first Esc belongs to the field: it brings back the text from before the edit and
        // leaves the dialog open. After it Tab and OK go through without a message.
        QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_Escape);
        QCOMPARE(Child<TMaskEdit>(form, "StartTimeEdit")->Text(), QStringLiteral(" 9:15:00"));
        QVERIFY(form.isVisible());
        QTest::keyClick(Child<TMaskEdit>(form, "StartTimeEdit"), Qt::Key_Tab);
        PressOk(form);
    }));
    QCOMPARE(task->Start, TaskDay() + EncodeTime(9, 15, 0, 0));
    QVERIFY(ShownMessages(*m_messages).isEmpty());
}

void TestTaskForm::typeListItem_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QString>("text");

    QTest::newRow("task") << 0 << false << "Task";
    QTest::newRow("meeting, focused") << 1 << true << "Meeting";
    QTest::newRow("event") << 2 << false << "Event";
}

void TestTaskForm::typeListItem()
{
    QFETCH(int, index);
    QFETCH(bool, focused);
    QFETCH(QString, text);

    // The pictures stand in the order of the type list, so the row's index picks both the picture
    // and the text.
    const QPixmap* icons[] = {BmpTask, BmpHandshake, BmpEvent};
    const QPixmap& icon = *icons[index];
    // The form is neither shown nor given a task. Its lists have to be filled first, since the
    // drawing method takes the item's text by index.
    TTaskForm form;
    form.FillLists();
    // The rectangle starts away from the corner, so drawing that ignored its position would miss
    // the expected pixels.
    const QRect rect(5, 3, 105, 16);
    const QRgb background = qRgb(0x12, 0x34, 0x56);

    QImage image(120, 24, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    form.TypeCbxDrawItem(painter, index, rect, focused);
    // Painting is finished before the pixels are read, and the picture below is converted to the
    // same format so that equal colours compare equal.
    painter.end();
    const QImage picture = icon.toImage().convertToFormat(QImage::Format_RGB32);
    // The focus frame runs over the picture's outer pixels.
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 16; ++x)
            QCOMPARE(image.pixel(rect.x() + x, rect.y() + y), picture.pixel(x, y));
    // The top line lies outside the text's rectangle: only a focus frame touches it.
    bool frame = false;
    // The scan starts right of the 16 pixel picture and the 2 pixel gap, at 23, and follows the
    // top line of the rectangle. A pixel that is not background there means that a frame was
    // drawn.
    for (int x = rect.x() + 18; x < rect.x() + rect.width(); ++x)
        frame = frame || image.pixel(x, rect.y()) != background;
    QCOMPARE(frame, focused);

    // The item is drawn once more on a device that records texts, because pixels cannot tell which
    // string was written or where.
    PaintRecorder recorder(120, 24);
    QPainter recording(&recorder);
    form.TypeCbxDrawItem(recording, index, rect, focused);
    recording.end();
    QCOMPARE(recorder.Texts().size(), 1);
    const PaintRecorder::Text& drawn = recorder.Texts().first();
    QCOMPARE(drawn.String, text);
    // The text begins at 5 + 16 + 2 = 23, past the picture and its gap.
    QCOMPARE(drawn.Position.x(), double(rect.x() + 16 + 2));
    // The recorded position is the baseline. Taking off the font's ascent gives the top of the
    // text, 3 + 1 = 4, and rounding absorbs fractions in the font's measures.
    QCOMPARE(qRound(drawn.Position.y() - QFontMetricsF(drawn.Font, &recorder).ascent()), rect.y() + 1);
}

void TestTaskForm::sharedAcceleratorFollowsTabOrder_data()
{
    // Qt cycles through captions that share a letter with one counter for
    // the whole program, so what an earlier dialog did must not matter.
    QTest::addColumn<int>("earlierPresses");

    // The number is how often Alt+S was pressed in a dialog before the one tested. From the
    // description the presses lead to the start time, the state list and the start time again, so
    // these rows leave the shared counter at different places.
    QTest::newRow("first dialog") << 0;
    QTest::newRow("after a dialog left on Start") << 1;
    QTest::newRow("after a dialog left on State") << 2;
    QTest::newRow("after a dialog that went round once") << 3;
}

void TestTaskForm::sharedAcceleratorFollowsTabOrder()
{
    QFETCH(int, earlierPresses);
    if (earlierPresses > 0) {
        auto earlier = NewTask();
        bool ran = false;
        // These steps do not close the dialog; the helper cancels it afterwards, and the next one
        // opens as a new form.
        EditWith(*earlier, [earlierPresses](TTaskForm& form) {
            for (int i = 0; i < earlierPresses; ++i)
                PressAltS(form);
        }, &ran);
        QVERIFY(ran);
    }

    auto task = NewTask();
    bool ran = false;
    EditWith(*task, [](TTaskForm& form) {
        // The order counts from the field with the focus, so the starting point is checked before
        // the first press.
        QCOMPARE(form.focusWidget(), Child<QLineEdit>(form, "DescEdit"));
        PressAltS(form);
        QCOMPARE(form.focusWidget(), Child<TMaskEdit>(form, "StartTimeEdit"));
        PressAltS(form);
        QCOMPARE(form.focusWidget(), Child<QComboBox>(form, "StatusCbx"));
        // After the second match the cycle begins again at the first one in tab order.
        PressAltS(form);
        QCOMPARE(form.focusWidget(), Child<TMaskEdit>(form, "StartTimeEdit"));
    }, &ran);
    QVERIFY(ran);
}

void TestTaskForm::allDayShowsDatesAlone()
{
    auto task = NewTask();
    QVERIFY(EditWith(*task, [](TTaskForm& form) {
        // A button's accelerator clicks it a moment later, as it shows the press.
        QTest::keyClick(form.focusWidget(), Qt::Key_L, Qt::AltModifier);
        QTRY_VERIFY(Child<QCheckBox>(form, "AllDayChk")->isChecked());
        // The zone goes together with the times, because a whole day has no time of day that would
        // need one.
        for (const char* name : {"StartTimeEdit", "EndTimeEdit", "ZoneEdit", "ZoneLabel"})
            QVERIFY2(!Child<QWidget>(form, name)->isVisible(), name);
        QVERIFY(Child<QDateEdit>(form, "EndDateEdit")->isVisible());
        // The end date names the last day that is included, here 12 March.
        Child<QDateEdit>(form, "EndDateEdit")->setDate(CalendarDay.addDays(1));
        PressOk(form);
    }));
    // Two whole days: the finish is the last row of the second, as the planner has it.
    QVERIFY(task->AllDay);
    QCOMPARE(task->Start, TaskDay());
    // Midnight after the second day, 13 March, less one planner row. With rows of 15 minutes, for
    // example, that is 12 March at 23:45.
    QCOMPARE(task->Finish, TaskDay() + 2 - EncodeTime(0, DefaultPlannerOptions().Scale, 0, 0));

    bool ran = false;
    EditWith(*task, [](TTaskForm& form) {
        QVERIFY(Child<QCheckBox>(form, "AllDayChk")->isChecked());
        QVERIFY(!Child<QWidget>(form, "StartTimeEdit")->isVisible());
        // The stored finish must come back as 12 March, the last day of the task, and not as the
        // day after it.
        QCOMPARE(Child<QDateEdit>(form, "EndDateEdit")->date(), CalendarDay.addDays(1));
        // The same accelerator now clears the box. The click follows a moment later, so the next
        // line waits until the time fields are back.
        QTest::keyClick(form.focusWidget(), Qt::Key_L, Qt::AltModifier);
        QTRY_VERIFY(Child<QWidget>(form, "StartTimeEdit")->isVisible());
        QVERIFY(Child<QWidget>(form, "ZoneEdit")->isVisible());
        PressOk(form);
    }, &ran);
    QVERIFY(ran);
    // Timed again: the working day's first hour on the first day.
    QVERIFY(!task->AllDay);
    // The former times of 9:15 and 10:45 are gone, since the task was stored as whole days in
    // between. The second day is dropped as well.
    QCOMPARE(task->Start, TaskDay() + DefaultPlannerOptions().DayStart);
    QCOMPARE(task->Finish, TaskDay() + DefaultPlannerOptions().DayStart + EncodeTime(1, 0, 0, 0));
}

void TestTaskForm::zonePickedByKeys()
{
    // The local zone is fixed to Berlin, because the zone offered at first and the conversions
    // below both depend on it.
    ZoneScope zone("Europe/Berlin");
    auto task = NewTask();
    MessageRecorder* messages = m_messages.get();
    QVERIFY(EditWith(*task, [messages](TTaskForm& form) {
        auto* zoneEdit = Child<QLineEdit>(form, "ZoneEdit");
        QCOMPARE(zoneEdit->text(), QStringLiteral("Europe/Berlin"));
        QTest::keyClick(form.focusWidget(), Qt::Key_Z, Qt::AltModifier);
        QCOMPARE(form.focusWidget(), zoneEdit);
        QTest::keyClick(zoneEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(zoneEdit, QStringLiteral("Mars"));
        PressOk(form);
        QTRY_COMPARE(messages->Texts(), QStringList{QStringLiteral("'Mars' is not a time zone. Pick one from the list.")});
        messages->Clear();
        // The click on OK may have moved the focus, so the zone field gets it back, and Ctrl+A
        // makes the new text replace "Mars".
        zoneEdit->setFocus();
        QTest::keyClick(zoneEdit, Qt::Key_A, Qt::ControlModifier);
        // The letters come from the middle of America/New_York and in lower case, so the list has
        // to match inside a name and regardless of case.
        QTest::keyClicks(zoneEdit, QStringLiteral("new_y"));
        QAbstractItemView* offered = zoneEdit->completer()->popup();
        QTRY_VERIFY(offered->isVisible());
        // The keys are sent to the open list and not to the line edit: Down chooses the first
        // entry offered and Return takes it over into the field.
        QTest::keyClick(offered, Qt::Key_Down);
        QTest::keyClick(offered, Qt::Key_Return);
        QCOMPARE(zoneEdit->text(), QStringLiteral("America/New_York"));
        PressOk(form);
    }));
    // The times typed, 9:15 to 10:45, are New York's now.
    const QTimeZone newYork("America/New_York");
    QCOMPARE(task->Zone, QStringLiteral("America/New_York"));
    QVERIFY(!task->Floating);
    // The task holds local time. On 11 March 9:15 in New York is 13:15 UTC, as summer time has
    // begun there, and Berlin, still an hour ahead of UTC, reads 14:15.
    QCOMPARE(ToQDateTime(task->Start), QDateTime(CalendarDay, QTime(9, 15), newYork).toLocalTime());
    QCOMPARE(ToQDateTime(task->Finish), QDateTime(CalendarDay, QTime(10, 45), newYork).toLocalTime());

    bool ran = false;
    EditWith(*task, [](TTaskForm& form) {
        // Opened again, the dialog shows the times in the task's own zone, so the field reads 9:15
        // and not the 14:15 that is stored.
        QCOMPARE(Child<TMaskEdit>(form, "StartTimeEdit")->Text(), QStringLiteral(" 9:15:00"));
        QCOMPARE(Child<QLineEdit>(form, "ZoneEdit")->text(), QStringLiteral("America/New_York"));
        PressCancel(form);
    }, &ran);
    QVERIFY(ran);
}

TOLMECA_TEST_MAIN(TestTaskForm)
#include "tst_taskform.moc"
