#include "StringGrid.h"

#include "Application.h"
#include "Canvas.h"
#include "Colors.h"
#include "Exceptions.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>

namespace {

quint64 CellKey(int col, int row)
{
    return (static_cast<quint64>(static_cast<quint32>(col)) << 32) | static_cast<quint32>(row);
}

} // namespace

TStringGrid::TStringGrid(QWidget* parent) : QAbstractScrollArea(parent)
{
    m_fixedColor = clBtnFace(this);
    ResizeSizes();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    SetColor(m_color);
    UpdateScrollBars();
}

TStringGrid::~TStringGrid() = default;

void TStringGrid::ResizeSizes()
{
    m_colWidths.resize(static_cast<size_t>(m_colCount), m_defaultColWidth);
    m_rowHeights.resize(static_cast<size_t>(m_rowCount), m_defaultRowHeight);
}

void TStringGrid::SetColCount(int value)
{
    value = std::max(value, 1);
    if (value == m_colCount)
        return;
    m_colCount = value;
    if (m_fixedCols >= m_colCount)
        m_fixedCols = m_colCount - 1;
    ResizeSizes();
    ClampCurrentCell();
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::SetRowCount(int value)
{
    value = std::max(value, 1);
    if (value == m_rowCount)
        return;
    m_rowCount = value;
    if (m_fixedRows >= m_rowCount)
        m_fixedRows = m_rowCount - 1;
    ResizeSizes();
    ClampCurrentCell();
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::SetFixedCols(int value)
{
    if (value < 0 || value >= m_colCount)
        throw Exception(QStringLiteral("Fixed column count must be less than column count"));
    m_fixedCols = value;
    ClampCurrentCell();
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::SetFixedRows(int value)
{
    if (value < 0 || value >= m_rowCount)
        throw Exception(QStringLiteral("Fixed row count must be less than row count"));
    m_fixedRows = value;
    ClampCurrentCell();
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::SetDefaultColWidth(int value)
{
    m_defaultColWidth = value;
    std::fill(m_colWidths.begin(), m_colWidths.end(), value);
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::SetDefaultRowHeight(int value)
{
    m_defaultRowHeight = value;
    std::fill(m_rowHeights.begin(), m_rowHeights.end(), value);
    UpdateScrollBars();
    viewport()->update();
}

int TStringGrid::ColWidths(int index) const
{
    if (index < 0 || index >= m_colCount)
        return m_defaultColWidth;
    return m_colWidths[static_cast<size_t>(index)];
}

void TStringGrid::SetColWidths(int index, int value)
{
    if (index < 0 || index >= m_colCount || m_colWidths[static_cast<size_t>(index)] == value)
        return;
    m_colWidths[static_cast<size_t>(index)] = value;
    UpdateScrollBars();
    viewport()->update();
}

int TStringGrid::RowHeights(int index) const
{
    if (index < 0 || index >= m_rowCount)
        return m_defaultRowHeight;
    return m_rowHeights[static_cast<size_t>(index)];
}

void TStringGrid::SetRowHeights(int index, int value)
{
    if (index < 0 || index >= m_rowCount || m_rowHeights[static_cast<size_t>(index)] == value)
        return;
    m_rowHeights[static_cast<size_t>(index)] = value;
    UpdateScrollBars();
    viewport()->update();
}

QString TStringGrid::Cells(int col, int row) const
{
    return m_cells.value(CellKey(col, row));
}

void TStringGrid::SetCells(int col, int row, const QString& text)
{
    if (text.isEmpty())
        m_cells.remove(CellKey(col, row));
    else
        m_cells.insert(CellKey(col, row), text);
    viewport()->update();
}

void TStringGrid::SetGridLineWidth(int value)
{
    m_gridLineWidth = std::max(value, 0);
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::SetOptions(TGridOptions value)
{
    m_options = value;
    viewport()->update();
}

void TStringGrid::SetSelection(const TGridRect& value)
{
    const int firstCol = m_fixedCols, lastCol = m_colCount - 1;
    const int firstRow = m_fixedRows, lastRow = m_rowCount - 1;
    TGridRect r{std::clamp(std::min(value.Left, value.Right), firstCol, lastCol),
                std::clamp(std::min(value.Top, value.Bottom), firstRow, lastRow),
                std::clamp(std::max(value.Left, value.Right), firstCol, lastCol),
                std::clamp(std::max(value.Top, value.Bottom), firstRow, lastRow)};
    if (!m_options.Has(goRangeSelect))
        r.Right = r.Left, r.Bottom = r.Top;
    m_selection = r;
    m_anchorCol = r.Left;
    m_anchorRow = r.Top;
    m_col = r.Right;
    m_row = r.Bottom;
    viewport()->update();
}

void TStringGrid::SetCurrentCell(int col, int row)
{
    SetSelection({col, row, col, row});
}

void TStringGrid::ClampCurrentCell()
{
    const TGridRect old = m_selection;
    const int anchorCol = m_anchorCol, anchorRow = m_anchorRow, col = m_col, row = m_row;
    SetSelection({anchorCol, anchorRow, col, row});
    if (!(old == m_selection))
        viewport()->update();
    SetTopLeft(m_topRow, m_leftCol);
}

int TStringGrid::MaxTopRow() const
{
    int fixed = 0;
    for (int i = 0; i < m_fixedRows; ++i)
        fixed += RowHeights(i) + m_gridLineWidth;
    const int room = ClientHeight() - fixed;
    int used = 0;
    int row = m_rowCount - 1;
    while (row >= m_fixedRows) {
        used += RowHeights(row) + m_gridLineWidth;
        if (used > room + m_gridLineWidth)
            return std::min(row + 1, m_rowCount - 1);
        --row;
    }
    return m_fixedRows;
}

int TStringGrid::MaxLeftCol() const
{
    int fixed = 0;
    for (int i = 0; i < m_fixedCols; ++i)
        fixed += ColWidths(i) + m_gridLineWidth;
    const int room = ClientWidth() - fixed;
    int used = 0;
    int col = m_colCount - 1;
    while (col >= m_fixedCols) {
        used += ColWidths(col) + m_gridLineWidth;
        if (used > room + m_gridLineWidth)
            return std::min(col + 1, m_colCount - 1);
        --col;
    }
    return m_fixedCols;
}

void TStringGrid::SetTopRow(int value)
{
    SetTopLeft(value, m_leftCol);
}

void TStringGrid::SetLeftCol(int value)
{
    SetTopLeft(m_topRow, value);
}

void TStringGrid::SetTopLeft(int topRow, int leftCol)
{
    topRow = std::clamp(topRow, m_fixedRows, std::max(m_fixedRows, MaxTopRow()));
    leftCol = std::clamp(leftCol, m_fixedCols, std::max(m_fixedCols, MaxLeftCol()));
    if (topRow == m_topRow && leftCol == m_leftCol)
        return;
    const int oldTopRow = m_topRow;
    const bool rowsOnly = leftCol == m_leftCol;
    m_topRow = topRow;
    m_leftCol = leftCol;
    UpdateScrollBars();
    if (rowsOnly)
        ScrollRows(oldTopRow, topRow);
    else
        viewport()->update();
    TopLeftChanged();
}

void TStringGrid::ScrollRows(int oldTopRow, int newTopRow)
{
    // The client area moves as pixels, child controls with it, as in any
    // scroll area; the fixed rows stay, so they are painted again, and only
    // the rows that come into view are painted anew.
    int fixedHeight = 0;
    for (int i = 0; i < m_fixedRows; ++i)
        fixedHeight += RowHeights(i) + m_gridLineWidth;
    int dy = 0;
    for (int r = std::min(oldTopRow, newTopRow); r < std::max(oldTopRow, newTopRow); ++r)
        dy += RowHeights(r) + m_gridLineWidth;
    if (newTopRow > oldTopRow)
        dy = -dy;
    if (std::abs(dy) >= ClientHeight() - fixedHeight) {
        viewport()->update();
        for (QObject* object : viewport()->children())
            if (auto* child = qobject_cast<QWidget*>(object))
                child->move(child->x(), child->y() + dy);
        return;
    }
    viewport()->scroll(0, dy);
    viewport()->update(0, 0, ClientWidth(), fixedHeight + std::max(dy, 0));
}

void TStringGrid::UpdateScrollBars()
{
    if (m_syncingScrollBars)
        return;
    m_syncingScrollBars = true;
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, std::max(0, MaxTopRow() - m_fixedRows));
    v->setPageStep(std::max(1, VisibleDataRows()));
    v->setSingleStep(1);
    v->setValue(m_topRow - m_fixedRows);
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, MaxLeftCol() - m_fixedCols));
    h->setPageStep(1);
    h->setSingleStep(1);
    h->setValue(m_leftCol - m_fixedCols);
    m_syncingScrollBars = false;
}

void TStringGrid::scrollContentsBy(int, int)
{
    if (m_syncingScrollBars)
        return;
    HandleErrors([this] {
        SetTopLeft(m_fixedRows + verticalScrollBar()->value(), m_fixedCols + horizontalScrollBar()->value());
    });
}

int TStringGrid::VisibleDataRows() const
{
    int y = 0;
    for (int i = 0; i < m_fixedRows; ++i)
        y += RowHeights(i) + m_gridLineWidth;
    int count = 0;
    for (int r = m_topRow; r < m_rowCount; ++r) {
        y += RowHeights(r) + m_gridLineWidth;
        if (y > ClientHeight() + m_gridLineWidth)
            break;
        ++count;
    }
    return count;
}

void TStringGrid::SetColor(const QColor& value)
{
    m_color = value;
    QPalette p = viewport()->palette();
    p.setColor(viewport()->backgroundRole(), value);
    viewport()->setPalette(p);
    viewport()->update();
}

void TStringGrid::SetFixedColor(const QColor& value)
{
    m_fixedColor = value;
    viewport()->update();
}

void TStringGrid::SetDefaultDrawing(bool value)
{
    m_defaultDrawing = value;
    viewport()->update();
}

int TStringGrid::ClientWidth() const
{
    return viewport()->width();
}

int TStringGrid::ClientHeight() const
{
    return viewport()->height();
}

bool TStringGrid::HandleAllocated() const
{
    return testAttribute(Qt::WA_WState_Created);
}

bool TStringGrid::ParentHandleAllocated() const
{
    // A grid that is a window of its own has no parent to wait for.
    const QWidget* parent = parentWidget();
    return !parent || parent->testAttribute(Qt::WA_WState_Created);
}

bool TStringGrid::IsActiveControl() const
{
    const QWidget* focus = window()->focusWidget();
    return focus == this || focus == viewport();
}

QRect TStringGrid::CellRect(int col, int row) const
{
    auto axisStart = [this](int index, int fixedCount, int first, auto size, int extent, int& start) {
        int pos = 0;
        int from = 0;
        if (index >= fixedCount) {
            if (index < first)
                return false;
            for (int i = 0; i < fixedCount; ++i)
                pos += size(i) + m_gridLineWidth;
            from = first;
        }
        for (int i = from; i < index; ++i) {
            pos += size(i) + m_gridLineWidth;
            if (pos >= extent)
                return false;
        }
        start = pos;
        return true;
    };
    if (col < 0 || col >= m_colCount || row < 0 || row >= m_rowCount)
        return {};
    int x = 0, y = 0;
    if (!axisStart(col, m_fixedCols, m_leftCol, [this](int i) { return ColWidths(i); }, ClientWidth(), x)
        || !axisStart(row, m_fixedRows, m_topRow, [this](int i) { return RowHeights(i); }, ClientHeight(), y))
        return {};
    return QRect(x, y, ColWidths(col), RowHeights(row));
}

void TStringGrid::MouseToCell(int x, int y, int& col, int& row) const
{
    auto find = [this](int pos, int count, int fixedCount, int first, auto size) {
        int edge = 0;
        for (int i = 0; i < fixedCount; ++i) {
            edge += size(i) + m_gridLineWidth;
            if (pos < edge)
                return i;
        }
        for (int i = first; i < count; ++i) {
            edge += size(i) + m_gridLineWidth;
            if (pos < edge)
                return i;
        }
        return -1;
    };
    col = x < 0 ? -1 : find(x, m_colCount, m_fixedCols, m_leftCol, [this](int i) { return ColWidths(i); });
    row = y < 0 ? -1 : find(y, m_rowCount, m_fixedRows, m_topRow, [this](int i) { return RowHeights(i); });
    if (col < 0 || row < 0)
        col = row = -1;
}

QPainter& TStringGrid::Canvas() const
{
    Q_ASSERT(m_canvas);
    return *m_canvas;
}

bool TStringGrid::RectVisible(const QRect& rect) const
{
    return m_paintRegion.intersects(rect);
}

void TStringGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    m_canvas = &painter;
    m_paintRegion = event->region();
    // A message box must not open inside a paint: the error is shown from the
    // event loop, once, however often the paint fails.
    try {
        Paint();
        m_paintFailure.clear();
    } catch (...) {
        const QString failure = ErrorMessage(std::current_exception());
        if (failure != m_paintFailure)
            ShowErrorLater(failure);
        m_paintFailure = failure;
    }
    m_canvas = nullptr;
    m_paintRegion = QRegion();
}

void TStringGrid::Paint()
{
    QPainter& canvas = Canvas();
    const bool focused = IsActiveControl();
    const QColor lineColor = clGray;
    int y = 0;
    for (int row = 0; row < m_rowCount && y < ClientHeight(); ++row) {
        if (row == m_fixedRows)
            row = std::max(row, m_topRow);
        if (row >= m_rowCount)
            break;
        int x = 0;
        for (int col = 0; col < m_colCount && x < ClientWidth(); ++col) {
            if (col == m_fixedCols)
                col = std::max(col, m_leftCol);
            if (col >= m_colCount)
                break;
            const QRect cell(x, y, ColWidths(col), RowHeights(row));
            if (RectVisible(cell)) {
                TGridDrawState state = 0;
                const bool fixed = col < m_fixedCols || row < m_fixedRows;
                if (fixed)
                    state |= gdFixed;
                else if (col >= m_selection.Left && col <= m_selection.Right && row >= m_selection.Top
                         && row <= m_selection.Bottom)
                    state |= gdSelected;
                if (!fixed && focused && col == m_col && row == m_row)
                    state |= gdFocused;
                if (m_defaultDrawing) {
                    canvas.setFont(font());
                    canvas.setPen(palette().color(QPalette::Text));
                    QColor fill = fixed ? m_fixedColor : m_color;
                    if ((state & gdSelected) && (!(state & gdFocused) || m_options.Has(goDrawFocusSelected))) {
                        fill = clHighlight(this);
                        canvas.setPen(clHighlightText(this));
                    }
                    canvas.fillRect(cell, fill);
                }
                DrawCell(col, row, cell, state);
                if (m_defaultDrawing && (state & gdFocused))
                    canvas.drawRect(cell.adjusted(0, 0, -1, -1));
            }
            if (m_gridLineWidth > 0)
                canvas.fillRect(x + cell.width(), y, m_gridLineWidth, cell.height() + m_gridLineWidth,
                                lineColor);
            x += cell.width() + m_gridLineWidth;
        }
        if (m_gridLineWidth > 0)
            canvas.fillRect(0, y + RowHeights(row), x, m_gridLineWidth, lineColor);
        y += RowHeights(row) + m_gridLineWidth;
    }
}

void TStringGrid::DrawCell(int col, int row, const QRect& rect, TGridDrawState state)
{
    if (m_defaultDrawing)
        DrawSingleLineText(Canvas(), rect.adjusted(2, 2, -2, -2), Cells(col, row));
    if (OnDrawCell)
        OnDrawCell(this, col, row, rect, state);
}

void TStringGrid::TopLeftChanged()
{
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

void TStringGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    HandleErrors([this] {
        UpdateScrollBars();
        SetTopLeft(m_topRow, m_leftCol);
        SetBounds();
    });
}
