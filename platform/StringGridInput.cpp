/*
 * Turns mouse, keyboard and context-menu events into moves of the current cell and the selection.
 * A left press on a data cell sets m_selecting, pointer moves while it is set drag the current
 * cell along, and the release clears it. Keys and presses meet in MoveCurrent, which clamps the
 * target, selects it and scrolls it into view.
 */
#include "StringGrid.h"

#include "Application.h"
#include "ContextMenu.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>

namespace tolmeca {

void TStringGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    HandleErrors([&] { MouseDown(event->button(), event->modifiers(), pos.x(), pos.y()); });
}

void TStringGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    if (button != Qt::LeftButton)
        return;
    int col = -1, row = -1;
    MouseToCell(x, y, col, row);
    // MouseToCell gives -1 for a miss, which is below any fixed count, so this one test turns away
    // empty space as well as fixed cells.
    if (col < FixedCols() || row < FixedRows())
        return;
    MoveCurrent(col, row, (shift & Qt::ShiftModifier) && m_options.Has(goRangeSelect));
    m_selecting = true;
}

void TStringGrid::CellFromPointClamped(const QPoint& pos, int& col, int& row) const
{
    // Beyond the edges the drag keeps to the nearest shown cell.
    const int x = std::clamp(pos.x(), 0, std::max(0, ClientWidth() - 1));
    const int y = std::clamp(pos.y(), 0, std::max(0, ClientHeight() - 1));
    MouseToCell(x, y, col, row);
    // MouseToCell clears both values on a miss, so the row is looked up again at the left edge.
    // With 5 columns, a point right of the last one on row 3 gives -1, -1, then row 3 from the
    // second lookup, and ends as column 4, row 3.
    if (col < 0) {
        int c = -1, r = -1;
        MouseToCell(0, y, c, r);
        col = ColCount() - 1;
        row = r;
    }
    if (row < 0)
        row = RowCount() - 1;
    col = std::max(col, FixedCols());
    row = std::max(row, FixedRows());
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (m_selecting && (event->buttons() & Qt::LeftButton))
        HandleErrorsLater([&] { DragTo(event->position().toPoint()); });
}

void TStringGrid::DragTo(const QPoint& pos)
{
    // Scrolls before the lookup below, so that the cell is found where it stands afterwards.
    if (pos.y() >= ClientHeight())
        SetTopRow(TopRow() + 1);
    int col = -1, row = -1;
    CellFromPointClamped(pos, col, row);
    // A pointer over the fixed rows has been moved to the first data row, which lies above TopRow
    // once the grid is scrolled. With one fixed row and TopRow 5, row 1 comes back, the grid
    // scrolls to 4 and row 4 is taken.
    if (pos.y() < 0 || (row < TopRow() && row >= FixedRows())) {
        SetTopRow(TopRow() - 1);
        row = TopRow();
    }
    if (!m_options.Has(goRangeSelect)) {
        SetCurrentCell(col, row);
        return;
    }
    MoveCurrent(col, row, true);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_selecting = false;
}

void TStringGrid::MoveCurrent(int col, int row, bool extend)
{
    // Key steps may run past an edge. Select clamps its own copies, so the values are clamped here
    // as well for ScrollIntoView.
    col = std::clamp(col, FixedCols(), ColCount() - 1);
    row = std::clamp(row, FixedRows(), RowCount() - 1);
    if (extend)
        Select(m_anchorCol, m_anchorRow, col, row);
    else
        SetCurrentCell(col, row);
    ScrollIntoView(col, row);
}

void TStringGrid::ScrollIntoView(int col, int row)
{
    SetTopLeft(RowLayout().FirstToShow(row), ColLayout().FirstToShow(col));
}

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    HandleErrors([&] { KeyDown(event); });
}

void TStringGrid::KeyDown(QKeyEvent* event)
{
    const bool extend = (event->modifiers() & Qt::ShiftModifier) && m_options.Has(goRangeSelect);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int page = std::max(1, VisibleDataRows());
    int col = m_col, row = m_row;
    switch (event->key()) {
    case Qt::Key_Left:
        --col;
        break;
    case Qt::Key_Right:
        ++col;
        break;
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_PageUp:
        row -= page;
        // The view moves by as much as the cell, which keeps its place on screen where there is
        // room: with a page of 10, TopRow 21 and row 25 become 11 and 15.
        SetTopRow(TopRow() - page);
        break;
    case Qt::Key_PageDown:
        row += page;
        SetTopRow(TopRow() + page);
        break;
    case Qt::Key_Home:
        if (ctrl)
            row = FixedRows();
        else
            col = FixedCols();
        break;
    case Qt::Key_End:
        if (ctrl)
            row = RowCount() - 1;
        else
            col = ColCount() - 1;
        break;
    case Qt::Key_F10:
        if (event->modifiers() == Qt::ShiftModifier) {
            // The other key for the context menu, which the menu key opens.
            const QPoint pos = KeyboardMenuPoint();
            QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, pos, viewport()->mapToGlobal(pos));
            // sendEvent returns after the event has been handled, so the event may live on the
            // stack.
            QCoreApplication::sendEvent(this, &menuEvent);
            event->accept();
            return;
        }
        QAbstractScrollArea::keyPressEvent(event);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    MoveCurrent(col, row, extend);
    event->accept();
}

void TStringGrid::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_popupMenu) {
        QAbstractScrollArea::contextMenuEvent(event);
        return;
    }
    // From the keyboard the menu belongs to the current cell, wherever the
    // pointer is.
    const QPoint pos = event->reason() == QContextMenuEvent::Keyboard ? viewport()->mapToGlobal(KeyboardMenuPoint())
                                                                      : event->globalPos();
    PopupContextMenu(*m_popupMenu, pos, event->reason());
    event->accept();
}

QPoint TStringGrid::KeyboardMenuPoint() const
{
    const QRect cell = CellRect(m_col, m_row);
    if (!cell.isEmpty())
        return cell.center();
    // A current cell that is scrolled out of view has an empty rectangle; the menu then opens at
    // the corner where the fixed rows and columns end.
    return QPoint(ColLayout().FixedEnd(), RowLayout().FixedEnd());
}

void TStringGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Only the current cell shows the focus, never a fixed one.
    viewport()->update();
}

void TStringGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace tolmeca
