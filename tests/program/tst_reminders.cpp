/*
 * Checks what a due reminder shows and what an answer to it does to the stored task, the planners
 * and the next due time. Open() builds the store, calendar, main window and reminders on top of
 * each other, with the store and the reminders both reading the time from m_now. A test then adds
 * a task, moves the clock with Reach() and answers through the fake service or a button. Results
 * that arrive through the bus or the event loop are waited for with the QTRY macros, and what must
 * already hold is compared at once.
 */
#include "Calendar.h"
#include "CalendarStore.h"
#include "DesktopNotifications.h"
#include "FakeNotificationService.h"
#include "FormChild.h"
#include "KaObjects.h"
#include "MainFrm.h"
#include "Planner.h"
#include "ProgramFixture.h"
#include "ReminderWindow.h"
#include "Reminders.h"
#include "TaskRecordMapping.h"
#include "TestMain.h"
#include "UndoCommands.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>

using namespace tolmeca;

namespace {

// Where a reminder appears and is answered. Tests turn it into the argument of Open(), which
// starts the fake service for Notification only.
enum class Through { Notification, OwnWindow };

// Reads the text as local time. Month, day, hour and minute need two digits each; other text gives
// an invalid time.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Makes a missing due time comparable as "none". Other times are turned to local first, to match
// the local times that at() reads.
QString show(const std::optional<QDateTime>& time)
{
    return time ? time->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("none");
}

// Finds the planner's own object for a task, which is separate from the record in the store. Null
// means the planner does not hold the task. Occurrences of a series share a UID, so the first item
// with it is returned. The cast relies on every item's task being a TKaTaskObject.
TKaTaskObject* CopyIn(TPlanner* planner, const QString& uid)
{
    for (const auto& item : planner->Items().List())
        if (auto* task = static_cast<TKaTaskObject*>(item->Task.get()); task->Uid == uid)
            return task;
    return nullptr;
}

// Gives an empty string when nothing is selected, so that a QTRY comparison can go on asking until
// the selection comes.
QString SelectedUid(TPlanner* planner)
{
    return planner->SelectedItem ? static_cast<TKaTaskObject*>(planner->SelectedItem->Task.get())->Uid : QString();
}

} // namespace

Q_DECLARE_METATYPE(Through)
Q_DECLARE_METATYPE(tolmeca::ReminderAction)

// The program's reminders end to end: a calendar, the main window, the
// scheduler on a clock the test sets, and the desktop's notification service
// (a fake one on the test's own session bus) or, without one, Tolmeca's own
// reminder window.
class RemindersTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void actionsReachTheCalendarAndWindow_data();
    void actionsReachTheCalendarAndWindow();
    void ownWindowShowsTheTask();
    void completeMarksOneOccurrenceOfASeries();
    void openShowsTheDailyPlannerWhenTheWeekCannot();
    void missedComeAsOneWindow();
    void plannerChangesRescheduleAtOnce_data();
    void plannerChangesRescheduleAtOnce();

private:
    void Open(bool withService);
    QString Add(const QString& description, const char* start, const char* finish, int every);
    // Lets the clock reach `time` and the scheduler look, as its timer would.
    void Reach(const char* time);

    // Declared in the order they are built, so that destruction, which runs backwards, also takes
    // the reminders before the window and calendar they work on.
    std::unique_ptr<ProgramScope> m_scope;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeNotificationService> m_service;
    std::unique_ptr<TCalendar> m_calendar;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TReminders> m_reminders;
    // The only clock of the store and the reminders. Setting it triggers nothing by itself.
    QDateTime m_now;
};

void RemindersTest::init()
{
    // Both ways of showing need the bus: TReminders gets this connection even when no service is
    // registered on it.
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run inside dbus-run-session");
    m_scope = std::make_unique<ProgramScope>();
    m_dir = std::make_unique<QTemporaryDir>();
    // An hour before the first tasks of these tests, so nothing is due while Open() runs.
    m_now = at("2025-05-05 08:00");
}

void RemindersTest::cleanup()
{
    // Goes from the last built to the first. The reminders use the window and the calendar, and
    // the window is attached to the calendar. The directory is removed only after the calendar
    // with its store is gone.
    m_reminders.reset();
    CloseMainForm(m_messages, m_form);
    m_calendar.reset();
    m_service.reset();
    m_dir.reset();
    m_scope.reset();
}

void RemindersTest::Open(bool withService)
{
    if (withService) {
        // The service has to be on the bus before the reminders are made below. Without it they
        // use Tolmeca's own window.
        m_service = std::make_unique<FakeNotificationService>();
        QVERIFY(m_service->IsRegistered());
    }
    auto store = std::make_unique<CalendarStore>(m_dir->filePath(QStringLiteral("calendar.sqlite")));
    // The lambda reads m_now at each call, so a later change of m_now reaches the store without
    // setting the clock again.
    store->setClock([this] { return m_now; });
    m_calendar = std::make_unique<TCalendar>(std::move(store));
    OpenMainForm(m_messages, m_form);
    m_form->AttachCalendar(m_calendar.get());
    // The planners hold the days they show: the days of the tasks here.
    for (const char* name : {"DailyPlanner", "WeeklyPlanner"})
        Child<TPlanner>(*m_form, name)->SetDate(FromQDateTime(m_now));
    // The calendar and window are lent, not handed over, so a test can drop and remake the
    // reminders while both stay, as missedComeAsOneWindow() does.
    m_reminders = std::make_unique<TReminders>(*m_calendar, *m_form, [this] { return m_now; },
                                               QDBusConnection::sessionBus());
    m_reminders->Start();
}

// `every` is in minutes: 15 on a task from 09:00 gives reminders at 09:00, 09:15 and so on until
// it ends.
QString RemindersTest::Add(const QString& description, const char* start, const char* finish, int every)
{
    TaskRecord task;
    task.description = description;
    task.place = QStringLiteral("Room 4");
    task.start = at(start);
    task.finish = at(finish);
    task.remindEvery = every;
    const QString uid = m_calendar->Store().add(task).uid;
    // The task went straight into the store, so the calendar has to read it again before the
    // planners can hold it.
    m_calendar->Reload();
    return uid;
}

void RemindersTest::Reach(const char* time)
{
    // The clock has to move first, because the check goes by the time it finds in m_now.
    m_now = at(time);
    m_reminders->Scheduler().check();
}

void RemindersTest::actionsReachTheCalendarAndWindow_data()
{
    QTest::addColumn<Through>("through");
    QTest::addColumn<ReminderAction>("action");

    for (const auto& [name, through] : {std::pair{"notification", Through::Notification},
                                        std::pair{"own window", Through::OwnWindow}}) {
        // addRow() fills in the name printf-style, giving six rows such as "own window: snooze".
        QTest::addRow("%s: complete", name) << through << ReminderAction::Complete;
        QTest::addRow("%s: snooze", name) << through << ReminderAction::Snooze;
        QTest::addRow("%s: open", name) << through << ReminderAction::Open;
    }
}

void RemindersTest::actionsReachTheCalendarAndWindow()
{
    QFETCH(Through, through);
    QFETCH(ReminderAction, action);

    Open(through == Through::Notification);
    const QString uid = Add(QStringLiteral("Dentist"), "2025-05-05 09:00", "2025-05-05 10:00", 15);
    // Puts the weekly planner in front before the reminder comes, so that the Open case can check
    // that it stays there.
    Child<QTabWidget>(*m_form, "PageControl")->setCurrentWidget(Child<QWidget>(*m_form, "TabSheet2"));
    Reach("2025-05-05 09:00");

    if (through == Through::Notification) {
        // The notification crosses the bus and is not there yet when Reach() returns.
        QTRY_COMPARE(m_service->Received.size(), 1);
        const QMap<ReminderAction, QString> keys = {
            {ReminderAction::Complete, "complete"}, {ReminderAction::Snooze, "snooze"}, {ReminderAction::Open, "open"}};
        // Answers as a desktop does, with the id of the notification and the key of the chosen
        // action.
        m_service->Invoke(m_service->Received.front().id, keys[action]);
    } else {
        QTRY_COMPARE(m_reminders->Windows().size(), 1);
        TReminderWindow* window = m_reminders->Windows().front();
        QPushButton* button = action == ReminderAction::Complete ? window->CompleteBtn
                              : action == ReminderAction::Snooze ? window->SnoozeBtn
                                                                 : window->OpenBtn;
        QTest::mouseClick(button, Qt::LeftButton);
        // An answered window goes away by itself, whichever button was used.
        QTRY_COMPARE(m_reminders->Windows().size(), 0);
    }

    // An answer through the service travels over the bus, so the first check of each case waits
    // for it. The checks after it look at what must have changed along with it.
    switch (action) {
    case ReminderAction::Complete:
        QTRY_COMPARE(m_calendar->Store().find(uid)->state, StateComplete);
        for (TPlanner* planner : {Child<TPlanner>(*m_form, "DailyPlanner"), Child<TPlanner>(*m_form, "WeeklyPlanner")})
            QCOMPARE(CopyIn(planner, uid)->State, StateComplete);
        QCOMPARE(show(m_reminders->Scheduler().nextDue()), QStringLiteral("none"));
        break;
    case ReminderAction::Snooze:
        // Snoozing at 09:00 brings the reminder back after five minutes, at 09:05, ahead of the
        // 09:15 its interval would give. The task itself stays active.
        QTRY_COMPARE(show(m_reminders->Scheduler().nextDue()), QStringLiteral("2025-05-05 09:05"));
        QCOMPARE(m_calendar->Store().find(uid)->state, StateActive);
        break;
    case ReminderAction::Open:
        QTRY_COMPARE(SelectedUid(Child<TPlanner>(*m_form, "WeeklyPlanner")), uid);
        QCOMPARE(Child<QTabWidget>(*m_form, "PageControl")->currentWidget(), Child<QWidget>(*m_form, "TabSheet2"));
        QVERIFY(m_form->StatusPanel(1)->text().endsWith(QStringLiteral(" - Dentist")));
        QVERIFY(!Child<TPlanner>(*m_form, "WeeklyPlanner")->SelectedItem->Points.front()->isHidden());
        // Opening only shows the task and leaves its reminders alone: the next is 09:00 plus 15
        // minutes.
        QCOMPARE(show(m_reminders->Scheduler().nextDue()), QStringLiteral("2025-05-05 09:15"));
        break;
    }
    // No message was put up on the way, so the answer went through without a complaint.
    QCOMPARE(m_messages->Texts(), QStringList());
}

void RemindersTest::ownWindowShowsTheTask()
{
    Open(false);
    Add(QStringLiteral("Dentist"), "2025-05-05 09:00", "2025-05-05 10:00", 15);
    Reach("2025-05-05 09:00");
    QTRY_COMPARE(m_reminders->Windows().size(), 1);
    TReminderWindow* window = m_reminders->Windows().front();
    QVERIFY(window->isVisible());
    // The main window must stay usable while a reminder is open.
    QVERIFY(!window->isModal());
    QCOMPARE(window->TitleLabel->text(), QStringLiteral("Dentist"));
    QCOMPARE(window->BodyLabel->text(), QStringLiteral("Mon 5 May 9:00 \u2013 10:00\nRoom 4"));
    // Enter snoozes; nothing is completed by a stray key.
    QCOMPARE(window->focusWidget(), window->SnoozeBtn);
    // A button narrower than its size hint would cut off its caption.
    for (QPushButton* button : {window->CompleteBtn, window->SnoozeBtn, window->OpenBtn})
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));

    // The next reminder of the task takes the place of the one still open.
    Reach("2025-05-05 09:15");
    QTRY_COMPARE(m_reminders->Windows().size(), 1);
    // Fetched again, because the window held until now may be the one that was replaced.
    window = m_reminders->Windows().front();
    QCOMPARE(window->BodyLabel->text(), QStringLiteral("Mon 5 May 9:00 \u2013 10:00\nRoom 4"));

    // Enter snoozes.
    m_now = at("2025-05-05 09:16");
    QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(m_reminders->Windows().size(), 0);
    // The five minutes count from the answer at 09:16, not from the reminder at 09:15, which would
    // give 09:20.
    QCOMPARE(show(m_reminders->Scheduler().nextDue()), QStringLiteral("2025-05-05 09:21"));
}

void RemindersTest::completeMarksOneOccurrenceOfASeries()
{
    Open(false);
    // DTSTART has neither Z nor zone and is thus local time, as the times from at() are. COUNT=3
    // gives occurrences on 5, 6 and 7 May.
    m_calendar->Store().importCalendar("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example Corp.//Mail 4.2//EN\r\nBEGIN:VEVENT\r\n"
                                       "UID:standup@example.com\r\nDTSTAMP:20250501T080000Z\r\nDTSTART:20250505T090000\r\n"
                                       "DTEND:20250505T100000\r\nRRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:Stand-up\r\n"
                                       "X-TOLMECA-REMIND-EVERY:30\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    m_calendar->Reload();
    Reach("2025-05-05 09:00");
    QTRY_COMPARE(m_reminders->Windows().size(), 1);
    // This event has no place, so the body has no second line.
    QCOMPARE(m_reminders->Windows().front()->BodyLabel->text(), QStringLiteral("Mon 5 May 9:00 \u2013 10:00"));
    // Answered after that occurrence ended, the reminder still marks that one.
    m_now = at("2025-05-05 11:00");
    QTest::mouseClick(m_reminders->Windows().front()->CompleteBtn, Qt::LeftButton);
    QTRY_COMPARE(m_reminders->Windows().size(), 0);

    // Reads the store anew at each call, as the repeated comparison below needs. The range ends at
    // midnight before 8 May and so takes in the last occurrence.
    const auto states = [this] {
        QStringList days;
        for (const TaskRecord& occurrence : m_calendar->Store().occurrences(at("2025-05-05 00:00"), at("2025-05-08 00:00")))
            days << occurrence.start.toString(QStringLiteral("dd ")) + TaskStateNames[occurrence.state];
        return days;
    };
    // All three days are compared, to show that the mark did not spread to the rest of the series.
    QTRY_COMPARE(states(), (QStringList{"05 Complete", "06 Active", "07 Active"}));
    QCOMPARE(CopyIn(Child<TPlanner>(*m_form, "DailyPlanner"), QStringLiteral("standup@example.com"))->State, StateComplete);
    // With 5 May complete, its remaining reminders are skipped and the next is the start of 6 May.
    QCOMPARE(show(m_reminders->Scheduler().nextDue()), QStringLiteral("2025-05-06 09:00"));
    // One undo takes the mark off that occurrence again.
    m_form->History()->Undo();
    QCOMPARE(states(), (QStringList{"05 Active", "06 Active", "07 Active"}));
    QCOMPARE(m_messages->Texts(), QStringList());
}

void RemindersTest::openShowsTheDailyPlannerWhenTheWeekCannot()
{
    Open(true);
    // A Saturday, which the weekly planner (Monday to Friday) does not show.
    const QString uid = Add(QStringLiteral("Market"), "2025-05-10 09:00", "2025-05-10 10:00", 30);
    Child<QTabWidget>(*m_form, "PageControl")->setCurrentWidget(Child<QWidget>(*m_form, "TabSheet2"));
    Reach("2025-05-10 09:00");
    QTRY_COMPARE(m_service->Received.size(), 1);
    // "default" is the key a desktop sends when the notification itself is clicked, not one of its
    // buttons; here it has to act like Open.
    m_service->Invoke(m_service->Received.front().id, QStringLiteral("default"));
    QTRY_COMPARE(SelectedUid(Child<TPlanner>(*m_form, "DailyPlanner")), uid);
    QCOMPARE(Child<QTabWidget>(*m_form, "PageControl")->currentWidget(), Child<QWidget>(*m_form, "TabSheet1"));
    // The daily planner stood on 5 May, so it must also have moved to the day of the task.
    QCOMPARE(Child<TPlanner>(*m_form, "DailyPlanner")->ViewDate(), FromQDateTime(at("2025-05-10 00:00")));
}

void RemindersTest::missedComeAsOneWindow()
{
    Open(false);
    const QString first = Add(QStringLiteral("Dentist"), "2025-05-05 09:00", "2025-05-05 10:00", 15);
    Add(QStringLiteral("Gym"), "2025-05-05 10:30", "2025-05-05 11:30", 20);
    // The program was closed from 8:00 to 12:00.
    m_reminders.reset();
    m_now = at("2025-05-05 12:00");
    m_reminders = std::make_unique<TReminders>(*m_calendar, *m_form, [this] { return m_now; },
                                               QDBusConnection::sessionBus());
    m_reminders->Start();

    QTRY_COMPARE(m_reminders->Windows().size(), 1);
    TReminderWindow* window = m_reminders->Windows().front();
    QCOMPARE(window->TitleLabel->text(), QStringLiteral("2 reminders while Tolmeca was closed"));
    // Each task is listed once, with its last missed reminder. Dentist every 15 minutes from 9:00
    // ends with 9:45, as 10:00 is its finish; Gym every 20 from 10:30 ends with 11:10.
    QCOMPARE(window->BodyLabel->text(), QStringLiteral("Mon 5 May 9:45  Dentist\nMon 5 May 11:10  Gym"));
    // With more than one task in the list, there is no single one to complete or snooze, and those
    // buttons are null.
    QVERIFY(!window->CompleteBtn && !window->SnoozeBtn);
    QTest::mouseClick(window->OpenBtn, Qt::LeftButton);
    // Open goes to the first task of the list.
    QTRY_COMPARE(SelectedUid(Child<TPlanner>(*m_form, "DailyPlanner")), first);
    QTRY_COMPARE(m_reminders->Windows().size(), 0);
}

void RemindersTest::plannerChangesRescheduleAtOnce_data()
{
    using Change = std::function<void(TPlanner*, TKaTaskObject*, TCalendar&)>;
    QTest::addColumn<Through>("through");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("next");

    // Planner times count in days, so 1.0 / 24 is one hour. Start and finish move together to keep
    // the length. The pair names the type Change because a bare lambda would not match the
    // column's type.
    const std::pair<const char*, Change> moved{"moved an hour later", [](TPlanner*, TKaTaskObject* task, TCalendar& calendar) {
        task->Start = task->Start + 1.0 / 24;
        task->Finish = task->Finish + 1.0 / 24;
        calendar.Update(*task);
    }};
    const std::pair<const char*, Change> faster{"every 5 minutes", [](TPlanner*, TKaTaskObject* task, TCalendar& calendar) {
        task->RemindEvery = 5;
        calendar.Update(*task);
    }};
    const std::pair<const char*, Change> completed{"completed", [](TPlanner*, TKaTaskObject* task, TCalendar& calendar) {
        task->State = StateComplete;
        calendar.Update(*task);
    }};
    const std::pair<const char*, Change> suspended{"suspended", [](TPlanner*, TKaTaskObject* task, TCalendar& calendar) {
        task->State = StateSuspend;
        calendar.Update(*task);
    }};
    // The only change made through the planner itself and not by a call to the calendar, which is
    // why a Change also takes the planner.
    const std::pair<const char*, Change> deleted{"deleted", [](TPlanner* planner, TKaTaskObject* task, TCalendar&) {
        planner->Items().DeleteTask(task);
    }};
    for (const auto& [name, through] : {std::pair{"notification", Through::Notification},
                                        std::pair{"own window", Through::OwnWindow}}) {
        // The due times are those expected at 09:07: the moved task starts at 10:00, and every 5
        // minutes from 09:00 makes 09:10 the next. The other three changes leave nothing to remind
        // of.
        QTest::addRow("%s: %s", name, moved.first) << through << moved.second << "2025-05-05 10:00";
        QTest::addRow("%s: %s", name, faster.first) << through << faster.second << "2025-05-05 09:10";
        QTest::addRow("%s: %s", name, completed.first) << through << completed.second << "none";
        QTest::addRow("%s: %s", name, suspended.first) << through << suspended.second << "none";
        QTest::addRow("%s: %s", name, deleted.first) << through << deleted.second << "none";
    }
}

// The planner's edits go through the calendar, which has the scheduler look
// again at once (no minute passes) and takes down the reminder still showing
// of a task that reminds no more.
void RemindersTest::plannerChangesRescheduleAtOnce()
{
    using Change = std::function<void(TPlanner*, TKaTaskObject*, TCalendar&)>;
    QFETCH(Through, through);
    QFETCH(Change, change);
    QFETCH(QString, next);

    Open(through == Through::Notification);
    const QString uid = Add(QStringLiteral("Review"), "2025-05-05 09:00", "2025-05-05 10:00", 15);
    Reach("2025-05-05 09:00");
    if (through == Through::Notification) {
        QTRY_COMPARE(m_service->Received.size(), 1);
        QTRY_COMPARE(m_reminders->Notifications().shownTasks(), QStringList{uid});
    } else {
        QTRY_COMPARE(m_reminders->Windows().size(), 1);
    }
    // Between two reminders of the task, and set without Reach(), so a new due time can come only
    // from the change itself.
    m_now = at("2025-05-05 09:07");
    Child<TPlanner>(*m_form, "DailyPlanner")->SetDate(FromQDateTime(at("2025-05-05 00:00")));
    TKaTaskObject* task = CopyIn(Child<TPlanner>(*m_form, "DailyPlanner"), uid);
    // Ends the test here if the planner has no copy, before the change would use a null pointer.
    QVERIFY(task);
    // A deletion may destroy the task, so the pointer is not used after this call.
    change(Child<TPlanner>(*m_form, "DailyPlanner"), task, *m_calendar);
    QCOMPARE(show(m_reminders->Scheduler().nextDue()), next);
    // The timer runs exactly when something is due; with "none" it must have been stopped.
    QCOMPARE(m_reminders->Scheduler().dueTimer().isActive(), next != u"none");
    // A task that still reminds keeps its notification, so none is closed. Closing one goes over
    // the bus and is waited for, while Tolmeca's own window must already be gone.
    if (through == Through::Notification)
        QTRY_COMPARE(m_service->Closed.size(), next == u"none" ? 1 : 0);
    else
        QCOMPARE(m_reminders->Windows().isEmpty(), next == u"none");
}

TOLMECA_TEST_MAIN(RemindersTest)
#include "tst_reminders.moc"
