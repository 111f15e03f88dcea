#include "WeekNumber.h"

namespace tolmeca {

namespace {

QDate StartOfWeek(QDate date, std::uint8_t weekStart)
{
    // QDate counts Monday = 1 ... Sunday = 7.
    return date.addDays(-((date.dayOfWeek() - 1 - weekStart + 7) % 7));
}

} // namespace

TWeekNumber WeekNumber(QDate date, std::uint8_t weekStart)
{
    if (weekStart == 0) {
        int year = 0;
        const int week = date.weekNumber(&year);
        return {week, year};
    }
    const QDate start = StartOfWeek(date, weekStart);
    // A week whose last day is in a year either begins in that year or holds
    // its 1 January.
    const int year = start.addDays(6).year();
    const QDate firstWeek = StartOfWeek(QDate(year, 1, 1), weekStart);
    return {static_cast<int>(firstWeek.daysTo(start) / 7) + 1, year};
}

} // namespace tolmeca
