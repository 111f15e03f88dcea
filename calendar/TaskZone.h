#pragma once

#include <QString>

namespace tolmeca {

class TCalendarTask;

// The place a zone is named after: the last part of an IANA name with its
// underscores as spaces ("New York" for America/New_York), or the name itself.
QString ZoneCity(const QString& zone);

// The task's start and end as its own zone's clock shows them, "9:00 to
// 10:00 in New York", where that clock differs from the system's at the
// task's start or end; empty otherwise, and for floating and all-day tasks.
// Told by the offset, not by the zone's name: a task set in Paris that shows
// here in Berlin has the times the planner shows already.
QString ZoneTimesText(const TCalendarTask& task);

} // namespace tolmeca
