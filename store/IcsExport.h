#pragma once

#include "TaskRecord.h"

#include <QString>
#include <vector>

namespace tolmeca {

// One VCALENDAR with every task's events and, once each, the VTIMEZONEs they
// name. Where tasks carry different versions of one zone, the first task's
// wins; in the calendar's order that is the earliest, whose cover reaches
// furthest back.
QString exportCalendar(const std::vector<TaskRecord>& tasks);

} // namespace tolmeca
