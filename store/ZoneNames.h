#pragma once

#include <QByteArray>
#include <QString>

namespace tolmeca {

// The IANA name of the zone that a TZID written by another program means,
// when the system's zone database knows it: an IANA name as it stands, a
// Windows zone ID ("W. Europe Standard Time") through the CLDR table, or the
// city list of a Windows display name ("(UTC+10:00) Canberra, Melbourne,
// Sydney"). Empty when none of these fits. Safe from any thread.
QByteArray ianaZoneOf(const QString& tzid);

} // namespace tolmeca
