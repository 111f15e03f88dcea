/*
 * Checks undo and redo of calendar changes made through the main window by mouse, keys and
 * dialogs. Open() fills a calendar file with two tasks of today and shows it, Change() makes one
 * change as a user would, and the tests then compare the stored records and what the planners show
 * before the change, after it, after undo and after redo. Other tests change the file behind the
 * window's back, as a sync or a second program would, and check what the next change, the open
 * dialog and the undo make of that. The last one mixes random changes with undos and redos and
 * follows them in a list of expected states.
 */
#include "AllDayStrip.h"
#include "Calendar.h"
#include "CalendarStore.h"
#include "Conversions.h"
#include "KaObjects.h"
#include "MainFrm.h"
#include "MenuInput.h"
#include "MessageRecorder.h"
#include "ModalDialog.h"
#include "PlannerDrag.h"
#include "PointControl.h"
#include "ProgramFixture.h"
#include "TaskFrm.h"
#include "TaskMapping.h"
#include "TaskRecordMapping.h"
#include "TestMain.h"
#include "UndoCommands.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

using namespace tolmeca;

namespace {

// Every stored field of every task, and the stored text itself: an undo
// must give the calendar back exactly.
QStringList Records(const tolmeca::CalendarStore& store)
{
    QStringList records;
    // One line per task. The sequence number and the component text are part of it, so an undo
    // that restored the visible details but left either of these changed would be noticed.
    for (const tolmeca::TaskRecord& r : store.all())
        records << QStringList{r.uid, r.start.toString(Qt::ISODate), r.finish.toString(Qt::ISODate), r.description,
                               r.place, r.notes, QString::number(r.remindEvery), QString::number(r.isPrivate),
                               QString::number(r.type), QString::number(r.state), QString::number(r.priority),
                               QString::number(r.sequence), r.component}
                       .join(QLatin1Char('|'));
    // Sorted, so that a task deleted and put back may come at another place in the store's order.
    records.sort();
    return records;
}

// What a planner shows: "description HH:mm-HH:mm", sorted.
QStringList Shown(TPlanner* planner)
{
    QStringList tasks;
    for (const auto& item : planner->Items().List()) {
        // Finish is the start of the last row and not the end: at 15 minutes a row a task of
        // 09:00-10:00 appears here as "09:00-09:45".
        const auto* task = static_cast<const TKaTaskObject*>(item->Task.get());
        tasks << task->Description + QLatin1Char(' ') + ToQDateTime(task->Start).toString(QStringLiteral("HH:mm"))
                     + QLatin1Char('-') + ToQDateTime(task->Finish).toString(QStringLiteral("HH:mm"));
    }
    tasks.sort();
    return tasks;
}

// Today, because Open() leaves the planners on the day they start with.
tolmeca::TaskRecord TodayAt(int hour, const QString& description, int minutes = 60)
{
    tolmeca::TaskRecord record;
    record.start = QDateTime(QDate::currentDate(), QTime(hour, 0));
    record.finish = record.start.addSecs(minutes * 60);
    record.description = description;
    return record;
}

// A write to the calendar file over a connection of its own, as the sync
// makes one: the task as `task` says, or, without one, gone.
void WriteAsTheSync(const QString& path, const QString& uid, const tolmeca::TaskRecord* task)
{
    {
        // The connection has a name of its own, so it does not replace one the program uses. The
        // block ends before removeDatabase(), which needs the connection and its query to be gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sync"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        if (task) {
            // Writing the task to text and reading it back gives a component that agrees with the
            // changed details. The UPDATE sets no column for the place, so a new place reaches the
            // store in this text.
            const tolmeca::TaskRecord stored =
                tolmeca::readTask(tolmeca::writeTask(*task, task->component, QDateTime::currentDateTimeUtc()));
            query.prepare(QStringLiteral("UPDATE tasks SET start = ?, finish = ?, component = ? WHERE uid = ?"));
            query.addBindValue(stored.start.toSecsSinceEpoch());
            query.addBindValue(stored.finish.toSecsSinceEpoch());
            query.addBindValue(stored.component);
        } else {
            query.prepare(QStringLiteral("DELETE FROM tasks WHERE uid = ?"));
        }
        // The uid is the last placeholder in both statements, so it can be bound here for either,
        // but not earlier.
        query.addBindValue(uid);
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sync"));
}

// To be called before the key that opens the dialog, since that key press blocks until the dialog
// closes. The description is captured by value because the steps run later.
void WhenTaskFormOpens(const QString& description)
{
    WhenModalOpens<TTaskForm>([description](TTaskForm& dialog) {
        Child<QLineEdit>(dialog, "DescEdit")->setText(description);
        QTest::mouseClick(Child<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    });
}

} // namespace

class UndoTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void undoAndRedoEachKind_data();
    void undoAndRedoEachKind();
    void newChangeDropsTheRedo();
    void failedUndoKeepsTheHistory();
    void changeOnAPulledVersion_data();
    void changeOnAPulledVersion();
    void pulledChangeShowsWhileEditing_data();
    void pulledChangeShowsWhileEditing();
    void randomChangesUndoneAndRedone_data();
    void randomChangesUndoneAndRedone();
    void dragsBetweenStripAndSlots_data();
    void dragsBetweenStripAndSlots();

private:
    // Apart from init(), so that a test can put tasks of its own into the file first, as the one
    // for the all-day strip does.
    void Open();
    TPlanner* Daily() const { return Child<TPlanner>(*m_form, "DailyPlanner"); }
    TPlanner* Weekly() const { return Child<TPlanner>(*m_form, "WeeklyPlanner"); }
    QAction* UndoAction() const { return Child<QAction>(*m_form, "Undo1"); }
    QAction* RedoAction() const { return Child<QAction>(*m_form, "Redo1"); }
    // Gives the first visible box of the task in the daily planner, or null when none is in sight.
    TPointControl* Box(const QString& description) const;
    // Does one change of a kind through the window, as a person would.
    void Change(const QString& kind, const QString& task = QStringLiteral("Standup"));
    // Every planner holds every stored task, at its stored start.
    void VerifyPlannersShowStore() const;

    // Made anew for each test. Being declared first, it is also the last to go if cleanup() has
    // not run.
    std::unique_ptr<ProgramScope> m_scope;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TCalendar> m_calendar;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TMainForm> m_form;
};

void UndoTest::init()
{
    m_scope = std::make_unique<ProgramScope>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void UndoTest::cleanup()
{
    // The form holds a plain pointer to the calendar, so it closes first. The calendar then lets
    // go of its file before the directory is removed.
    CloseMainForm(m_messages, m_form);
    m_calendar.reset();
    m_dir.reset();
    m_scope.reset();
}

void UndoTest::Open()
{
    const QString path = m_dir->filePath(QStringLiteral("calendar.sqlite"));
    {
        // This store lives in a block of its own, so it has closed the file before the calendar
        // opens it. The tasks are written here and not through the window, which leaves the undo
        // history empty.
        tolmeca::CalendarStore store(path);
        store.add(TodayAt(9, QStringLiteral("Standup")));
        // Its times of day are no whole binary fractions of a day, nor its length.
        store.add(TodayAt(13, QStringLiteral("Review"), 75));
    }
    m_calendar = std::make_unique<TCalendar>(std::make_unique<tolmeca::CalendarStore>(path));
    OpenMainForm(m_messages, m_form);
    m_form->AttachCalendar(m_calendar.get());
    // Boxes are found by whether they are visible and clicked by position, so the window has to be
    // on the screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    TPlanner* daily = Daily();
    // Scrolls 08:00 to the top, which brings the tasks at 09:00 and 13:00 into view for the mouse
    // whatever the time of day the test runs.
    daily->SetTopRow(daily->TimeToCell(Date() + EncodeTime(8, 0, 0, 0)).Row);
    daily->setFocus();
}

TPointControl* UndoTest::Box(const QString& description) const
{
    for (const auto& item : Daily()->Items().List())
        if (static_cast<TKaTaskObject*>(item->Task.get())->Description == description)
            for (TPointControl* box : item->Points)
                if (box->isVisible())
                    return box;
    return nullptr;
}

void UndoTest::Change(const QString& kind, const QString& task)
{
    TPlanner* daily = Daily();
    // Looked up for each kind, also for those that do not use it, so `task` must name a task that
    // is in view.
    TPointControl* box = Box(task);
    QVERIFY(box);
    // The height from one row to the next, grid line included. Without the line a drag over
    // several rows would fall short.
    const int pitch = daily->DefaultRowHeight() + daily->GridLineWidth();
    if (kind == QLatin1String("Create")) {
        const TCellCoord cell = daily->TimeToCell(Date() + EncodeTime(11, 0, 0, 0));
        // Four rows from 11:00, the last one starting at 11:45, so the new task ends at 12:00.
        daily->SetSelection(TGridRect{cell.Col, cell.Row, cell.Col, cell.Row + 3});
        WhenTaskFormOpens(QStringLiteral("Lunch"));
        QTest::keyClick(daily, Qt::Key_Insert);
    } else if (kind == QLatin1String("Update")) {
        // The ampersand is there on purpose: the menu has to show it and not take it for a
        // shortcut mark.
        WhenTaskFormOpens(QStringLiteral("Stand & sync"));
        // The click selects the task, and Return then opens the dialog for it.
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(daily, Qt::Key_Return);
    } else if (kind == QLatin1String("Delete")) {
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(daily, Qt::Key_Delete);
    } else if (kind == QLatin1String("Move") || kind == QLatin1String("Copy")) {
        // Pressed near the top of the box and dragged down three rows: at 15 minutes a row, 09:00
        // becomes 09:45.
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(20, 8));
        QTest::mouseMove(box, QPoint(20, 8 + 3 * pitch));
        // Whether the drag moves or copies is decided by Ctrl at the release, so the press and the
        // move are the same for both.
        QTest::mouseRelease(box, Qt::LeftButton, kind == QLatin1String("Copy") ? Qt::ControlModifier : Qt::NoModifier,
                            QPoint(20, 8 + 3 * pitch));
    } else if (kind == QLatin1String("Key move")) {
        QTest::mouseClick(box, Qt::LeftButton);
        // Alt+Down moves the selected task by one row, so Review goes from 13:00 to 13:15.
        QTest::keyClick(daily, Qt::Key_Down, Qt::AltModifier);
    } else if (kind == QLatin1String("Resize")) {
        QTest::mouseClick(box, Qt::LeftButton);
        // With Shift as well the start stays and the end goes down one row: Standup then ends at
        // 10:15 instead of 10:00.
        QTest::keyClick(daily, Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
    } else if (kind == QLatin1String("Import")) {
        const QString ics = m_dir->filePath(QStringLiteral("week.ics"));
        QFile file(ics);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        // arg() replaces each of the four %1 with today's date, so that the two events fall on the
        // day shown.
        file.write(QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                                  "BEGIN:VEVENT\r\nUID:a@example.com\r\nDTSTAMP:20240101T000000Z\r\n"
                                  "DTSTART:%1T150000\r\nDTEND:%1T160000\r\nSUMMARY:Imported\r\nEND:VEVENT\r\n"
                                  "BEGIN:VEVENT\r\nUID:b@example.com\r\nDTSTAMP:20240101T000000Z\r\n"
                                  "DTSTART:%1T170000\r\nDTEND:%1T180000\r\nSUMMARY:Also imported\r\nEND:VEVENT\r\n"
                                  "END:VCALENDAR\r\n")
                       .arg(day)
                       .toUtf8());
        // Closed before the import, so that the whole text is in the file when it is read.
        file.close();
        m_form->ImportCalendarFile(ics);
    }
    // As the window manager does once a dialog has closed.
    m_form->activateWindow();
    // Shortcuts such as Ctrl+Z reach their actions only in an active window, and the dialog had
    // taken that from the main window.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void UndoTest::undoAndRedoEachKind_data()
{
    // `step` is the text the Undo and Redo menu entries must add. The times in `shownAfter` are
    // those of Shown(), so Review, stored as 13:00-14:15, reads 13:00-14:00.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("shownAfter");
    QTest::newRow("create") << "Create" << "Standup" << "Create 'Lunch'"
                            << QStringList{"Lunch 11:00-11:45", "Review 13:00-14:00", "Standup 09:00-09:45"};
    // The task is called "Stand & sync". In a menu text a single ampersand would mark a shortcut
    // letter, so the step must carry it doubled.
    QTest::newRow("update") << "Update" << "Standup" << "Update 'Stand && sync'"
                            << QStringList{"Review 13:00-14:00", "Stand & sync 09:00-09:45"};
    QTest::newRow("delete") << "Delete" << "Standup" << "Delete 'Standup'" << QStringList{"Review 13:00-14:00"};
    QTest::newRow("move") << "Move" << "Standup" << "Move 'Standup'" << QStringList{"Review 13:00-14:00", "Standup 09:45-10:30"};
    QTest::newRow("move another by key") << "Key move" << "Review" << "Move 'Review'"
                                         << QStringList{"Review 13:15-14:15", "Standup 09:00-09:45"};
    QTest::newRow("resize") << "Resize" << "Standup" << "Resize 'Standup'"
                            << QStringList{"Review 13:00-14:00", "Standup 09:00-10:00"};
    QTest::newRow("copy") << "Copy" << "Standup" << "Copy 'Standup'"
                          << QStringList{"Review 13:00-14:00", "Standup 09:00-09:45", "Standup 09:45-10:30"};
    // Two events come in, but they must make one step: the test undoes once and then expects
    // nothing more to undo.
    QTest::newRow("import") << "Import" << "Standup" << "Import 'week.ics'"
                            << QStringList{"Also imported 17:00-17:45", "Imported 15:00-15:45", "Review 13:00-14:00",
                                           "Standup 09:00-09:45"};
}

void UndoTest::undoAndRedoEachKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, task);
    QFETCH(QString, step);
    QFETCH(QStringList, shownAfter);
    Open();
    const QStringList before = Records(m_calendar->Store());
    const QStringList shownBefore = Shown(Daily());
    QVERIFY(!UndoAction()->isEnabled());
    Change(kind, task);
    QCOMPARE(Shown(Daily()), shownAfter);
    const QStringList after = Records(m_calendar->Store());
    // Guards the comparisons below: if the change had done nothing, undo and redo would seem to
    // work.
    QVERIFY(after != before);
    QCOMPARE(UndoAction()->text(), QStringLiteral("&Undo ") + step);
    QVERIFY(UndoAction()->isEnabled());
    QVERIFY(!RedoAction()->isEnabled());

    QTest::keyClick(Daily(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Records(m_calendar->Store()), before);
    // The status bar follows a selected task back to its times.
    if ((kind == QLatin1String("Move") || kind == QLatin1String("Resize")) && task == QLatin1String("Standup"))
        QVERIFY2(m_form->StatusPanel(1)->text().contains(QStringLiteral("9:45:00 - Standup")),
                 qPrintable(m_form->StatusPanel(1)->text()));
    QCOMPARE(Shown(Daily()), shownBefore);
    // All the tasks lie on today, so the daily and the weekly planner must show the same list.
    QCOMPARE(Shown(Weekly()), Shown(Daily()));
    QCOMPARE(RedoAction()->text(), QStringLiteral("&Redo ") + step);
    // The history was empty before the change, so a change that had left two steps behind would be
    // caught here.
    QVERIFY(!UndoAction()->isEnabled());

    QTest::keyClick(Daily(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    // Redo must bring back the very records and not similar ones: a created or copied task has to
    // get the same uid again.
    QCOMPARE(Records(m_calendar->Store()), after);
    QCOMPARE(Shown(Daily()), shownAfter);
    QCOMPARE(Shown(Weekly()), Shown(Daily()));
    QVERIFY(!RedoAction()->isEnabled());
    // The import reports its result in one message; the other kinds must not show any, which also
    // covers errors.
    QVERIFY(m_messages->Texts().size() == (kind == QLatin1String("Import") ? 1 : 0));
}

void UndoTest::newChangeDropsTheRedo()
{
    Open();
    const QStringList start = Records(m_calendar->Store());
    Change(QStringLiteral("Move"));
    Change(QStringLiteral("Resize"));
    const QStringList twoSteps = Records(m_calendar->Store());
    // Two undos and one redo leave the history between its steps: Move is done and Resize could be
    // redone. The Delete that follows must drop Resize, and then Delete and Move are the two steps
    // left to undo.
    UndoAction()->trigger();
    UndoAction()->trigger();
    QCOMPARE(Records(m_calendar->Store()), start);
    RedoAction()->trigger();
    Change(QStringLiteral("Delete"));
    QVERIFY(!RedoAction()->isEnabled());
    QCOMPARE(UndoAction()->text(), QStringLiteral("&Undo Delete 'Standup'"));
    UndoAction()->trigger();
    UndoAction()->trigger();
    QCOMPARE(Records(m_calendar->Store()), start);
    // Shows that Move and Resize did change the store, since the comparisons with `start` would
    // also hold if they had done nothing.
    QVERIFY(twoSteps != start);
}

void UndoTest::failedUndoKeepsTheHistory()
{
    Open();
    Change(QStringLiteral("Move"));
    const QStringList moved = Records(m_calendar->Store());
    const QStringList shownMoved = Shown(Daily());
    {
        // Another connection holds the file's write lock past the store's
        // patience, as a stuck program would.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        other.setDatabaseName(m_calendar->Store().path());
        QVERIFY(other.open());
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing. Others can still
        // read the file, but their writes fail once they give up waiting.
        QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")).lastError().type() == QSqlError::NoError);

        // The write behind this undo fails. The user must be told once, and the step must stay on
        // the undo side, so that it can be tried again.
        UndoAction()->trigger();
        QCOMPARE(m_messages->Texts().size(), 1);
        QCOMPARE(UndoAction()->text(), QStringLiteral("&Undo Move 'Standup'"));
        QVERIFY(!RedoAction()->isEnabled());
        QCOMPARE(Shown(Daily()), shownMoved);

        // A drag the calendar cannot store leaves the task where it was.
        Change(QStringLiteral("Move"));
        // Waited for, since the message about the failed drag may come after the mouse events have
        // been handled.
        QTRY_COMPARE(m_messages->Texts().size(), 2);
        QCOMPARE(Shown(Daily()), shownMoved);
        QCOMPARE(UndoAction()->text(), QStringLiteral("&Undo Move 'Standup'"));

        // Ends the lock and closes the file. The connection can be removed after the block, when
        // `other` is gone.
        other.exec(QStringLiteral("ROLLBACK"));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    QCOMPARE(Records(m_calendar->Store()), moved);
    // The same step that failed before now succeeds, which shows that the failure neither lost it
    // nor used it up.
    UndoAction()->trigger();
    QCOMPARE(Shown(Daily()), (QStringList{"Review 13:00-14:00", "Standup 09:00-09:45"}));
}

void UndoTest::changeOnAPulledVersion_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("pulled");
    // True where the sync and the user change the same detail: the description in the dialog, or
    // the times in the drag.
    QTest::addColumn<bool>("clash");
    QTest::newRow("dialog, place pulled") << "Update" << "place" << false;
    QTest::newRow("drag, place pulled") << "Move" << "place" << false;
    QTest::newRow("Alt+Down, place pulled") << "Key move" << "place" << false;
    QTest::newRow("Alt+Shift+Down, place pulled") << "Resize" << "place" << false;
    QTest::newRow("dialog, description pulled") << "Update" << "description" << true;
    QTest::newRow("drag, times pulled") << "Move" << "times" << true;
}

// A sync stored a later version of a task while the planners still showed
// the one before: a change made on the planner's copy, and its undo, keep
// what the sync brought; where both changed the same detail, the user's
// version becomes a conflicted copy and the user is told.
void UndoTest::changeOnAPulledVersion()
{
    QFETCH(QString, kind);
    QFETCH(QString, pulled);
    QFETCH(bool, clash);
    Open();
    tolmeca::CalendarStore& store = m_calendar->Store();
    const std::vector<tolmeca::TaskRecord> before = store.all();
    // Found by the description Open() gave it. The uid in this record identifies the task later,
    // even if the description changes.
    const tolmeca::TaskRecord standup =
        *std::find_if(before.begin(), before.end(), [](const tolmeca::TaskRecord& r) { return r.description == u"Standup"; });
    // Starts from the stored version and changes one detail, so the difference between the two
    // versions is known exactly.
    tolmeca::TaskRecord later = standup;
    if (pulled == u"place")
        later.place = QStringLiteral("Room 4");
    else if (pulled == u"description")
        later.description = QStringLiteral("Standup with Ana");
    else {
        // Both ends move by an hour, so the length stays and only the position clashes with the
        // drag.
        later.start = later.start.addSecs(3600);
        later.finish = later.finish.addSecs(3600);
    }
    // Goes straight into the store without telling the calendar, so the planners still show the
    // old version. Box() depends on this, as it looks for the description "Standup".
    later = store.update(later);

    Change(kind);
    const std::vector<tolmeca::TaskRecord> after = store.all();
    const tolmeca::TaskRecord now = *store.find(standup.uid);
    if (clash) {
        // Standup, Review and the conflicted copy. The uid of Standup keeps the pulled version,
        // and what the user did goes into the copy.
        QCOMPARE(after.size(), std::size_t(3));
        QCOMPARE(now.description, later.description);
        QCOMPARE(now.start, later.start);
        QTRY_COMPARE(m_messages->Texts().size(), 1);
        QVERIFY2(m_messages->Texts().front().contains(QStringLiteral("(conflicted copy)")), qPrintable(m_messages->Texts().front()));
        VerifyPlannersShowStore();
        return;
    }
    QCOMPARE(after.size(), std::size_t(2));
    QCOMPARE(now.place, QStringLiteral("Room 4"));
    // Which detail differs depends on the kind: the description for the dialog, the times for the
    // drag and the keys. At least one must, or the user's change was lost.
    QVERIFY(now.start != standup.start || now.finish != standup.finish || now.description != standup.description);
    VerifyPlannersShowStore();

    // The undo takes back the user's detail alone. Putting the whole earlier record back would
    // also wipe out the pulled place.
    QTest::keyClick(Daily(), Qt::Key_Z, Qt::ControlModifier);
    const tolmeca::TaskRecord undone = *store.find(standup.uid);
    QCOMPARE(undone.place, QStringLiteral("Room 4"));
    QCOMPARE(undone.start, standup.start);
    QCOMPARE(undone.finish, standup.finish);
    QCOMPARE(undone.description, standup.description);
    VerifyPlannersShowStore();
    QCOMPARE(m_messages->Texts(), QStringList{});
}

void UndoTest::pulledChangeShowsWhileEditing_data()
{
    // `answer` is the text of the button to press in the notice, `button` the one that then closes
    // the dialog, and `place` what the store must hold at the end.
    QTest::addColumn<QString>("pulled");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("place");
    QTest::newRow("changed, new version taken") << "place" << "&Take the new version" << "OKBtn" << "Room 4";
    // Keeping the old entries must not write the old, empty place over Room 4: the user never
    // touched that field.
    QTest::newRow("changed, kept editing") << "place" << "&Keep editing" << "OKBtn" << "Room 4";
    QTest::newRow("changed, cancelled") << "place" << "&Keep editing" << "CancelBtn" << "Room 4";
    QTest::newRow("deleted, kept with the entries") << "removed" << "OK" << "OKBtn" << "";
    QTest::newRow("deleted, let go") << "removed" << "OK" << "CancelBtn" << "";
}

// A sync stores another version of the task a dialog edits: the planners
// show it at once, the dialog says so, and whatever the user answers, OK
// keeps both the sync's change and the user's entries.
void UndoTest::pulledChangeShowsWhileEditing()
{
    QFETCH(QString, pulled);
    QFETCH(QString, answer);
    QFETCH(QString, button);
    QFETCH(QString, place);
    Open();
    tolmeca::CalendarStore& store = m_calendar->Store();
    const std::vector<tolmeca::TaskRecord> before = store.all();
    const tolmeca::TaskRecord standup =
        *std::find_if(before.begin(), before.end(), [](const tolmeca::TaskRecord& r) { return r.description == u"Standup"; });
    bool ran = false;
    // Runs while the key press further down is blocked in the dialog, so the locals captured by
    // reference are still there.
    WhenModalOpens<TTaskForm>(
        [&](TTaskForm& dialog) {
            // Typed before the pulled change arrives, so that there is an entry that could be
            // lost.
            Child<QLineEdit>(dialog, "DescEdit")->setText(QStringLiteral("Stand & sync"));
            if (pulled == u"removed") {
                WriteAsTheSync(store.path(), standup.uid, nullptr);
            } else {
                tolmeca::TaskRecord later = standup;
                later.place = QStringLiteral("Room 4");
                WriteAsTheSync(store.path(), standup.uid, &later);
            }
            // Makes the calendar look at the file again. The planners and the notice are checked
            // right after it with no waiting, so both must be up to date when it returns.
            m_calendar->Refresh();
            // After a deletion the planners are compared with the store only once the dialog has
            // closed.
            if (pulled != u"removed")
                VerifyPlannersShowStore();
            auto* notice = dialog.findChild<QMessageBox*>();
            QVERIFY(notice && notice->isVisible());
            QPushButton* choice = nullptr;
            for (QAbstractButton* each : notice->buttons())
                if (each->text() == answer)
                    choice = qobject_cast<QPushButton*>(each);
            QVERIFY(choice);
            QTest::mouseClick(choice, Qt::LeftButton);
            const bool taken = answer == u"&Take the new version";
            // Taking the new version fills the fields from the store: the place becomes Room 4 and
            // the typed description gives way to "Standup". Otherwise the place stays empty, as it
            // was when the dialog opened.
            QCOMPARE(Child<QLineEdit>(dialog, "WhereEdit")->text(), taken ? QStringLiteral("Room 4") : QString());
            QCOMPARE(Child<QLineEdit>(dialog, "DescEdit")->text(), taken ? QStringLiteral("Standup") : QStringLiteral("Stand & sync"));
            // Typed again because taking the new version replaced it, so that OK has the same
            // description to save in each case.
            Child<QLineEdit>(dialog, "DescEdit")->setText(QStringLiteral("Stand & sync"));
            QTest::mouseClick(Child<QPushButton>(dialog, button.toLatin1()), Qt::LeftButton);
        },
        &ran);
    // The click selects the task and Return opens its dialog; the key press returns when the
    // dialog has closed.
    QTest::mouseClick(Box(QStringLiteral("Standup")), Qt::LeftButton);
    QTest::keyClick(Daily(), Qt::Key_Return);
    QVERIFY(ran);
    QCoreApplication::processEvents();

    const std::optional<tolmeca::TaskRecord> now = store.find(standup.uid);
    // The deleted task stays away only if the user cancels. With OK it is stored again under its
    // old uid, with what was typed.
    if (pulled == u"removed" && button == u"CancelBtn") {
        QVERIFY(!now);
    } else {
        QVERIFY(now);
        QCOMPARE(now->place, place);
        // Cancel drops the typed description but not the pulled place, which was in the store
        // already.
        QCOMPARE(now->description, button == u"OKBtn" ? QStringLiteral("Stand & sync") : QStringLiteral("Standup"));
    }
    // Review is there in each case, and Standup too unless it was let go.
    QCOMPARE(store.count(), now ? 2 : 1);
    VerifyPlannersShowStore();
    QCOMPARE(m_messages->Texts(), QStringList{});
}

// Compares sorted lists, so a task that is missing, shown twice or left over fails as well. The
// end is left out, because the planners hold it as the last row and the store as a time. A failed
// comparison returns from this method alone, and the calling test goes on.
void UndoTest::VerifyPlannersShowStore() const
{
    QStringList stored;
    for (const tolmeca::TaskRecord& record : m_calendar->Store().all())
        stored << record.uid + u' ' + record.description + u' ' + record.start.toString(Qt::ISODate);
    stored.sort();
    for (TPlanner* planner : {Daily(), Weekly()}) {
        QStringList held;
        for (const auto& item : planner->Items().List()) {
            const auto* task = static_cast<const TKaTaskObject*>(item->Task.get());
            held << task->Uid + u' ' + task->Description + u' ' + ToQDateTime(task->Start).toString(Qt::ISODate);
        }
        held.sort();
        QCOMPARE(held, stored);
    }
}

void UndoTest::dragsBetweenStripAndSlots_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("to"); // "strip" or a time of the day
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QStringList>("stored"); // description, whole days or times, and the DTSTART's value type
    QTest::newRow("a bar into the slots")
        << "Holiday" << "11:00" << false
        << QStringList{"Holiday 11:00-12:00 time", "Review 13:00-14:15 time", "Standup 09:00-10:00 time"};
    QTest::newRow("a box into the strip")
        << "Standup" << "strip" << false
        << QStringList{"Holiday all day date", "Review 13:00-14:15 time", "Standup all day date"};
    // Copying leaves the first Standup at its times and adds a second one for the whole day.
    QTest::newRow("a box copied into the strip")
        << "Standup" << "strip" << true
        << QStringList{"Holiday all day date", "Review 13:00-14:15 time", "Standup 09:00-10:00 time",
                       "Standup all day date"};
}

void UndoTest::dragsBetweenStripAndSlots()
{
    QFETCH(QString, task);
    QFETCH(QString, to);
    QFETCH(bool, copy);
    QFETCH(QStringList, stored);
    {
        tolmeca::CalendarStore store(m_dir->filePath(QStringLiteral("calendar.sqlite")));
        tolmeca::TaskRecord holiday;
        holiday.allDay = true;
        holiday.start = QDateTime(QDate::currentDate(), QTime(0, 0));
        // The end is the first moment after the task, so one whole day runs from midnight to the
        // next midnight.
        holiday.finish = holiday.start.addDays(1);
        holiday.description = QStringLiteral("Holiday");
        store.add(holiday);
    }
    // Adds its two tasks to the same file, so the planners start with three.
    Open();
    TPlanner* daily = Daily();
    // The all-day task must have opened the strip, or there would be nothing to drag from or to.
    QVERIFY(daily->StripHeight() > 0);
    const QStringList before = Records(m_calendar->Store());
    TPointControl* box = Box(task);
    QVERIFY(box);
    const QPoint press(20, 8);
    const QPoint target =
        to == QLatin1String("strip")
            ? daily->StripRect().center()
            : daily->CellRect(2, daily->TimeToCell(Date() + StrToTime(to)).Row).topLeft() + QPoint(60, 4);
    QTest::mousePress(box, Qt::LeftButton, {}, press);
    // The pointer first goes to a cell among the slots, so the drag is under way before it reaches
    // the target. Positions are worked out from the planner for each event, since the mouse events
    // are sent to the box and it may have moved since the last one.
    QTest::mouseMove(box, box->mapFrom(daily->viewport(), daily->CellRect(2, daily->TopRow() + 8).center()));
    QTest::mouseMove(box, box->mapFrom(daily->viewport(), target));
    QTest::mouseRelease(box, Qt::LeftButton, copy ? Qt::ControlModifier : Qt::NoModifier,
                        box->mapFrom(daily->viewport(), target));
    QStringList seen;
    for (const tolmeca::TaskRecord& r : m_calendar->Store().all()) {
        // Searched from BEGIN:VEVENT on, because a time zone block before it may have a DTSTART of
        // its own. The line break in the search text makes sure that the match starts a line.
        const qsizetype at = r.component.indexOf(QLatin1String("\nDTSTART"), r.component.indexOf(QLatin1String("BEGIN:VEVENT")));
        // The part before the colon holds the name and its parameters, as in "DTSTART;VALUE=DATE".
        // This tells whether the text itself became a whole-day date, and not just the allDay
        // flag.
        const QString line = r.component.mid(at, r.component.indexOf(QLatin1Char(':'), at) - at);
        seen << r.description + QLatin1Char(' ')
                    + (r.allDay ? QStringLiteral("all day")
                                : r.start.toString(QStringLiteral("HH:mm-")) + r.finish.toString(QStringLiteral("HH:mm")))
                    + (line.contains(QLatin1String("VALUE=DATE")) ? QStringLiteral(" date") : QStringLiteral(" time"));
    }
    seen.sort();
    QCOMPARE(seen, stored);
    // The daily planner shows each where it went, a bar in the strip or
    // not, and one undo takes it back whole.
    auto where = [this] {
        QStringList shown;
        for (const auto& item : Daily()->Items().List()) {
            const auto* task = static_cast<const TKaTaskObject*>(item->Task.get());
            // A task counts as a bar if one of its boxes sits in the strip.
            const bool bar = std::any_of(item->Points.begin(), item->Points.end(),
                                         [this](const TPointControl* box) { return box->parentWidget() == Daily()->Strip(); });
            // A box out of sight may not be made yet; a bar always is.
            shown << task->Description + (bar ? QStringLiteral(" bar") : QStringLiteral(" box"));
        }
        shown.sort();
        return shown;
    };
    QStringList expected;
    // The first word is the description, and "all day" decides the form: "Standup all day date"
    // becomes "Standup bar".
    for (const QString& each : stored)
        expected << each.section(QLatin1Char(' '), 0, 0) + (each.contains(QLatin1String("all day")) ? QStringLiteral(" bar")
                                                                                                   : QStringLiteral(" box"));
    expected.sort();
    QCOMPARE(where(), expected);
    QVERIFY(UndoAction()->isEnabled());
    // A single undo must restore the times, the whole-day form and, after a copy, the number of
    // tasks.
    UndoAction()->trigger();
    QCOMPARE(Records(m_calendar->Store()), before);
    QStringList backAgain{"Holiday bar", "Review box", "Standup box"};
    QCOMPARE(where(), backAgain);
    QVERIFY(m_messages->Texts().isEmpty());
}

void UndoTest::randomChangesUndoneAndRedone_data()
{
    QTest::addColumn<quint32>("seed");
    // Fixed seeds give the same sequence on each run, so a failing row can be repeated.
    for (quint32 seed : {1u, 2u, 3u})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

// Changes by mouse and keys mixed with undos and redos: each undo gives the
// calendar back exactly as it was before the step, each redo as it was
// after, and a new change drops the steps that could have been redone.
void UndoTest::randomChangesUndoneAndRedone()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    Open();
    TPlanner* daily = Daily();
    const int pitch = daily->DefaultRowHeight() + daily->GridLineWidth();
    // The expected history: `states` holds the records after each step, starting with the
    // untouched calendar, and `at` is the one the store must match now. Undo and redo move `at`; a
    // new change cuts off what follows it.
    std::vector<QStringList> states{Records(m_calendar->Store())};
    std::size_t at = 0;
    int created = 0;
    for (int step = 0; step < 40; ++step) {
        // Collected again at each step, as a change may replace the boxes. Those too low are left
        // out: a press in the middle of a box must land between the two grips at its edges, or it
        // would resize instead of move.
        std::vector<TPointControl*> boxes;
        for (const auto& item : daily->Items().List())
            for (TPointControl* box : item->Points)
                if (box->isVisible() && box->height() > 2 * TPlannerDrag::EdgeGrip + 2)
                    boxes.push_back(box);
        // 0 creates, 1 deletes, 2 moves by key, 3 resizes by key, 4 drags, 5 undoes and 6 redoes.
        // With no box to work on, bounded(1) gives 0, so a task is created.
        const int op = int(random.bounded(boxes.empty() ? 1 : 7));
        const QString doing = QStringLiteral("step %1, op %2").arg(step).arg(op);
        if (op == 5 || op == 6) {
            const bool undo = op == 5;
            // Stays put at either end of the history. With three states and `at` at 2, undo leads
            // to 1, while redo has nothing to go to and leaves 2.
            const std::size_t expected = undo ? (at > 0 ? at - 1 : at) : (at + 1 < states.size() ? at + 1 : at);
            QCOMPARE(undo ? UndoAction()->isEnabled() : RedoAction()->isEnabled(), expected != at);
            // Pressed even if the action is disabled; the calendar must then stay as it is.
            QTest::keyClick(daily, Qt::Key_Z, undo ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            at = expected;
            QVERIFY2(Records(m_calendar->Store()) == states[at], qPrintable(doing));
        } else {
            if (op == 0) {
                // A full hour from 08:00 to 15:00, and two rows from there.
                const TCellCoord cell = daily->TimeToCell(Date() + EncodeTime(8 + int(random.bounded(8)), 0, 0, 0));
                daily->SetSelection(TGridRect{cell.Col, cell.Row, cell.Col, cell.Row + 1});
                WhenTaskFormOpens(QStringLiteral("Task %1").arg(++created));
                QTest::keyClick(daily, Qt::Key_Insert);
                m_form->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
            } else {
                // The click that follows selects this box, so that the keys below act on it.
                TPointControl* box = boxes[random.bounded(quint32(boxes.size()))];
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
                if (op == 1) {
                    QTest::keyClick(daily, Qt::Key_Delete);
                } else if (op == 2) {
                    QTest::keyClick(daily, random.bounded(2) ? Qt::Key_Up : Qt::Key_Down, Qt::AltModifier);
                } else if (op == 3) {
                    QTest::keyClick(daily, random.bounded(2) ? Qt::Key_Up : Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
                } else {
                    const QPoint from(box->width() / 2, box->height() / 2);
                    // Two rows up or down, measured from the middle of the box.
                    const QPoint to = from + QPoint(0, (random.bounded(2) ? 2 : -2) * pitch);
                    const Qt::KeyboardModifiers copy = random.bounded(2) ? Qt::ControlModifier : Qt::NoModifier;
                    QTest::mousePress(box, Qt::LeftButton, {}, from);
                    QTest::mouseMove(box, to);
                    QTest::mouseRelease(box, Qt::LeftButton, copy, to);
                }
            }
            const QStringList now = Records(m_calendar->Store());
            // Some operations may leave the calendar as it was. They must not count as a step, or
            // `at` would run ahead of the program's own history.
            if (now != states[at]) {
                // Drops the states that could have been redone: with five states and `at` at 2,
                // three remain, the new one becomes the fourth, and `at` is 3.
                states.resize(at + 1);
                states.push_back(now);
                ++at;
                QVERIFY2(!RedoAction()->isEnabled(), qPrintable(doing));
            }
        }
        VerifyPlannersShowStore();
        // A failed check inside a helper does not end this loop. Stopping here names the step and
        // operation that went wrong and keeps later steps from adding further failures.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(doing));
    }
    QVERIFY(m_messages->Texts().isEmpty());
}

TOLMECA_TEST_MAIN(UndoTest)
#include "tst_undo.moc"
