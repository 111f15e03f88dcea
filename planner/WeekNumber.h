#pragma once

#include <QDate>
#include <cstdint>

namespace tolmeca {

struct TWeekNumber
{
    int Week = 0;
    int Year = 0;

    friend bool operator==(const TWeekNumber&, const TWeekNumber&) = default;
};

// The week of the year a date lies in, for weeks that begin on weekStart
// (Monday = 0 ... Sunday = 6). Monday-first weeks follow ISO 8601: week 1 is
// the one holding the year's first Thursday. Any other first day follows the
// common rule: week 1 is the week holding 1 January, whole, so that its days
// in December belong to week 1 of the new year and every week has one number.
TWeekNumber WeekNumber(QDate date, std::uint8_t weekStart);

} // namespace tolmeca
