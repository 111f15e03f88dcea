/*
 * Wraps libical for reading tasks: parsing text, reporting what libical could not read, turning
 * date properties into QDateTime and resolving time zones. Date properties pass through
 * propertyDateTime() or propertyZone(), and both find a TZID's zone with findZone(), which tries
 * the calendar's own VTIMEZONE through definedZone() before the zones libical knows. Zones built
 * from VTIMEZONEs are shared through a cache per thread. What had to be guessed or left out is
 * noted in the caller's Mends, while unusable dates throw StoreError.
 */
#include "LibIcal.h"

#include "StoreError.h"
#include "ZoneNames.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace tolmeca {

namespace {

// The static's initialiser runs once, even with several threads, so callers may call this freely
// before using libical.
void makeErrorsNonFatal()
{
    static const bool done = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    (void)done;
}

// The zones of the VTIMEZONEs read so far, by their text. libical works out
// a zone's changes from 1970 on the first time it converts with it; each
// stored task carries its own VTIMEZONE, so without this every task read
// would pay that again. Per thread, as libical's zones are not shared.
class ZoneCache
{
public:
    ~ZoneCache() { clear(); }

    // Returns a zone the cache owns. It lives until clear(), which runs when a new zone finds 256
    // already kept or when the thread ends, so callers must not store the pointer for long.
    icaltimezone* zoneOf(icalcomponent* vtimezone)
    {
        char* text = icalcomponent_as_ical_string_r(vtimezone);
        const QByteArray key(text);
        std::free(text);
        if (const auto found = m_zones.find(key); found != m_zones.end())
            return found->second;
        if (m_zones.size() >= MaxZones)
            clear();
        icaltimezone* zone = icaltimezone_new();
        // The zone gets a clone, because the VTIMEZONE belongs to a calendar that may be freed
        // while the zone is still cached.
        if (!icaltimezone_set_component(zone, icalcomponent_new_clone(vtimezone))) {
            icaltimezone_free(zone, 1);
            return nullptr;
        }
        m_zones.emplace(key, zone);
        return zone;
    }

private:
    static constexpr std::size_t MaxZones = 256;

    void clear()
    {
        for (auto& [text, zone] : m_zones)
            icaltimezone_free(zone, 1);
        m_zones.clear();
    }

    std::unordered_map<QByteArray, icaltimezone*> m_zones;
};

// Looks in order of authority: the calendar's definition, libical's own TZIDs, then the system's
// zone by name or translated name. The first two note nothing in `mends`.
icaltimezone* findZone(const char* tzid, icalcomponent* calendar, Mends* mends)
{
    if (icaltimezone* zone = definedZone(tzid, calendar))
        return zone;
    if (icaltimezone* zone = icaltimezone_get_builtin_timezone_from_tzid(tzid))
        return zone;
    const QString name = QString::fromUtf8(tzid);
    QByteArray iana;
    icaltimezone* zone = systemZoneFor(name, &iana);
    // iana is empty when no zone was found, so the unknown case must come before the comparison of
    // names. A zone found under its own name is noted only when there is a calendar that could
    // have defined it.
    if (mends && !zone)
        mends->addZone(Mend::ZoneUnknown, QStringLiteral("\"%1\"").arg(name));
    else if (mends && iana != name.toUtf8())
        mends->addZone(Mend::ZoneRenamed, QStringLiteral("\"%1\" as %2").arg(name, QString::fromUtf8(iana)));
    else if (mends && calendar)
        mends->addZone(Mend::ZoneNotDefined, name);
    return zone;
}

bool isValidTime(const icaltimetype& t)
{
    // The month is checked before icaltime_days_in_month() uses it. Second 60 is let through as a
    // leap second, and a DATE's time fields are ignored.
    if (t.year < 1900 || t.year > 2199 || t.month < 1 || t.month > 12 || t.day < 1
        || t.day > icaltime_days_in_month(t.month, t.year))
        return false;
    return t.is_date || (t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 60);
}

} // namespace

// A VTIMEZONE that libical could not read whole would give wrong times.
icaltimezone* definedZone(const char* tzid, icalcomponent* calendar)
{
    icaltimezone* zone = calendar ? icalcomponent_get_timezone(calendar, tzid) : nullptr;
    // One X-LIC-ERROR anywhere in the VTIMEZONE rejects it, and findZone() goes on to the zones
    // libical knows.
    if (!zone || libicalError(icaltimezone_get_component(zone)))
        return nullptr;
    thread_local ZoneCache cache;
    icaltimezone* kept = cache.zoneOf(icaltimezone_get_component(zone));
    // If the cache cannot build its copy, the calendar's own zone is returned, which lives no
    // longer than the calendar.
    return kept ? kept : zone;
}

// Asks the zone database before the calendar, the reverse of findZone(), so a name libical knows
// is kept without looking at any VTIMEZONE.
QString zoneNameOf(const QString& tzid, icalcomponent* calendar)
{
    const QByteArray name = tzid.toUtf8();
    icaltimezone* builtin = icaltimezone_get_builtin_timezone(name.constData());
    if (!builtin) {
        QByteArray known;
        builtin = systemZoneFor(tzid, &known);
        if (builtin && builtin != icaltimezone_get_utc_timezone())
            return QString::fromUtf8(known);
    }
    // Etc/UTC is also compared as text, since the lookup may give a zone object other than
    // libical's UTC one.
    if (builtin == icaltimezone_get_utc_timezone() || tzid == u"Etc/UTC")
        return QStringLiteral("UTC");
    if (builtin)
        return tzid;
    return definedZone(name.constData(), calendar) ? tzid : QString();
}

QString wallClockValue(const QDateTime& instant, icaltimezone* zone)
{
    // 07:00 UTC on 10 June 2024 in Europe/Berlin, two hours ahead in summer, gives
    // 20240610T090000. Fractions of a second are dropped.
    const icaltimetype t = icaltime_from_timet_with_zone(instant.toSecsSinceEpoch(), 0, zone);
    return QStringLiteral("%1%2%3T%4%5%6")
        .arg(t.year, 4, 10, QLatin1Char('0'))
        .arg(t.month, 2, 10, QLatin1Char('0'))
        .arg(t.day, 2, 10, QLatin1Char('0'))
        .arg(t.hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute, 2, 10, QLatin1Char('0'))
        .arg(t.second, 2, 10, QLatin1Char('0'));
}

icaltimezone* systemZoneFor(const QString& tzid, QByteArray* knownAs)
{
    QByteArray name = tzid.toUtf8();
    icaltimezone* zone = icaltimezone_get_builtin_timezone(name.constData());
    // Translation is tried only when the name itself is unknown, so a name libical knows is never
    // replaced. knownAs, when given, is always written, and is empty on failure.
    if (!zone) {
        name = ianaZoneOf(tzid);
        zone = name.isEmpty() ? nullptr : icaltimezone_get_builtin_timezone(name.constData());
    }
    if (knownAs)
        *knownAs = zone ? name : QByteArray();
    return zone;
}

IcalComponentPtr parseWithLibical(const char* utf8)
{
    makeErrorsNonFatal();
    IcalComponentPtr component(icalparser_parse_string(utf8));
    // Clears the error state the parse may have left, so that later code looking at it does not
    // take it for its own. Properties that could not be read remain as X-LIC-ERRORs in the
    // component.
    icalerror_clear_errno();
    return component;
}

std::optional<QString> libicalError(icalcomponent* component)
{
    if (icalproperty* error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY))
        return QString::fromUtf8(icalproperty_get_xlicerror(error)).trimmed();
    // libical keeps the position of such a walk inside the component. The recursion moves only the
    // child's, but a second walk over the same component in this loop would disturb it.
    for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        if (auto error = libicalError(child))
            return error;
    return std::nullopt;
}

void acceptLibicalRepairs(icalcomponent* component, Mends* mends)
{
    for (icalproperty* error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); error;
         error = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        const QString message = QString::fromUtf8(icalproperty_get_xlicerror(error)).trimmed();
        // The wording of libical's message is the only sign here that tells an empty property from
        // an unreadable one.
        const bool empty = message.startsWith(QLatin1String("No value for"));
        // Only errors directly in a VEVENT can throw. A bad DTSTART inside a VTIMEZONE is merely
        // noted here, and definedZone() turns that zone down.
        if (icalcomponent_isa(component) == ICAL_VEVENT_COMPONENT) {
            static const QRegularExpression startNamed(QStringLiteral("(?:in|for) DTSTART property"), QRegularExpression::CaseInsensitiveOption);
            if (startNamed.match(message).hasMatch())
                throw StoreError(empty ? QStringLiteral("DTSTART has no value") : message, QStringLiteral("DTSTART"));
        }
        if (mends)
            mends->add(empty ? Mend::EmptyProperty : Mend::UnreadableProperty);
    }
    for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        acceptLibicalRepairs(child, mends);
}

// For strings from libical's _r functions, which belong to the caller. Null gives a null QString.
QString takeIcalString(char* text)
{
    const QString result = QString::fromUtf8(text);
    std::free(text);
    return result;
}

// Takes over the property: the caller must not use or free it afterwards.
QString takeContentLine(icalproperty* property)
{
    makeErrorsNonFatal();
    const QString line = takeIcalString(icalproperty_as_ical_string_r(property));
    icalproperty_free(property);
    return line;
}

// Goes from the most definite reading to the least: DATE, UTC, TZID, floating. isDate is written
// only once the value has proved valid, so it stays untouched when this throws.
QDateTime propertyDateTime(icalproperty* property, icalcomponent* calendar, bool* isDate, Mends* mends)
{
    const auto name = [property] { return QString::fromUtf8(icalproperty_get_property_name(property)); };
    icalvalue* value = icalproperty_get_value(property);
    if (!value || (icalvalue_isa(value) != ICAL_DATETIME_VALUE && icalvalue_isa(value) != ICAL_DATE_VALUE))
        throw StoreError(QStringLiteral("%1 is not a date or date-time").arg(name()), name());
    const icaltimetype t = icalvalue_get_datetime(value);
    if (!isValidTime(t))
        throw StoreError(QStringLiteral("%1 is not a valid date between 1900 and 2199").arg(name()), name());
    if (isDate)
        *isDate = t.is_date;
    if (t.is_date)
        return QDateTime(QDate(t.year, t.month, t.day), QTime(0, 0));
    if (icaltime_is_utc(t))
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone()), Qt::UTC);
    // Reached only by times not in UTC, so a TZID beside a UTC value has no effect. When no zone
    // is found, control falls through to the floating reading.
    if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
        const char* id = icalparameter_get_tzid(tzid);
        if (icaltimezone* zone = id ? findZone(id, calendar, mends) : nullptr)
            return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, zone), Qt::UTC);
    }
    // A floating time means the same wall-clock time wherever it is read.
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second == 60 ? 59 : t.second));
}

// Also takes periods, which propertyDateTime() refuses, and uses their start. It passes no Mends
// on, so asking for the zone notes nothing.
icaltimezone* propertyZone(icalproperty* property, icalcomponent* calendar)
{
    icalvalue* value = icalproperty_get_value(property);
    if (!value)
        return nullptr;
    const icalvalue_kind kind = icalvalue_isa(value);
    // A value of any other kind leaves t null, which is neither a DATE nor UTC, so the TZID alone
    // decides.
    icaltimetype t = icaltime_null_time();
    if (kind == ICAL_PERIOD_VALUE) {
        t = icalvalue_get_period(value).start;
    } else if (kind == ICAL_DATETIMEPERIOD_VALUE) {
        const icaldatetimeperiodtype both = icalvalue_get_datetimeperiod(value);
        // Such a value holds either a time or a period, and a null time means the period is the
        // one filled in.
        t = icaltime_is_null_time(both.time) ? both.period.start : both.time;
    } else if (kind == ICAL_DATETIME_VALUE || kind == ICAL_DATE_VALUE) {
        t = icalvalue_get_datetime(value);
    }
    if (t.is_date)
        return nullptr;
    if (icaltime_is_utc(t))
        return icaltimezone_get_utc_timezone();
    icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const char* id = tzid ? icalparameter_get_tzid(tzid) : nullptr;
    return id ? findZone(id, calendar, nullptr) : nullptr;
}

// The BY arrays end at ICAL_RECURRENCE_ARRAY_MAX, so a first element with that value means the
// part is absent. The loops stop at the array size as well, for an array that is full.
bool ruleCanBeFollowed(const icalrecurrencetype& rule)
{
    const auto given = [](const short* values) { return values[0] != ICAL_RECURRENCE_ARRAY_MAX; };
    if (given(rule.by_month_day)) {
        // Finds the longest month the rule allows, then asks whether one chosen day fits it.
        // BYMONTH=2 with BYMONTHDAY=30 gives 29 and is refused; adding month 4 gives 30 and
        // passes. Negative days count by size, so -31 in April is refused. February counts as 29
        // to keep leap-day rules.
        int longest = 0;
        for (int month = 1; month <= 12; ++month) {
            bool chosen = !given(rule.by_month);
            for (int i = 0; i < ICAL_BY_MONTH_SIZE && rule.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
                chosen = chosen || rule.by_month[i] == month;
            if (chosen)
                longest = std::max(longest, month == 2 ? 29 : month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31);
        }
        bool someDay = false;
        for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && rule.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            someDay = someDay || (rule.by_month_day[i] != 0 && std::abs(rule.by_month_day[i]) <= longest);
        if (!someDay)
            return false;
    }
    const bool dateFilters = given(rule.by_month) || given(rule.by_month_day) || given(rule.by_year_day) || given(rule.by_week_no);
    if ((rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE) && dateFilters)
        return false;
    // BYDAY is refused for SECONDLY alone; a MINUTELY rule may have it.
    return !(rule.freq == ICAL_SECONDLY_RECURRENCE && given(rule.by_day));
}

QString systemZoneId()
{
    const QString id = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (id.isEmpty() || id == u"UTC" || id == u"Etc/UTC")
        return {};
    return icaltimezone_get_builtin_timezone(id.toUtf8().constData()) ? id : QString();
}

QString zoneVTimezone(const QString& id, const QDateTime& from)
{
    icaltimezone* zone = icaltimezone_get_builtin_timezone(id.toUtf8().constData());
    if (!zone)
        return {};
    // A clone, because the built-in zone's component is shared and the changes below would
    // otherwise reach everyone who uses that zone.
    IcalComponentPtr vtimezone(icalcomponent_new_clone(icaltimezone_get_component(zone)));
    icalproperty* tzid = icalcomponent_get_first_property(vtimezone.get(), ICAL_TZID_PROPERTY);
    icalproperty_set_tzid(tzid, id.toUtf8().constData());
    // The full history back to the 19th century would weigh every task down;
    // a year before the task's start keeps its times and early repeats exact.
    const QDate first = from.toUTC().date().addYears(-1);
    icaltimetype cut = icaltime_null_time();
    // Cuts at 1 January of the year before: a start of 10 June 2024 keeps changes from 1 January
    // 2023 on. The null end time passed below sets no later limit.
    cut.year = first.year();
    cut.month = 1;
    cut.day = 1;
    cut.zone = icaltimezone_get_utc_timezone();
    icaltimezone_truncate_vtimezone(vtimezone.get(), cut, icaltime_null_time(), 0);
    return takeIcalString(icalcomponent_as_ical_string_r(vtimezone.get()));
}

} // namespace tolmeca
