/*
 * Paints one planner cell at a time: DrawCell runs the built-in drawing first and OnDrawCell
 * second, so a handler paints over what is already there. DrawPlannerCell fills slot cells by
 * selection and working hours, then writes the cell's text. The slot's time comes from
 * PaintRowTime, which reads it from the row's labels and keeps it in m_paintRowTimes when that
 * table is set.
 */
#include "Planner.h"

#include "Canvas.h"
#include "Colors.h"
#include "Conversions.h"

#include <QPainter>
#include <algorithm>
#include <limits>

namespace tolmeca {

void TPlanner::DrawCell(int col, int row, const QRect& rect, TGridDrawState state)
{
    if (DefaultDrawing())
        DrawPlannerCell(col, row, state, rect);
    if (OnDrawCell)
        OnDrawCell(this, col, row, rect, state);
}

TDateTime TPlanner::PaintRowTime(int row) const
{
    const int index = row - m_paintFirstRow;
    const bool cached = m_paintRowTimes && index >= 0 && index < static_cast<int>(m_paintRowTimes->size());
    // A negative entry has not been worked out yet. Rows outside the table are parsed on each call
    // and not stored.
    if (cached && (*m_paintRowTimes)[static_cast<size_t>(index)] >= 0)
        return (*m_paintRowTimes)[static_cast<size_t>(index)];
    TDateTime time = 0;
    // Labels "9" and ":30" join to "9:30". Text that is no time gives NaN, which fails both
    // working-hours comparisons, so the row gets the free-hours colour.
    if (!TryStrToTime(Cells(0, row) + Cells(1, row), time))
        time = std::numeric_limits<double>::quiet_NaN();
    if (cached)
        (*m_paintRowTimes)[static_cast<size_t>(index)] = time;
    return time;
}

void TPlanner::DrawPlannerCell(int col, int row, TGridDrawState state, const QRect& rect)
{
    QPainter& canvas = Canvas();
    if (!(state & gdFixed)) {
        canvas.setPen(palette().color(QPalette::Text));
        const TDateTime t = PaintRowTime(row);
        QColor brush;
        if (state & gdSelected) {
            brush = clHighlight(this);
            canvas.setPen(clHighlightText(this));
        } else if (m_plannerOptions.DayStart <= t && t <= m_plannerOptions.DayEnd) {
            brush = clWorkingHours;
        } else {
            brush = clFreeHours;
        }
        canvas.fillRect(rect, brush);
    }

    QString text;
    bool bold = false;
    if (col != 0) {
        text = Cells(col, row);
    } else if (row == 0) {
        text = Cells(0, 0);
        bold = true;
    } else if (Cells(0, row) != Cells(0, row - 1)) {
        // The hour shows on the first row of each hour only, even when the
        // row above is scrolled away.
        text = Cells(0, row);
        bold = true;
    }
    if (bold) {
        QFont f = canvas.font();
        f.setBold(true);
        f.setItalic(false);
        f.setUnderline(false);
        f.setStrikeOut(false);
        canvas.setFont(f);
    }
    // In row 0 the strip's height comes off the bottom, so the header text stays above the strip.
    QRect textRect = rect;
    if (row == 0)
        textRect.setHeight(std::max(0, rect.height() - m_stripHeight));
    DrawSingleLineText(canvas, textRect.adjusted(3, 1, -3, -1), text);
}

} // namespace tolmeca
