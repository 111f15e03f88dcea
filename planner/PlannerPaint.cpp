/*
 * Paints the grid and turns cell ranges into client pixels. Paint first measures both axes, then
 * draws four blocks of cells (corner, header, fixed columns, data), and over them the grid lines,
 * the week number, the focus rectangle and the now line. Later steps cover earlier ones, so their
 * order matters. What the cells leave free of the client area is filled last. CellRangeToRect
 * takes its own measurements, so it does not depend on a paint being under way.
 */
#include "Planner.h"

#include "Canvas.h"
#include "Colors.h"

#include <QPainter>
#include <algorithm>
#include <vector>

namespace tolmeca {

// One axis of the grid as measured for one paint; offsets are client pixels.
struct TPlanner::TAxisPaintInfo
{
    int LineWidth = 0;
    int FixedEnd = 0;
    int CellsEnd = 0;
    int ClientExtent = 0;
    int LastWholeCell = 0;
    int FixedCount = 0;
    int FirstCell = 0;
    int CellCount = 0;
    // Not owned, and null until MeasureAxis sets it: CellSize and Layout may be called only after
    // that.
    const TGridAxis* Axis = nullptr;

    int CellSize(int index) const { return Axis->Size(index); }
    TAxisLayout Layout() const { return TAxisLayout(*Axis, LineWidth, ClientExtent); }
};

struct TPlanner::TGridPaintInfo
{
    TAxisPaintInfo ColAxis;
    TAxisPaintInfo RowAxis;
};

void TPlanner::MeasureAxis(TAxisPaintInfo& axis, bool isColumnAxis) const
{
    const TGridOptions options = Options();
    const bool lines = isColumnAxis ? options.Has(goFixedVertLine) || options.Has(goVertLine)
                                    : options.Has(goFixedHorzLine) || options.Has(goHorzLine);
    axis.Axis = isColumnAxis ? &ColAxis() : &RowAxis();
    axis.LineWidth = lines ? GridLineWidth() : 0;
    axis.ClientExtent = isColumnAxis ? ClientWidth() : ClientHeight();
    axis.FixedCount = axis.Axis->FixedCount();
    axis.FirstCell = axis.Axis->First();
    axis.CellCount = axis.Axis->Count();
    // Layout reads Axis, LineWidth and ClientExtent, so it is built only after these are set.
    const TAxisLayout layout = axis.Layout();
    axis.FixedEnd = layout.FixedEnd();
    axis.CellsEnd = layout.CellsEnd();
    axis.LastWholeCell = layout.LastWholeCell();
}

void TPlanner::MeasureGrid(TGridPaintInfo& info) const
{
    MeasureAxis(info.ColAxis, true);
    MeasureAxis(info.RowAxis, false);
}

void TPlanner::Paint()
{
    QPainter& canvas = Canvas();
    TGridPaintInfo info;
    MeasureGrid(info);
    const TAxisPaintInfo& colAxis = info.ColAxis;
    const TAxisPaintInfo& rowAxis = info.RowAxis;
    // While a task is selected the keys act on it: no slot shows as selected.
    const TGridRect sel = SelectedItem ? TGridRect{0, 0, -1, -1} : Selection();
    const QColor fixedColor = FixedColor();

    m_paintFirstRow = TopRow();
    // One entry for each row from TopRow to the one after the last whole row: with TopRow 10 and
    // LastWholeCell 29, 21 entries for rows 10 to 30.
    std::vector<TDateTime> rowTimes(static_cast<size_t>(std::max(0, rowAxis.LastWholeCell + 2 - TopRow())), -1.0);
    m_paintRowTimes = &rowTimes;
    struct ForgetRowTimes
    {
        // The vector is local to Paint, so the member must not go on pointing at it. The
        // destructor clears the pointer on an exception too, and runs before the vector's own, as
        // forget is declared later.
        std::vector<TDateTime>*& times;
        ~ForgetRowTimes() { times = nullptr; }
    } forget{m_paintRowTimes};

    PaintCellBlock(0, 0, 0, 0, colAxis.FixedEnd, rowAxis.FixedEnd, fixedColor, gdFixed, sel);
    PaintCellBlock(LeftCol(), 0, colAxis.FixedEnd, 0, colAxis.CellsEnd, rowAxis.FixedEnd, fixedColor, gdFixed, sel);
    PaintCellBlock(0, TopRow(), 0, rowAxis.FixedEnd, colAxis.FixedEnd, rowAxis.CellsEnd, fixedColor, gdFixed, sel);
    PaintCellBlock(LeftCol(), TopRow(), colAxis.FixedEnd, rowAxis.FixedEnd, colAxis.CellsEnd, rowAxis.CellsEnd,
                   Color(), 0, sel);

    if (colAxis.LineWidth > 0 || rowAxis.LineWidth > 0) {
        const TGridOptions options = Options();
        const QColor dataLineColor = Color().rgb() == clSilver.rgb() ? clGray : clSilver;
        // The minute column's lines, measured from the hour column's left edge
        // less its width: the first vertical stroke lands on the first data
        // column's first pixel column.
        PaintGridLines(info, options.Has(goFixedHorzLine), options.Has(goVertLine), 0, TopRow(),
                       colAxis.FixedEnd - ColWidths(1), rowAxis.FixedEnd, colAxis.FixedEnd, rowAxis.CellsEnd,
                       clBlack, fixedColor);
        PaintGridLines(info, options.Has(goHorzLine), options.Has(goVertLine), LeftCol(), TopRow(),
                       colAxis.FixedEnd, rowAxis.FixedEnd, colAxis.CellsEnd, rowAxis.CellsEnd, dataLineColor, Color());
    }
    PaintWeekNumber();

    if (Options().Has(goRowSelect) && DefaultDrawing() && hasFocus())
        DrawFocusRect(canvas, CellRangeToRect(sel, false));
    // Also stores the line's place, which UpdateNowLine needs to repaint the old spot when the
    // line moves.
    PaintNowLine();

    if (colAxis.CellsEnd < colAxis.ClientExtent)
        canvas.fillRect(QRect(colAxis.CellsEnd, 0, colAxis.ClientExtent - colAxis.CellsEnd, rowAxis.CellsEnd), Color());
    if (rowAxis.CellsEnd < rowAxis.ClientExtent)
        canvas.fillRect(QRect(0, rowAxis.CellsEnd, colAxis.ClientExtent, rowAxis.ClientExtent - rowAxis.CellsEnd),
                        Color());
}

// Steps from the block's first cell by the layout's distances and stops at the first cell that
// starts at or past the stop pixel. A cell that starts before it is drawn at full size, even where
// it reaches past.
void TPlanner::PaintCellBlock(int firstCol, int firstRow, int startX, int startY, int stopX, int stopY,
                              const QColor& fill, TGridDrawState baseState, const TGridRect& selection)
{
    QPainter& canvas = Canvas();
    const TGridOptions options = Options();
    const bool activeControl = IsActiveControl() && !SelectedItem;
    // The same rule as in MeasureAxis: with another width the cells would drift away from the
    // strokes of PaintAxisLines, further with each cell.
    const int colLine = (options.Has(goFixedVertLine) || options.Has(goVertLine)) ? GridLineWidth() : 0;
    const int rowLine = (options.Has(goFixedHorzLine) || options.Has(goHorzLine)) ? GridLineWidth() : 0;
    const TAxisLayout cols = ColLayout(colLine);
    const TAxisLayout rows = RowLayout(rowLine);
    for (int row = firstRow; row < RowCount(); ++row) {
        const int top = startY + rows.Distance(firstRow, row);
        if (top >= stopY)
            break;
        for (int col = firstCol; col < ColCount(); ++col) {
            const int left = startX + cols.Distance(firstCol, col);
            if (left >= stopX)
                break;
            const QRect w(left, top, ColWidths(col), RowHeights(row));
            if (!RectVisible(w))
                continue;
            TGridDrawState state = baseState;
            if (activeControl && col == Col() && row == Row())
                state |= gdFocused;
            if (selection.Left <= col && col <= selection.Right && selection.Top <= row && row <= selection.Bottom)
                state |= gdSelected;
            if (DefaultDrawing()) {
                // Set again for each cell: a selected cell leaves the highlight text colour on the
                // shared painter.
                canvas.setFont(font());
                canvas.setPen(palette().color(QPalette::Text));
                QColor brush = fill;
                // The focused cell keeps its plain fill and is marked by the focus rectangle
                // below, unless the options ask for the highlight there too.
                if ((state & gdSelected)
                    && (!(state & gdFocused) || options.Has(goDrawFocusSelected) || options.Has(goRowSelect))) {
                    brush = clHighlight(this);
                    canvas.setPen(clHighlightText(this));
                }
                canvas.fillRect(w, brush);
            }
            DrawCell(col, row, w, state);
            // No rectangle where the editor is always shown, nor with row selection, where Paint
            // draws one around the whole selection.
            if (DefaultDrawing() && (state & gdFocused)
                && !(options.Has(goEditing) && options.Has(goAlwaysShowEditor)) && !options.Has(goRowSelect))
                DrawFocusRect(canvas, w);
        }
    }
}

void TPlanner::PaintGridLines(const TGridPaintInfo& info, bool horzOn, bool vertOn, int startCol, int startRow,
                              int x1, int y1, int x2, int y2, const QColor& onColor, const QColor& offColor)
{
    if (x1 == x2 || y1 == y2)
        return;
    const QColor vertColor = vertOn ? onColor : offColor;
    // Where lines cross, the later strokes win. Horizontal lines that are on go last; those that
    // are off go first, in the background colour, so that they do not cut the vertical ones.
    if (horzOn) {
        PaintAxisLines(info.ColAxis, true, startCol, x1, x2, y1, y2, vertColor);
        PaintAxisLines(info.RowAxis, false, startRow, y1, y2, x1, x2, onColor);
    } else {
        PaintAxisLines(info.RowAxis, false, startRow, y1, y2, x1, x2, offColor);
        PaintAxisLines(info.ColAxis, true, startCol, x1, x2, y1, y2, vertColor);
    }
}

void TPlanner::PaintAxisLines(const TAxisPaintInfo& axis, bool vertical, int startCell, int majorStart, int majorEnd,
                              int minorStart, int minorEnd, const QColor& color)
{
    if (axis.LineWidth == 0)
        return;
    const int penWidth = GridLineWidth();
    // A stroke's last point stays unpainted, and a wide pen is centred on the
    // stroke: each stroke is the filled rectangle of the pixels it covers.
    const int offset = penWidth / 2;
    const int length = minorEnd - minorStart;
    std::vector<QRect> strokes;
    strokes.reserve(static_cast<size_t>(std::max(0, (majorEnd - majorStart) / std::max(1, axis.CellSize(startCell)))) + 3);
    int c = startCell;
    // The middle of the line after the first cell: from 0 with a cell of 20 and a line of 1, p is
    // 20, the pixel after the cell's 0 to 19. With a line of 3, p is 21 and the stroke covers 20
    // to 22.
    int p = majorStart + axis.LineWidth / 2 + axis.CellSize(c);
    const int stop = majorEnd + axis.LineWidth;
    do {
        if (vertical)
            strokes.emplace_back(p - offset, minorStart, penWidth, length);
        else
            strokes.emplace_back(minorStart, p - offset, length, penWidth);
        ++c;
        p += axis.CellSize(c) + axis.LineWidth;
    } while (p <= stop);
    QPainter& canvas = Canvas();
    canvas.save();
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(color);
    canvas.drawRects(strokes.data(), static_cast<int>(strokes.size()));
    canvas.restore();
}

int TPlanner::AxisCellStart(const TAxisPaintInfo& axis, int index) const
{
    // 0 for a cell scrolled away or starting beyond the client area.
    if (index >= axis.FixedCount && index < axis.FirstCell)
        return 0;
    const int start = axis.Layout().Start(index);
    // The first cell of either part is exempt: its true start is returned even beyond the client
    // area.
    const bool partStart = index == (index < axis.FixedCount ? 0 : axis.FirstCell);
    return !partStart && start > axis.ClientExtent ? 0 : start;
}

bool TPlanner::AxisRangeToPixels(const TAxisPaintInfo& axis, int lo, int hi, int& start, int& end,
                                 bool includeLine) const
{
    if (axis.FixedCount <= lo && lo < axis.FirstCell) {
        if (hi < axis.FirstCell)
            return false;
        lo = axis.FirstCell;
    }
    // The end is cut to the last cell in view, which may be partly shown. With LastWholeCell 9 and
    // a hi of 20, cell 10 is tried, and given up again when it starts beyond the client area.
    if (hi > axis.LastWholeCell) {
        hi = axis.LastWholeCell;
        if (hi < axis.CellCount - 1)
            ++hi;
        if (AxisCellStart(axis, hi) == 0)
            --hi;
    }
    start = AxisCellStart(axis, lo);
    end = AxisCellStart(axis, hi);
    // Cell 0 truly starts at 0; lo is then 0 too, and its size gives the right end.
    end = end == 0 ? start + axis.CellSize(lo) : end + axis.CellSize(hi);
    end = std::min(end, axis.ClientExtent);
    if (includeLine)
        end += axis.LineWidth;
    return true;
}

QRect TPlanner::CellRangeToRect(const TGridRect& range, bool includeLine) const
{
    // The inverted range that Paint uses while a task is selected gives an empty rectangle here.
    if (range.Left > range.Right || range.Top > range.Bottom)
        return {};
    TGridPaintInfo info;
    MeasureGrid(info);
    if (range.Left > info.ColAxis.LastWholeCell + 1 || range.Top > info.RowAxis.LastWholeCell + 1)
        return {};
    int left = 0, right = 0, top = 0, bottom = 0;
    if (!AxisRangeToPixels(info.ColAxis, range.Left, range.Right, left, right, includeLine)
        || !AxisRangeToPixels(info.RowAxis, range.Top, range.Bottom, top, bottom, includeLine))
        return {};
    // The ends are exclusive while QRect's corner points are inclusive: 10 to 30 becomes 10 to 29,
    // an extent of 20.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace tolmeca
