/*
 * Drives a shown TStringGrid with mouse, key, wheel and scroll bar input and compares its
 * selection, current cell, top row and counts with expected values. init builds a fresh grid of 6
 * columns and 40 rows, one of each fixed, before each test and each data row; cleanup then fails
 * the test if a message was recorded. Pixel positions come from Centre and PastLastColumn, which
 * rely on the cell sizes init sets, so the two have to change together. A function ending in _data
 * fills the table that the test of the same name fetches by column name.
 */
#include "Exceptions.h"
#include "MessageRecorder.h"
#include "StringGrid.h"
#include "TestMain.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <limits>
#include <memory>

using namespace tolmeca;

// Makes the type known to Qt's meta-type system, which a test data column such as "selection"
// needs.
Q_DECLARE_METATYPE(TGridRect)

char* toString(const TGridRect& r)
{
    // QTest::toString allocates the text, and the caller has to delete[] it. TGridRect{1, 1, 3, 4}
    // gives "{1,1 .. 3,4}": column and row of the top left cell, then of the bottom right one.
    return QTest::toString(QStringLiteral("{%1,%2 .. %3,%4}").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom));
}

namespace {

constexpr int ColWidth = 40;
constexpr int RowHeight = 20;
// The line adds to the pitch of the cells: columns start 41 pixels apart and rows 21.
constexpr int Line = 1;
// Columns 0 to 5 take 6 * 41 = 246 pixels, so they fit the 400 pixel wide grid without sideways
// scrolling, as Centre requires.
constexpr int Cols = 6;
// 40 rows need 840 pixels in a grid 240 high, so there is plenty to scroll.
constexpr int Rows = 40;

// The middle of a cell in viewport pixels while the grid is not scrolled
// sideways; data rows count from the top row, as on screen.
QPoint Centre(int col, int row, int topRow = 1)
{
    // The header row does not scroll, so row 0 keeps its place. A data row moves up with the top
    // row: row 5 under top row 3 is shown in place 3, at y = 3 * 21 + 10 = 73.
    const int shownRow = row < 1 ? row : 1 + row - topRow;
    return {col * (ColWidth + Line) + ColWidth / 2, shownRow * (RowHeight + Line) + RowHeight / 2};
}

// Right of the last column, where there is no cell.
QPoint PastLastColumn(int row)
{
    // The last column ends before x = 246, so x = 276 hits no cell, while y still matches the
    // given row.
    return {Cols * (ColWidth + Line) + 30, Centre(0, row).y()};
}

// Counts the events of one type a widget gets.
class EventCounter : public QObject
{
public:
    // Watches the widget without owning it; Qt drops the filter when the counter is destroyed.
    EventCounter(QWidget* widget, QEvent::Type type) : m_type(type) { widget->installEventFilter(this); }
    int Count() const { return m_count; }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++m_count;
        // Returning false lets the event go on to the widget, so counting does not change what the
        // grid does.
        return false;
    }

private:
    QEvent::Type m_type;
    int m_count = 0;
};

} // namespace

// The grid and the recorder live from init to cleanup, so no test sees the cells, selection or
// scrolling left by another.
class TestStringGrid : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dragSelectsDataCells_data();
    void dragSelectsDataCells();
    void pressOutsideDataCellsSelectsNothing_data();
    void pressOutsideDataCellsSelectsNothing();
    void keysMoveAndExtend_data();
    void keysMoveAndExtend();
    void wheelScrollsWholeRows();
    void inputOnTheHeaderReachesTheGridOnce();
    void scrollBarMovesTopRow();
    void refusedFixedCountLeavesGridAsItWas_data();
    void refusedFixedCountLeavesGridAsItWas();
    void shrinkingKeepsFixedAndCurrentInRange();
    void shrinkingDropsTheTextOfCellsOutside();
    void clampingKeepsTheAnchor();
    void tooLargeACountIsRefused();
    void keysScrollTheCurrentCellIntoView_data();
    void keysScrollTheCurrentCellIntoView();

private:
    void Drag(QPoint from, QPoint to);
    void Wheel(int angle);

    // Errors reaching the message loop are recorded, never shown in a box.
    std::unique_ptr<MessageRecorder> m_messages;
    // Declared after the recorder, so it is destroyed first even if cleanup has not run.
    std::unique_ptr<TStringGrid> m_grid;
    // Calls of OnTopLeftChanged since init ended. Tests compare it to see that a move of the top
    // row is reported once and a refused move not at all.
    int m_topLeftChanges = 0;
};

void TestStringGrid::init()
{
    m_messages = std::make_unique<MessageRecorder>();
    m_grid = std::make_unique<TStringGrid>();
    TStringGrid& g = *m_grid;
    g.SetColCount(Cols);
    g.SetRowCount(Rows);
    g.SetFixedCols(1);
    g.SetFixedRows(1);
    g.SetDefaultColWidth(ColWidth);
    g.SetDefaultRowHeight(RowHeight);
    g.SetGridLineWidth(Line);
    // goRangeSelect lets a drag or Shift with an arrow select more than one cell; the "without
    // range select" row takes it out again.
    g.SetOptions(TGridOptions{}.With(goRangeSelect).With(goVertLine).With(goHorzLine));
    g.resize(400, 240);
    g.show();
    // Client size and scroll range can be relied on only once the window is up. If a check fails
    // here, Qt Test skips the test function itself.
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // Makes sure that x = 276 lies inside the viewport; otherwise the "past the last column"
    // positions would test nothing.
    QVERIFY(g.ClientWidth() > PastLastColumn(0).x());
    // Reset before the handler is set, so changes made while setting up are not counted.
    m_topLeftChanges = 0;
    g.OnTopLeftChanged = [this](TStringGrid*) { ++m_topLeftChanges; };
}

void TestStringGrid::cleanup()
{
    // The grid goes first, while the recorder still listens, so a message sent during its
    // destruction is caught too.
    m_grid.reset();
    const QStringList messages = m_messages->Texts();
    // Released before the check, because a failing QVERIFY2 returns at once and would skip
    // anything after it.
    m_messages.reset();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
}

void TestStringGrid::Drag(QPoint from, QPoint to)
{
    QWidget* viewport = m_grid->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // A stop halfway makes the drag pass through cells between its ends, as a real one does: from
    // column 1 at x = 61 to column 3 at x = 143 it stops at x = 102, in column 2.
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

void TestStringGrid::Wheel(int angle)
{
    const QPoint pos = Centre(2, 3);
    // The pixel delta stays empty, so only the angle counts. One notch of a usual wheel is 120;
    // negative values scroll down.
    QWheelEvent event(pos, m_grid->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent returns after the event was handled, so callers can check TopRow straight away.
    QCoreApplication::sendEvent(m_grid->viewport(), &event);
}

void TestStringGrid::dragSelectsDataCells_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("rangeSelect");
    QTest::addColumn<TGridRect>("selection");
    QTest::addColumn<QPoint>("current");

    QTest::newRow("down and right") << Centre(1, 1) << Centre(3, 4) << true << TGridRect{1, 1, 3, 4} << QPoint(3, 4);
    // The selection is kept in order, left before right and top before bottom, while the current
    // cell is where the drag ended.
    QTest::newRow("up and left") << Centre(4, 6) << Centre(2, 2) << true << TGridRect{2, 2, 4, 6} << QPoint(2, 2);
    QTest::newRow("one cell") << Centre(2, 3) << Centre(2, 3) << true << TGridRect{2, 3, 2, 3} << QPoint(2, 3);
    // Fixed cells are never selected: a drag ending in column 0 is held at column 1, the first
    // data column, and still follows the row to 5.
    QTest::newRow("into the fixed column") << Centre(3, 3) << Centre(0, 5) << true << TGridRect{1, 3, 3, 5}
                                           << QPoint(1, 5);
    QTest::newRow("into the header row") << Centre(2, 4) << Centre(2, 0) << true << TGridRect{2, 1, 2, 4}
                                         << QPoint(2, 1);
    // Where no cell lies under the pointer, the nearest column is taken, here 5.
    QTest::newRow("past the last column") << Centre(2, 2) << PastLastColumn(4) << true << TGridRect{2, 2, 5, 4}
                                          << QPoint(5, 4);
    // Without ranges the one selected cell follows the pointer, so the starting cell (1, 1) is
    // left behind.
    QTest::newRow("without range select") << Centre(1, 1) << Centre(3, 4) << false << TGridRect{3, 4, 3, 4}
                                          << QPoint(3, 4);
}

void TestStringGrid::dragSelectsDataCells()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, rangeSelect);
    QFETCH(TGridRect, selection);
    QFETCH(QPoint, current);

    if (!rangeSelect)
        m_grid->SetOptions(m_grid->Options().Without(goRangeSelect));
    Drag(from, to);
    QCOMPARE(m_grid->Selection(), selection);
    // A QPoint holds a cell as column and row, so both are compared in one step.
    QCOMPARE(QPoint(m_grid->Col(), m_grid->Row()), current);
}

void TestStringGrid::pressOutsideDataCellsSelectsNothing_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<Qt::MouseButton>("button");

    QTest::newRow("top-left corner") << Centre(0, 0) << Qt::LeftButton;
    QTest::newRow("header cell") << Centre(3, 0) << Qt::LeftButton;
    QTest::newRow("fixed column") << Centre(0, 4) << Qt::LeftButton;
    QTest::newRow("no cell") << PastLastColumn(4) << Qt::LeftButton;
    // A data cell is under the pointer here, so this row shows that the button matters and not
    // just the place.
    QTest::newRow("right button on a data cell") << Centre(4, 5) << Qt::RightButton;
}

void TestStringGrid::pressOutsideDataCellsSelectsNothing()
{
    QFETCH(QPoint, pos);
    QFETCH(Qt::MouseButton, button);

    // A known cell away from every tested position, so an unwanted selection shows up.
    m_grid->SetCurrentCell(2, 2);
    // Dragging on from such a press must not start a selection either.
    QWidget* viewport = m_grid->viewport();
    QTest::mousePress(viewport, button, {}, pos);
    QTest::mouseMove(viewport, Centre(4, 6));
    QTest::mouseRelease(viewport, button, {}, Centre(4, 6));
    // The parentheses are needed: a macro would split its arguments at the commas inside the
    // braces.
    QCOMPARE(m_grid->Selection(), (TGridRect{2, 2, 2, 2}));
    QCOMPARE(QPoint(m_grid->Col(), m_grid->Row()), QPoint(2, 2));
}

void TestStringGrid::keysMoveAndExtend_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<TGridRect>("selection");
    QTest::addColumn<QPoint>("current");

    // Packs key and modifiers into one int, so a list of key presses fits a test column; the test
    // unpacks it with fromCombined.
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) { return QKeyCombination(m, k).toCombined(); };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;

    QTest::newRow("Shift+Right") << QPoint(2, 3) << QList<int>{key(Qt::Key_Right, shift)} << TGridRect{2, 3, 3, 3}
                                 << QPoint(3, 3);
    QTest::newRow("Shift+Down twice") << QPoint(2, 3) << QList<int>{key(Qt::Key_Down, shift), key(Qt::Key_Down, shift)}
                                      << TGridRect{2, 3, 2, 5} << QPoint(2, 5);
    // From anchor 3 the current column goes 2, 1, 2, 3, 4. The range shrinks back to the anchor
    // and grows on its other side, ending as 3 to 4.
    QTest::newRow("back across the anchor")
        << QPoint(3, 3)
        << QList<int>{key(Qt::Key_Left, shift), key(Qt::Key_Left, shift), key(Qt::Key_Right, shift),
                      key(Qt::Key_Right, shift), key(Qt::Key_Right, shift)}
        << TGridRect{3, 3, 4, 3} << QPoint(4, 3);
    QTest::newRow("Shift+Left stops at the fixed column") << QPoint(1, 3) << QList<int>{key(Qt::Key_Left, shift)}
                                                          << TGridRect{1, 3, 1, 3} << QPoint(1, 3);
    QTest::newRow("Up stops at the header row") << QPoint(2, 1) << QList<int>{key(Qt::Key_Up)}
                                                << TGridRect{2, 1, 2, 1} << QPoint(2, 1);
    // Shift moves the current cell to (3, 3) and (3, 4). The plain arrow goes on from there, not
    // from the anchor, and leaves just (4, 4) selected.
    QTest::newRow("plain arrow collapses the range")
        << QPoint(2, 3) << QList<int>{key(Qt::Key_Right, shift), key(Qt::Key_Down, shift), key(Qt::Key_Right)}
        << TGridRect{4, 4, 4, 4} << QPoint(4, 4);
    QTest::newRow("Home") << QPoint(4, 3) << QList<int>{key(Qt::Key_Home)} << TGridRect{1, 3, 1, 3} << QPoint(1, 3);
    QTest::newRow("Shift+End") << QPoint(2, 3) << QList<int>{key(Qt::Key_End, shift)} << TGridRect{2, 3, 5, 3}
                               << QPoint(5, 3);
    // Ctrl+End changes the row only: the column stays 2 and the row becomes 39.
    QTest::newRow("Ctrl+End scrolls to the last row")
        << QPoint(2, 3) << QList<int>{key(Qt::Key_End, Qt::ControlModifier)} << TGridRect{2, Rows - 1, 2, Rows - 1}
        << QPoint(2, Rows - 1);
    // Round brackets make a list of 12 equal keys; braces would make a list of two numbers. Twelve
    // steps from row 8 end at row 20.
    QTest::newRow("Down past the bottom edge scrolls")
        << QPoint(2, 8) << QList<int>(12, key(Qt::Key_Down)) << TGridRect{2, 20, 2, 20} << QPoint(2, 20);
}

void TestStringGrid::keysMoveAndExtend()
{
    QFETCH(QPoint, start);
    QFETCH(QList<int>, keys);
    QFETCH(TGridRect, selection);
    QFETCH(QPoint, current);

    m_grid->SetCurrentCell(start.x(), start.y());
    for (int k : keys) {
        const QKeyCombination combination = QKeyCombination::fromCombined(k);
        QTest::keyClick(m_grid.get(), combination.key(), combination.keyboardModifiers());
    }
    QCOMPARE(m_grid->Selection(), selection);
    QCOMPARE(QPoint(m_grid->Col(), m_grid->Row()), current);
    // The current cell is scrolled fully into view.
    const int bottom = Centre(current.x(), current.y(), m_grid->TopRow()).y() + RowHeight / 2;
    // Needed beside the check of the bottom edge, which a row hidden above the top row would pass
    // as well.
    QVERIFY(m_grid->Row() >= m_grid->TopRow());
    QVERIFY2(bottom <= m_grid->ClientHeight(), qPrintable(QString::number(m_grid->TopRow())));
}

void TestStringGrid::wheelScrollsWholeRows()
{
    const int lines = QApplication::wheelScrollLines();
    // With no lines per notch, the wheel would have nothing to move and the counts below would not
    // hold.
    QVERIFY(lines >= 1);

    Wheel(-120);
    QCOMPARE(m_grid->TopRow(), 1 + lines);
    // One notch moves several rows at once but is reported as a single change.
    QCOMPARE(m_topLeftChanges, 1);
    // The row under the header is now the top row, and a click there picks it.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, Centre(2, m_grid->TopRow(), m_grid->TopRow()));
    QCOMPARE(m_grid->Row(), 1 + lines);

    Wheel(120);
    QCOMPARE(m_grid->TopRow(), 1);
    QCOMPARE(m_topLeftChanges, 2);

    // Already at the first data row, so a further notch up changes nothing and reports nothing.
    Wheel(120);
    QCOMPARE(m_grid->TopRow(), 1);
    QCOMPARE(m_topLeftChanges, 2);

    // Far down the wheel stops where the last row is the last one shown, in full.
    for (int i = 0; i < Rows; ++i)
        Wheel(-120);
    QCOMPARE(m_grid->TopRow(), m_grid->MaxTopRow());
    const int lastBottom = Centre(0, Rows - 1, m_grid->TopRow()).y() + RowHeight / 2;
    QVERIFY(lastBottom <= m_grid->ClientHeight());
    // One more row would not fit below the last one, so the grid did not scroll further than it
    // had to.
    QVERIFY(lastBottom + Line + RowHeight > m_grid->ClientHeight());
}

void TestStringGrid::inputOnTheHeaderReachesTheGridOnce()
{
    // The header row stands on a widget of its own over the scrolled pixels;
    // what the pointer does there reaches the grid as anywhere else, once.
    QWidget* viewport = m_grid->viewport();
    QWidget* header = viewport->childAt(Centre(3, 0));
    // childAt returns null when no child widget covers the place.
    QVERIFY(header);
    QCOMPARE(header, m_grid->FixedRowsArea());
    // The counter sits on the viewport although the click goes to the header, so it sees what is
    // passed on: 0 would mean lost and 2 handled twice.
    const EventCounter doubleClicks(viewport, QEvent::MouseButtonDblClick);
    QTest::mouseDClick(header, Qt::LeftButton, {}, Centre(3, 0));
    QCOMPARE(doubleClicks.Count(), 1);

    m_grid->SetCurrentCell(2, 2);
    QTest::mousePress(header, Qt::LeftButton, {}, Centre(3, 0));
    QTest::mouseMove(header, Centre(4, 0));
    QTest::mouseRelease(header, Qt::LeftButton, {}, Centre(4, 0));
    QCOMPARE(m_grid->Selection(), (TGridRect{2, 2, 2, 2}));
    // A drag from the header into the data cells selects none either.
    QTest::mousePress(header, Qt::LeftButton, {}, Centre(3, 0));
    // The position is below the header row but still sent to the header, as for a mouse held by
    // the widget it was pressed on.
    QTest::mouseMove(header, Centre(4, 3));
    QTest::mouseRelease(header, Qt::LeftButton, {}, Centre(4, 3));
    QCOMPARE(m_grid->Selection(), (TGridRect{2, 2, 2, 2}));
}

void TestStringGrid::scrollBarMovesTopRow()
{
    QScrollBar* bar = m_grid->verticalScrollBar();
    QVERIFY(bar->isVisible());
    // The bar counts from 0 and TopRow from the first row that scrolls, so the bar's value is
    // TopRow less the fixed rows.
    QCOMPARE(bar->maximum(), m_grid->MaxTopRow() - m_grid->FixedRows());

    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(m_grid->TopRow(), 2);
    QCOMPARE(m_topLeftChanges, 1);

    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(m_grid->TopRow(), 2 + bar->pageStep());
    QCOMPARE(m_topLeftChanges, 2);

    bar->setValue(bar->maximum());
    QCOMPARE(m_grid->TopRow(), m_grid->MaxTopRow());
    QCOMPARE(m_topLeftChanges, 3);

    // Moving TopRow by code moves the bar back with it.
    m_grid->SetTopRow(5);
    // Top row 5 less one fixed row.
    QCOMPARE(bar->value(), 4);
    QCOMPARE(m_topLeftChanges, 4);
}

void TestStringGrid::refusedFixedCountLeavesGridAsItWas_data()
{
    QTest::addColumn<bool>("columns");
    QTest::addColumn<int>("value");

    // At least one column has to stay unfixed, so a fixed count equal to the column count is the
    // smallest one refused.
    QTest::newRow("fixed columns = column count") << true << Cols;
    QTest::newRow("fixed columns above column count") << true << Cols + 1;
    QTest::newRow("negative fixed columns") << true << -1;
    QTest::newRow("fixed rows = row count") << false << Rows;
    QTest::newRow("negative fixed rows") << false << -1;
}

void TestStringGrid::refusedFixedCountLeavesGridAsItWas()
{
    QFETCH(bool, columns);
    QFETCH(int, value);

    // A range of several cells, so that a refused call which collapsed or moved the selection
    // would be noticed.
    m_grid->SetSelection({2, 3, 4, 5});
    const TGridRect selection = m_grid->Selection();
    if (columns)
        QVERIFY_THROWS_EXCEPTION(Exception, m_grid->SetFixedCols(value));
    else
        QVERIFY_THROWS_EXCEPTION(Exception, m_grid->SetFixedRows(value));
    QCOMPARE(m_grid->FixedCols(), 1);
    QCOMPARE(m_grid->FixedRows(), 1);
    QCOMPARE(m_grid->ColCount(), Cols);
    QCOMPARE(m_grid->RowCount(), Rows);
    QCOMPARE(m_grid->Selection(), selection);
}

void TestStringGrid::shrinkingKeepsFixedAndCurrentInRange()
{
    m_grid->SetCurrentCell(5, 30);
    // Puts the top row past the new end too, so both it and the current row have to be pulled
    // back.
    m_grid->SetTopRow(25);

    m_grid->SetRowCount(4);
    // Four rows are numbered 0 to 3, so current row 30 becomes 3, and all of them fit below top
    // row 1.
    QCOMPARE(m_grid->Row(), 3);
    QCOMPARE(m_grid->TopRow(), 1);

    m_grid->SetColCount(3);
    QCOMPARE(m_grid->Col(), 2);
    QCOMPARE(m_grid->FixedCols(), 1);

    // Down to one column there is nothing left to keep fixed.
    m_grid->SetColCount(1);
    QCOMPARE(m_grid->FixedCols(), 0);
    QCOMPARE(m_grid->Col(), 0);
    m_grid->SetRowCount(1);
    QCOMPARE(m_grid->FixedRows(), 0);
    QCOMPARE(m_grid->Row(), 0);
}

void TestStringGrid::shrinkingDropsTheTextOfCellsOutside()
{
    // Column 5 is lost when the columns shrink to 3, row 30 when the rows shrink to 10; cell (1,
    // 1) is inside both limits.
    m_grid->SetCells(5, 0, QStringLiteral("header"));
    m_grid->SetCells(2, 30, QStringLiteral("slot"));
    m_grid->SetCells(1, 1, QStringLiteral("kept"));
    m_grid->SetColCount(3);
    m_grid->SetRowCount(10);
    // Growing back shows whether the text was really dropped or only hidden.
    m_grid->SetColCount(Cols);
    m_grid->SetRowCount(Rows);
    QCOMPARE(m_grid->Cells(5, 0), QString());
    QCOMPARE(m_grid->Cells(2, 30), QString());
    QCOMPARE(m_grid->Cells(1, 1), QStringLiteral("kept"));
    // Outside the grid there is no cell to write.
    m_grid->SetCells(Cols, 1, QStringLiteral("beyond"));
    m_grid->SetCells(1, -1, QStringLiteral("before"));
    QCOMPARE(m_grid->Cells(Cols, 1), QString());
    QCOMPARE(m_grid->Cells(1, -1), QString());
}

void TestStringGrid::clampingKeepsTheAnchor()
{
    // Selected upwards from row 30 to row 20: the anchor is the bottom corner.
    m_grid->SetCurrentCell(3, 30);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(m_grid.get(), Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(m_grid->Selection(), (TGridRect{3, 20, 3, 30}));

    // The last row is now 25, so the anchor moves from 30 to 25 and the current row 20 stays.
    m_grid->SetRowCount(26);
    QCOMPARE(m_grid->Selection(), (TGridRect{3, 20, 3, 25}));
    QCOMPARE(m_grid->Row(), 20);
    // Shift+Down still moves the current corner, the top one.
    QTest::keyClick(m_grid.get(), Qt::Key_Down, Qt::ShiftModifier);
    // Had clamping swapped the two ends, the bottom edge would have moved instead of the top one.
    QCOMPARE(m_grid->Selection(), (TGridRect{3, 21, 3, 25}));
    QCOMPARE(m_grid->Row(), 21);
}

void TestStringGrid::tooLargeACountIsRefused()
{
    m_grid->SetCells(2, 2, QStringLiteral("kept"));
    QVERIFY_THROWS_EXCEPTION(Exception, m_grid->SetColCount(std::numeric_limits<int>::max()));
    // The first count above the limit, next to the far larger one tried for the columns.
    QVERIFY_THROWS_EXCEPTION(Exception, m_grid->SetRowCount(TGridAxis::MaxCount + 1));
    QCOMPARE(m_grid->ColCount(), Cols);
    QCOMPARE(m_grid->RowCount(), Rows);
    QCOMPARE(m_grid->Cells(2, 2), QStringLiteral("kept"));
}

void TestStringGrid::keysScrollTheCurrentCellIntoView_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("col");
    // Where the new current column stands among the scrolled columns shown:
    // first or last.
    QTest::addColumn<bool>("shownLast");

    QTest::newRow("End shows the last column") << int(Qt::Key_End) << 19 << true;
    QTest::newRow("Home from the end shows the first") << int(Qt::Key_Home) << 1 << false;
    QTest::newRow("Right past the edge scrolls one column") << int(Qt::Key_Right) << 10 << true;
    QTest::newRow("Left before the first shown scrolls back") << int(Qt::Key_Left) << 9 << false;
}

void TestStringGrid::keysScrollTheCurrentCellIntoView()
{
    QFETCH(int, key);
    QFETCH(int, col);
    QFETCH(bool, shownLast);

    // 20 columns of 40 pixels, far more than 400 pixels show.
    m_grid->SetColCount(20);
    m_grid->resize(400, 240);
    // Whole columns that fit beside the fixed one. The last needs no line after it, so one Line is
    // given back: a client width of 400 gives (400 - 41 + 1) / 41 = 8.
    const int whole = (m_grid->ClientWidth() - (ColWidth + Line) + Line) / (ColWidth + Line);
    // Keeps column 10 out of view while column 1 is the first shown, and makes End scroll past
    // column 10, so the Right and Left rows really have to scroll.
    QVERIFY(whole < 10);
    // Each case brings the grid to where its key must scroll; End needs none and starts from the
    // fresh grid.
    switch (key) {
    case Qt::Key_Home:
        QTest::keyClick(m_grid.get(), Qt::Key_End);
        break;
    case Qt::Key_Right:
        m_grid->SetCurrentCell(9, 2);
        break;
    case Qt::Key_Left:
        QTest::keyClick(m_grid.get(), Qt::Key_End);
        m_grid->SetCurrentCell(10, 2);
        break;
    }
    QTest::keyClick(m_grid.get(), static_cast<Qt::Key>(key));
    QCOMPARE(m_grid->Col(), col);
    // With 8 whole columns, End on column 19 expects 19 - 8 + 1 = 12 as the first one, so 12 to 19
    // are shown.
    QCOMPARE(m_grid->LeftCol(), shownLast ? col - whole + 1 : col);
    const QRect cell = m_grid->CellRect(col, 2);
    QVERIFY(!cell.isEmpty());
    // Left plus width is used because QRect::right() is one pixel less than the true edge.
    QVERIFY(cell.left() + cell.width() <= m_grid->ClientWidth());
}

// The class has Q_OBJECT in a .cpp, so its moc output is included below it.
TOLMECA_TEST_MAIN(TestStringGrid)
#include "tst_stringgrid.moc"
