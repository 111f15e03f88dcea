#pragma once

// The planner control with its tasks: include this to embed a planner.
#include "Planner.h"
#include "PlannerOptions.h"
#include "PointControl.h"
#include "TaskItems.h"
#include "TaskObject.h"

namespace tolmeca {

} // namespace tolmeca
