/*
 * Tests how a repeating task appears in the planners and how a change to one of its occurrences
 * spreads. Before each test or data row, init() imports a nine-occurrence weekly series into a
 * temporary database and opens the main window on it; the tests then work the window with
 * simulated mouse and keys. Results are read from the store and from the items the planner holds,
 * and turned into short text lines so that both can be compared with the same lists. Dialogs block
 * the code that opens them, so a handler has to be set up before the action that brings one up.
 */
#include "Calendar.h"
#include "CalendarStore.h"
#include "FormChild.h"
#include "KaObjects.h"
#include "MainFrm.h"
#include "MenuInput.h"
#include "MessageRecorder.h"
#include "ModalDialog.h"
#include "Planner.h"
#include "PointControl.h"
#include "RepeatEditor.h"
#include "ProgramFixture.h"
#include "TaskFrm.h"
#include "TaskRecordMapping.h"
#include "TestMain.h"
#include "UndoCommands.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QComboBox>
#include <QKeySequence>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace tolmeca;

namespace {

// This week's Monday, where the series starts, so that the planners open on it.
QDate ThisMonday()
{
    // dayOfWeek() counts Monday as 1 and Sunday as 7, so a Wednesday gives 1 - 3 = -2 days and a
    // Sunday goes back 6. A Monday stays where it is.
    const QDate today = QDate::currentDate();
    return today.addDays(1 - today.dayOfWeek());
}

// A team's stand-up as a web calendar writes it: Monday, Wednesday and
// Friday at 9:00 for three weeks, floating, with an empty LOCATION.
QString StandUpSeries()
{
    // Both %1 marks take this one date, so start and end fall on the same day. It has to be a
    // Monday: DTSTART is then one of the BYDAY days and counts as the first of the nine, which
    // fill exactly three weeks.
    const QString monday = ThisMonday().toString(QStringLiteral("yyyyMMdd"));
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example Corp.//Web Calendar 2.1//EN\r\n"
                          "BEGIN:VEVENT\r\nUID:standup-7f3a@calendar.example.com\r\nDTSTAMP:20261201T120000Z\r\n"
                          "DTSTART:%1T090000\r\nDTEND:%1T100000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=9\r\n"
                          "SUMMARY:Stand-up\r\nLOCATION:\r\nX-EXAMPLE-COLOR:#3366cc\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(monday);
}

// Every weekday shown, Monday first.
TPlannerOptions WholeWeek()
{
    TPlannerOptions options = DefaultPlannerOptions();
    options.WeekStart = 0;
    options.WeekEnd = 6;
    return options;
}

// "Wed 09:00 Stand-up", with the length when it is not the usual hour.
QString Line(const QDateTime& start, const QDateTime& finish, const QString& description)
{
    // A task from 9:00 to 10:15 gives 75 and so ends in " (75 min)"; one of 60 minutes gets no
    // suffix. Seconds short of a full minute are dropped by the division.
    const qint64 minutes = start.secsTo(finish) / 60;
    // The English locale keeps the day names the same whatever the language of the machine.
    return QLocale(QLocale::English).toString(start.toLocalTime(), QStringLiteral("ddd HH:mm ")) + description
           + (minutes == 60 ? QString() : QStringLiteral(" (%1 min)").arg(minutes));
}

// The occurrences of the week from `monday` as stored: "Wed 09:00 Stand-up".
QStringList StoredWeek(const CalendarStore& store, const QDate& monday)
{
    // The lines keep the order in which the store returns the occurrences. The tests compare them
    // with lists written in order of time, so they rely on the store returning them that way.
    QStringList week;
    for (const TaskRecord& occurrence : store.occurrences(monday.startOfDay(), monday.addDays(7).startOfDay()))
        week << Line(occurrence.start, occurrence.finish, occurrence.description);
    return week;
}

// What a planner shows of the same days.
QStringList ShownWeek(TPlanner* planner, const QDate& monday)
{
    QStringList week;
    for (const auto& item : planner->Items().List()) {
        // The cast is not checked at run time, so the items of these planners have to be
        // TKaTaskObject.
        const auto* task = static_cast<const TKaTaskObject*>(item->Task.get());
        // The planner holds tasks of neighbouring weeks as well, so items are filtered by their
        // local start day: from `monday` up to, but not including, the Monday after.
        const QDateTime start = task->Stored.Start.toLocalTime();
        if (start.date() >= monday && start.date() < monday.addDays(7))
            week << Line(start, task->Stored.End, task->Description);
    }
    // This sorts by text, which puts Friday before Monday and Wednesday. An expected list has to
    // be in the same order, which is what Sorted() is for.
    week.sort();
    return week;
}

QStringList Sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

} // namespace

// init() and cleanup() run around each data row as well as each plain test, so every change starts
// from the untouched series.
class RepeatingTasksTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void plannersHoldEachOccurrenceOfTheirDays();
    void newTaskWithARepeatShowsEachOccurrence();
    void changeToOneOccurrenceAsksWhichOnes_data();
    void changeToOneOccurrenceAsksWhichOnes();

private:
    TPlanner* Weekly() const { return Child<TPlanner>(*m_form, "WeeklyPlanner"); }
    TPointControl* BoxOn(const QDate& day) const;

    // Declared in the order they are built: the window shows the calendar, whose database lies in
    // the directory. Whatever is left at destruction goes in the reverse order, window first.
    std::unique_ptr<ProgramScope> m_scope;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TCalendar> m_calendar;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TMainForm> m_form;
};

void RepeatingTasksTest::init()
{
    m_scope = std::make_unique<ProgramScope>();
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->filePath(QStringLiteral("calendar.sqlite"));
    // The temporary store is destroyed at the end of this statement, so the import is done with
    // the file before the calendar opens it again.
    CalendarStore(path).importCalendar(StandUpSeries().toUtf8());
    m_calendar = std::make_unique<TCalendar>(std::make_unique<CalendarStore>(path));
    OpenMainForm(m_messages, m_form);
    // Options and date are set before the calendar is attached below, so both planners already
    // stand on this week when they get their tasks.
    for (const char* name : {"DailyPlanner", "WeeklyPlanner"}) {
        TPlanner* planner = Child<TPlanner>(*m_form, name);
        planner->SetOptions(WholeWeek());
        planner->SetDate(FromQDateTime(ThisMonday().startOfDay()));
    }
    m_form->AttachCalendar(m_calendar.get());
    Child<QTabWidget>(*m_form, "PageControl")->setCurrentWidget(Child<QWidget>(*m_form, "TabSheet2"));
    // Makes 8:00 the top row, which leaves the 9:00 boxes an hour below the edge, where mouse
    // events can reach them.
    Weekly()->SetTopRow(Weekly()->TimeToCell(FromQDateTime(ThisMonday().startOfDay()) + EncodeTime(8, 0, 0, 0)).Row);
}

void RepeatingTasksTest::cleanup()
{
    // Takes things down against the order of init(): the window goes before the calendar it shows,
    // and the calendar before the directory that holds its database file.
    CloseMainForm(m_messages, m_form);
    m_calendar.reset();
    m_dir.reset();
    m_scope.reset();
}

// Finds the first item that starts on the day and already has a box, and returns its first box.
// The result is null when there is none, which lets a caller poll until the boxes have been made.
// If two tasks start that day, the order of the planner's list decides which one is found.
TPointControl* RepeatingTasksTest::BoxOn(const QDate& day) const
{
    for (const auto& item : Weekly()->Items().List())
        if (ToQDateTime(item->Task->Start).date() == day && !item->Points.empty())
            return item->Points.front();
    return nullptr;
}

void RepeatingTasksTest::plannersHoldEachOccurrenceOfTheirDays()
{
    const QDate monday = ThisMonday();
    // Written in text order, Friday first, because ShownWeek() sorts that way.
    const QStringList week{QStringLiteral("Fri 09:00 Stand-up"), QStringLiteral("Mon 09:00 Stand-up"), QStringLiteral("Wed 09:00 Stand-up")};
    QCOMPARE(ShownWeek(Weekly(), monday), week);
    // The days shown and a week on either side, nothing further.
    QCOMPARE(Weekly()->Items().Count(), 6);
    // The description has to spell the rule out in words: WEEKLY with MO,WE,FR and COUNT=9 reads
    // as those three days, 9 times.
    const auto* wednesday = static_cast<const TKaTaskObject*>(BoxOn(monday.addDays(2))->Item->Task.get());
    QVERIFY2(wednesday->Describe(QStringLiteral("9:00 to 10:00")).contains(QStringLiteral("repeats weekly on Monday, Wednesday and Friday, 9 times")),
             qPrintable(wednesday->Describe(QStringLiteral("9:00 to 10:00"))));

    // The planner's own step button brings the next weeks, until the series ends.
    for (int step = 1; step <= 3; ++step) {
        QTest::mouseClick(Weekly()->NextButton(), Qt::LeftButton);
        // Nine occurrences at three a week fill three weeks. Steps 1 and 2 therefore show the same
        // three lines again, and step 3 lands on the fourth week, which has to be empty.
        QCOMPARE(ShownWeek(Weekly(), monday.addDays(7 * step)), step < 3 ? week : QStringList());
        QVERIFY(Weekly()->Items().Count() <= 6);
    }
}

void RepeatingTasksTest::newTaskWithARepeatShowsEachOccurrence()
{
    const QDate monday = ThisMonday();
    const TCellCoord cell = Weekly()->TimeToCell(FromQDateTime(monday.addDays(1).startOfDay()) + EncodeTime(14, 0, 0, 0));
    // Selects four rows, from Row to Row + 3 inclusive. The new task is expected without a length
    // suffix, so these rows make up the usual hour at 15 minutes each.
    Weekly()->SetSelection(TGridRect{cell.Col, cell.Row, cell.Col, cell.Row + 3});
    bool made = false;
    // Set up before the menu is opened, because choosing the entry does not return until the
    // dialog has closed. The flag proves afterwards that the dialog came at all.
    WhenModalOpens<TTaskForm>([](TTaskForm& dialog) {
        Child<QLineEdit>(dialog, "DescEdit")->setText(QStringLiteral("Review"));
        auto* repeat = dialog.findChild<TRepeatEditor*>();
        repeat->FrequencyCbx->setCurrentIndex(TRepeatEditor::Weekly);
        // Ending after 2 occurrences leaves this Tuesday and the next one.
        repeat->AfterRbt->setChecked(true);
        repeat->CountEdit->setValue(2);
        QTest::mouseClick(Child<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    }, &made);
    OpenContextMenu(Weekly()->viewport(), QPoint(100, 100));
    QVERIFY(ChooseFromPopup(QStringLiteral("New task...")));
    QVERIFY(made);
    // A recorded message means the program complained, and its text is printed with the failure.
    QVERIFY2(m_messages->Texts().isEmpty(), qPrintable(m_messages->Texts().join(u'\n')));

    const QString review = QStringLiteral("Tue 14:00 Review");
    QCOMPARE(StoredWeek(m_calendar->Store(), monday).filter(QStringLiteral("Review")), QStringList{review});
    QCOMPARE(StoredWeek(m_calendar->Store(), monday.addDays(7)).filter(QStringLiteral("Review")), QStringList{review});
    // The count of 2 is used up by next Tuesday, so the third week must hold no review.
    QCOMPARE(StoredWeek(m_calendar->Store(), monday.addDays(14)).filter(QStringLiteral("Review")), QStringList{});
    // Once in each planner day it falls on: the new task's own copy is its first occurrence.
    QCOMPARE(ShownWeek(Weekly(), monday).filter(QStringLiteral("Review")), QStringList{review});
    QCOMPARE(ShownWeek(Weekly(), monday.addDays(7)).filter(QStringLiteral("Review")), QStringList{review});
}

// Each row names a gesture on Wednesday's occurrence, the button that answers the question, and
// the stored lines expected for this week and the next, in order of time. An empty answer stands
// for leaving the question with Escape.
void RepeatingTasksTest::changeToOneOccurrenceAsksWhichOnes_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("week");
    QTest::addColumn<QStringList>("nextWeek");

    const QString mon = QStringLiteral("Mon 09:00 Stand-up");
    const QString wed = QStringLiteral("Wed 09:00 Stand-up");
    const QString fri = QStringLiteral("Fri 09:00 Stand-up");
    const QStringList unchanged{mon, wed, fri};
    // The texts keep their & marks because they are compared with the button's raw text and also
    // give the expected Alt key, here Alt+O.
    const QString one = QStringLiteral("&Only this occurrence");
    const QString following = QStringLiteral("This and all &following");
    const QString all = QStringLiteral("&All occurrences");

    QTest::newRow("update, only this one") << "update" << one << QStringList{mon, QStringLiteral("Wed 09:00 Retro"), fri} << unchanged;
    QTest::newRow("update, this and following")
        << "update" << following << QStringList{mon, QStringLiteral("Wed 09:00 Retro"), QStringLiteral("Fri 09:00 Retro")}
        << QStringList{QStringLiteral("Mon 09:00 Retro"), QStringLiteral("Wed 09:00 Retro"), QStringLiteral("Fri 09:00 Retro")};
    // "All" reaches back to Monday too, although it lies before the occurrence that was changed.
    QTest::newRow("update, all")
        << "update" << all << QStringList{QStringLiteral("Mon 09:00 Retro"), QStringLiteral("Wed 09:00 Retro"), QStringLiteral("Fri 09:00 Retro")}
        << QStringList{QStringLiteral("Mon 09:00 Retro"), QStringLiteral("Wed 09:00 Retro"), QStringLiteral("Fri 09:00 Retro")};
    QTest::newRow("update, called off") << "update" << QString() << unchanged << unchanged;
    // Ending the repeat at Wednesday keeps Wednesday as the last one, so Friday and the whole next
    // week go. Ending it for all leaves just the first occurrence, Monday.
    QTest::newRow("no repeat from here on") << "no repeat" << following << QStringList{mon, wed} << QStringList();
    QTest::newRow("no repeat at all") << "no repeat" << all << QStringList{mon} << QStringList();

    // Alt+Down moves the task by one 15-minute row: 9:00 becomes 9:15 while the length stays an
    // hour, so no suffix appears.
    const QString wedLater = QStringLiteral("Wed 09:15 Stand-up");
    const QString friLater = QStringLiteral("Fri 09:15 Stand-up");
    QTest::newRow("Alt+Down, only this one") << "move" << one << QStringList{mon, wedLater, fri} << unchanged;
    QTest::newRow("Alt+Down, this and following")
        << "move" << following << QStringList{mon, wedLater, friLater}
        << QStringList{QStringLiteral("Mon 09:15 Stand-up"), wedLater, friLater};
    QTest::newRow("Alt+Down, all") << "move" << all << QStringList{QStringLiteral("Mon 09:15 Stand-up"), wedLater, friLater}
                                   << QStringList{QStringLiteral("Mon 09:15 Stand-up"), wedLater, friLater};
    QTest::newRow("Alt+Down, called off") << "move" << QString() << unchanged << unchanged;
    // Here the start stays and the end moves by one row: 9:00 to 10:15 is 75 minutes.
    QTest::newRow("Alt+Shift+Down, all")
        << "longer" << all << QStringList{"Mon 09:00 Stand-up (75 min)", "Wed 09:00 Stand-up (75 min)", "Fri 09:00 Stand-up (75 min)"}
        << QStringList{"Mon 09:00 Stand-up (75 min)", "Wed 09:00 Stand-up (75 min)", "Fri 09:00 Stand-up (75 min)"};
    // Onto Friday's own: two boxes that day, each its own occurrence.
    QTest::newRow("dragged onto Friday's, only this one") << "drag2" << one << QStringList{mon, fri, fri} << unchanged;
    QTest::newRow("dragged to Thursday, only this one") << "drag" << one << QStringList{mon, QStringLiteral("Thu 09:00 Stand-up"), fri}
                                                       << unchanged;
    // The rule's days move along: Tuesday, Thursday and Saturday from then on.
    QTest::newRow("dragged to Thursday, all")
        << "drag" << all << QStringList{"Tue 09:00 Stand-up", "Thu 09:00 Stand-up", "Sat 09:00 Stand-up"}
        << QStringList{"Tue 09:00 Stand-up", "Thu 09:00 Stand-up", "Sat 09:00 Stand-up"};

    QTest::newRow("delete, only this one") << "delete" << one << QStringList{mon, fri} << unchanged;
    // Removing from Wednesday on leaves Monday as the only one of the nine.
    QTest::newRow("delete, this and following") << "delete" << following << QStringList{mon} << QStringList();
    QTest::newRow("delete, all") << "delete" << all << QStringList() << QStringList();
    QTest::newRow("delete, called off") << "delete" << QString() << unchanged << unchanged;
}

// The change is made on Wednesday's occurrence as a user makes it: the
// task's menu or Alt+Down, then the question, answered with the keyboard.
// Whatever the answer, the planner shows what is stored, and one undo takes
// it back whole.
void RepeatingTasksTest::changeToOneOccurrenceAsksWhichOnes()
{
    QFETCH(QString, change);
    QFETCH(QString, answer);
    QFETCH(QStringList, week);
    QFETCH(QStringList, nextWeek);
    const QDate monday = ThisMonday();
    // Kept for the undo check at the end, which has to bring back both weeks.
    const QStringList before = StoredWeek(m_calendar->Store(), monday);
    const QStringList nextBefore = StoredWeek(m_calendar->Store(), monday.addDays(7));

    TPointControl* box = nullptr;
    // The box may not be there yet, so this polls with events running until BoxOn() finds one. The
    // inner parentheses hold an assignment: the check itself sets `box`.
    QTRY_VERIFY((box = BoxOn(monday.addDays(2))));
    bool asked = false;
    // Sets up the answer for the next message box and does nothing more by itself. Call it before
    // the step that raises the question, since that step does not return until the box is closed.
    const auto answerQuestion = [answer, &asked] {
        WhenModalOpens<QMessageBox>([answer](QMessageBox& question) {
            if (answer.isEmpty()) {
                QTest::keyClick(&question, Qt::Key_Escape);
                return;
            }
            // The answer has its own Alt key, and takes Space once the focus is on it.
            for (QPushButton* button : question.findChildren<QPushButton*>()) {
                if (button->text() != answer)
                    continue;
                // For "&All occurrences" the shortcut must be Alt+A.
                QCOMPARE(button->shortcut(), QKeySequence::mnemonic(answer));
                button->setFocus();
                QTest::keyClick(button, Qt::Key_Space);
                return;
            }
            QFAIL("the question does not offer the answer");
        }, &asked);
    };
    if (change == u"update" || change == u"no repeat") {
        bool edited = false;
        // Two dialogs nest here: the task form opens first, and its OK button raises the question
        // while the form is still open. The answer is therefore set up from inside the form's
        // handler, before OK is clicked.
        WhenModalOpens<TTaskForm>([&answerQuestion, change](TTaskForm& dialog) {
            if (change == u"update")
                Child<QLineEdit>(dialog, "DescEdit")->setText(QStringLiteral("Retro"));
            else
                dialog.findChild<TRepeatEditor*>()->FrequencyCbx->setCurrentIndex(TRepeatEditor::None);
            answerQuestion();
            QTest::mouseClick(Child<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
        }, &edited);
        OpenContextMenu(box, box->rect().center());
        QVERIFY(ChooseFromPopup(QStringLiteral("Update...")));
        QVERIFY(edited);
    } else if (change == u"move" || change == u"longer") {
        // The box is clicked first because the key below is sent to the planner and not to the
        // box.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        answerQuestion();
        QTest::keyClick(Weekly(), Qt::Key_Down, change == u"move" ? Qt::AltModifier : Qt::AltModifier | Qt::ShiftModifier);
    } else if (change.startsWith(u"drag")) {
        // Held by its middle, the box goes a day or two on, at the same time.
        const QPoint press(box->width() / 2, 8);
        const int days = change == u"drag2" ? 2 : 1;
        const TCellCoord from = Weekly()->TimeToCell(FromQDateTime(QDateTime(monday.addDays(2), QTime(9, 0))));
        const TCellCoord to = Weekly()->TimeToCell(FromQDateTime(QDateTime(monday.addDays(2 + days), QTime(9, 0))));
        // The press point is shifted by the distance between the corners of the two cells, so the
        // box stays gripped at the same spot. The time is the same, so only the day changes: one
        // day on for "drag", two for "drag2".
        const QPoint target = box->mapTo(Weekly()->viewport(), press) + Weekly()->CellRect(to.Col, to.Row).topLeft()
                              - Weekly()->CellRect(from.Col, from.Row).topLeft();
        QTest::mousePress(box, Qt::LeftButton, {}, press);
        QTest::mouseMove(box, box->mapFrom(Weekly()->viewport(), target));
        // The question comes with the release, so the answer is set up while the button is still
        // held.
        answerQuestion();
        // The position is mapped again instead of being kept from the move, since box coordinates
        // depend on where the box is by now.
        QTest::mouseRelease(box, Qt::LeftButton, {}, box->mapFrom(Weekly()->viewport(), target));
    } else {
        answerQuestion();
        OpenContextMenu(box, box->rect().center());
        QVERIFY(ChooseFromPopup(QStringLiteral("Delete")));
    }
    // Carries out deletions asked for with deleteLater(), so that nothing on its way out is still
    // around when the planner is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(asked);
    QVERIFY2(m_messages->Texts().isEmpty(), qPrintable(m_messages->Texts().join(u'\n')));

    // The same two weeks are read from the store and from the planner, so a planner that kept old
    // items shows up here.
    QCOMPARE(StoredWeek(m_calendar->Store(), monday), week);
    QCOMPARE(StoredWeek(m_calendar->Store(), monday.addDays(7)), nextWeek);
    QCOMPARE(ShownWeek(Weekly(), monday), Sorted(week));
    QCOMPARE(ShownWeek(Weekly(), monday.addDays(7)), Sorted(nextWeek));
    if (answer.isEmpty()) {
        // Calling the change off must not leave a step to undo.
        QCOMPARE(m_form->History()->Stack().count(), 0);
        return;
    }
    // However many occurrences changed, the history holds one step, because a single Undo() has to
    // restore both weeks.
    QCOMPARE(m_form->History()->Stack().count(), 1);
    m_form->History()->Undo();
    QCOMPARE(StoredWeek(m_calendar->Store(), monday), before);
    QCOMPARE(StoredWeek(m_calendar->Store(), monday.addDays(7)), nextBefore);
    QCOMPARE(ShownWeek(Weekly(), monday), Sorted(before));
    m_form->History()->Redo();
    QCOMPARE(StoredWeek(m_calendar->Store(), monday), week);
    QCOMPARE(ShownWeek(Weekly(), monday.addDays(7)), Sorted(nextWeek));
}

// The include after this line is needed because the class with Q_OBJECT is declared in this source
// file and not in a header.
TOLMECA_TEST_MAIN(RepeatingTasksTest)
#include "tst_repeatingtasks.moc"
