#include "Planner.h"

#include "Canvas.h"
#include "Conversions.h"
#include "WeekNumber.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace tolmeca {

namespace {

// Whether the text's ink stays inside a room whose top left it is drawn at.
bool FitsIn(const QFontMetrics& metrics, const QString& text, const QSize& room)
{
    const QRect ink = metrics.tightBoundingRect(text);
    return metrics.horizontalAdvance(text) <= room.width() && ink.right() < room.width()
           && metrics.ascent() + ink.bottom() < room.height();
}

} // namespace

void TPlanner::SetShowWeekNumbers(bool value)
{
    if (value == m_showWeekNumbers)
        return;
    m_showWeekNumbers = value;
    Invalidate();
}

std::optional<TWeekNumber> TPlanner::ShownWeek() const
{
    if (!m_showWeekNumbers || m_plannerType != ptWeekly)
        return std::nullopt;
    // The shown days begin on the week's first day and are at most seven:
    // one number holds for them all.
    return WeekNumber(ToQDate(m_viewDate), m_plannerOptions.WeekStart);
}

QString TPlanner::WeekNumberName() const
{
    const std::optional<TWeekNumber> week = ShownWeek();
    return week ? QStringLiteral("Week %1").arg(week->Week) : QString();
}

QRect TPlanner::HeaderCorner() const
{
    // The strip's part of the header row lies under the corner, not in it.
    QRect corner = CellRect(0, 0).united(CellRect(1, 0));
    if (!corner.isEmpty())
        corner.setHeight(std::max(0, corner.height() - m_stripHeight));
    return corner;
}

void TPlanner::PaintWeekNumber()
{
    const std::optional<TWeekNumber> week = ShownWeek();
    if (!week)
        return;
    // Over the grid lines: the corner is one cell while it holds the number.
    QRect corner = HeaderCorner();
    if (m_prevButton && m_prevButton->isVisible())
        corner.setLeft(std::max(corner.left(), m_prevButton->geometry().right() + 1));
    if (corner.isEmpty())
        return;
    QPainter& canvas = Canvas();
    canvas.fillRect(corner, FixedColor());
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const QRect room = corner.adjusted(3, 1, -3, -1);
    for (const QString& text : {WeekNumberName(), QStringLiteral("W%1").arg(week->Week), QString::number(week->Week)}) {
        if (FitsIn(metrics, text, room.size())) {
            canvas.save();
            canvas.setFont(bold);
            canvas.setPen(palette().color(QPalette::Text));
            DrawSingleLineText(canvas, room, text);
            canvas.restore();
            return;
        }
    }
}

bool TPlanner::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<TWeekNumber> week = ShownWeek();
        if (week && HeaderCorner().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), QStringLiteral("%1 of %2").arg(WeekNumberName()).arg(week->Year),
                               viewport(), HeaderCorner());
            return true;
        }
    }
    return TStringGrid::viewportEvent(event);
}

} // namespace tolmeca
