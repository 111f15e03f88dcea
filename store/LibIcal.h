#pragma once

#include <QDateTime>
#include <QString>
#include <libical/ical.h>
#include <memory>
#include <optional>

namespace tolmeca {

struct IcalComponentFree
{
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using IcalComponentPtr = std::unique_ptr<icalcomponent, IcalComponentFree>;

// Parses with libical, whose errors must never abort the program. Returns
// null when libical finds no component at all.
IcalComponentPtr parseWithLibical(const QString& text);

// The first X-LIC-ERROR libical left anywhere in the component, if any.
std::optional<QString> libicalError(icalcomponent* component);

// A string libical allocated for the caller, converted and freed.
QString takeIcalString(char* text);

// The property's content line as libical writes it (escaped), then freed.
QString takeContentLine(icalproperty* property);

// The instant a DTSTART-like property names, in local time; DATE values are
// 0:00 local of that day. The zone of a TZID comes from the calendar's
// VTIMEZONEs, else from the system's zone database.
QDateTime propertyDateTime(icalproperty* property, icalcomponent* calendar, bool* isDate = nullptr);

// The VTIMEZONE text for the system's zone, covering times from `from` on,
// with TZID set to the zone's name; empty when libical does not know the
// zone, in which case times are written in UTC.
QString systemZoneId();
QString systemVTimezone(const QDateTime& from);

} // namespace tolmeca
