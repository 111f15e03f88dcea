#include "Planner.h"

#include "Canvas.h"
#include "Colors.h"

#include <QPainter>

namespace {

const QColor WorkingHoursColor(255, 255, 128);
const QColor FreeHoursColor(192, 192, 50);

} // namespace

void TPlanner::DrawCell(int col, int row, const QRect& rect, TGridDrawState state)
{
    if (DefaultDrawing())
        DrawPlannerCell(col, row, state, rect);
    if (OnDrawCell)
        OnDrawCell(this, col, row, rect, state);
}

void TPlanner::DrawPlannerCell(int col, int row, TGridDrawState state, const QRect& rect)
{
    QPainter& canvas = Canvas();
    if (!(state & gdFixed)) {
        canvas.setPen(palette().color(QPalette::Text));
        const TDateTime t = RowTime(row);
        QColor brush;
        if (state & gdSelected) {
            brush = clHighlight(this);
            canvas.setPen(clHighlightText(this));
        } else if (m_plannerOptions.DayStart <= t && t <= m_plannerOptions.DayEnd) {
            brush = WorkingHoursColor;
        } else {
            brush = FreeHoursColor;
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
    DrawSingleLineText(canvas, rect.adjusted(3, 1, -3, -1), text);
}
