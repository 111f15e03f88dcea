#include "IcsImport.h"

#include "IcsDocument.h"
#include "StoreError.h"
#include "TaskMapping.h"

#include <QHash>
#include <QStringDecoder>

namespace tolmeca {

namespace {

QString decodeUtf8(const QByteArray& bytes)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(body);
    if (!decoder.hasError())
        return text;
    const QList<QByteArray> lines = body.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (QString::fromUtf8(lines[i]).toUtf8() != lines[i])
            throw StoreError(QStringLiteral("line %1: the text is not UTF-8").arg(i + 1));
    }
    throw StoreError(QStringLiteral("the text is not UTF-8"));
}

// The event's UID as written; the record holds it unescaped.
QString rawUid(const IcsComponent& event)
{
    const IcsProperty* uid = event.property(QStringLiteral("UID"));
    return uid ? uid->value().trimmed() : QString();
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

struct EventGroup
{
    std::vector<IcsComponent> events; // the main event first
    const IcsComponent* calendar = nullptr;
};

// The VTIMEZONEs of a calendar, in their order, found once: a file of many
// events and few zones must not look through every event for each event.
std::vector<const IcsComponent*> zonesOf(const IcsComponent& calendar)
{
    std::vector<const IcsComponent*> zones;
    for (const IcsComponent& child : calendar.children)
        if (child.name == u"VTIMEZONE")
            zones.push_back(&child);
    return zones;
}

IcsComponent storedCalendar(const EventGroup& group, const std::vector<const IcsComponent*>& calendarZones)
{
    IcsComponent stored{QStringLiteral("VCALENDAR"), group.calendar->line, {}, {}};
    stored.properties = {makeProperty(QStringLiteral("VERSION:2.0")),
                         makeProperty(QStringLiteral("PRODID:-//Tolmeca//Tolmeca Store//EN"))};
    std::set<QString> zones;
    for (const IcsComponent& event : group.events)
        zones.merge(zoneIdsIn(event));
    for (const IcsComponent* zone : calendarZones) {
        const IcsProperty* tzid = zone->property(QStringLiteral("TZID"));
        if (tzid && zones.erase(tzid->value()))
            stored.children.push_back(*zone);
    }
    stored.children.insert(stored.children.end(), group.events.begin(), group.events.end());
    return stored;
}

} // namespace

ImportBatch readImport(const QByteArray& bytes)
{
    if (bytes.size() > MaxImportBytes)
        throw StoreError(QStringLiteral("the file is too large to be a calendar (%1 MB; at most %2 MB)")
                             .arg(bytes.size() / (1024 * 1024))
                             .arg(MaxImportBytes / (1024 * 1024)));
    const std::vector<IcsComponent> calendars = parseIcs(decodeUtf8(bytes));

    ImportBatch batch;
    std::vector<EventGroup> groups;
    QHash<QString, std::size_t> groupOfUid;
    QHash<QString, int> mainLineOfUid;
    for (const IcsComponent& calendar : calendars) {
        for (const IcsComponent& child : calendar.children) {
            if (child.name == u"VTODO") {
                ++batch.todos;
            } else if (child.name == u"VJOURNAL") {
                ++batch.journals;
            } else if (child.name == u"VEVENT") {
                const QString uid = rawUid(child);
                if (uid.isEmpty())
                    throw StoreError(QStringLiteral("line %1: the VEVENT has no UID").arg(child.line));
                const bool isMain = !child.property(QStringLiteral("RECURRENCE-ID"));
                if (isMain && mainLineOfUid.contains(uid))
                    throw StoreError(QStringLiteral("line %1: a second event with the UID \"%2\" (the first is on line %3)")
                                         .arg(child.line)
                                         .arg(uid)
                                         .arg(mainLineOfUid[uid]));
                if (!groupOfUid.contains(uid)) {
                    groupOfUid.insert(uid, groups.size());
                    groups.push_back({{}, &calendar});
                }
                EventGroup& group = groups[groupOfUid[uid]];
                if (group.calendar != &calendar)
                    throw StoreError(QStringLiteral("line %1: the UID \"%2\" appears in two calendars of the file").arg(child.line).arg(uid));
                if (isMain) {
                    mainLineOfUid.insert(uid, child.line);
                    group.events.insert(group.events.begin(), child);
                } else {
                    group.events.push_back(child);
                }
            }
        }
    }

    QHash<const IcsComponent*, std::vector<const IcsComponent*>> calendarZones;
    for (const IcsComponent& calendar : calendars)
        calendarZones.insert(&calendar, zonesOf(calendar));
    for (const EventGroup& group : groups) {
        const IcsComponent stored = storedCalendar(group, calendarZones[group.calendar]);
        try {
            TaskRecord task = readTask(stored.toText());
            batch.tasks.push_back(std::move(task));
        } catch (const StoreError& error) {
            int line = error.property().isEmpty() ? 0 : lineOf(stored, error.property());
            if (line == 0)
                line = group.events.front().line;
            throw StoreError(QStringLiteral("line %1: %2").arg(line).arg(error.message()));
        }
    }
    return batch;
}

bool isNewer(const TaskRecord& incoming, const TaskRecord& stored)
{
    if (incoming.sequence != stored.sequence)
        return incoming.sequence > stored.sequence;
    return incoming.lastModified.isValid() && (!stored.lastModified.isValid() || incoming.lastModified > stored.lastModified);
}

} // namespace tolmeca
