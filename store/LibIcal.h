#pragma once

#include <QByteArray>
#include <QDateTime>
#include "Mends.h"

#include <QByteArray>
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

// Parses UTF-8 text with libical, whose errors must never abort the program.
// Returns null when libical finds no component at all; several top-level
// components come inside one of kind XROOT.
IcalComponentPtr parseWithLibical(const char* utf8);

// The first X-LIC-ERROR libical left anywhere in the component, if any.
std::optional<QString> libicalError(icalcomponent* component);

// Goes through what libical left out of the component and everything in it
// (its X-LIC-ERRORs) and notes each in `mends`: a property it could not read
// is as good as absent. Throws StoreError, naming DTSTART, when that is what
// it left out, since an event means nothing without its start.
void acceptLibicalRepairs(icalcomponent* component, Mends* mends);

// A string libical allocated for the caller, converted and freed.
QString takeIcalString(char* text);

// The property's content line as libical writes it (escaped), then freed.
QString takeContentLine(icalproperty* property);

// The time a DTSTART-like property names: the instant, in UTC, for UTC and
// TZID times (converting to local time costs a look at the system's zone, and
// most callers only compare); the local wall-clock time for floating times,
// and 0:00 local of the day for DATE values. The zone of a TZID comes from the calendar's
// VTIMEZONEs, else from the system's zone database (see ianaZoneOf), else the
// time is read as floating; `mends` hears of the last two.
QDateTime propertyDateTime(icalproperty* property, icalcomponent* calendar, bool* isDate = nullptr, Mends* mends = nullptr);

// The zone a date-time property's value is in: UTC for UTC times, the zone
// of its TZID as propertyDateTime finds it, and null for floating times and
// DATE values (and a TZID nobody knows, which reads as floating).
icaltimezone* propertyZone(icalproperty* property, icalcomponent* calendar);

// The zone a VTIMEZONE of the calendar defines under this TZID, when libical
// can read all of it; null otherwise.
icaltimezone* definedZone(const char* tzid, icalcomponent* calendar);

// The name a task's zone goes by for a TZID: the IANA name the zone
// database knows it by (a Windows name is translated), "UTC", or the TZID
// itself where only the calendar's VTIMEZONE defines it. Empty when nobody
// knows the zone, so that its times read as floating.
QString zoneNameOf(const QString& tzid, icalcomponent* calendar);

// An instant as the wall-clock value of a TZID time in `zone` ("20240610T090000").
QString wallClockValue(const QDateTime& instant, icaltimezone* zone);

// Whether libical can follow a repeat rule in bounded time. It walks every
// second or minute until a date filter matches, and every day until year
// 2582 for a day no month has (30 February): such rules are left out, and
// the task shows at its first date.
bool ruleCanBeFollowed(const icalrecurrencetype& rule);

// The system zone's name, when libical knows the zone and it is not UTC;
// empty otherwise, in which case a new task's times are written in UTC.
QString systemZoneId();
// The VTIMEZONE text for a zone libical knows by this name, covering times
// from `from` on, with TZID set to the name; empty when it does not know it.
QString zoneVTimezone(const QString& id, const QDateTime& from);

// The zone of the system's database that a zone name written by another
// program means (see ianaZoneOf), with the name libical knows it by; null
// when there is none.
icaltimezone* systemZoneFor(const QString& tzid, QByteArray* knownAs = nullptr);

} // namespace tolmeca
