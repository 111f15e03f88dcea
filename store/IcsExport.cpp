/*
 * Merges the stored calendars of all tasks into one text. Each is parsed, its components are moved
 * into a list of zones or one of the rest, and the lists are joined under a fresh header, so the
 * stored calendars' own properties are left out. A task that fails to parse ends the whole export
 * with its exception.
 */
#include "IcsExport.h"

#include "IcsDocument.h"

#include <set>

namespace tolmeca {

QString exportCalendar(const std::vector<TaskRecord>& tasks)
{
    IcsComponent calendar{QStringLiteral("VCALENDAR"), 0, {}, {}};
    calendar.properties = {makeProperty(QStringLiteral("VERSION:2.0")),
                           makeProperty(QStringLiteral("PRODID:-//Tolmeca//Tolmeca Store//EN")),
                           makeProperty(QStringLiteral("CALSCALE:GREGORIAN"))};
    std::vector<IcsComponent> zones;
    std::vector<IcsComponent> events;
    std::set<QString> zoneIds;
    for (const TaskRecord& task : tasks) {
        IcsComponent stored = parseCalendar(task.component);
        for (IcsComponent& child : stored.children) {
            if (child.name != u"VTIMEZONE") {
                events.push_back(std::move(child));
            } else if (const IcsProperty* tzid = child.property(QStringLiteral("TZID")); tzid && zoneIds.insert(tzid->value()).second) {
                zones.push_back(std::move(child));
            }
        }
    }
    calendar.children = std::move(zones);
    calendar.children.insert(calendar.children.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    return calendar.toText();
}

} // namespace tolmeca
