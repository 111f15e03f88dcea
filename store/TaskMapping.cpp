/*
 * Maps between iCalendar text and a TaskRecord. Reading goes through libical: readTask picks the
 * main event, readEventFacts collects its identity, times and repetition, and readEventRecord adds
 * the remaining fields. Writing edits an IcsComponent tree parsed from the text: writeTask reads
 * the old record, compares it with the new one and replaces the properties of changed fields, so
 * that properties it does not handle stay in place. Times are written before the rule and the
 * reminder, which depend on them, and the zones are put in order last.
 */
#include "TaskMapping.h"

#include "IcsDocument.h"
#include "LibIcal.h"
#include "ReminderTimes.h"
#include "StoreError.h"

#include <QRegularExpression>
#include <QUuid>
#include <array>
#include <functional>
#include <optional>

namespace tolmeca {

namespace {

// A type code indexes this array and TypeCategories alike, so both must keep the order of the
// codes: writeType looks names up by code, and readType takes the index found as the code.
const std::array<QString, 3> TypeValues = {QStringLiteral("TASK"), QStringLiteral("MEETING"), QStringLiteral("EVENT")};
const std::array<QString, 3> TypeCategories = {QStringLiteral("Task"), QStringLiteral("Meeting"), QStringLiteral("Event")};
const std::array<QString, 3> StateValues = {QStringLiteral("ACTIVE"), QStringLiteral("COMPLETE"), QStringLiteral("SUSPEND")};
// Two states share CONFIRMED, so STATUS alone cannot tell them apart; X-TOLMECA-STATE carries the
// difference.
const std::array<QString, 3> StateStatus = {QStringLiteral("CONFIRMED"), QStringLiteral("CONFIRMED"), QStringLiteral("TENTATIVE")};
// Indexed by priority code. Each value falls in a different band of readPriority: 9 in 6 to 9, 5
// in the middle, 1 in 1 to 4.
const std::array<int, 3> PriorityValues = {9, 5, 1};
const QString AlarmMarker = QStringLiteral("X-TOLMECA-ALARM");

// Ignores case and surrounding blanks, so " meeting" from a list split at commas still matches.
// nullopt lets the caller try its next source.
template <std::size_t N>
std::optional<std::uint8_t> indexOf(const std::array<QString, N>& values, const QString& value)
{
    for (std::size_t i = 0; i < N; ++i)
        if (values[i].compare(value.trimmed(), Qt::CaseInsensitive) == 0)
            return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

// The first property of that name wins; a missing one gives an empty string. The walk moves the
// event's own property iterator, so this must not be called from inside another loop over the same
// event's properties.
QString xValue(icalcomponent* event, const char* name)
{
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY))
        if (qstricmp(icalproperty_get_x_name(p), name) == 0)
            return QString::fromUtf8(icalproperty_get_x(p));
    return {};
}

QString textOf(icalcomponent* event, icalproperty_kind kind)
{
    icalproperty* p = icalcomponent_get_first_property(event, kind);
    if (!p)
        return {};
    icalvalue* value = icalproperty_get_value(p);
    // A value that libical holds as another type than text gives an empty string.
    return value && icalvalue_isa(value) == ICAL_TEXT_VALUE ? QString::fromUtf8(icalvalue_get_text(value)) : QString();
}

bool isMainEvent(icalcomponent* event)
{
    return !icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
}

} // namespace

// Falls back on the first VEVENT when they all are overrides, and gives null when there is none.
// isMainEvent moves only the property iterator of `e`, so the walk over the calendar's children
// keeps its place.
icalcomponent* mainEvent(icalcomponent* calendar)
{
    icalcomponent* first = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    for (icalcomponent* e = first; e; e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
        if (isMainEvent(e))
            return e;
    return first;
}

namespace {

// Must choose by the same rule as the libical version above: writeTask compares with the record
// read through that one and edits the event found here. The pointer leads into `children` and is
// good only until that list changes.
IcsComponent* mainEvent(IcsComponent& calendar)
{
    IcsComponent* first = nullptr;
    for (IcsComponent& child : calendar.children) {
        if (child.name != u"VEVENT")
            continue;
        if (!child.property(QStringLiteral("RECURRENCE-ID")))
            return &child;
        if (!first)
            first = &child;
    }
    return first;
}

// DTEND, or the start plus DURATION, when either is there and can be read.
std::optional<QDateTime> readEnd(EventFacts& facts, icalcomponent* event, icalcomponent* calendar)
{
    icalproperty* dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY);
    icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY);
    // With both present DTEND counts. If it cannot be read, the DURATION does not step in: the
    // event is left without an end.
    if (dtend && duration)
        facts.mends.add(Mend::EndAndDuration);
    if (dtend) {
        try {
            return propertyDateTime(dtend, calendar, nullptr, &facts.mends);
        } catch (const StoreError&) {
            facts.mends.add(Mend::UnreadableProperty);
            return std::nullopt;
        }
    }
    if (!duration)
        return std::nullopt;
    const icaldurationtype length = icalproperty_get_duration(duration);
    if (icaldurationtype_is_bad_duration(length)) {
        facts.mends.add(Mend::UnreadableProperty);
        return std::nullopt;
    }
    // Days and weeks are calendar days, which a DST change makes 23 or 25 hours long.
    const int days = static_cast<int>(length.weeks * 7 + length.days);
    const qint64 seconds = qint64(length.hours) * 3600 + qint64(length.minutes) * 60 + length.seconds;
    // libical keeps the sign apart from the counts, so it is applied to the days and the seconds
    // alike.
    const int sign = length.is_neg ? -1 : 1;
    // P1DT2H gives 1 day and 7200 seconds: a day on the local clock, then two hours of elapsed
    // time. -PT15M gives 0 days and -900 seconds, an end before the start, which readTimes then
    // replaces.
    return (days == 0 ? facts.start : facts.start.toLocalTime().addDays(sign * days)).addSecs(sign * seconds);
}

// The start comes first, since readEnd adds a DURATION to it. An unreadable DTSTART lets its
// StoreError out and fails the whole event, while an unreadable end is noted as a mend and the
// event is still read.
void readTimes(EventFacts& facts, icalcomponent* event, icalcomponent* calendar)
{
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!dtstart)
        throw StoreError(QStringLiteral("the event has no DTSTART"), QStringLiteral("DTSTART"));
    facts.start = propertyDateTime(dtstart, calendar, &facts.allDay, &facts.mends);
    if (!facts.allDay) {
        icalparameter* tzid = icalproperty_get_first_parameter(dtstart, ICAL_TZID_PARAMETER);
        const char* id = tzid ? icalparameter_get_tzid(tzid) : nullptr;
        // UTC is asked for first, then the TZID. A start that yields neither name counts as
        // floating: wall-clock time tied to no zone.
        if (icaltime_is_utc(icalproperty_get_dtstart(dtstart)))
            facts.zone = QStringLiteral("UTC");
        else if (id)
            facts.zone = zoneNameOf(QString::fromUtf8(id), calendar);
        facts.floating = facts.zone.isEmpty();
    }
    // Stands in for a missing, unreadable or too early end: one day for an all-day event, no
    // length for a timed one, so 09:00 finishes at 09:00. An end equal to the start is taken as it
    // is.
    const QDateTime noLength = facts.allDay ? facts.start.addDays(1) : facts.start;
    const std::optional<QDateTime> end = readEnd(facts, event, calendar);
    if (end && *end < facts.start)
        facts.mends.add(Mend::EndBeforeStart);
    facts.finish = end && *end >= facts.start ? *end : noLength;
}

// 0, iCalendar's value for an undefined priority, falls through to normal together with 5 and
// anything above 9.
std::uint8_t readPriority(icalcomponent* event)
{
    icalproperty* p = icalcomponent_get_first_property(event, ICAL_PRIORITY_PROPERTY);
    const int value = p ? icalproperty_get_priority(p) : 0;
    if (value >= 1 && value <= 4)
        return PriorityHigh;
    if (value >= 6 && value <= 9)
        return PriorityLow;
    return PriorityNormal;
}

// X-TOLMECA-TYPE wins; if it is missing or unknown, the first known category counts, so
// Work,Meeting gives a meeting. With neither, the event is a plain task.
std::uint8_t readType(icalcomponent* event)
{
    if (auto type = indexOf(TypeValues, xValue(event, "X-TOLMECA-TYPE")))
        return *type;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_CATEGORIES_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_CATEGORIES_PROPERTY))
        for (const QString& value : QString::fromUtf8(icalproperty_get_categories(p)).split(u','))
            if (auto type = indexOf(TypeCategories, value))
                return *type;
    return TypeTask;
}

std::uint8_t readState(icalcomponent* event)
{
    if (auto state = indexOf(StateValues, xValue(event, "X-TOLMECA-STATE")))
        return *state;
    icalproperty* status = icalcomponent_get_first_property(event, ICAL_STATUS_PROPERTY);
    const icalproperty_status value = status ? icalproperty_get_status(status) : ICAL_STATUS_NONE;
    // Reached when X-TOLMECA-STATE is missing or unknown. A cancelled event counts as suspended,
    // and a completed one cannot be recognised from STATUS.
    return value == ICAL_STATUS_TENTATIVE || value == ICAL_STATUS_CANCELLED ? StateSuspend : StateActive;
}

int readRemindEvery(icalcomponent* event)
{
    bool ok = false;
    const int minutes = xValue(event, "X-TOLMECA-REMIND-EVERY").trimmed().toInt(&ok);
    // 0 means no reminder and also stands for text that is no number or lies outside 1 to 59: 60
    // gives 0, not 59.
    return ok && minutes >= 1 && minutes <= 59 ? minutes : 0;
}

// A missing and an unreadable property both give an invalid QDateTime, but the unreadable one is
// noted as a mend.
QDateTime readUtc(EventFacts& facts, icalcomponent* event, icalproperty_kind kind)
{
    icalproperty* p = icalcomponent_get_first_property(event, kind);
    if (!p)
        return {};
    try {
        return propertyDateTime(p, nullptr).toUTC();
    } catch (const StoreError&) {
        facts.mends.add(Mend::UnreadableProperty);
        return {};
    }
}

// Has to pass before writeTask builds anything: the type, state and priority codes index the
// arrays above, and one out of range would read past their end.
void validate(const TaskRecord& task)
{
    const auto invalid = [](const QString& why) { return StoreError(QStringLiteral("Invalid task: %1").arg(why)); };
    if (!task.start.isValid() || !task.finish.isValid())
        throw invalid(QStringLiteral("the start and finish must be valid times"));
    // A low bound on the start and a high one on the finish cover both times, as the next check
    // keeps them in order.
    if (task.start.date().year() < 1900 || task.finish.date().year() > 2199)
        throw invalid(QStringLiteral("the times must lie between 1900 and 2199"));
    if (task.finish < task.start)
        throw invalid(QStringLiteral("the finish is before the start"));
    if (task.remindEvery < 0 || task.remindEvery > 59)
        throw invalid(QStringLiteral("reminders come every 0 to 59 minutes, not %1").arg(task.remindEvery));
    if (task.type > TypeEvent || task.state > StateSuspend || task.priority > PriorityHigh)
        throw invalid(QStringLiteral("the type, state or priority code is out of range"));
}

// The Z in the pattern is a literal, so the time must be converted first: 14:30 at UTC+2 becomes
// T123000Z.
QString utcStamp(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

} // namespace

namespace {

// The line is made through libical, which escapes commas, semicolons and line breaks in free text.
// An empty value leaves the property out.
void replaceText(IcsComponent& event, const QString& name, icalproperty* (*make)(const char*), const QString& value)
{
    event.removeProperties(name);
    if (!value.isEmpty())
        event.properties.push_back(makeProperty(takeContentLine(make(value.toUtf8().constData()))));
}

// The value goes in unescaped, which suits the fixed words, numbers and time stamps passed here;
// free text belongs in replaceText.
void replaceLine(IcsComponent& event, const QString& name, const QString& value)
{
    event.removeProperties(name);
    event.properties.push_back(makeProperty(name + u':' + value));
}

QString zoneIdOf(const IcsComponent& vtimezone)
{
    const IcsProperty* tzid = vtimezone.property(QStringLiteral("TZID"));
    return tzid ? tzid->value() : QString();
}

// Looks through every child that is not a VTIMEZONE, so a zone named only by an override is kept
// as well.
void dropUnusedZones(IcsComponent& calendar)
{
    std::set<QString> used;
    for (const IcsComponent& child : calendar.children)
        if (child.name != u"VTIMEZONE")
            used.merge(zoneIdsIn(child));
    std::erase_if(calendar.children,
                  [&](const IcsComponent& c) { return c.name == u"VTIMEZONE" && !used.contains(zoneIdOf(c)); });
}

// The zone a task without one is written in: the system's, or UTC where
// libical does not know it.
QString zoneToWrite(const TaskRecord& task)
{
    if (!task.zone.isEmpty())
        return task.zone;
    const QString system = systemZoneId();
    return system.isEmpty() ? QStringLiteral("UTC") : system;
}

// Writes the task's times in its form and zone. A TZID the event already has
// for that zone, defined by the calendar's own VTIMEZONE, stays as it is
// (unless it is the zone database's name and the task moved to before the
// time that VTIMEZONE was written for); otherwise the zone database's
// VTIMEZONE is returned, covering the new start, for the calendar to take
// (which moves its children around).
std::optional<IcsComponent> writeTimes(IcsComponent& event, const TaskRecord& task, const std::optional<TaskRecord>& old,
                                       icalcomponent* library)
{
    std::optional<IcsComponent> vtimezone;
    const IcsProperty* dtstart = event.property(QStringLiteral("DTSTART"));
    // Copied now, because `dtstart` points into the event's properties and must not be used after
    // the removals below.
    const QString oldTzid = dtstart ? dtstart->parameter(QStringLiteral("TZID")) : QString();
    event.removeProperties(QStringLiteral("DTSTART"));
    event.removeProperties(QStringLiteral("DTEND"));
    event.removeProperties(QStringLiteral("DURATION"));
    std::function<QString(const QString&, const QDateTime&)> line;
    if (task.allDay) {
        line = [](const QString& name, const QDateTime& time) {
            return name + QStringLiteral(";VALUE=DATE:") + time.toLocalTime().date().toString(QStringLiteral("yyyyMMdd"));
        };
    } else if (task.floating) {
        line = [](const QString& name, const QDateTime& time) {
            return name + u':' + time.toLocalTime().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
        };
    } else if (const QString zone = zoneToWrite(task); zone == u"UTC") {
        line = [](const QString& name, const QDateTime& time) { return name + u':' + utcStamp(time); };
    } else {
        QString tzid = zone;
        icaltimezone* own = nullptr;
        // Where the zone database knows Europe/Berlin, a TZID "Berlin time" that maps to it is
        // kept wherever the task moves, but a TZID "Europe/Berlin" only if the start stays or
        // moves later; an earlier start gets a new definition.
        if (!oldTzid.isEmpty() && zoneNameOf(oldTzid, library) == zone
            && (oldTzid != zone || !icaltimezone_get_builtin_timezone(zone.toUtf8().constData()) || (old && task.start >= old->start)))
            own = definedZone(oldTzid.toUtf8().constData(), library);
        if (own) {
            tzid = oldTzid;
        } else {
            own = icaltimezone_get_builtin_timezone(zone.toUtf8().constData());
            const QString text = own ? zoneVTimezone(zone, task.start) : QString();
            // The event has lost its old times by now, but writeTask works on its own parsed tree,
            // so the caller's text is untouched.
            if (text.isEmpty())
                throw StoreError(QStringLiteral("Invalid task: the time zone \"%1\" is not known").arg(zone));
            vtimezone = parseComponent(text);
        }
        // `own` may belong to `library`, which therefore has to outlive both uses of `line` below.
        line = [tzid, own](const QString& name, const QDateTime& time) {
            return name + QStringLiteral(";TZID=") + quotedParameter(tzid) + u':' + wallClockValue(time, own);
        };
    }
    event.properties.push_back(makeProperty(line(QStringLiteral("DTSTART"), task.start)));
    // For whole days from 3 May, a finish on 3 May gives DTEND 4 May, one on 4 May at 10:00 gives
    // 5 May, and one on 4 May at 00:00 stays 4 May.
    QDateTime finish = task.finish;
    // DTEND of whole days is the day after the last, never the first itself.
    if (task.allDay && finish.toLocalTime().date() <= task.start.toLocalTime().date())
        finish = task.start.addDays(1);
    else if (task.allDay && finish.toLocalTime().time() != QTime(0, 0))
        finish = QDateTime(finish.toLocalTime().date().addDays(1), QTime(0, 0));
    event.properties.push_back(makeProperty(line(QStringLiteral("DTEND"), finish)));
    return vtimezone;
}

// Puts in the zone the times were just written in, if it is new, and drops
// the zones no time names any more.
void refreshZones(IcsComponent& calendar, std::optional<IcsComponent> vtimezone)
{
    if (vtimezone) {
        const QString zone = zoneIdOf(*vtimezone);
        // A VTIMEZONE with the same TZID goes first, so that the id is not defined twice.
        std::erase_if(calendar.children, [&](const IcsComponent& c) { return c.name == u"VTIMEZONE" && zoneIdOf(c) == zone; });
        calendar.children.insert(calendar.children.begin(), std::move(*vtimezone));
    }
    // Needed without a new zone too: a move to UTC or to whole days can leave the old zone
    // unnamed.
    dropUnusedZones(calendar);
}

// The alarm depends on the interval, the length and the description, so it is rebuilt whole. Only
// alarms with AlarmMarker are removed, which keeps those of other programs; an interval of 0 stops
// after the removal.
void writeReminder(IcsComponent& event, const TaskRecord& task)
{
    event.removeProperties(QStringLiteral("X-TOLMECA-REMIND-EVERY"));
    std::erase_if(event.children, [](const IcsComponent& c) { return c.name == u"VALARM" && c.property(AlarmMarker); });
    if (task.remindEvery == 0)
        return;
    event.properties.push_back(makeProperty(QStringLiteral("X-TOLMECA-REMIND-EVERY:%1").arg(task.remindEvery)));
    const qint64 repeats = reminderRepeats(task.start.secsTo(task.finish), task.remindEvery);
    // A DISPLAY alarm must have a DESCRIPTION, so a task without text gets a fixed word.
    const QString text = task.description.isEmpty() ? QStringLiteral("Reminder") : task.description;
    IcsComponent alarm{QStringLiteral("VALARM"), 0, {}, {}};
    // Goes off at the start and then REPEAT more times, DURATION apart: an interval of 10 writes
    // PT10M.
    alarm.properties = {
        makeProperty(QStringLiteral("ACTION:DISPLAY")),
        makeProperty(takeContentLine(icalproperty_new_description(text.toUtf8().constData()))),
        makeProperty(QStringLiteral("TRIGGER;RELATED=START:PT0S")),
        makeProperty(QStringLiteral("DURATION:PT%1M").arg(task.remindEvery)),
        makeProperty(QStringLiteral("REPEAT:%1").arg(repeats)),
        makeProperty(AlarmMarker + QStringLiteral(":REMIND")),
    };
    event.children.push_back(std::move(alarm));
}

// A rule's UTC UNTIL, as a date for a DTSTART that is a date and as local
// time for a floating one: the form must be the start's.
QString untilInFormOf(const QString& rule, const IcsProperty* dtstart)
{
    if (!dtstart)
        return rule;
    const QString start = dtstart->value().trimmed();
    // A value of eight characters, such as 20250310, is a date even without VALUE=DATE.
    const bool date = dtstart->parameter(QStringLiteral("VALUE")).compare(u"DATE", Qt::CaseInsensitive) == 0 || start.size() == 8;
    const bool floating = !date && !start.endsWith(u'Z', Qt::CaseInsensitive) && dtstart->parameter(QStringLiteral("TZID")).isEmpty();
    QStringList parts = rule.split(u';', Qt::SkipEmptyParts);
    for (QString& part : parts) {
        if (!part.startsWith(u"UNTIL=", Qt::CaseInsensitive) || !part.endsWith(u'Z', Qt::CaseInsensitive))
            continue;
        // The pattern's Z is a literal, so the result counts as local time until setTimeSpec
        // relabels it as UTC without moving the clock. On a system at UTC+2, 20250309T220000Z
        // becomes midnight on the 10th, and a date start gets UNTIL=20250310.
        QDateTime until = QDateTime::fromString(part.mid(6).toUpper(), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        until.setTimeSpec(Qt::UTC);
        until = until.toLocalTime();
        if (!until.isValid())
            continue;
        // A start in UTC or with a TZID takes neither branch, and its UNTIL stays in UTC.
        if (date)
            part = QStringLiteral("UNTIL=") + until.date().toString(QStringLiteral("yyyyMMdd"));
        else if (floating)
            part = QStringLiteral("UNTIL=") + until.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    }
    return parts.join(u';');
}

void writeType(IcsComponent& event, std::uint8_t type)
{
    replaceLine(event, QStringLiteral("X-TOLMECA-TYPE"), TypeValues[type]);
    // Keep the other categories a person or program gave the event.
    for (IcsProperty& p : event.properties) {
        if (p.name() != u"CATEGORIES")
            continue;
        QStringList values = splitTextList(p.value());
        values.removeIf([](const QString& v) { return indexOf(TypeCategories, v).has_value(); });
        // `head` is the name, parameters and colon. When the type becomes meeting,
        // CATEGORIES:Work,Task turns into CATEGORIES:Work beside a new CATEGORIES:Meeting. A line
        // with no values left is emptied here and erased after the loop, which must not remove
        // entries while walking them.
        const QString head = p.text.left(p.text.size() - p.value().size());
        p.text = values.isEmpty() ? QString() : head + values.join(u',');
    }
    std::erase_if(event.properties, [](const IcsProperty& p) { return p.text.isEmpty(); });
    event.properties.push_back(makeProperty(QStringLiteral("CATEGORIES:") + TypeCategories[type]));
}

} // namespace

// A missing or blank UID and an unusable DTSTART throw; an unreadable end or LAST-MODIFIED only
// adds to facts.mends.
EventFacts readEventFacts(icalcomponent* event, icalcomponent* calendar)
{
    EventFacts facts;
    acceptLibicalRepairs(event, &facts.mends);
    facts.uid = textOf(event, ICAL_UID_PROPERTY).trimmed();
    if (facts.uid.isEmpty())
        throw StoreError(QStringLiteral("the event has no UID"), QStringLiteral("UID"));
    readTimes(facts, event, calendar);
    facts.sequence = std::max(0, icalcomponent_get_sequence(event));
    facts.summary = textOf(event, ICAL_SUMMARY_PROPERTY);
    facts.lastModified = readUtc(facts, event, ICAL_LASTMODIFIED_PROPERTY);
    // libical leaves an X-LIC-ERROR property in place of a line it could not parse, so a broken
    // RRULE shows up here, by its message.
    for (icalproperty* error = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY); error;
         error = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY))
        if (QString::fromUtf8(icalproperty_get_xlicerror(error)).contains(QLatin1String("RRULE property")))
            facts.unreadableRule = true;
    for (icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); rule;
         rule = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY))
        if (!ruleCanBeFollowed(icalproperty_get_rrule(rule)))
            facts.unreadableRule = true;
    // An EXDATE alone is enough. A rule the parser rejected does not count, which is why
    // unreadableRule is kept separately.
    facts.recurring = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)
                      || icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY)
                      || icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY);
    return facts;
}

TaskRecord readEventRecord(icalcomponent* event, icalcomponent* calendar, const QString& calendarText)
{
    const EventFacts facts = readEventFacts(event, calendar);
    TaskRecord task;
    task.uid = facts.uid;
    task.start = facts.start.toLocalTime();
    task.finish = facts.finish.toLocalTime();
    // The names cross over: the record's description is the SUMMARY, and its notes are the
    // DESCRIPTION.
    task.description = textOf(event, ICAL_SUMMARY_PROPERTY);
    task.place = textOf(event, ICAL_LOCATION_PROPERTY);
    task.notes = textOf(event, ICAL_DESCRIPTION_PROPERTY);
    icalproperty* classification = icalcomponent_get_first_property(event, ICAL_CLASS_PROPERTY);
    const icalproperty_class access = classification ? icalproperty_get_class(classification) : ICAL_CLASS_PUBLIC;
    // CONFIDENTIAL reads as private too. writeTask rewrites CLASS only when this flag changes, so
    // it survives other edits.
    task.isPrivate = access == ICAL_CLASS_PRIVATE || access == ICAL_CLASS_CONFIDENTIAL;
    task.priority = readPriority(event);
    task.type = readType(event);
    task.state = readState(event);
    task.remindEvery = readRemindEvery(event);
    task.sequence = facts.sequence;
    task.lastModified = facts.lastModified;
    task.recurring = facts.recurring;
    task.allDay = facts.allDay;
    task.zone = facts.zone;
    task.floating = facts.floating;
    if (icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)) {
        const char* value = icalproperty_get_value_as_string(rule);
        task.rule = value ? QString::fromUtf8(value) : QString();
    }
    // The whole calendar text with its zones and overrides, not just this event.
    task.component = calendarText;
    return task;
}

TaskRecord readTask(const QString& calendarText)
{
    IcalComponentPtr calendar = parseWithLibical(calendarText.toUtf8().constData());
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT)
        throw StoreError(QStringLiteral("the text is not one iCalendar VCALENDAR"));
    icalcomponent* event = mainEvent(calendar.get());
    if (!event)
        throw StoreError(QStringLiteral("the calendar holds no VEVENT"));
    return readEventRecord(event, calendar.get(), calendarText);
}

// Without a text it starts from an empty VEVENT and treats every field as changed. With one, the
// UID in the text stays, whatever task.uid says.
QString writeTask(const TaskRecord& task, const QString& calendarText, const QDateTime& now,
                  std::optional<TaskRecord>* previous)
{
    validate(task);
    std::optional<TaskRecord> old;
    IcsComponent calendar;
    if (calendarText.isEmpty()) {
        calendar = parseCalendar(QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tolmeca//Tolmeca Store//EN\r\n"
                                                "BEGIN:VEVENT\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
    } else {
        old = readTask(calendarText);
        calendar = parseCalendar(calendarText);
    }
    // Not null: the template has a VEVENT, and readTask has thrown for a text without one.
    IcsComponent& event = *mainEvent(calendar);
    const auto changed = [&](auto field) { return !old || (*old).*field != task.*field; };

    // Compared in whole seconds, as the text holds no fractions: a finish 400 ms off is no change.
    // The zone counts only for a timed task that is not floating, and an empty one is compared as
    // the zone it would be written in.
    const bool timesChanged = !old || old->start.toSecsSinceEpoch() != task.start.toSecsSinceEpoch()
                              || old->finish.toSecsSinceEpoch() != task.finish.toSecsSinceEpoch() || old->allDay != task.allDay
                              || old->floating != task.floating
                              || (!task.allDay && !task.floating && old->zone != zoneToWrite(task));
    std::optional<IcsComponent> newZone;
    if (timesChanged) {
        // Parsed again because writeTimes looks up the old TZID among the calendar's own zones; a
        // new task has none.
        const IcalComponentPtr library = calendarText.isEmpty() ? nullptr : parseWithLibical(calendarText.toUtf8().constData());
        newZone = writeTimes(event, task, old, library.get());
    }
    if (changed(&TaskRecord::description))
        replaceText(event, QStringLiteral("SUMMARY"), icalproperty_new_summary, task.description);
    if (changed(&TaskRecord::place))
        replaceText(event, QStringLiteral("LOCATION"), icalproperty_new_location, task.place);
    if (changed(&TaskRecord::notes))
        replaceText(event, QStringLiteral("DESCRIPTION"), icalproperty_new_description, task.notes);
    if (changed(&TaskRecord::isPrivate))
        replaceLine(event, QStringLiteral("CLASS"), task.isPrivate ? QStringLiteral("PRIVATE") : QStringLiteral("PUBLIC"));
    // An event with PRIORITY:3 reads as high and keeps its 3 until the user picks another
    // priority; high written anew becomes 1.
    if (changed(&TaskRecord::priority))
        replaceLine(event, QStringLiteral("PRIORITY"), QString::number(PriorityValues[task.priority]));
    if (changed(&TaskRecord::type))
        writeType(event, task.type);
    if (changed(&TaskRecord::state)) {
        replaceLine(event, QStringLiteral("X-TOLMECA-STATE"), StateValues[task.state]);
        replaceLine(event, QStringLiteral("STATUS"), StateStatus[task.state]);
    }
    // The alarm carries the description and a repeat count worked out from the length, so a change
    // to either calls for a new one.
    if (changed(&TaskRecord::remindEvery) || timesChanged || changed(&TaskRecord::description))
        writeReminder(event, task);
    // Comes after writeTimes, as the form of UNTIL follows the DTSTART just written.
    if (changed(&TaskRecord::rule)) {
        event.removeProperties(QStringLiteral("RRULE"));
        if (!task.rule.isEmpty()) {
            event.properties.push_back(makeProperty(QStringLiteral("RRULE:") + untilInFormOf(task.rule, event.property(QStringLiteral("DTSTART")))));
        } else {
            // No longer repeating: what made and unmade its other occurrences goes too.
            event.removeProperties(QStringLiteral("RDATE"));
            event.removeProperties(QStringLiteral("EXDATE"));
            std::erase_if(calendar.children, [](const IcsComponent& c) {
                return c.name == u"VEVENT" && c.property(QStringLiteral("RECURRENCE-ID"));
            });
        }
    }

    const QString stamp = utcStamp(now);
    // Only a new task gets a UID and CREATED. For an existing one, changed times raise SEQUENCE by
    // one, from 3 to 4, say.
    if (!old) {
        replaceText(event, QStringLiteral("UID"), icalproperty_new_uid, task.uid.isEmpty() ? newTaskUid() : task.uid);
        replaceLine(event, QStringLiteral("CREATED"), stamp);
        replaceLine(event, QStringLiteral("SEQUENCE"), QStringLiteral("0"));
    } else if (timesChanged) {
        replaceLine(event, QStringLiteral("SEQUENCE"), QString::number(old->sequence + 1));
    }
    replaceLine(event, QStringLiteral("DTSTAMP"), stamp);
    replaceLine(event, QStringLiteral("LAST-MODIFIED"), stamp);
    // Taking in or dropping a VTIMEZONE shifts the calendar's children, and `event` refers to one
    // of them, so this must follow the last write to it.
    if (timesChanged)
        refreshZones(calendar, std::move(newZone));
    // Gives the caller the record as it was, or nullopt for a new task. `old` is moved from here,
    // so nothing after this may read it.
    if (previous)
        *previous = std::move(old);
    return calendar.toText();
}

// A random UUID, so that tasks made in different places do not share a UID.
QString newTaskUid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@tolmeca");
}

} // namespace tolmeca
