#pragma once

#include "PlannerOptions.h"

class QSettings;

namespace tolmeca {

// The planner options as the user left them. A value that is missing or
// that a planner cannot show falls back to its default, alone.
TPlannerOptions ReadPlannerOptions(QSettings& settings);
void WritePlannerOptions(QSettings& settings, const TPlannerOptions& options);

} // namespace tolmeca
