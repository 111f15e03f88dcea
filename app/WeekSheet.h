#pragma once

#include "PlannerOptions.h"
#include "TaskRecord.h"

#include <QDate>
#include <QPageLayout>
#include <QString>
#include <vector>

class QPagedPaintDevice;

namespace tolmeca {

// How a sheet is printed.
struct TSheetChoice
{
    // All 24 hours; otherwise the working hours, widened to whole hours and
    // to the tasks of the days that lie outside them.
    bool AllHours = false;
    // Shades of grey instead of the planner's colours.
    bool Grey = false;
};

// A day or a week of the planner on paper: a title with the dates, a header
// for each day with its all-day tasks under it, and the grid of hours with a
// box for each task, overlapping tasks side by side as the planner puts them.
// The days share the page's width. Hours that do not fit legibly on one page
// are shared out over as few pages as they need, each with the title and the
// day headers again; a box that a page break cuts shows its text on both.
class TWeekSheet
{
public:
    // `tasks` are the occurrences that touch the days; the others are left out.
    TWeekSheet(QDate first, int dayCount, const TPlannerOptions& options, std::vector<TaskRecord> tasks, TSheetChoice choice);

    // "Monday 14 December 2026", or "Monday 14 December – Friday 18 December 2026".
    QString Title() const;
    // A week lies across the page, a day along it.
    QPageLayout::Orientation Orientation() const { return m_dayCount > 1 ? QPageLayout::Landscape : QPageLayout::Portrait; }

    // Paints the pages onto the device, whose page size and margins are set.
    // False when the device could not be painted on or refused a page.
    bool Paint(QPagedPaintDevice& device) const;

private:
    friend class TSheetPainter;

    QDate m_first;
    int m_dayCount;
    TPlannerOptions m_options;
    std::vector<TaskRecord> m_tasks;
    TSheetChoice m_choice;
};

// The week of the planner's first and last weekdays that holds `date`: from
// the last first weekday on or before it. (The weekly planner itself shows
// the first weekday of the date's Monday-to-Sunday week, which may lie after it.)
struct TSheetDays
{
    QDate First;
    int Count = 1;
};
TSheetDays WeekOf(QDate date, const TPlannerOptions& options);

} // namespace tolmeca
