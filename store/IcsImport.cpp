#include "IcsImport.h"

#include "IcsDocument.h"
#include "IcsScanner.h"
#include "LibIcal.h"
#include "StoreError.h"
#include "TaskSearch.h"

#include <QHash>
#include <QVarLengthArray>
#include <algorithm>
#include <string>

namespace tolmeca {

namespace {

const QByteArray StoredHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tolmeca//Tolmeca Store//EN\r\n";
const QByteArray StoredTail = "END:VCALENDAR\r\n";

// A component right inside one of the file's calendars, kept as the bytes the
// file wrote, so that whatever libical would drop is stored as it came.
struct Part
{
    qsizetype begin = 0;
    qsizetype end = 0;
    int line = 0;     // of its BEGIN
    std::size_t calendar = 0; // which of the file's VCALENDARs
    std::size_t child = 0;    // which component of that calendar
};

struct ScannedZone
{
    Part part;
    QString id;
};

struct ScannedEvent
{
    Part part;
    QString uid; // as written; the record holds it unescaped
    bool uidSeen = false;
    bool isOverride = false; // has a RECURRENCE-ID
    std::vector<QString> zoneIds;
};

struct Scan
{
    std::vector<std::vector<ScannedZone>> zones; // of each calendar
    std::vector<QString> calendarZones;          // each calendar's X-WR-TIMEZONE, if any
    std::vector<ScannedEvent> events;
    int todos = 0;
    int journals = 0;
};

bool isProperty(const IcsScanner::Line& line, QByteArrayView name)
{
    const qsizetype n = name.size();
    return line.text.size() > n && (line.text[n] == ':' || line.text[n] == ';')
           && qstrnicmp(line.text.data(), n, name.data(), n) == 0;
}

QString valueOf(const IcsScanner::Line& line)
{
    return QString::fromUtf8(line.text.sliced(line.colon + 1));
}

Scan scan(QByteArrayView text)
{
    Scan result;
    IcsScanner scanner(text);
    IcsScanner::Line line;
    enum { Other, InEvent, InZone } inside = Other;
    std::size_t child = 0;
    while (scanner.next(line)) {
        if (line.depth == 0) {
            if (line.kind == IcsScanner::Kind::Begin) {
                result.zones.emplace_back();
                result.calendarZones.emplace_back();
                child = 0;
            }
            continue;
        }
        if (line.kind == IcsScanner::Kind::Property && line.depth == 1 && isProperty(line, "X-WR-TIMEZONE")) {
            result.calendarZones.back() = valueOf(line).trimmed();
            continue;
        }
        if (line.kind == IcsScanner::Kind::Begin && line.depth == 1) {
            const Part part{line.begin, line.end, line.number, result.zones.size() - 1, child++};
            inside = Other;
            if (line.component == "VEVENT") {
                result.events.push_back({part, {}, false, false, {}});
                inside = InEvent;
            } else if (line.component == "VTIMEZONE") {
                result.zones.back().push_back({part, {}});
                inside = InZone;
            } else if (line.component == "VTODO") {
                ++result.todos;
            } else if (line.component == "VJOURNAL") {
                ++result.journals;
            }
        } else if (line.kind == IcsScanner::Kind::End && line.depth == 1) {
            if (inside == InEvent)
                result.events.back().part.end = line.end;
            else if (inside == InZone)
                result.zones.back().back().part.end = line.end;
            inside = Other;
        } else if (line.kind == IcsScanner::Kind::Property && inside == InEvent) {
            ScannedEvent& event = result.events.back();
            if (line.depth == 2 && !event.uidSeen && isProperty(line, "UID")) {
                event.uid = valueOf(line).trimmed();
                event.uidSeen = true;
            } else if (line.depth == 2 && isProperty(line, "RECURRENCE-ID")) {
                event.isOverride = true;
            }
            if (line.text.first(line.colon).contains(';')) {
                const QString zone = IcsProperty{QString::fromUtf8(line.text), line.number}.parameter(QStringLiteral("TZID"));
                if (!zone.isEmpty() && std::find(event.zoneIds.begin(), event.zoneIds.end(), zone) == event.zoneIds.end())
                    event.zoneIds.push_back(zone);
            }
        } else if (line.kind == IcsScanner::Kind::Property && inside == InZone && line.depth == 2 && isProperty(line, "TZID")) {
            ScannedZone& zone = result.zones.back().back();
            if (zone.id.isEmpty())
                zone.id = valueOf(line);
        }
    }
    return result;
}

struct EventGroup
{
    QVarLengthArray<std::size_t, 2> events; // the main event first
    std::size_t calendar = 0;
    int mainLine = 0; // of the main event's BEGIN, once seen
};

std::vector<EventGroup> groupByUid(const Scan& scanned)
{
    std::vector<EventGroup> groups;
    groups.reserve(scanned.events.size());
    QHash<QString, std::size_t> groupOfUid;
    groupOfUid.reserve(qsizetype(scanned.events.size()));
    for (std::size_t i = 0; i < scanned.events.size(); ++i) {
        const ScannedEvent& event = scanned.events[i];
        if (event.uid.isEmpty())
            throw StoreError(QStringLiteral("line %1: the VEVENT has no UID").arg(event.part.line));
        auto found = groupOfUid.constFind(event.uid);
        if (found == groupOfUid.constEnd()) {
            found = groupOfUid.insert(event.uid, groups.size());
            groups.push_back({{}, event.part.calendar, 0});
        }
        EventGroup& group = groups[*found];
        if (!event.isOverride && group.mainLine != 0)
            throw StoreError(QStringLiteral("line %1: a second event with the UID \"%2\" (the first is on line %3)")
                                 .arg(event.part.line)
                                 .arg(event.uid)
                                 .arg(group.mainLine));
        if (group.calendar != event.part.calendar)
            throw StoreError(QStringLiteral("line %1: the UID \"%2\" appears in two calendars of the file").arg(event.part.line).arg(event.uid));
        if (!event.isOverride) {
            group.mainLine = event.part.line;
            group.events.insert(group.events.begin(), i);
        } else {
            group.events.push_back(i);
        }
    }
    return groups;
}

// One component of the file as libical reads it: alone, as it reads it again
// from the stored text, so that its tree is freed before the next is made
// and the memory of one event serves the next.
IcalComponentPtr parsePiece(QByteArrayView body, const Part& part, icalcomponent_kind kind, std::string& buffer)
{
    buffer.assign(body.data() + part.begin, std::size_t(part.end - part.begin));
    IcalComponentPtr component = parseWithLibical(buffer.c_str());
    if (!component || icalcomponent_isa(component.get()) != kind)
        throw StoreError(QStringLiteral("libical reads the calendar's components differently"));
    return component;
}

// Each of the file's calendars as libical reads it for its events' times:
// the first VTIMEZONE of each TZID, which is the one an event's stored text keeps.
struct LibicalZones
{
    std::vector<IcalComponentPtr> calendars;
    std::vector<std::vector<icalcomponent*>> zones; // of each calendar, by the scan's index; null for a later one of a TZID
};

LibicalZones parseZones(QByteArrayView body, const Scan& scanned, const std::vector<QHash<QString, std::size_t>>& firstZone,
                        std::string& buffer)
{
    LibicalZones parts;
    for (std::size_t c = 0; c < scanned.zones.size(); ++c) {
        icalcomponent* calendar = parts.calendars.emplace_back(icalcomponent_new(ICAL_VCALENDAR_COMPONENT)).get();
        auto& zones = parts.zones.emplace_back(scanned.zones[c].size(), nullptr);
        for (std::size_t z : firstZone[c]) {
            zones[z] = parsePiece(body, scanned.zones[c][z].part, ICAL_VTIMEZONE_COMPONENT, buffer).release();
            icalcomponent_add_component(calendar, zones[z]);
        }
    }
    return parts;
}

// The zones a group's times name, as indexes into its calendar's zones in
// their order; the first of several with one TZID.
std::vector<std::size_t> zonesOf(const EventGroup& group, const Scan& scanned, const QHash<QString, std::size_t>& firstZone)
{
    std::vector<std::size_t> zones;
    for (std::size_t i : group.events)
        for (const QString& id : scanned.events[i].zoneIds)
            if (const auto found = firstZone.constFind(id); found != firstZone.constEnd())
                zones.push_back(*found);
    std::sort(zones.begin(), zones.end());
    zones.erase(std::unique(zones.begin(), zones.end()), zones.end());
    return zones;
}

int lineOf(const IcsComponent& component, const QString& propertyName)
{
    for (const IcsProperty& p : component.properties)
        if (p.name() == propertyName)
            return p.line;
    for (const IcsComponent& child : component.children)
        if (int line = lineOf(child, propertyName))
            return line;
    return 0;
}

// Where a problem libical or the mapping found in a group lies. Only a
// refused file comes here, so reading the file again costs nothing that matters.
int lineOfProblem(QByteArrayView body, const std::vector<const Part*>& parts, const QString& propertyName)
{
    if (!propertyName.isEmpty()) {
        const std::vector<IcsComponent> calendars = parseIcs(body);
        for (const Part* part : parts)
            if (int line = lineOf(calendars[part->calendar].children[part->child], propertyName))
                return line;
    }
    return parts.front()->line;
}

bool isFloating(icalcomponent* event)
{
    icalproperty* start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!start || icalproperty_get_first_parameter(start, ICAL_TZID_PARAMETER))
        return false;
    const icaltimetype t = icalproperty_get_dtstart(start);
    return !t.is_date && !icaltime_is_utc(t);
}

// A floating time is meant in the writer's zone, which web calendars name
// only once, in X-WR-TIMEZONE; no other program reads it there, so the
// event's times are stored with that zone instead: a change of meaning, not
// only of reading, and what the file's writer intended.
QByteArray withZone(const QByteArray& stored, const QString& zone, const QDateTime& start)
{
    IcsComponent calendar = parseCalendar(QString::fromUtf8(stored));
    static const QStringList timeNames{QStringLiteral("DTSTART"), QStringLiteral("DTEND"), QStringLiteral("RECURRENCE-ID"),
                                       QStringLiteral("EXDATE"), QStringLiteral("RDATE")};
    for (IcsComponent& event : calendar.children) {
        if (event.name != u"VEVENT")
            continue;
        for (IcsProperty& p : event.properties) {
            const QString name = p.name();
            const QString value = p.value();
            const QString type = p.parameter(QStringLiteral("VALUE")).toUpper();
            if (timeNames.contains(name) && value.contains(u'T') && !value.contains(u'Z') && p.parameter(QStringLiteral("TZID")).isEmpty()
                && type != u"DATE" && type != u"PERIOD")
                p.text.insert(name.size(), QStringLiteral(";TZID=") + zone);
        }
    }
    std::erase_if(calendar.children, [&](const IcsComponent& c) {
        const IcsProperty* tzid = c.name == u"VTIMEZONE" ? c.property(QStringLiteral("TZID")) : nullptr;
        return tzid && tzid->value() == zone;
    });
    calendar.children.insert(calendar.children.begin(), parseComponent(zoneVTimezone(zone, start)));
    return calendar.toText().toUtf8();
}

// The facts of the main event of a stored text, read as the store reads it.
EventFacts storedFacts(const QByteArray& stored)
{
    IcalComponentPtr calendar = parseWithLibical(stored.constData());
    for (icalcomponent* e = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT))
        if (!icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY))
            return readEventFacts(e, calendar.get());
    throw StoreError(QStringLiteral("libical reads the calendar's components differently"));
}

// Old Mac programs end lines with a bare CR, which nothing else reads as a
// line break; they become CRLF, so the stored text is what any reader expects.
bool endLinesAtBareCarriageReturns(QByteArray& text)
{
    qsizetype bare = text.indexOf('\r');
    while (bare >= 0 && bare + 1 < text.size() && text[bare + 1] == '\n')
        bare = text.indexOf('\r', bare + 2);
    if (bare < 0)
        return false;
    QByteArray mended;
    mended.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        mended += text[i];
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            mended += '\n';
    }
    text = std::move(mended);
    return true;
}

} // namespace

ImportBatch readImport(const QByteArray& bytes)
{
    if (bytes.size() > MaxImportBytes)
        throw StoreError(QStringLiteral("the file is too large to be a calendar (%1 MB; at most %2 MB)")
                             .arg(bytes.size() / (1024 * 1024))
                             .arg(MaxImportBytes / (1024 * 1024)));
    QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    const bool bareCarriageReturns = endLinesAtBareCarriageReturns(body);
    const Scan scanned = scan(body);
    const std::vector<EventGroup> groups = groupByUid(scanned);

    std::vector<QHash<QString, std::size_t>> firstZone(scanned.zones.size());
    for (std::size_t c = 0; c < scanned.zones.size(); ++c)
        for (std::size_t z = 0; z < scanned.zones[c].size(); ++z)
            if (!firstZone[c].contains(scanned.zones[c][z].id))
                firstZone[c].insert(scanned.zones[c][z].id, z);
    // The zone each calendar's floating times are meant in, by the name libical knows it.
    std::vector<QString> floatingZones;
    for (const QString& named : scanned.calendarZones) {
        QByteArray knownAs;
        if (!named.isEmpty())
            systemZoneFor(named, &knownAs);
        floatingZones.push_back(QString::fromUtf8(knownAs));
    }
    std::string buffer;
    const LibicalZones libical = parseZones(body, scanned, firstZone, buffer);

    ImportBatch batch;
    batch.text = body;
    batch.bareCarriageReturns = bareCarriageReturns;
    batch.todos = scanned.todos;
    batch.journals = scanned.journals;
    batch.events.reserve(groups.size());
    for (const EventGroup& group : groups) {
        const std::vector<std::size_t> zones = zonesOf(group, scanned, firstZone[group.calendar]);
        const Part* failing = nullptr; // the override being read, whose lines come first when it fails
        try {
            // The main event's repairs count in its facts, its overrides' here.
            Mends overrides;
            IcalComponentPtr main;
            QStringList words;
            for (std::size_t i : group.events) {
                IcalComponentPtr component = parsePiece(body, scanned.events[i].part, ICAL_VEVENT_COMPONENT, buffer);
                if (QString own = searchWordsOf(component.get()); !own.isEmpty())
                    words << own;
                if (main) {
                    failing = &scanned.events[i].part;
                    acceptLibicalRepairs(component.get(), &overrides);
                    failing = nullptr;
                } else {
                    main = std::move(component);
                }
            }
            ImportedEvent& event = batch.events.emplace_back();
            event.facts = readEventFacts(main.get(), libical.calendars[group.calendar].get());
            event.facts.mends.merge(overrides);
            event.words = words.join(u' ');
            event.pieces.reserve(zones.size() + std::size_t(group.events.size()));
            for (std::size_t z : zones)
                event.pieces.emplace_back(scanned.zones[group.calendar][z].part.begin, scanned.zones[group.calendar][z].part.end);
            for (std::size_t i : group.events)
                event.pieces.emplace_back(scanned.events[i].part.begin, scanned.events[i].part.end);
            if (const QString& zone = floatingZones[group.calendar]; !zone.isEmpty() && isFloating(main.get())) {
                event.mended = withZone(batch.storedText(event), zone, event.facts.start);
                const Mends mends = event.facts.mends;
                event.facts = storedFacts(event.mended);
                event.facts.mends = mends;
                event.facts.mends.addZone(Mend::FloatingInCalendarZone, zone);
            }
        } catch (const StoreError& error) {
            std::vector<const Part*> parts;
            if (failing)
                parts.push_back(failing);
            for (std::size_t i : group.events)
                parts.push_back(&scanned.events[i].part);
            for (std::size_t z : zones)
                parts.push_back(&scanned.zones[group.calendar][z].part);
            throw StoreError(QStringLiteral("line %1: %2").arg(lineOfProblem(body, parts, error.property())).arg(error.message()));
        }
    }
    return batch;
}

QByteArray ImportBatch::storedText(const ImportedEvent& event) const
{
    if (!event.mended.isEmpty())
        return event.mended;
    QByteArray stored = StoredHead;
    for (const auto& [begin, end] : event.pieces)
        stored += QByteArrayView(text).sliced(begin, end - begin);
    stored += StoredTail;
    // A writer that folded inside a character's bytes leaves pieces that are
    // not UTF-8 on their own; folded again, between characters, they are.
    if (!stored.isValidUtf8())
        return parseIcs(stored).front().toText().toUtf8();
    return stored;
}

bool isNewer(const EventFacts& incoming, const TaskRecord& stored)
{
    if (incoming.sequence != stored.sequence)
        return incoming.sequence > stored.sequence;
    return incoming.lastModified.isValid() && (!stored.lastModified.isValid() || incoming.lastModified > stored.lastModified);
}

} // namespace tolmeca
