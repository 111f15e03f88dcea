#pragma once

#include "GridAxis.h"
#include "GridTypes.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QRegion>
#include <functional>
#include <vector>

class QMenu;
class QPainter;

namespace tolmeca {

// A grid of text cells with fixed rows and columns at the top and left. It
// scrolls by whole rows and columns, selects a rectangle of the scrolled
// ("data") cells with the mouse or the keyboard and never puts the selection
// or the current cell into a fixed row or column. The viewport is its client
// area: every pixel position below is in viewport coordinates. Child controls
// of the viewport scroll with the rows and pass under the fixed rows, which
// stand on a widget of their own over the viewport's top (controls made after
// it stand over it unless stacked under it).
class TStringGrid : public QAbstractScrollArea
{
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
public:
    using TDrawCellEvent = std::function<void(TStringGrid* Sender, int Col, int Row, const QRect& Rect,
                                              TGridDrawState State)>;
    using TNotifyEvent = std::function<void(TStringGrid* Sender)>;

    explicit TStringGrid(QWidget* parent = nullptr);
    ~TStringGrid() override;

    int ColCount() const { return m_cols.Count(); }
    void SetColCount(int value);
    int RowCount() const { return m_rows.Count(); }
    void SetRowCount(int value);
    int FixedCols() const { return m_cols.FixedCount(); }
    void SetFixedCols(int value);
    int FixedRows() const { return m_rows.FixedCount(); }
    void SetFixedRows(int value);

    int DefaultColWidth() const { return m_cols.DefaultSize(); }
    // Also resets every column to this width.
    void SetDefaultColWidth(int value);
    int DefaultRowHeight() const { return m_rows.DefaultSize(); }
    // Also resets every row to this height.
    void SetDefaultRowHeight(int value);
    // For an index outside the grid these give the default size.
    int ColWidths(int index) const { return m_cols.Size(index); }
    void SetColWidths(int index, int value);
    int RowHeights(int index) const { return m_rows.Size(index); }
    void SetRowHeights(int index, int value);

    // A cell outside the grid has no text and takes none.
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);

    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int value);
    TGridOptions Options() const { return m_options; }
    void SetOptions(TGridOptions value);

    TGridRect Selection() const { return m_selection; }
    void SetSelection(const TGridRect& value);
    int Col() const { return m_col; }
    int Row() const { return m_row; }
    // Moves the current cell and collapses the selection onto it.
    void SetCurrentCell(int col, int row);

    int TopRow() const { return m_rows.First(); }
    void SetTopRow(int value);
    int LeftCol() const { return m_cols.First(); }
    void SetLeftCol(int value);
    // The last row or column that may stand first without leaving space below
    // or right of the last cell.
    int MaxTopRow() const;
    int MaxLeftCol() const;

    QColor Color() const { return m_color; }
    void SetColor(const QColor& value);
    QColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(const QColor& value);
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool value);

    QMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }

    int ClientWidth() const;
    int ClientHeight() const;

    // The widget the fixed rows are shown on, at the viewport's top left and
    // in its coordinates; controls that belong to the fixed rows go on it.
    QWidget* FixedRowsArea() const;
    // Where the scrolled rows show, below the fixed ones.
    QRect ScrolledRowsRect() const;
    // Paints the whole client area again, the fixed rows with it: Qt does not
    // repaint an opaque child for its parent's sake.
    void Invalidate();

    // The rectangle of a visible cell in client pixels; empty when the cell is
    // scrolled away or lies beyond the client area.
    QRect CellRect(int col, int row) const;
    // The cell under a client point, or (-1, -1).
    void MouseToCell(int x, int y, int& col, int& row) const;

    // The canvas of the paint in progress and whether a rectangle lies in the
    // region being painted; valid only inside Paint and DrawCell.
    QPainter& Canvas() const;
    bool RectVisible(const QRect& rect) const;

    bool Designing() const { return m_designing; }
    void SetDesigning(bool value) { m_designing = value; }
    bool Destroying() const { return m_destroying; }
    void SetDestroying(bool value) { m_destroying = value; }
    // Whether this control and its parent have their windows.
    bool HandleAllocated() const;
    bool ParentHandleAllocated() const;
    // Whether the control is the focus widget of its window.
    bool IsActiveControl() const;

    // Called by the form after its properties are set.
    virtual void Loaded() {}

    TDrawCellEvent OnDrawCell;
    TNotifyEvent OnTopLeftChanged;

protected:
    virtual void Paint();
    virtual void DrawCell(int col, int row, const QRect& rect, TGridDrawState state);
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void TopLeftChanged();
    // Called once the client area has its new size.
    virtual void SetBounds() {}
    // Called when the current cell or the selected cells changed.
    virtual void SelectionChanged() {}

    // Where the columns and rows stand in the client area, with the grid's
    // line width or another one.
    const TGridAxis& ColAxis() const { return m_cols; }
    const TGridAxis& RowAxis() const { return m_rows; }
    TAxisLayout ColLayout() const { return ColLayout(m_gridLineWidth); }
    TAxisLayout ColLayout(int lineWidth) const { return TAxisLayout(m_cols, lineWidth, ClientWidth()); }
    TAxisLayout RowLayout() const { return RowLayout(m_gridLineWidth); }
    TAxisLayout RowLayout(int lineWidth) const { return TAxisLayout(m_rows, lineWidth, ClientHeight()); }
    // Where a context menu opened from the keyboard points: the current cell.
    QPoint KeyboardMenuPoint() const;

    int AnchorCol() const { return m_anchorCol; }
    int AnchorRow() const { return m_anchorRow; }
    // Selects from an anchor to the current cell, each kept inside the
    // scrolled cells; both stay where they are, whichever corner they name.
    void Select(int anchorCol, int anchorRow, int col, int row);

    void paintEvent(QPaintEvent* event) override;
    // Paints the cells of the region onto a widget that shares the viewport's
    // coordinates.
    void PaintOn(QWidget* device, const QRegion& region);
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void DropCellsOutside();
    void ClampCurrentCell();
    void UpdateScrollBars();
    void MoveCurrent(int col, int row, bool extend);
    void DragTo(const QPoint& pos);
    void KeyDown(QKeyEvent* event);
    void ScrollIntoView(int col, int row);
    int VisibleDataRows() const;
    void CellFromPointClamped(const QPoint& pos, int& col, int& row) const;
    void SetTopLeft(int topRow, int leftCol);
    void ScrollRows(int oldTopRow, int newTopRow);
    void PlaceFixedRows();

    TGridAxis m_cols;
    TGridAxis m_rows;
    QHash<quint64, QString> m_cells;
    int m_gridLineWidth = 1;
    TGridOptions m_options{31};
    TGridRect m_selection{1, 1, 1, 1};
    int m_col = 1;
    int m_row = 1;
    int m_anchorCol = 1;
    int m_anchorRow = 1;
    QColor m_color = Qt::white;
    QColor m_fixedColor;
    bool m_defaultDrawing = true;
    QMenu* m_popupMenu = nullptr;
    bool m_designing = false;
    bool m_destroying = false;
    bool m_selecting = false;
    bool m_syncingScrollBars = false;
    QPainter* m_canvas = nullptr;
    QString m_paintFailure;
    QRegion m_paintRegion;
    QWidget* m_fixedRows = nullptr;
    friend class TFixedRowsArea;
};

} // namespace tolmeca
