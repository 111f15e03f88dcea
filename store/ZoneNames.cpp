#include "ZoneNames.h"

#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>
#include <optional>

namespace tolmeca {

namespace {

// Windows display names that name a region rather than cities.
const QHash<QString, QByteArray>& RegionNames()
{
    static const QHash<QString, QByteArray> names{
        {QStringLiteral("eastern time (us & canada)"), "America/New_York"},
        {QStringLiteral("central time (us & canada)"), "America/Chicago"},
        {QStringLiteral("mountain time (us & canada)"), "America/Denver"},
        {QStringLiteral("pacific time (us & canada)"), "America/Los_Angeles"},
        {QStringLiteral("atlantic time (canada)"), "America/Halifax"},
        {QStringLiteral("alaska"), "America/Anchorage"},
        {QStringLiteral("hawaii"), "Pacific/Honolulu"},
        {QStringLiteral("arizona"), "America/Phoenix"},
        {QStringLiteral("coordinated universal time"), "UTC"},
        {QStringLiteral("utc"), "UTC"},
    };
    return names;
}

// The zone of each city that ends an IANA name, "sydney" for "Australia/Sydney".
const QHash<QString, QByteArray>& CityZones()
{
    static const QHash<QString, QByteArray> zones = [] {
        QHash<QString, QByteArray> byCity;
        for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
            if (!id.contains('/') || id.startsWith("Etc/"))
                continue;
            const QString city = QString::fromLatin1(id.sliced(id.lastIndexOf('/') + 1)).replace(u'_', u' ').toLower();
            byCity.insert(city, id); // the last of a city's names is as good as any other
        }
        return byCity;
    }();
    return zones;
}

// "(UTC+10:00)" as seconds east of UTC; none without such a head.
std::optional<int> offsetOf(const QRegularExpressionMatch& head)
{
    if (!head.hasMatch() || head.captured(2).isEmpty())
        return head.hasMatch() ? std::optional<int>(0) : std::nullopt;
    const int seconds = head.captured(2).toInt() * 3600 + head.captured(3).toInt() * 60;
    return head.captured(1) == u"-" ? -seconds : seconds;
}

QByteArray fromDisplayName(QString name)
{
    static const QRegularExpression offsetHead(QStringLiteral("^\\((?:UTC|GMT)(?:([+-])(\\d{1,2}):(\\d{2}))?\\)\\s*"));
    const std::optional<int> offset = offsetOf(offsetHead.match(name));
    name.remove(offsetHead);
    name = name.trimmed().toLower();
    if (const auto region = RegionNames().constFind(name); region != RegionNames().constEnd())
        return *region;
    // Older names put the zone's own name before the cities: "Greenwich Mean Time : Dublin, ...".
    // A city's name can stand for a zone of another offset (Urumqi among China's
    // cities), so the offset in the head, when there is one, has the last word.
    static const QRegularExpression separators(QStringLiteral("\\s*[,:]\\s*"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString& city : name.split(separators, Qt::SkipEmptyParts))
        if (const auto zone = CityZones().constFind(city); zone != CityZones().constEnd())
            if (!offset || QTimeZone(*zone).standardTimeOffset(now) == *offset)
                return *zone;
    return {};
}

QByteArray lookUp(const QString& tzid)
{
    const QByteArray name = tzid.trimmed().toUtf8();
    if (name.isEmpty())
        return {};
    if (QTimeZone::isTimeZoneIdAvailable(name))
        return name;
    if (QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(name); !iana.isEmpty())
        return iana;
    return fromDisplayName(tzid);
}

} // namespace

QByteArray ianaZoneOf(const QString& tzid)
{
    // A file names the same few zones in every event.
    thread_local QHash<QString, QByteArray> known;
    if (const auto found = known.constFind(tzid); found != known.constEnd())
        return *found;
    return *known.insert(tzid, lookUp(tzid));
}

} // namespace tolmeca
