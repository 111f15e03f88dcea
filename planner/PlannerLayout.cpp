/*
 * Lays out the planner's grid for a daily or weekly view and converts between cells and times.
 * Relayout passes the mode to UpdateDaily or UpdateWeekly, which change m_viewDate, the first day
 * shown, and the grid's size and labels, and then has the tasks arranged. The label texts double
 * as data: RowTime and ColDate parse what FillTimeLabels and DayHeader wrote, so the two sides
 * must change together. TimeToCell works from m_viewDate and Scale instead.
 */
#include "Planner.h"

#include "Conversions.h"

#include <algorithm>

namespace tolmeca {

namespace {

constexpr int SlotRowHeight = 16;
constexpr int LabelColWidth = 25;
constexpr TGridOptions PlannerGridOptions{63};

} // namespace

void TPlanner::UpdatePlanner(TUpdatePlannerMode aMode)
{
    // The handler runs before the layout changes, so it still sees the old view date and labels.
    if (OnUpdatePlanner)
        OnUpdatePlanner(this, aMode);
    Relayout(aMode);
}

void TPlanner::Relayout(TUpdatePlannerMode aMode)
{
    {
        // A scroll that the grid makes while its rows and columns change
        // leaves the boxes to the Arrange below, which sees the whole layout.
        m_layingOut = true;
        // Clears the flag when the block ends, even if an update throws, and so before Arrange
        // runs.
        struct Done
        {
            bool& flag;
            ~Done() { flag = false; }
        } done{m_layingOut};
        if (m_plannerType == ptDaily)
            UpdateDaily(aMode);
        else if (m_plannerType == ptWeekly)
            UpdateWeekly(aMode);
    }
    if (HandleAllocated() && ParentHandleAllocated())
        m_items->Arrange();
}

void TPlanner::SetupGrid(int colCount)
{
    // Columns before fixed columns and fixed rows before rows, so that the
    // grid never holds as many fixed columns as columns.
    SetDefaultRowHeight(SlotRowHeight);
    // Every row is back to the default: the strip's room comes again with the
    // tasks' arrangement.
    m_stripHeight = 0;
    SetDefaultColWidth(LabelColWidth);
    TStringGrid::SetOptions(PlannerGridOptions);
    SetColCount(colCount);
    SetFixedCols(2);
    // A grid cut down to its header row has no room for a fixed row yet.
    if (RowCount() < 2)
        SetRowCount(2);
    SetFixedRows(1);
    // One row for each Scale minutes of the day below the header: a Scale of 30 gives 48 + 1 = 49
    // rows.
    SetRowCount(1440 / m_plannerOptions.Scale + FixedRows());
}

void TPlanner::FitDailyColumn()
{
    if (Designing())
        return;
    SetColWidths(2, std::max(0, ClientWidth() - ColWidths(1) - ColWidths(0) - ColCount() * GridLineWidth()));
}

void TPlanner::FitWeeklyColumns()
{
    // A grid cut down to its label columns has no day column to fit.
    if (Designing() || ColCount() <= 2)
        return;
    // The division drops the remainder, so a few pixels may stay free at the right. The check
    // above also keeps the divisor from being zero.
    const int w = std::max(
        0, (ClientWidth() - ColWidths(0) - ColWidths(1) - ColCount() * GridLineWidth()) / (ColCount() - 2));
    for (int c = 2; c < ColCount(); ++c)
        SetColWidths(c, w);
}

void TPlanner::UpdateDaily(TUpdatePlannerMode aMode)
{
    switch (aMode) {
    case umPrior:
        // Stepping a day changes only the date and its header; rows, time labels and widths stay
        // as they are.
        m_viewDate -= 1.0;
        SetCells(2, 0, DayHeader(m_viewDate));
        break;
    case umNext:
        m_viewDate += 1.0;
        SetCells(2, 0, DayHeader(m_viewDate));
        break;
    case umInit:
        SetupGrid(3);
        FillTimeLabels();
        SetCells(2, 0, DayHeader(m_viewDate));
        FitDailyColumn();
        break;
    case umRefresh:
        SetRowCount(1440 / m_plannerOptions.Scale + FixedRows());
        FillTimeLabels();
        SetCells(2, 0, DayHeader(m_viewDate));
        break;
    case umResize:
        FitDailyColumn();
        break;
    }
}

void TPlanner::UpdateWeekly(TUpdatePlannerMode aMode)
{
    switch (aMode) {
    case umPrior:
        m_viewDate -= 7.0;
        FillDayHeaders();
        break;
    case umNext:
        m_viewDate += 7.0;
        FillDayHeaders();
        break;
    case umInit:
        // Moves the date to the start of its week first, since the headers count on from it. Later
        // steps of seven days keep that weekday.
        m_viewDate = WeekStartDate(m_viewDate, m_plannerOptions.WeekStart);
        SetupGrid(2 + WeekDayCount(m_plannerOptions));
        FillTimeLabels();
        FillDayHeaders();
        FitWeeklyColumns();
        break;
    case umRefresh:
        m_viewDate = WeekStartDate(m_viewDate, m_plannerOptions.WeekStart);
        SetColCount(2 + WeekDayCount(m_plannerOptions));
        SetRowCount(1440 / m_plannerOptions.Scale + FixedRows());
        FillTimeLabels();
        FillDayHeaders();
        // The number of days shown may have changed with the options, so the widths are shared out
        // again.
        FitWeeklyColumns();
        break;
    case umResize:
        FitWeeklyColumns();
        break;
    }
}

void TPlanner::FillTimeLabels()
{
    int hour = 0;
    int minute = 0;
    for (int r = FixedRows(); r < RowCount(); ++r) {
        SetCells(0, r, QString::number(hour));
        SetCells(1, r, minute == 0 ? QStringLiteral(":00") : QLatin1Char(':') + QString::number(minute));
        minute += m_plannerOptions.Scale;
        // The minutes restart at zero rather than carrying a remainder, so labels match the rows
        // only when Scale divides 60: 15 gives :00, :15, :30 and :45.
        if (minute >= 60) {
            minute = 0;
            ++hour;
        }
    }
}

QString TPlanner::DayHeader(TDateTime date) const
{
    return DateToStr(date) + QLatin1Char(' ') + DayName(date);
}

void TPlanner::FillDayHeaders()
{
    TDateTime d = m_viewDate;
    for (int c = 2; c < ColCount(); ++c) {
        SetCells(c, 0, DayHeader(d));
        d += 1.0;
    }
}

TDateTime TPlanner::RowTime(int row) const
{
    return StrToTime(Cells(0, row) + Cells(1, row));
}

TDateTime TPlanner::ColDate(int col) const
{
    const QString header = Cells(col, 0);
    // The date ends at the first blank, where DayHeader put the day name, so the date format
    // itself must contain no blank.
    const qsizetype blank = header.indexOf(QLatin1Char(' '));
    return StrToDate(blank < 0 ? header : header.left(blank));
}

TDateTime TPlanner::CellDateTime(int col, int row) const
{
    return ColDate(col) + RowTime(row);
}

TCellCoord TPlanner::TimeToCell(TDateTime dateTime) const
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(dateTime, hour, minute, second, msec);
    const int m = hour * 60 + minute;
    const int scale = m_plannerOptions.Scale;
    TCellCoord cell;
    // A time between two rows goes to the later one: with a Scale of 30, 9:10 is minute 550,
    // giving 18 + 1 = 19, and the remainder makes it 20, the 9:30 row.
    cell.Row = m / scale + FixedRows();
    if (m % scale != 0)
        ++cell.Row;
    // Day columns start at 2, so two days after m_viewDate is column 4. A day outside the view
    // gives -1, while Row stays filled in.
    cell.Col = DateOf(dateTime) - DateOf(m_viewDate) + 2;
    if (cell.Col < 2 || cell.Col >= ColCount())
        cell.Col = -1;
    return cell;
}

} // namespace tolmeca
