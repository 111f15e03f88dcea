#pragma once

#include "DateTime.h"

#include <QString>
#include <array>
#include <cstdint>

namespace tolmeca {

// Weekdays are numbered Monday = 0 ... Sunday = 6 throughout the planner.
#pragma pack(push, 1)
struct TPlannerOptions
{
    std::uint8_t WeekStart;
    std::uint8_t WeekEnd;
    TDateTime DayStart;
    TDateTime DayEnd;
    std::uint8_t Scale;

    friend bool operator==(const TPlannerOptions&, const TPlannerOptions&) = default;
};
#pragma pack(pop)

// Monday to Friday, 8:00 to 17:30, 15 minutes per row.
TPlannerOptions DefaultPlannerOptions();

// Raises an error naming the first field outside what the planner can show:
// weekdays 0..6, a scale that divides 60.
void CheckPlannerOptions(const TPlannerOptions& options);

// Sunday first, indexed by DayOfWeek - 1.
extern const std::array<QString, 7> DayNames;

std::uint8_t DayIndex(TDateTime date);
TDateTime WeekStartDate(TDateTime date, std::uint8_t weekStart);
int WeekDayCount(const TPlannerOptions& options);
QString DayName(TDateTime date);

} // namespace tolmeca
