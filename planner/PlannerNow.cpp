#include "Planner.h"

#include "Application.h"
#include "PlannerDrag.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <array>

namespace tolmeca {

namespace {

const QColor NowLineColor(220, 0, 0);
constexpr int NowLineHeight = 2;
// The scales the options offer, finest first.
constexpr std::array<int, 6> Scales = {5, 6, 10, 15, 30, 60};

TDateTime SystemNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QTime time = now.time();
    return FromQDate(now.date()) + EncodeTime(time.hour(), time.minute(), time.second(), time.msec());
}

} // namespace

TDateTime TPlanner::Now() const
{
    return Clock ? Clock() : SystemNow();
}

QRect TPlanner::NowLineRect() const
{
    if (ColCount() <= 2 || RowCount() <= FixedRows())
        return {};
    const TDateTime now = Now();
    const TCellCoord cell = TimeToCell(now);
    if (cell.Col < 0)
        return {};
    // Within its row as within the slot's minutes: the row of a time inside a
    // slot is the next one, so the line is measured back from that row's top.
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(now, hour, minute, second, msec);
    const int scale = m_plannerOptions.Scale;
    const int minutes = hour * 60 + minute;
    const int slotRow = minutes / scale + FixedRows();
    const int pitch = DefaultRowHeight() + GridLineWidth();
    const int y = SlotsTop() + pitch * (slotRow - TopRow()) + pitch * (minutes % scale) / scale;
    if (y < SlotsTop() || y >= ClientHeight())
        return {};
    return QRect(ColLayout().Start(cell.Col), y, ColWidths(cell.Col), NowLineHeight);
}

void TPlanner::PaintNowLine()
{
    const QRect line = NowLineRect();
    if (!line.isEmpty() && RectVisible(line))
        Canvas().fillRect(line, NowLineColor);
    m_nowLine = line;
}

void TPlanner::UpdateNowLine()
{
    viewport()->update(m_nowLine);
    m_nowLine = NowLineRect();
    viewport()->update(m_nowLine);
    // On the next minute: the line moves, and at midnight to the next day.
    const int msecs = static_cast<int>(QTime::currentTime().msecsSinceStartOfDay() % 60000);
    m_nowTimer->start(60000 - msecs);
}

void TPlanner::ScrollToWorkingHours()
{
    if (RowCount() <= FixedRows() || ColCount() <= 2)
        return;
    TDateTime time = m_plannerOptions.DayStart;
    const TDateTime now = Now();
    if (TimeToCell(now).Col >= 0)
        time = std::max(time, TimeOf(now));
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(time, hour, minute, second, msec);
    const int row = (hour * 60 + minute) / m_plannerOptions.Scale + FixedRows();
    // A row of what went before stays in sight.
    SetTopRow(std::max(FixedRows(), row - 1));
    // The keys start where the eye does, not at a midnight scrolled out of view.
    if (CellRect(Col(), Row()).isEmpty()) {
        const int todayCol = TimeToCell(now).Col;
        SetCurrentCell(todayCol >= 0 ? todayCol : Col(), row);
    }
}

void TPlanner::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        TStringGrid::wheelEvent(event);
        return;
    }
    event->accept();
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0)
        return;
    HandleErrors([&] {
        // Up zooms in: more rows to the hour.
        const auto at = std::find(Scales.begin(), Scales.end(), m_plannerOptions.Scale);
        const int index = at == Scales.end() ? 3 : static_cast<int>(at - Scales.begin());
        const int next = std::clamp(index - steps, 0, static_cast<int>(Scales.size()) - 1);
        if (next == index)
            return;
        TPlannerOptions options = m_plannerOptions;
        options.Scale = static_cast<std::uint8_t>(Scales[static_cast<size_t>(next)]);
        if (OnChangeOptions)
            OnChangeOptions(this, options);
        else
            SetOptions(options);
    });
}

} // namespace tolmeca
