/*
 * Makes tasks and event handlers throw at chosen moments and checks that the error is shown as a
 * message while the planner keeps its state. The tasks read their failures from a shared set of
 * flags, which a test switches on only after the planner has been set up. It then takes a
 * Snapshot, provokes the fault, lets the event loop run, and compares the recorded messages and a
 * second Snapshot. Further tests check that errors raised during layout are shown only once the
 * loop runs again, and that a thrown value of any type is caught at the application level.
 */
#include "Exceptions.h"
#include "MessageRecorder.h"
#include "PlannerComp.h"
#include "TestMain.h"

#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>

using namespace tolmeca;

namespace {

// The first four are switched on through the flags in Faults; the others are raised by a throwing
// handler set on the planner.
enum Fault { InsertThrows, UpdateThrows, DeleteThrows, DrawThrows, CreateThrows, SelectThrows,
             UnselectThrows, UpdatePlannerThrows, DrawCellThrows, TopLeftThrows };

// Which of the task's operations fail this time.
struct Faults
{
    // All start off, so that the tasks needed for a test can be added normally before one of these
    // is switched on.
    bool Insert = false;
    bool Update = false;
    bool Delete = false;
    bool Draw = false;
};

// A task that fails on demand and otherwise does as little as possible.
class FaultyTask : public TTaskObject
{
public:
    // Keeps the address and not a copy, so that a flag changed later also reaches tasks that
    // already exist. The flags must therefore outlive the tasks.
    FaultyTask(const Faults* faults) : TTaskObject(0), m_faults(faults) {}
    bool Insert() override { return m_faults->Insert ? throw Exception(QStringLiteral("insert failed")) : true; }
    bool Update() override
    {
        // Thrown before the times are touched, so any change seen after a failed update comes from
        // the planner.
        if (m_faults->Update)
            throw Exception(QStringLiteral("update failed"));
        // A successful update visibly shifts the task, so one that went through by mistake would
        // show in the Snapshot.
        Start += 1;
        Finish += 1;
        return true;
    }
    bool Delete() override { return m_faults->Delete ? throw Exception(QStringLiteral("delete failed")) : true; }
    void Draw(QPainter&, const QRect&) override
    {
        if (m_faults->Draw)
            throw Exception(QStringLiteral("draw failed"));
    }

private:
    const Faults* m_faults;
};

// One box as it stands on screen. The item is compared by address, so a replacement with equal
// contents counts as a change.
struct BoxState
{
    const TTaskItem* Item;
    int Col;
    QRect Geometry;
    bool Hidden;
    friend bool operator==(const BoxState&, const BoxState&) = default;
};

// What a fault must leave untouched: the tasks with their times, their boxes
// and the selection.
struct Snapshot
{
    // Compared in list order, so tasks that merely swapped places count as changed too.
    std::vector<std::tuple<const TTaskObject*, double, double>> Tasks;
    std::vector<BoxState> Boxes;
    const TTaskItem* Selected = nullptr;
    double ViewDate = 0;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;

    static Snapshot Of(TPlanner& planner)
    {
        // Carries out pending deleteLater calls first, which processEvents may leave waiting, so
        // that discarded objects don't linger while the state is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Snapshot s;
        for (const auto& item : planner.Items().List()) {
            s.Tasks.emplace_back(item->Task.get(), item->Task->Start, item->Task->Finish);
            for (const TPointControl* box : item->Points)
                s.Boxes.push_back({item.get(), box->Col, box->geometry(), box->isHidden()});
        }
        s.Selected = planner.SelectedItem;
        s.ViewDate = planner.ViewDate();
        return s;
    }
};

// Runs a menu command from the event loop, as a person's choice does, so that
// its error reaches the application object.
void Choose(QMenu* menu, int index)
{
    // Gives whatever prepares the menu its usual signal without opening the menu, which would wait
    // for input.
    emit menu->aboutToShow();
    // The index counts all actions of the menu, separators included. Being queued, the command
    // runs inside processEvents below and not within this call.
    QMetaObject::invokeMethod(menu->actions().at(index), "trigger", Qt::QueuedConnection);
    QCoreApplication::processEvents();
}

} // namespace

class FaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void faultLeavesThePlannerAsItWas_data()
    {
        // Kept as a plain int, which Qt's test table can store without the enum being declared to
        // it.
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        // Paint failures are shown once however often they recur; the others
        // once per failing step.
        QTest::addColumn<int>("times");
        QTest::newRow("Insert throws") << int(InsertThrows) << "insert failed" << 1;
        QTest::newRow("Update throws") << int(UpdateThrows) << "update failed" << 1;
        QTest::newRow("Delete throws") << int(DeleteThrows) << "delete failed" << 1;
        QTest::newRow("Draw throws") << int(DrawThrows) << "draw failed" << 1;
        QTest::newRow("OnCreateTask throws") << int(CreateThrows) << "create failed" << 1;
        QTest::newRow("OnSelectTask throws") << int(SelectThrows) << "select failed" << 1;
        QTest::newRow("OnUnselectTask throws") << int(UnselectThrows) << "unselect failed" << 1;
        QTest::newRow("OnUpdatePlanner throws") << int(UpdatePlannerThrows) << "update planner failed" << 1;
        QTest::newRow("OnDrawCell throws") << int(DrawCellThrows) << "draw cell failed" << 1;
        // Two messages, as the test scrolls down and back again and the handler fails both times.
        QTest::newRow("OnTopLeftChanged throws") << int(TopLeftThrows) << "scroll failed" << 2;
    }

    // Sets up two tasks with the first one selected, provokes a single fault, and expects the
    // given message the given number of times and an unchanged Snapshot.
    void faultLeavesThePlannerAsItWas()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        QFETCH(int, times);
        // Declared before the window, so it is destroyed after it: the planner's tasks point to
        // these flags until they are gone.
        Faults faults;
        QWidget window;
        auto* planner = new TPlanner(&window);
        planner->SetDate(EncodeDate(1999, 12, 13));
        planner->SetPlannerType(ptWeekly);
        planner->Loaded();
        planner->resize(600, 500);
        window.resize(600, 500);
        planner->OnCreateTask = [&faults](QObject*) { return std::make_unique<FaultyTask>(&faults); };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Two tasks, the first selected by a click on its box.
        for (const TGridRect& cells : {TGridRect{2, 3, 3, 8}, TGridRect{3, 5, 3, 9}}) {
            planner->SetSelection(cells);
            planner->Items().AddTask();
        }
        QCoreApplication::processEvents();
        // The first task's box, used for its menu and for repainting in the cases below.
        TPointControl* box = planner->Items().List().front()->Points.front();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(planner->SelectedItem, planner->Items().List().front().get());
        // Moves the cell selection away from the tasks, so that the insert command has a place of
        // its own.
        planner->SetSelection({4, 2, 4, 4});

        // Starts after the set-up, so only messages caused by the fault are counted.
        MessageRecorder messages;
        const Snapshot before = Snapshot::Of(*planner);
        // Makes a handler that takes any arguments and throws the given text. It returns nothing,
        // so OnCreateTask, which has to return a task, gets its own lambda below.
        const auto fail = [](const char* text) { return [text](auto&&...) { throw Exception(QLatin1String(text)); }; };
        switch (fault) {
        case InsertThrows:
            faults.Insert = true;
            Choose(planner->PopupMenu(), 0);
            break;
        case UpdateThrows:
            faults.Update = true;
            Choose(box->PopupMenu(), 0);
            break;
        case DeleteThrows:
            faults.Delete = true;
            Choose(box->PopupMenu(), 2);
            break;
        case DrawThrows:
            faults.Draw = true;
            // Painted three times, yet the table expects one message: a failure that recurs with
            // each paint must not flood the user.
            for (int i = 0; i < 3; ++i) {
                box->repaint();
                QCoreApplication::processEvents();
            }
            break;
        case CreateThrows:
            planner->OnCreateTask = [](QObject*) -> std::unique_ptr<TTaskObject> {
                throw Exception(QStringLiteral("create failed"));
            };
            Choose(planner->PopupMenu(), 0);
            break;
        case SelectThrows:
            planner->OnSelectTask = fail("select failed");
            // Clicks the second task, so the failing handler comes in the middle of a change of
            // selection; the first must still be the selected one afterwards.
            QTest::mouseClick(planner->Items().List().back()->Points.front(), Qt::LeftButton, {}, QPoint(2, 2));
            break;
        case UnselectThrows:
            planner->OnUnselectTask = fail("unselect failed");
            QTest::mouseClick(planner->viewport(), Qt::LeftButton, {}, QPoint(400, 300));
            break;
        case UpdatePlannerThrows:
            planner->OnUpdatePlanner = fail("update planner failed");
            // The step to the next dates must be undone when the handler fails: the Snapshot
            // includes the view date.
            QTest::mouseClick(planner->NextButton(), Qt::LeftButton);
            break;
        case DrawCellThrows:
            planner->OnDrawCell = fail("draw cell failed");
            for (int i = 0; i < 3; ++i) {
                planner->viewport()->repaint();
                QCoreApplication::processEvents();
            }
            break;
        case TopLeftThrows: {
            planner->OnTopLeftChanged = fail("scroll failed");
            // Both new values are read from the bar when the call is queued, so the first step
            // must be processed before the second is worked out.
            QScrollBar* bar = planner->verticalScrollBar();
            // Down a row and back, so that the boxes should stand where they were.
            QMetaObject::invokeMethod(bar, "setValue", Qt::QueuedConnection, Q_ARG(int, bar->value() + 1));
            QCoreApplication::processEvents();
            QMetaObject::invokeMethod(bar, "setValue", Qt::QueuedConnection, Q_ARG(int, bar->value() - 1));
            QCoreApplication::processEvents();
            break;
        }
        }
        QCoreApplication::processEvents();
        // value(0) yields an empty string if nothing was shown, so a missing message is reported
        // as a mismatch. The two counts together rule out additional, different messages.
        QCOMPARE(messages.Texts().value(0), message);
        QCOMPARE(messages.Texts().count(message), times);
        QCOMPARE(messages.Texts().size(), times);
        QVERIFY(Snapshot::Of(*planner) == before);
        QVERIFY(window.isVisible());
    }

    void layoutErrorsWaitForTheLoop_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("resize") << "resize";
        QTest::newRow("scroll bar") << "scroll bar";
        QTest::newRow("drag below the grid") << "drag";
    }

    // A message box opened inside a resize, a scroll or a drag would run a
    // nested event loop while the layout is half done.
    void layoutErrorsWaitForTheLoop()
    {
        QFETCH(QString, step);
        QWidget window;
        auto* planner = new TPlanner(&window);
        planner->SetPlannerType(ptDaily);
        planner->resize(400, 300);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Made after the window is exposed and set in the branches below, so the first layout runs
        // without it.
        const auto fail = [](auto&&...) { throw Exception(QStringLiteral("layout failed")); };

        MessageRecorder messages;
        if (step == QLatin1String("resize")) {
            planner->OnUpdatePlanner = fail;
            planner->resize(380, 300);
        } else if (step == QLatin1String("scroll bar")) {
            planner->OnTopLeftChanged = fail;
            // Called directly and not queued, so the exception has to be held back inside this
            // very call.
            planner->verticalScrollBar()->setValue(planner->verticalScrollBar()->value() + 1);
        } else {
            planner->OnTopLeftChanged = fail;
            QWidget* viewport = planner->viewport();
            QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 100));
            // Built by hand, because it has to report the left button as held and a place ten
            // pixels below the viewport, which makes the grid scroll.
            QMouseEvent move(QEvent::MouseMove, QPointF(100, viewport->height() + 10),
                             viewport->mapToGlobal(QPointF(100, viewport->height() + 10)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &move);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 100));
        }
        // Nothing may be shown while the step is still on the stack; the single message is due
        // once the loop has run.
        QVERIFY(messages.Texts().isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("layout failed")});
    }

    // The last resort: whatever a handler throws is shown and the loop goes on.
    void notifyCatchesAnyError()
    {
        // An event filter runs while the application delivers an event to its target, so the throw
        // starts inside that delivery.
        struct Thrower : QObject
        {
            bool eventFilter(QObject*, QEvent* event) override
            {
                // Throws an int, which carries no message text; the general "Unknown error" is
                // expected in its place.
                if (event->type() == QEvent::User)
                    throw 42;
                return false;
            }
        } thrower;
        QObject target;
        target.installEventFilter(&thrower);
        MessageRecorder messages;
        QEvent event(QEvent::User);
        // Has to return normally: an exception not caught during delivery would come out of this
        // call and end the test.
        QCoreApplication::sendEvent(&target, &event);
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("Unknown error")});
    }
};

TOLMECA_TEST_MAIN(FaultsTest)
#include "tst_faults.moc"
