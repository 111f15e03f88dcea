#include "StringGrid.h"

#include "Application.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>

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
    if (col < m_fixedCols || row < m_fixedRows)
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
    if (col < 0) {
        int c = -1, r = -1;
        MouseToCell(0, y, c, r);
        col = m_colCount - 1;
        row = r;
    }
    if (row < 0)
        row = m_rowCount - 1;
    col = std::max(col, m_fixedCols);
    row = std::max(row, m_fixedRows);
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (m_selecting && (event->buttons() & Qt::LeftButton))
        HandleErrors([&] { DragTo(event->position().toPoint()); });
}

void TStringGrid::DragTo(const QPoint& pos)
{
    if (pos.y() >= ClientHeight())
        SetTopRow(m_topRow + 1);
    int col = -1, row = -1;
    CellFromPointClamped(pos, col, row);
    if (pos.y() < 0 || (row < m_topRow && row >= m_fixedRows)) {
        SetTopRow(m_topRow - 1);
        row = m_topRow;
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
    col = std::clamp(col, m_fixedCols, m_colCount - 1);
    row = std::clamp(row, m_fixedRows, m_rowCount - 1);
    if (extend) {
        const int anchorCol = m_anchorCol, anchorRow = m_anchorRow;
        SetSelection({anchorCol, anchorRow, col, row});
        // SetSelection takes its left-top as the anchor; the drag keeps its own.
        m_anchorCol = anchorCol;
        m_anchorRow = anchorRow;
        m_col = col;
        m_row = row;
    } else {
        SetCurrentCell(col, row);
    }
    ScrollIntoView(col, row);
}

void TStringGrid::ScrollIntoView(int col, int row)
{
    int top = m_topRow;
    if (row >= m_fixedRows && row < top)
        top = row;
    else if (row > m_topRow + VisibleDataRows() - 1)
        top = row - std::max(1, VisibleDataRows()) + 1;
    int left = m_leftCol;
    if (col >= m_fixedCols && col < left)
        left = col;
    else if (col > m_leftCol && CellRect(col, m_fixedRows).right() + 1 > ClientWidth())
        left = col;
    SetTopLeft(top, left);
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
        SetTopRow(m_topRow - page);
        break;
    case Qt::Key_PageDown:
        row += page;
        SetTopRow(m_topRow + page);
        break;
    case Qt::Key_Home:
        if (ctrl)
            row = m_fixedRows;
        else
            col = m_fixedCols;
        break;
    case Qt::Key_End:
        if (ctrl)
            row = m_rowCount - 1;
        else
            col = m_colCount - 1;
        break;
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
    m_popupMenu->popup(event->globalPos());
    event->accept();
}

void TStringGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TStringGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
