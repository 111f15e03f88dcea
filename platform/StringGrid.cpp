/*
 * Holds a grid's cell texts, selection and scroll position, and paints them. Setters that change
 * the geometry store the value, then call UpdateScrollBars, which also places the fixed rows'
 * widget, and repaint. Scrolling goes through SetTopLeft, which either shifts the viewport's
 * pixels or repaints, then raises TopLeftChanged. The viewport and the fixed rows' widget both
 * paint through PaintOn, which lends its painter and region to Paint and DrawCell for one paint.
 */
#include "StringGrid.h"

#include "Application.h"
#include "Canvas.h"
#include "Colors.h"
#include "Exceptions.h"
#include "ScrollBar.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>

namespace tolmeca {

namespace {

// Packs a cell's position into one hash key, column in the upper 32 bits and row in the lower, so
// column 2, row 3 gives 0x0000000200000003. The casts through quint32 keep a negative row from
// spreading its sign bits over the column.
quint64 CellKey(int col, int row)
{
    return (static_cast<quint64>(static_cast<quint32>(col)) << 32) | static_cast<quint32>(row);
}

} // namespace

// The fixed rows kept out of the scrolled pixels: the viewport scrolls with
// its children, and this widget, moved back at once, covers whatever passes
// under the fixed rows, so a control cut at the top needs no new size and no
// repainting. It takes no input of its own, so Qt hands the pointer's events
// on to the viewport, whose coordinates it shares.
class TFixedRowsArea : public QWidget
{
public:
    explicit TFixedRowsArea(TStringGrid* grid) : QWidget(grid->viewport()), m_grid(grid)
    {
        // Qt then skips erasing the background, so PaintOn has to fill each rectangle of the
        // region itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override { m_grid->PaintOn(this, event->region()); }

private:
    TStringGrid* m_grid;
};

TStringGrid::TStringGrid(QWidget* parent) : QAbstractScrollArea(parent)
{
    m_rows.SetDefaultSize(24);
    m_fixedColor = clBtnFace(this);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBar(new TScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new TScrollBar(Qt::Horizontal, this));
    viewport()->setAutoFillBackground(true);
    // Has to exist before the two calls below, which reach it through Invalidate and
    // PlaceFixedRows with no null check.
    m_fixedRows = new TFixedRowsArea(this);
    SetColor(m_color);
    UpdateScrollBars();
}

TStringGrid::~TStringGrid() = default;

void TStringGrid::SetColCount(int value)
{
    if (std::max(value, 1) == m_cols.Count())
        return;
    m_cols.SetCount(value);
    // This and the next call read the new count. UpdateScrollBars is still needed after them,
    // because the bars' range depends on the count even when the first shown cell stays.
    DropCellsOutside();
    ClampCurrentCell();
    UpdateScrollBars();
    Invalidate();
}

void TStringGrid::SetRowCount(int value)
{
    if (std::max(value, 1) == m_rows.Count())
        return;
    m_rows.SetCount(value);
    DropCellsOutside();
    ClampCurrentCell();
    UpdateScrollBars();
    Invalidate();
}

// Removes the texts beyond the present counts, so that shrinking the grid and growing it again
// shows empty cells there. The shift and the mask undo CellKey.
void TStringGrid::DropCellsOutside()
{
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        const int col = static_cast<int>(it.key() >> 32);
        const int row = static_cast<int>(it.key() & 0xffffffffU);
        if (col >= ColCount() || row >= RowCount())
            it = m_cells.erase(it);
        else
            ++it;
    }
}

void TStringGrid::SetFixedCols(int value)
{
    // At least one scrolled column has to remain: Select clamps between FixedCols() and ColCount()
    // - 1, and std::clamp is undefined when its lower bound exceeds the upper. With 5 columns, 4
    // is the largest value taken.
    if (value < 0 || value >= ColCount())
        throw Exception(QStringLiteral("Fixed column count must be less than column count"));
    m_cols.SetFixedCount(value);
    ClampCurrentCell();
    UpdateScrollBars();
    Invalidate();
}

void TStringGrid::SetFixedRows(int value)
{
    if (value < 0 || value >= RowCount())
        throw Exception(QStringLiteral("Fixed row count must be less than row count"));
    m_rows.SetFixedCount(value);
    ClampCurrentCell();
    UpdateScrollBars();
    Invalidate();
}

void TStringGrid::SetDefaultColWidth(int value)
{
    m_cols.SetDefaultSize(value);
    UpdateScrollBars();
    Invalidate();
}

void TStringGrid::SetDefaultRowHeight(int value)
{
    m_rows.SetDefaultSize(value);
    UpdateScrollBars();
    Invalidate();
}

void TStringGrid::SetColWidths(int index, int value)
{
    if (!m_cols.SetSize(index, value))
        return;
    UpdateScrollBars();
    Invalidate();
}

void TStringGrid::SetRowHeights(int index, int value)
{
    if (!m_rows.SetSize(index, value))
        return;
    UpdateScrollBars();
    Invalidate();
}

QString TStringGrid::Cells(int col, int row) const
{
    return m_cells.value(CellKey(col, row));
}

void TStringGrid::SetCells(int col, int row, const QString& text)
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return;
    // Empty texts are removed instead of stored, so the hash grows with the filled cells and not
    // with the grid's size.
    if (text.isEmpty())
        m_cells.remove(CellKey(col, row));
    else
        m_cells.insert(CellKey(col, row), text);
    Invalidate();
}

void TStringGrid::SetGridLineWidth(int value)
{
    m_gridLineWidth = std::max(value, 0);
    UpdateScrollBars();
    Invalidate();
}

void TStringGrid::SetOptions(TGridOptions value)
{
    m_options = value;
    Invalidate();
}

void TStringGrid::SetSelection(const TGridRect& value)
{
    // The corners may come in any order. Left 4, Top 5, Right 2, Bottom 3 puts the anchor at
    // column 2, row 3 and the current cell at column 4, row 5, before Select clamps them.
    Select(std::min(value.Left, value.Right), std::min(value.Top, value.Bottom), std::max(value.Left, value.Right),
           std::max(value.Top, value.Bottom));
}

void TStringGrid::Select(int anchorCol, int anchorRow, int col, int row)
{
    const int firstCol = FixedCols(), lastCol = ColCount() - 1;
    const int firstRow = FixedRows(), lastRow = RowCount() - 1;
    col = std::clamp(col, firstCol, lastCol);
    row = std::clamp(row, firstRow, lastRow);
    if (m_options.Has(goRangeSelect)) {
        anchorCol = std::clamp(anchorCol, firstCol, lastCol);
        anchorRow = std::clamp(anchorRow, firstRow, lastRow);
    } else {
        anchorCol = col;
        anchorRow = row;
    }
    const TGridRect selection{std::min(anchorCol, col), std::min(anchorRow, row), std::max(anchorCol, col),
                              std::max(anchorRow, row)};
    // Compared before the members are overwritten. The current cell is checked beside the
    // rectangle because swapping anchor and current cell keeps the same rectangle and still is a
    // change.
    const bool changed = selection != m_selection || col != m_col || row != m_row;
    m_selection = selection;
    m_anchorCol = anchorCol;
    m_anchorRow = anchorRow;
    m_col = col;
    m_row = row;
    // The selection never reaches the fixed rows.
    viewport()->update();
    if (changed)
        SelectionChanged();
}

void TStringGrid::SetCurrentCell(int col, int row)
{
    Select(col, row, col, row);
}

void TStringGrid::ClampCurrentCell()
{
    Select(m_anchorCol, m_anchorRow, m_col, m_row);
    SetTopLeft(TopRow(), LeftCol());
}

int TStringGrid::MaxTopRow() const
{
    return RowLayout().MaxFirst();
}

int TStringGrid::MaxLeftCol() const
{
    return ColLayout().MaxFirst();
}

void TStringGrid::SetTopRow(int value)
{
    SetTopLeft(value, LeftCol());
}

void TStringGrid::SetLeftCol(int value)
{
    SetTopLeft(TopRow(), value);
}

void TStringGrid::SetTopLeft(int topRow, int leftCol)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With one fixed row and MaxTopRow 81, asking for 95 gives 81 and asking for 0 gives
    // 1.
    topRow = std::clamp(topRow, FixedRows(), std::max(FixedRows(), MaxTopRow()));
    leftCol = std::clamp(leftCol, FixedCols(), std::max(FixedCols(), MaxLeftCol()));
    if (topRow == TopRow() && leftCol == LeftCol())
        return;
    const int oldTopRow = TopRow();
    const bool rowsOnly = leftCol == LeftCol();
    m_rows.SetFirst(topRow);
    m_cols.SetFirst(leftCol);
    UpdateScrollBars();
    if (rowsOnly)
        ScrollRows(oldTopRow, topRow);
    else
        Invalidate();
    TopLeftChanged();
}

void TStringGrid::ScrollRows(int oldTopRow, int newTopRow)
{
    // The client area moves as pixels, child controls with it, as in any
    // scroll area, and only the rows that come into view are painted anew.
    const TAxisLayout rows = RowLayout();
    const int fixedHeight = rows.FixedEnd();
    // Negative when the rows move up: with 24-pixel rows and 1-pixel lines, going from top row 1
    // to 3 gives -50.
    const int dy = rows.Distance(newTopRow, oldTopRow);
    // At this distance none of the scrolled rows' pixels stay in view. The whole area is
    // repainted, and the child controls, which scroll() would have carried along, are moved by
    // hand; the fixed rows' widget stays put.
    if (std::abs(dy) >= ClientHeight() - fixedHeight) {
        Invalidate();
        for (QObject* object : viewport()->children())
            if (auto* child = qobject_cast<QWidget*>(object); child && child != m_fixedRows)
                child->move(child->x(), child->y() + dy);
        return;
    }
    // The fixed rows ride the scroll and end where they began. When the rows
    // move up, the fixed rows first step down by as much, so the scroll
    // brings their pixels back instead of taking them out of sight; when the
    // rows move down, the fixed rows are moved back afterwards. Qt repaints
    // what came into view.
    if (dy < 0)
        m_fixedRows->move(0, -dy);
    // scroll() carries the fixed rows' widget along with the other children. For dy -50 it was put
    // at 50 and returns to 0; for dy 50 it goes from 0 to 50 and the next line brings it back.
    viewport()->scroll(0, dy);
    m_fixedRows->move(0, 0);
}

QWidget* TStringGrid::FixedRowsArea() const
{
    return m_fixedRows;
}

QRect TStringGrid::ScrolledRowsRect() const
{
    // isHidden() tells whether PlaceFixedRows hid the widget, whereas isVisible() would also be
    // false while the grid itself is not shown yet.
    const int top = m_fixedRows->isHidden() ? 0 : m_fixedRows->height();
    return QRect(0, top, ClientWidth(), std::max(0, ClientHeight() - top));
}

void TStringGrid::Invalidate()
{
    viewport()->update();
    m_fixedRows->update();
}

void TStringGrid::PlaceFixedRows()
{
    const int height = m_rows.FixedCount() > 0 ? RowLayout().FixedEnd() : 0;
    m_fixedRows->setGeometry(0, 0, ClientWidth(), std::min(height, ClientHeight()));
    m_fixedRows->setVisible(height > 0);
}

// Maps the position to bars that count whole rows and columns past the fixed ones: with one fixed
// row, TopRow 5 and MaxTopRow 81, the vertical bar runs from 0 to 80 and stands at 4. The flag
// turns away the scrollContentsBy calls that setRange and setValue can trigger, which would read
// half-updated bars as a scroll request.
void TStringGrid::UpdateScrollBars()
{
    if (m_syncingScrollBars)
        return;
    m_syncingScrollBars = true;
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, std::max(0, MaxTopRow() - FixedRows()));
    v->setPageStep(std::max(1, VisibleDataRows()));
    v->setSingleStep(1);
    v->setValue(TopRow() - FixedRows());
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, MaxLeftCol() - FixedCols()));
    h->setPageStep(1);
    h->setSingleStep(1);
    h->setValue(LeftCol() - FixedCols());
    m_syncingScrollBars = false;
    PlaceFixedRows();
}

// The pixel distances are ignored because the bars count rows and columns. The new position is
// read from the bars, the reverse of UpdateScrollBars: value 4 with one fixed row means TopRow 5.
void TStringGrid::scrollContentsBy(int, int)
{
    if (m_syncingScrollBars)
        return;
    HandleErrorsLater([this] {
        SetTopLeft(FixedRows() + verticalScrollBar()->value(), FixedCols() + horizontalScrollBar()->value());
    });
}

int TStringGrid::VisibleDataRows() const
{
    return RowLayout().WholeCount();
}

void TStringGrid::SetColor(const QColor& value)
{
    m_color = value;
    QPalette p = viewport()->palette();
    p.setColor(viewport()->backgroundRole(), value);
    viewport()->setPalette(p);
    Invalidate();
}

void TStringGrid::SetFixedColor(const QColor& value)
{
    m_fixedColor = value;
    Invalidate();
}

void TStringGrid::SetDefaultDrawing(bool value)
{
    m_defaultDrawing = value;
    Invalidate();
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

// Gives an empty rectangle if the column or the row is out of view. The result leaves out the grid
// lines and is not cut at the client area's edge, so a partly shown cell comes back at full size.
QRect TStringGrid::CellRect(int col, int row) const
{
    // A cell is shown when it starts inside the client area; the first cell of
    // its part (fixed or scrolled) always counts as shown.
    auto start = [](const TGridAxis& axis, const TAxisLayout& layout, int index, int& pos) {
        if (!layout.Placed(index))
            return false;
        pos = layout.Start(index);
        const bool partStart = index == (index < axis.FixedCount() ? 0 : axis.First());
        return partStart || pos < layout.Extent();
    };
    int x = 0, y = 0;
    if (!start(m_cols, ColLayout(), col, x) || !start(m_rows, RowLayout(), row, y))
        return {};
    return QRect(x, y, ColWidths(col), RowHeights(row));
}

void TStringGrid::MouseToCell(int x, int y, int& col, int& row) const
{
    col = ColLayout().CellAt(x);
    row = RowLayout().CellAt(y);
    // A miss on one axis clears both, so a caller may test either value.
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
    PaintOn(viewport(), event->region());
}

void TStringGrid::PaintOn(QWidget* device, const QRegion& region)
{
    QPainter painter(device);
    if (device != viewport())
        for (const QRect& rect : region)
            painter.fillRect(rect, m_color);
    m_canvas = &painter;
    m_paintRegion = region;
    // A message box must not open inside a paint: the error is shown from the
    // event loop, once, however often the paint fails.
    try {
        Paint();
        // Forgetting the failure after a good paint lets the same error be reported again if it
        // returns later.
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

// Walks the shown rows and, within each, the shown columns. After the inner loop x stands past the
// last column's line, which gives the length of the line under the row, so x has to advance even
// for cells outside the painted region.
void TStringGrid::Paint()
{
    QPainter& canvas = Canvas();
    const bool focused = IsActiveControl();
    const QColor lineColor = clGray;
    const TAxisLayout cols = ColLayout();
    const TAxisLayout rows = RowLayout();
    // The fixed cells, then the scrolled ones from the first shown, each while
    // it starts inside the client area.
    auto shown = [](const TGridAxis& axis, const TAxisLayout& layout) {
        std::vector<int> cells;
        for (int i = 0; i < axis.FixedCount() && layout.Start(i) < layout.Extent(); ++i)
            cells.push_back(i);
        for (int i = axis.First(); i <= layout.LastVisibleCell(); ++i)
            cells.push_back(i);
        return cells;
    };
    const std::vector<int> shownCols = shown(m_cols, cols);
    for (int row : shown(m_rows, rows)) {
        const int y = rows.Start(row);
        int x = 0;
        for (int col : shownCols) {
            x = cols.Start(col);
            const QRect cell(x, y, ColWidths(col), RowHeights(row));
            if (RectVisible(cell)) {
                TGridDrawState state = 0;
                const bool fixed = col < FixedCols() || row < FixedRows();
                if (fixed)
                    state |= gdFixed;
                else if (col >= m_selection.Left && col <= m_selection.Right && row >= m_selection.Top
                         && row <= m_selection.Bottom)
                    state |= gdSelected;
                if (!fixed && focused && col == m_col && row == m_row)
                    state |= gdFocused;
                if (m_defaultDrawing) {
                    // Set again for each cell, since DrawCell and its handler share this painter
                    // and may leave another font or pen on it.
                    canvas.setFont(font());
                    canvas.setPen(palette().color(QPalette::Text));
                    QColor fill = fixed ? m_fixedColor : m_color;
                    // The focused cell keeps the plain fill and is marked by its outline alone,
                    // unless goDrawFocusSelected asks for the highlight as well.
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
            // The line runs on below the cell to fill the corner: a 24-pixel row with 1-pixel
            // lines gets a 25-pixel line.
            if (m_gridLineWidth > 0)
                canvas.fillRect(x + cell.width(), y, m_gridLineWidth, cell.height() + m_gridLineWidth,
                                lineColor);
            x += cell.width() + m_gridLineWidth;
        }
        if (m_gridLineWidth > 0)
            canvas.fillRect(0, y + RowHeights(row), x, m_gridLineWidth, lineColor);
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
    PlaceFixedRows();
    HandleErrorsLater([this] {
        UpdateScrollBars();
        // A larger client area can lower the largest allowed first row or column, so the old
        // position is clamped again. SetTopLeft refreshes the bars just when it moves something,
        // hence the separate call before it.
        SetTopLeft(TopRow(), LeftCol());
        SetBounds();
    });
}

} // namespace tolmeca
