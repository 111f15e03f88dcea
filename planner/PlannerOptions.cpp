/*
 * Supplies the planner's default options, checks a set of options, and does the weekday arithmetic
 * that turns DayOfWeek's numbers, Sunday = 1 to Saturday = 7, into the planner's own.
 */
#include "PlannerOptions.h"

#include "Conversions.h"
#include "Exceptions.h"

namespace tolmeca {

const std::array<QString, 7> DayNames = {
    QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
    QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
};

TPlannerOptions DefaultPlannerOptions()
{
    return TPlannerOptions{0, 4, StrToTime(QStringLiteral("8:00")), StrToTime(QStringLiteral("17:30")), 15};
}

void CheckPlannerOptions(const TPlannerOptions& options)
{
    if (options.WeekStart > 6 || options.WeekEnd > 6)
        throw Exception(QStringLiteral("The weekday %1 is not one of 0 (Monday) to 6 (Sunday)")
                            .arg(options.WeekStart > 6 ? options.WeekStart : options.WeekEnd));
    // Zero is tested first, as a remainder by zero is undefined. 15 passes; 25 leaves 10 and
    // fails.
    if (options.Scale == 0 || 60 % options.Scale != 0)
        throw Exception(QStringLiteral("A scale of %1 minutes does not divide an hour").arg(options.Scale));
    // Stated as what must hold and then negated, so that a NaN, which fails each of these
    // comparisons, is rejected too.
    if (!(options.DayStart >= 0 && options.DayStart < 1 && options.DayEnd >= 0 && options.DayEnd < 1))
        throw Exception(QStringLiteral("The working hours must be times of day"));
}

std::uint8_t DayIndex(TDateTime date)
{
    // Monday is 2 and gives 0; Sunday is 1, gives -1 and wraps to 6.
    const int i = DayOfWeek(date) - 2;
    return static_cast<std::uint8_t>(i < 0 ? 6 : i);
}

TDateTime WeekStartDate(TDateTime date, std::uint8_t weekStart)
{
    const int k = static_cast<int>(DayIndex(date)) - static_cast<int>(weekStart);
    return date - k;
}

int WeekDayCount(const TPlannerOptions& options)
{
    int d = options.WeekStart;
    int count = 1;
    // Both ends count: 5 to 1 passes 6 and 0 and gives 4. The cap of 7 ends the loop for a WeekEnd
    // outside 0..6.
    while (d != options.WeekEnd && count < 7) {
        d = d == 6 ? 0 : d + 1;
        ++count;
    }
    return count;
}

QString DayName(TDateTime date)
{
    return DayNames[static_cast<size_t>(DayOfWeek(date) - 1)];
}

} // namespace tolmeca
