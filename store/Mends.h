#pragma once

#include <QStringList>
#include <algorithm>
#include <array>

namespace tolmeca {

// What a reading of an event put right that its writer got wrong, where the
// text had one obvious meaning. The stored text stays as it came (but for
// FloatingInCalendarZone, which changes what it means); these say how it was
// read, for the import's report.
enum class Mend {
    EmptyProperty,      // a property without a value, left out
    UnreadableProperty, // a property libical could not read (other than DTSTART), left out
    ZoneNotDefined,     // a TZID without its VTIMEZONE, read with the system's zone of that name
    ZoneRenamed,        // a TZID in another naming (Windows), read with the system's zone it means
    ZoneUnknown,        // a TZID nobody knows, read as floating (local) time
    EndAndDuration,     // both DTEND and DURATION; DTEND counts
    EndBeforeStart,     // DTEND or DURATION before the start; read as ending at the start
    FloatingInCalendarZone, // floating times in a calendar whose X-WR-TIMEZONE says where they are meant
};
constexpr std::size_t MendKinds = 8;

// The mends of one event, or of many added up.
struct Mends
{
    std::array<int, MendKinds> counts{};
    // Of the zone mends, which zones and how they were read, such as
    // "W. Europe Standard Time as Europe/Berlin".
    std::array<QStringList, MendKinds> zones;

    void add(Mend kind) { counts[std::size_t(kind)] = 1; }
    void addZone(Mend kind, const QString& reading)
    {
        add(kind);
        if (!zones[std::size_t(kind)].contains(reading))
            zones[std::size_t(kind)] << reading;
    }
    // Adds another event's mends to these, as one more event for each kind it has.
    void count(const Mends& other) { combine(other, [](int& n, int more) { n += more; }); }
    // Takes in mends found elsewhere in the same event.
    void merge(const Mends& other) { combine(other, [](int& n, int more) { n = std::max(n, more); }); }
    int operator[](Mend kind) const { return counts[std::size_t(kind)]; }

private:
    template <typename Add>
    void combine(const Mends& other, Add add)
    {
        for (std::size_t i = 0; i < MendKinds; ++i) {
            add(counts[i], other.counts[i]);
            for (const QString& zone : other.zones[i])
                if (!zones[i].contains(zone))
                    zones[i] << zone;
        }
    }
};

} // namespace tolmeca
