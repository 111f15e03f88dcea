/*
 * Drives task boxes in the planner with simulated mouse input and checks what a drag leaves
 * behind: the task times, the selection, the pointer grab, the outline and the scroll position. A
 * typical test builds a PlannerFixture, adds a task from text such as "Mon 9:00-Mon 9:45", presses
 * its box, moves, releases, and compares the fixture's list of spans with the expected one. Both
 * ends of a span name rows, so equal ends mean a task one row high. Some tests send events to the
 * box itself, others through the window so that Qt picks the receiver. The last tests cover the
 * resize cursor and the time arithmetic without a drag.
 */
#include "PlannerFixture.h"

#include "PlannerDrag.h"
#include "TestMain.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

using namespace tolmeca;

using tolmeca::TPlannerDrag;

// The view column of dragByMouse_data keeps this type in Qt's test table, which can only store
// types known to the metatype system.
Q_DECLARE_METATYPE(TPlannerType)

class TestDrag : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs private slots as tests. A slot whose name ends in _data is called first and
    // fills the table for the slot it is named after, which then runs once for each row.
    void dragByMouse_data();
    void dragByMouse();
    void shortPressOnlySelects();
    void edgeScrolls_data();
    void edgeScrolls();
    void dragGoesOnWhenTheHeldBoxScrollsFarAway();
    void pressOnABoxScrolledAwayLeavesNoHold();
    void focusLeavingThePlannerLetsGoOfThePointer();
    void outlineTakesTheShownSelectionColour();
    void outlineStandsOutFromTheSlotsBeneath_data();
    void outlineStandsOutFromTheSlotsBeneath();
    void resizeCursorAtTheEdges_data();
    void resizeCursorAtTheEdges();
    void shiftTimeKeepsClockTimes_data();
    void shiftTimeKeepsClockTimes();
};

// Rows are a quarter of an hour high, so a target cell translates directly into a shift: from 9:00
// to the cell at 9:30 is two rows, and both ends of the task move by 30 minutes.
void TestDrag::dragByMouse_data()
{
    // The order and types of these columns must match the values streamed in the row helper below;
    // the test itself fetches them by name.
    QTest::addColumn<TPlannerType>("view");
    QTest::addColumn<QString>("task");
    // Where the press takes the box: its first row, its top or bottom edge.
    QTest::addColumn<QString>("grip");
    // Cells the pointer goes to, in order; "outside" is the label column,
    // "header" the day headers, "esc" a press of Esc.
    QTest::addColumn<QStringList>("path");
    // Applies to the release alone: the press and the moves are sent without modifiers, so the
    // choice between move and copy is read when the button goes up.
    QTest::addColumn<bool>("ctrl");
    // none, accept (the handler changes the task) or refuse.
    QTest::addColumn<QString>("handler");
    // What the planner must hold after the release, in the order the fixture lists it, and what
    // the handler must have been asked, in order of the calls.
    QTest::addColumn<QStringList>("spans");
    QTest::addColumn<QStringList>("calls");

    const QString task = QStringLiteral("Mon 9:00-Mon 9:45");
    // Leaves the calls empty by default, so a row that names none also proves that no handler was
    // asked.
    auto row = [&](const char* name, TPlannerType view, const QString& t, const char* grip, const QStringList& path,
                   bool ctrl, const char* handler, const QStringList& spans, const QStringList& calls = {}) {
        QTest::newRow(name) << view << t << QString::fromLatin1(grip) << path << ctrl << QString::fromLatin1(handler)
                            << spans << calls;
    };
    row("weekly, down two rows", ptWeekly, task, "move", {"Mon 9:30"}, false, "none", {"Mon 9:30-Mon 10:15"});
    row("weekly, up a row", ptWeekly, task, "move", {"Mon 8:45"}, false, "none", {"Mon 8:45-Mon 9:30"});
    // Two steps in one drag: only the last cell counts, and the intermediate one at 10:00 leaves
    // no trace in the result.
    row("weekly, to another day and time", ptWeekly, task, "move", {"Mon 10:00", "Wed 11:00"}, false, "none",
        {"Wed 11:00-Wed 11:45"});
    row("weekly, back where it was", ptWeekly, task, "move", {"Tue 10:00", "Mon 9:00"}, false, "none", {task});
    // Day and time shift separately: one day across and no rows down turns Mon 14:00-Tue 9:00 into
    // Tue 14:00-Wed 9:00, keeping the length over midnight.
    row("weekly, two-day task by a day", ptWeekly, QStringLiteral("Mon 14:00-Tue 9:00"), "move", {"Tue 14:00"}, false,
        "none", {"Tue 14:00-Wed 9:00"});
    row("daily, down four rows", ptDaily, task, "move", {"Mon 10:00"}, false, "none", {"Mon 10:00-Mon 10:45"});
    row("daily, sideways keeps the day", ptDaily, task, "move", {"Mon 11:00"}, false, "none", {"Mon 11:00-Mon 11:45"});
    // The release that follows Esc must not place the task, even though the pointer is still over
    // Tue 10:00.
    row("esc cancels", ptWeekly, task, "move", {"Tue 10:00", "esc"}, false, "none", {task});
    row("release over the labels cancels", ptWeekly, task, "move", {"Tue 10:00", "outside"}, false, "none", {task});
    row("release over the headers cancels", ptWeekly, task, "move", {"Tue 10:00", "header"}, false, "none", {task});
    row("ctrl copies", ptWeekly, task, "move", {"Thu 13:00"}, true, "none", {task, "Thu 13:00-Thu 13:45"});
    // The way over Tuesday gets the drag going before it returns to the starting cell. With Ctrl a
    // drop there still makes a second task, so the same span is expected twice.
    row("ctrl copies in place", ptWeekly, task, "move", {"Tue 9:00", "Mon 9:00"}, true, "none", {task, task});
    row("handler moves", ptWeekly, task, "move", {"Tue 10:00"}, false, "accept", {"Tue 10:00-Tue 10:45"},
        {"Tue 10:00-Tue 10:45 move"});
    // With a handler set, the planner only reports that a copy is wanted and makes none itself.
    // The test's handler changes the original instead, hence one span and not two.
    row("handler told of a copy", ptWeekly, task, "move", {"Tue 10:00"}, true, "accept", {"Tue 10:00-Tue 10:45"},
        {"Tue 10:00-Tue 10:45 copy"});
    row("handler refuses", ptWeekly, task, "move", {"Tue 10:00"}, false, "refuse", {task},
        {"Tue 10:00-Tue 10:45 move"});
    // The refusing handler would record a call if it were asked; the empty call list shows that
    // Esc ends the drag before that point.
    row("cancel asks no handler", ptWeekly, task, "move", {"Tue 10:00", "esc"}, false, "refuse", {task});
    row("top edge up", ptWeekly, task, "start", {"Mon 8:30"}, false, "none", {"Mon 8:30-Mon 9:45"});
    row("top edge down", ptWeekly, task, "start", {"Mon 9:30"}, false, "none", {"Mon 9:30-Mon 9:45"});
    // The pointer goes past the finish, so the start is held at the last row: 11:00 becomes 9:45,
    // leaving a task of one row.
    row("top edge stops at one row", ptWeekly, task, "start", {"Mon 11:00"}, false, "none", {"Mon 9:45-Mon 9:45"});
    // Only the time of the pointer's cell counts when an edge is dragged: Wed 8:45 gives Mon 8:45.
    row("top edge keeps its day", ptWeekly, task, "start", {"Wed 8:45"}, false, "none", {"Mon 8:45-Mon 9:45"});
    row("bottom edge down", ptWeekly, task, "finish", {"Mon 10:30"}, false, "none", {"Mon 9:00-Mon 10:30"});
    row("bottom edge up", ptWeekly, task, "finish", {"Mon 9:15"}, false, "none", {"Mon 9:00-Mon 9:15"});
    // The mirror case: 8:00 lies before the start, so the finish stops at 9:00.
    row("bottom edge stops at one row", ptWeekly, task, "finish", {"Mon 8:00"}, false, "none", {"Mon 9:00-Mon 9:00"});
    row("daily bottom edge", ptDaily, task, "finish", {"Mon 11:00"}, false, "none", {"Mon 9:00-Mon 11:00"});
    // Ctrl means copy only when the whole box is moved; here a single, longer task must remain.
    row("resize ignores ctrl", ptWeekly, task, "finish", {"Mon 10:30"}, true, "none", {"Mon 9:00-Mon 10:30"});
    // A resize asks the same handler as a move and is reported with the copy flag off. A refusal
    // leaves the old times.
    row("resize through the handler", ptWeekly, task, "start", {"Mon 8:00"}, false, "refuse", {task},
        {"Mon 8:00-Mon 9:45 move"});
}

// Plays one row of the table: checks the grip, presses, follows the path, releases at the last
// place, then checks that no drag state is left and that the tasks and handler calls are as
// listed.
void TestDrag::dragByMouse()
{
    QFETCH(TPlannerType, view);
    QFETCH(QString, task);
    QFETCH(QString, grip);
    QFETCH(QStringList, path);
    QFETCH(bool, ctrl);
    QFETCH(QString, handler);
    QFETCH(QStringList, spans);
    QFETCH(QStringList, calls);

    PlannerFixture f(view);
    QVERIFY(f.ready);
    TTaskItem* item = f.AddTask(task);
    QStringList seen;
    if (handler != QLatin1String("none")) {
        // The handler captures locals by reference, including the item added above, and runs while
        // the release is being handled, when they are all still alive.
        f.planner->OnMoveTask = [&](QObject* sender, TTaskObject* moved, TDateTime start, TDateTime finish, bool copy) {
            // QCOMPARE leaves the enclosing function with a bare return when it fails, which a
            // function returning bool can't contain. The inner lambda returns nothing and so gives
            // it a place; after a failure the handler itself still goes on.
            [&] { QCOMPARE(sender, f.planner.data()); QCOMPARE(moved, item->Task.get()); }();
            seen.append(PlannerFixture::Span(start, finish) + (copy ? QStringLiteral(" copy") : QStringLiteral(" move")));
            // The call is recorded before this, so a refused move still shows up in the list of
            // calls while the task keeps its times.
            if (handler == QLatin1String("refuse"))
                return false;
            moved->Start = start;
            moved->Finish = finish;
            return true;
        };
    }
    // The part before the dash, such as "Mon 9:00", names both the day whose box is wanted and its
    // first row.
    const QString first = task.split(QLatin1Char('-')).value(0);
    TPointControl* box = f.BoxIn(item, first);
    QVERIFY(box);
    // One pixel inside the top or bottom edge falls within the three-pixel resize zone that
    // resizeCursorAtTheEdges checks; eight pixels down is clear of it but still in the first row.
    const QPoint press(box->width() / 2, grip == QLatin1String("start") ? 1
                                         : grip == QLatin1String("finish") ? box->height() - 2
                                                                           : 8);
    // Checked before pressing, so that a wrong grip is reported here and not as a puzzling span at
    // the end.
    QCOMPARE(f.planner->Drag().HoldAt(box, press), grip == QLatin1String("start")    ? TPlannerDrag::THold::Start
                                                   : grip == QLatin1String("finish") ? TPlannerDrag::THold::Finish
                                                                                     : TPlannerDrag::THold::Move);
    // The press alone selects the task; no movement or release is needed for that.
    QTest::mousePress(box, Qt::LeftButton, {}, press);
    QCOMPARE(f.planner->SelectedItem, item);
    // Kept in viewport coordinates, because the box's own coordinates change their meaning when
    // the box moves. An Esc step leaves it at the target before.
    QPoint last = box->mapTo(f.planner->viewport(), press);
    for (const QString& step : path) {
        if (step == QLatin1String("esc")) {
            // Esc goes to the planner, which must drop the drag and free the pointer at once,
            // although the mouse button is still down.
            QTest::keyClick(f.planner, Qt::Key_Escape);
            QVERIFY(!f.planner->Drag().Dragging());
            QCOMPARE(QWidget::mouseGrabber(), nullptr);
            continue;
        }
        // Five pixels from the left edge lies in the label column and five from the top in the day
        // headers; the other coordinate comes from a real cell, so that only one direction is off
        // the slots.
        QPoint target;
        if (step == QLatin1String("outside"))
            target = QPoint(5, f.CellCenter(QStringLiteral("Mon 10:00")).y());
        else if (step == QLatin1String("header"))
            target = QPoint(f.CellCenter(QStringLiteral("Tue 10:00")).x(), 5);
        else
            target = f.CellCenter(step);
        last = target;
        // The box gets the move even when the target lies outside it, as the widget holding the
        // pointer would. The position is mapped anew for each step, in case the box has shifted.
        QTest::mouseMove(box, box->mapFrom(f.planner->viewport(), target));
        QVERIFY(f.planner->Drag().Dragging());
        const bool onSlots = step != QLatin1String("outside") && step != QLatin1String("header");
        // Over the labels or headers the drag goes on but has nowhere to drop, which shows as an
        // empty outline.
        QCOMPARE(f.planner->Drag().Outline().isEmpty(), !onSlots);
    }
    // Where the pointer stays while the grid may scroll beneath it.
    QTest::mouseRelease(box, Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier,
                        box->mapFrom(f.planner->viewport(), last));
    // Whether the task was placed, refused or cancelled, the release must leave no drag, outline,
    // override cursor or grab, since these would affect the whole application.
    QVERIFY(!f.planner->Drag().Dragging());
    QVERIFY(f.planner->Drag().Outline().isEmpty());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
    QCOMPARE(f.Spans(), spans);
    QCOMPARE(seen, calls);
    // The moved task stays selected and its boxes stand in its new days.
    QCOMPARE(f.planner->SelectedItem, item);
    // For the copy rows without a handler the first span is the original, so this looks at the box
    // that was pressed and not at its copy.
    const QString shownFirst = spans.first().split(QLatin1Char('-')).value(0);
    QVERIFY(f.BoxIn(item, shownFirst));
    // A box must be laid out again from the task's new start: its top has to meet the top of the
    // cell for that row.
    QCOMPARE(f.BoxIn(item, shownFirst)->y(),
             f.planner->CellRect(f.Col(shownFirst), f.Row(shownFirst)).y());
}

// A press with a small wobble of the hand counts as a click: the task is selected and keeps its
// times.
void TestDrag::shortPressOnlySelects()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    TTaskItem* item = f.AddTask(QStringLiteral("Mon 9:00-Mon 9:45"));
    TPointControl* box = f.BoxIn(item, QStringLiteral("Mon 9:00"));
    // Two pixels short of the distance at which Qt counts a movement as a drag; with a distance of
    // 10 the pointer moves 8.
    const int near = QApplication::startDragDistance() - 2;
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(box, QPoint(10, 20 + near));
    QVERIFY(!f.planner->Drag().Dragging());
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(10, 20 + near));
    QCOMPARE(f.Spans(), QStringList{QStringLiteral("Mon 9:00-Mon 9:45")});
    QCOMPARE(f.planner->SelectedItem, item);
}

void TestDrag::edgeScrolls_data()
{
    QTest::addColumn<bool>("down");
    QTest::newRow("bottom edge scrolls down") << true;
    QTest::newRow("top edge scrolls up") << false;
}

// Holds a dragged box at the top or bottom edge until the grid has scrolled three rows, then
// checks the painted outline, the place of the drop and that the scrolling ends with the release.
void TestDrag::edgeScrolls()
{
    QFETCH(bool, down);
    PlannerFixture f;
    QVERIFY(f.ready);
    TTaskItem* item = f.AddTask(QStringLiteral("Tue 10:00-Tue 10:30"));
    const int topRow = f.planner->TopRow();
    TPointControl* box = f.BoxIn(item, QStringLiteral("Tue 10:00"));
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 8));
    const QPoint cell = f.CellCenter(QStringLiteral("Tue 10:00"));
    // The distance from one row to the next, grid line included. One pitch plus two pixels is just
    // below the header row, the upper edge of the slots.
    const int pitch = f.planner->DefaultRowHeight() + f.planner->GridLineWidth();
    const QPoint edge(cell.x(), down ? f.planner->ClientHeight() - 2 : pitch + 2);
    // Worked out once, before the grid scrolls. The release below maps the same viewport point
    // again, because the box has moved by then.
    const QPoint local = box->mapFrom(f.planner->viewport(), edge);
    QTest::mouseMove(box, local);
    // Held at the edge, the grid goes on scrolling without the pointer moving.
    QTRY_VERIFY(down ? f.planner->TopRow() >= topRow + 3 : f.planner->TopRow() <= topRow - 3);
    // The outline stays on the place a release would give, not where the
    // scroll took its edges.
    const QRect outline = f.planner->Drag().Outline();
    QVERIFY(!outline.isEmpty());
    // Reads back what is really painted, so an outline that is right in the drag's data but
    // smeared or displaced by the scroll is caught at its left and right sides.
    const QImage shown = f.planner->viewport()->grab().toImage();
    const QColor highlight = f.planner->palette().color(QPalette::Highlight);
    QCOMPARE(shown.pixelColor(outline.left(), outline.center().y()), highlight);
    QCOMPARE(shown.pixelColor(outline.right(), outline.center().y()), highlight);
    int col = -1, row = -1;
    // The box has scrolled away under the pointer, which stayed where it was.
    QTest::mouseRelease(box, Qt::LeftButton, {}, box->mapFrom(f.planner->viewport(), edge));
    // The expected start is the cell now under the pointer, taken after the release, since the
    // number of rows scrolled depends on timing.
    f.planner->MouseToCell(edge.x(), edge.y(), col, row);
    const TDateTime start = f.planner->CellDateTime(col, row);
    // The drop keeps the length of the task: whatever the start, the finish is half an hour later.
    QCOMPARE(f.Spans(), QStringList{PlannerFixture::Span(start, start + EncodeTime(0, 30, 0, 0))});
    // If the release left the scrolling running, the top row would change during the wait.
    const int settled = f.planner->TopRow();
    QTest::qWait(200);
    QCOMPARE(f.planner->TopRow(), settled);
}

// A half-hour task on Tuesday at 8:30 whose box is pressed through the
// window, as a person's press comes, rather than sent to the box itself.
struct PressedThroughWindow
{
    // Adds the task, finds its box and presses it, all on construction; the release is left to the
    // test. The fixture is kept by reference and must outlive this object.
    explicit PressedThroughWindow(PlannerFixture& fixture)
        : f(fixture),
          box(f.BoxIn(f.AddTask(QStringLiteral("Tue 8:30-Tue 9:00")), QStringLiteral("Tue 8:30"))),
          window(f.window->windowHandle()),
          press(box->mapTo(f.planner->viewport(), QPoint(10, 8)))
    {
        QTest::mousePress(window, Qt::LeftButton, {}, InWindow(press));
    }
    // A point of the client area in the window's coordinates.
    QPoint InWindow(const QPoint& pos) const { return f.planner->viewport()->mapTo(f.window, pos); }

    // Members are initialised in the order declared here: the box needs the fixture, and the press
    // point needs the box.
    PlannerFixture& f;
    TPointControl* box;
    QWindow* window;
    QPoint press;
};

// The pointer's events come through the window, as a person's do: the held
// box scrolls so far away that it leaves the client area, and the drag still
// follows the pointer.
void TestDrag::dragGoesOnWhenTheHeldBoxScrollsFarAway()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    const PressedThroughWindow held(f);
    TPointControl* box = held.box;
    QWindow* window = held.window;
    const QPoint press = held.press;
    const auto inWindow = [&held](const QPoint& pos) { return held.InWindow(pos); };
    // Twenty pixels to get the drag going, then to the bottom edge, where the grid scrolls on by
    // itself.
    QTest::mouseMove(window, inWindow(press + QPoint(0, 20)));
    QTest::mouseMove(window, inWindow(QPoint(press.x(), f.planner->ClientHeight() - 2)));
    // Scrolling the box right out of the client area takes many steps, so the limit is longer than
    // the five seconds QTRY_VERIFY allows.
    QTRY_VERIFY_WITH_TIMEOUT(box->Parked(), 10000);

    // Half way down, away from the edges that scroll, so that the drop is tied to the cell under
    // the pointer.
    const QPoint back(press.x(), f.planner->ClientHeight() / 2);
    QTest::mouseMove(window, inWindow(back));
    QVERIFY(!f.planner->Drag().Outline().isEmpty());
    QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(back));
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
    int col = -1, row = -1;
    f.planner->MouseToCell(back.x(), back.y(), col, row);
    const TDateTime start = f.planner->CellDateTime(col, row);
    QCOMPARE(f.Spans(), QStringList{PlannerFixture::Span(start, start + EncodeTime(0, 30, 0, 0))});
}

// A box pressed and then scrolled away by the keyboard before the pointer
// moves: the release still ends the hold, so a later drag over empty slots
// moves nothing.
void TestDrag::pressOnABoxScrolledAwayLeavesNoHold()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    const PressedThroughWindow held(f);
    TPointControl* box = held.box;
    QWindow* window = held.window;
    const QPoint press = held.press;
    const auto inWindow = [&held](const QPoint& pos) { return held.InWindow(pos); };
    // Brings the evening rows to the top while the button is down, so the box at 8:30 is hidden
    // before any movement has begun a drag.
    f.planner->SetTopRow(f.Row(QStringLiteral("Mon 20:00")));
    QVERIFY(box->isHidden());
    // The release comes where the box was pressed, though it is no longer there; the hold must end
    // all the same.
    QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(press));

    // An hour below the new top row, and on a day without a task. The move of 40 pixels would
    // carry the old task along if it were still held.
    const QPoint empty = f.CellCenter(QStringLiteral("Thu 21:00"));
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow(empty));
    QTest::mouseMove(window, inWindow(empty + QPoint(0, 40)));
    QVERIFY(!f.planner->Drag().Dragging());
    QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(empty + QPoint(0, 40)));
    QCOMPARE(f.Spans(), QStringList{QStringLiteral("Tue 8:30-Tue 9:00")});
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
}

// A box held, not yet dragged, when something else takes the focus, as a
// message box would: the pointer is free for it.
void TestDrag::focusLeavingThePlannerLetsGoOfThePointer()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    // The window owns the field. It must be shown explicitly, as it is added to a window already
    // on screen, and a hidden widget can't take the focus.
    auto* other = new QLineEdit(f.window);
    other->show();
    const PressedThroughWindow held(f);
    // The viewport holds the pointer from the press on, not the box, and before any drag has
    // begun.
    QCOMPARE(QWidget::mouseGrabber(), f.planner->viewport());
    other->setFocus();
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
    // The button goes up after the hold has been given up, so this release must change nothing.
    QTest::mouseRelease(held.window, Qt::LeftButton, {}, held.InWindow(held.press));
    QCOMPARE(f.Spans(), QStringList{QStringLiteral("Tue 8:30-Tue 9:00")});
}

// A window's palette may settle after the planner is made (a desktop theme
// arriving late); the outline must stand out in the colour shown then.
void TestDrag::outlineTakesTheShownSelectionColour()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    const QColor highlight(200, 30, 90);
    QPalette palette = f.planner->palette();
    palette.setColor(QPalette::Highlight, highlight);
    // Set after the fixture has made the planner, so a colour remembered from its creation would
    // fail the comparison below.
    f.planner->setPalette(palette);
    TTaskItem* item = f.AddTask(QStringLiteral("Tue 10:00-Tue 10:30"));
    TPointControl* box = f.BoxIn(item, QStringLiteral("Tue 10:00"));
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 8));
    QTest::mouseMove(box, box->mapFrom(f.planner->viewport(), f.CellCenter(QStringLiteral("Thu 11:00"))));
    const QRect outline = f.planner->Drag().Outline();
    QVERIFY(!outline.isEmpty());
    const QImage shown = f.planner->viewport()->grab().toImage();
    QCOMPARE(shown.pixelColor(outline.topLeft()), highlight);
    QCOMPARE(shown.pixelColor(outline.bottomRight()), highlight);
    // Cancelling first means the release places nothing and the test ends with no drag under way.
    QTest::keyClick(f.planner, Qt::Key_Escape);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(10, 8));
}

// Each row makes one of the two selection colours equal to that of the slots, so an outline drawn
// in that colour alone would vanish.
void TestDrag::outlineStandsOutFromTheSlotsBeneath_data()
{
    QTest::addColumn<QColor>("highlight");
    QTest::addColumn<QColor>("highlightedText");

    const QColor workingHours(255, 255, 128);
    QTest::newRow("selection in the working hours' colour") << workingHours << QColor(Qt::black);
    QTest::newRow("selection's text in the working hours' colour") << QColor(200, 30, 90) << workingHours;
}

// Slots painted in the selection's colour, or in the colour of its text,
// still show the outline along all of its four sides.
void TestDrag::outlineStandsOutFromTheSlotsBeneath()
{
    QFETCH(QColor, highlight);
    QFETCH(QColor, highlightedText);

    PlannerFixture f;
    QVERIFY(f.ready);
    QPalette palette = f.planner->palette();
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, highlightedText);
    f.planner->setPalette(palette);
    TTaskItem* item = f.AddTask(QStringLiteral("Tue 10:00-Tue 10:30"));
    TPointControl* box = f.BoxIn(item, QStringLiteral("Tue 10:00"));
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 8));
    // Taken after the press but before the drag, so the selected look of the box is already in it
    // and the differences at the outline come from the drag.
    const QImage beneath = f.planner->viewport()->grab().toImage();
    QTest::mouseMove(box, box->mapFrom(f.planner->viewport(), f.CellCenter(QStringLiteral("Thu 11:00"))));
    const QRect outline = f.planner->Drag().Outline();
    QVERIFY(!outline.isEmpty());
    const QImage shown = f.planner->viewport()->grab().toImage();
    QTest::keyClick(f.planner, Qt::Key_Escape);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(10, 8));

    // At every point of a side, away from the corners, some pixel across the
    // side differs from what lay there.
    const auto standsOut = [&](QPoint at, const QPoint& inward) {
        // Looks at four pixels, from the side towards the middle. One that differs is enough, so a
        // line in two colours passes even if one of them matches the slots.
        for (int i = 0; i < 4; ++i, at += inward)
            if (shown.pixelColor(at) != beneath.pixelColor(at))
                return true;
        return false;
    };
    const int left = outline.x(), top = outline.y();
    // The last column and row inside the outline: a left of 100 and a width of 50 give a right of
    // 149.
    const int right = left + outline.width() - 1, bottom = top + outline.height() - 1;
    // As wide as standsOut looks deep. Nearer the corner, a walk inward from the top would run
    // along the left side and pass on its pixels even if the top were missing.
    constexpr int Corner = 4;
    for (int x = left + Corner; x <= right - Corner; ++x) {
        QVERIFY2(standsOut({x, top}, {0, 1}), qPrintable(QStringLiteral("top side at x %1").arg(x)));
        QVERIFY2(standsOut({x, bottom}, {0, -1}), qPrintable(QStringLiteral("bottom side at x %1").arg(x)));
    }
    for (int y = top + Corner; y <= bottom - Corner; ++y) {
        QVERIFY2(standsOut({left, y}, {1, 0}), qPrintable(QStringLiteral("left side at y %1").arg(y)));
        QVERIFY2(standsOut({right, y}, {-1, 0}), qPrintable(QStringLiteral("right side at y %1").arg(y)));
    }
}

void TestDrag::resizeCursorAtTheEdges_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("boxDay");
    // A negative value counts from the bottom of the box, with -1 as its last pixel, so the rows
    // need not know the height.
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("resize");
    const QString task = QStringLiteral("Mon 9:00-Mon 9:45");
    QTest::newRow("top pixel") << task << "Mon 9:00" << 0 << true;
    QTest::newRow("third pixel from the top") << task << "Mon 9:00" << 2 << true;
    QTest::newRow("fourth pixel from the top") << task << "Mon 9:00" << 3 << false;
    QTest::newRow("middle") << task << "Mon 9:00" << 30 << false;
    QTest::newRow("last pixel") << task << "Mon 9:00" << -1 << true;
    QTest::newRow("fourth pixel from the bottom") << task << "Mon 9:00" << -4 << false;
    QTest::newRow("one-row task, bottom") << "Mon 9:00-Mon 9:00" << "Mon 9:00" << -2 << true;
    // A task over several days has one box for each day, but only the first has a start edge and
    // only the last a finish edge; where the task runs on, the edge offers no resize.
    QTest::newRow("a day it runs through, top") << "Mon 9:00-Wed 9:00" << "Tue 9:00" << 0 << false;
    QTest::newRow("its first day, bottom") << "Mon 9:00-Wed 9:00" << "Mon 9:00" << -1 << false;
    QTest::newRow("its last day, bottom") << "Mon 9:00-Wed 9:00" << "Wed 9:00" << -1 << true;
}

void TestDrag::resizeCursorAtTheEdges()
{
    QFETCH(QString, task);
    QFETCH(QString, boxDay);
    QFETCH(int, y);
    QFETCH(bool, resize);
    PlannerFixture f;
    QVERIFY(f.ready);
    TTaskItem* item = f.AddTask(task);
    TPointControl* box = f.BoxIn(item, boxDay);
    QVERIFY(box);
    // For a box 60 pixels high, -4 becomes 56, the fourth pixel from the bottom.
    const QPoint pos(box->width() / 2, y >= 0 ? y : box->height() + y);
    QTest::mouseMove(box, pos);
    // Sent straight to the box with no button down, so the check does not depend on how the
    // platform turns the simulated movement into events.
    QMouseEvent hover(QEvent::MouseMove, pos, box->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box, &hover);
    QCOMPARE(box->cursor().shape(), resize ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

// Days and minutes are added together and minutes may be negative: Mon 9:00 with 2 days and -60
// minutes gives Wed 8:00. Minutes may also carry over midnight in either direction.
void TestDrag::shiftTimeKeepsClockTimes_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("to");
    QTest::newRow("within the day") << "Mon 9:15" << 0 << 45 << "Mon 10:00";
    QTest::newRow("past midnight") << "Mon 23:30" << 0 << 45 << "Tue 0:15";
    QTest::newRow("back before midnight") << "Tue 0:15" << 0 << -30 << "Mon 23:45";
    QTest::newRow("days and minutes") << "Mon 9:00" << 2 << -60 << "Wed 8:00";
}

void TestDrag::shiftTimeKeepsClockTimes()
{
    QFETCH(QString, from);
    QFETCH(int, days);
    QFETCH(int, minutes);
    QFETCH(QString, to);
    DateFormatScope dates;
    // Equal to the time typed in, not merely close to it.
    QCOMPARE(tolmeca::ShiftTime(PlannerFixture::When(from), days, minutes), PlannerFixture::When(to));
}

// The test class is defined in a source file, so the moc output has to be included after it, at
// the end.
TOLMECA_TEST_MAIN(TestDrag)
#include "tst_drag.moc"
