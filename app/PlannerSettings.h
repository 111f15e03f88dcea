#pragma once

#include "PlannerOptions.h"

class QSettings;

namespace tolmeca {

// The planner options as the user left them. A value that is missing or
// that a planner cannot show falls back to its default, alone.
TPlannerOptions ReadPlannerOptions(QSettings& settings);
void WritePlannerOptions(QSettings& settings, const TPlannerOptions& options);

// The program numbers the weeks unless the user switched it off: the corner
// that holds the number is empty otherwise, and the default week, Monday
// first, is the ISO week that timetables and calendars count in.
constexpr bool DefaultWeekNumbers = true;
bool ReadWeekNumbers(QSettings& settings);
void WriteWeekNumbers(QSettings& settings, bool shown);

} // namespace tolmeca
