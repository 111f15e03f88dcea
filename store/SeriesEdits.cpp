#include "SeriesEdits.h"

#include "IcsDocument.h"
#include "LibIcal.h"
#include "Occurrences.h"
#include "StoreError.h"
#include "TaskMapping.h"

#include <algorithm>
#include <functional>
#include <set>

namespace tolmeca {

namespace {

// How the series writes its times: what its DTSTART is, so that every time
// written for it (RECURRENCE-ID, EXDATE, a moved DTSTART) takes that form.
struct TimeForm
{
    enum class Kind { Date, Utc, Zoned, Floating };
    Kind kind = Kind::Floating;
    QString tzid;
    icaltimezone* zone = nullptr;
};

// A move as the series' clock shows it, in whole days and a time of day: a
// day later is the same time the next day, whatever clock change lies between.
struct Move
{
    qint64 days = 0;
    qint64 seconds = 0;
    bool isNone() const { return days == 0 && seconds == 0; }
};

struct Calendar
{
    explicit Calendar(const QString& text) : tree(parseCalendar(text)), library(parseWithLibical(text.toUtf8().constData()))
    {
        if (!library)
            throw StoreError(QStringLiteral("the text is not one iCalendar VCALENDAR"));
        master = masterIndex();
        const IcsProperty* dtstart = tree.children[master].property(QStringLiteral("DTSTART"));
        if (!dtstart)
            throw StoreError(QStringLiteral("the event has no DTSTART"), QStringLiteral("DTSTART"));
        form = formOf(*dtstart);
    }

    std::size_t masterIndex() const
    {
        std::optional<std::size_t> first;
        for (std::size_t i = 0; i < tree.children.size(); ++i) {
            if (tree.children[i].name != u"VEVENT")
                continue;
            if (!tree.children[i].property(QStringLiteral("RECURRENCE-ID")))
                return i;
            if (!first)
                first = i;
        }
        if (!first)
            throw StoreError(QStringLiteral("the calendar holds no VEVENT"));
        return *first;
    }

    TimeForm formOf(const IcsProperty& dtstart) const
    {
        TimeForm result;
        const QString value = dtstart.value().trimmed();
        if (dtstart.parameter(QStringLiteral("VALUE")).compare(u"DATE", Qt::CaseInsensitive) == 0 || value.size() == 8) {
            result.kind = TimeForm::Kind::Date;
        } else if (value.endsWith(u'Z', Qt::CaseInsensitive)) {
            result.kind = TimeForm::Kind::Utc;
        } else if (const QString tzid = dtstart.parameter(QStringLiteral("TZID")); !tzid.isEmpty()) {
            icalproperty* parsed = icalproperty_new_from_string(dtstart.text.toUtf8().constData());
            result.zone = parsed ? propertyZone(parsed, library.get()) : nullptr;
            if (parsed)
                icalproperty_free(parsed);
            result.kind = result.zone ? TimeForm::Kind::Zoned : TimeForm::Kind::Floating;
            result.tzid = tzid;
        }
        return result;
    }

    // The instant a time property names; floating means the series' zone.
    QDateTime instantOf(const IcsProperty& property) const
    {
        IcalComponentPtr holder(icalcomponent_new(ICAL_VEVENT_COMPONENT));
        icalproperty* parsed = icalproperty_new_from_string(property.text.toUtf8().constData());
        if (!parsed)
            return {};
        icalcomponent_add_property(holder.get(), parsed);
        icalvalue* value = icalproperty_get_value(parsed);
        if (!value)
            return {};
        icaltimetype t = icaltime_null_time();
        if (icalvalue_isa(value) == ICAL_DATETIMEPERIOD_VALUE) {
            const icaldatetimeperiodtype both = icalvalue_get_datetimeperiod(value);
            t = icaltime_is_null_time(both.time) ? both.period.start : both.time;
        } else if (icalvalue_isa(value) == ICAL_PERIOD_VALUE) {
            t = icalvalue_get_period(value).start;
        } else {
            t = icalvalue_get_datetime(value);
        }
        if (icaltime_is_null_time(t))
            return {};
        if (t.is_date)
            return QDateTime(QDate(t.year, t.month, t.day), QTime(0, 0));
        icaltimezone* zone = propertyZone(parsed, library.get());
        if (!zone)
            zone = form.zone;
        if (zone)
            return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, zone), Qt::UTC);
        return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, std::min(t.second, 59)));
    }

    // The value of an instant in the series' form.
    QString valueOf(const QDateTime& instant) const
    {
        switch (form.kind) {
        case TimeForm::Kind::Date:
            return instant.toLocalTime().date().toString(QStringLiteral("yyyyMMdd"));
        case TimeForm::Kind::Utc:
            return instant.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        case TimeForm::Kind::Zoned:
            return wallClockValue(instant, form.zone);
        case TimeForm::Kind::Floating:
            break;
        }
        return instant.toLocalTime().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    }

    // An instant's date and time on the series' clock, held as a UTC time.
    QDateTime wallClock(const QDateTime& instant) const
    {
        if (form.kind == TimeForm::Kind::Utc)
            return instant.toUTC();
        if (form.kind == TimeForm::Kind::Zoned) {
            const icaltimetype t = icaltime_from_timet_with_zone(instant.toSecsSinceEpoch(), 0, form.zone);
            return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC);
        }
        const QDateTime local = instant.toLocalTime();
        return QDateTime(local.date(), local.time(), Qt::UTC);
    }

    QDateTime fromWallClock(const QDateTime& wall) const
    {
        if (form.kind == TimeForm::Kind::Utc)
            return wall;
        if (form.kind == TimeForm::Kind::Zoned) {
            icaltimetype t = icaltime_null_time();
            t.year = wall.date().year();
            t.month = wall.date().month();
            t.day = wall.date().day();
            t.hour = wall.time().hour();
            t.minute = wall.time().minute();
            t.second = wall.time().second();
            return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, form.zone), Qt::UTC);
        }
        return QDateTime(wall.date(), wall.time());
    }

    Move moveBetween(const QDateTime& from, const QDateTime& to) const
    {
        const QDateTime a = wallClock(from);
        const QDateTime b = wallClock(to);
        return {a.date().daysTo(b.date()), a.time().secsTo(b.time())};
    }

    QDateTime moved(const QDateTime& instant, const Move& move) const
    {
        const QDateTime wall = wallClock(instant);
        return fromWallClock(QDateTime(wall.date().addDays(move.days), wall.time(), Qt::UTC).addSecs(move.seconds));
    }

    IcsProperty timeProperty(const QString& name, const QDateTime& instant) const
    {
        QString head = name;
        if (form.kind == TimeForm::Kind::Date)
            head += QStringLiteral(";VALUE=DATE");
        else if (!form.tzid.isEmpty() && form.kind != TimeForm::Kind::Utc)
            head += QStringLiteral(";TZID=") + quotedParameter(form.tzid);
        return makeProperty(head + u':' + valueOf(instant));
    }

    IcsComponent& masterEvent() { return tree.children[master]; }

    // Whether an override names its occurrence by its day alone, as some
    // programs write it for a series with times.
    bool namesDay(const IcsComponent& event) const
    {
        const IcsProperty* id = event.property(QStringLiteral("RECURRENCE-ID"));
        return form.kind != TimeForm::Kind::Date && id
               && (id->parameter(QStringLiteral("VALUE")).compare(u"DATE", Qt::CaseInsensitive) == 0 || id->value().trimmed().size() == 8);
    }

    // The VEVENTs with RECURRENCE-ID, by index, with the occurrence each is
    // for: one named by its day is for the series' start time that day.
    std::vector<std::pair<std::size_t, QDateTime>> overrides() const
    {
        std::vector<std::pair<std::size_t, QDateTime>> found;
        for (std::size_t i = 0; i < tree.children.size(); ++i) {
            if (i == master || tree.children[i].name != u"VEVENT")
                continue;
            const IcsProperty* id = tree.children[i].property(QStringLiteral("RECURRENCE-ID"));
            if (!id)
                continue;
            QDateTime at = instantOf(*id);
            if (namesDay(tree.children[i])) {
                const QDateTime start = wallClock(instantOf(*tree.children[master].property(QStringLiteral("DTSTART"))));
                at = fromWallClock(QDateTime(at.date(), start.time(), Qt::UTC));
            }
            found.emplace_back(i, at);
        }
        return found;
    }

    // Whether the override at `index`, for `id`, is the one of `occurrence`.
    // The expansion names an occurrence of a day-named override by 0:00 of
    // that day.
    bool isOverrideOf(std::size_t index, const QDateTime& id, const QDateTime& occurrence) const
    {
        if (form.kind == TimeForm::Kind::Date)
            return id.toLocalTime().date() == occurrence.toLocalTime().date();
        if (namesDay(tree.children[index])) {
            const QDate day = wallClock(id).date();
            return wallClock(occurrence).date() == day || occurrence == QDateTime(day, QTime(0, 0));
        }
        return id == occurrence;
    }

    void removeOverrides(const std::function<bool(std::size_t, const QDateTime&)>& which)
    {
        std::vector<std::size_t> gone;
        for (const auto& [index, id] : overrides())
            if (which(index, id))
                gone.push_back(index);
        std::sort(gone.rbegin(), gone.rend());
        for (std::size_t index : gone) {
            tree.children.erase(tree.children.begin() + std::ptrdiff_t(index));
            if (index < master)
                --master;
        }
    }

    // Keeps the times of the master's EXDATEs and RDATEs that `keep` wants,
    // each moved alike.
    void moveExceptions(const std::function<bool(const QDateTime&)>& keep, const Move& move)
    {
        IcsComponent& event = masterEvent();
        std::vector<IcsProperty> kept;
        for (const IcsProperty& p : event.properties) {
            const QString name = p.name();
            if (name != u"EXDATE" && name != u"RDATE") {
                kept.push_back(p);
                continue;
            }
            // One line may hold several times.
            for (const QString& one : p.value().split(u',', Qt::SkipEmptyParts)) {
                const QString head = p.text.left(p.text.size() - p.value().size());
                const IcsProperty single = makeProperty(head + one);
                const QDateTime at = instantOf(single);
                if (!at.isValid() || !keep(at))
                    continue;
                if (move.isNone() || (one.contains(u'/') && form.kind == TimeForm::Kind::Date)) {
                    kept.push_back(single);
                    continue;
                }
                if (one.contains(u'/')) {
                    kept.push_back(movedPeriod(head, one, at, move));
                    continue;
                }
                // A date names a whole day, which moves by whole days.
                if (single.parameter(QStringLiteral("VALUE")).compare(u"DATE", Qt::CaseInsensitive) == 0 || one.size() == 8)
                    kept.push_back(makeProperty(head + at.date().addDays(move.days).toString(QStringLiteral("yyyyMMdd"))));
                else
                    kept.push_back(timeProperty(name, moved(at, move)));
            }
        }
        event.properties = std::move(kept);
    }

    // A PERIOD RDATE, which starts at `at`, moved alike: its start, and its
    // end where that is a time and not a length. UTC times stay UTC; others
    // go on the series' clock.
    IcsProperty movedPeriod(const QString& head, const QString& period, const QDateTime& at, const Move& move) const
    {
        const QString end = period.section(u'/', 1);
        const bool length = end.startsWith(u'P', Qt::CaseInsensitive) || end.startsWith(u'+') || end.startsWith(u'-');
        // The end is read as the start of a period of its own.
        const QDateTime endAt = length ? QDateTime() : moved(instantOf(makeProperty(head + end + QStringLiteral("/PT1H"))), move);
        if (period.section(u'/', 0, 0).endsWith(u'Z', Qt::CaseInsensitive)) {
            const QString utc = QStringLiteral("yyyyMMdd'T'HHmmss'Z'");
            return makeProperty(head + moved(at, move).toUTC().toString(utc) + u'/' + (length ? end : endAt.toUTC().toString(utc)));
        }
        QString zoned = QStringLiteral("RDATE;VALUE=PERIOD");
        if (!form.tzid.isEmpty() && form.kind != TimeForm::Kind::Utc)
            zoned += QStringLiteral(";TZID=") + quotedParameter(form.tzid);
        return makeProperty(zoned + u':' + valueOf(moved(at, move)) + u'/' + (length ? end : valueOf(endAt)));
    }

    void stamp(IcsComponent& event, const QDateTime& now) const
    {
        const QString at = now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        event.removeProperties(QStringLiteral("DTSTAMP"));
        event.removeProperties(QStringLiteral("LAST-MODIFIED"));
        event.properties.push_back(makeProperty(QStringLiteral("DTSTAMP:") + at));
        event.properties.push_back(makeProperty(QStringLiteral("LAST-MODIFIED:") + at));
    }

    QString text() const { return tree.toText(); }

    IcsComponent tree;
    IcalComponentPtr library;
    std::size_t master = 0;
    TimeForm form;
};

// One VEVENT of the calendar alone with the calendar's zones, as a text of its own.
QString aloneWithZones(const Calendar& calendar, const IcsComponent& event)
{
    IcsComponent alone = calendar.tree;
    alone.children.clear();
    for (const IcsComponent& child : calendar.tree.children)
        if (child.name == u"VTIMEZONE")
            alone.children.push_back(child);
    alone.children.push_back(event);
    return alone.toText();
}

bool sameForm(const TaskRecord& a, const TaskRecord& b)
{
    return a.allDay == b.allDay && a.floating == b.floating && (a.allDay || a.floating || a.zone == b.zone);
}

// Writes the fields and times of `fields` onto one VEVENT of the calendar,
// as writeTask writes a task, and then its times in the series' form, unless
// they were given another (whole days, or another zone, whose VTIMEZONE the
// calendar then takes).
IcsComponent rewriteEvent(Calendar& calendar, const IcsComponent& event, const TaskRecord& fields, const QDateTime& now)
{
    const QString aloneText = aloneWithZones(calendar, event);
    const TaskRecord before = readTask(aloneText);
    IcsComponent written = parseCalendar(writeTask(fields, aloneText, now));
    auto rewritten = std::find_if(written.children.begin(), written.children.end(), [](const IcsComponent& c) { return c.name == u"VEVENT"; });
    if (rewritten == written.children.end())
        throw StoreError(QStringLiteral("the calendar holds no VEVENT"));
    IcsComponent result = *rewritten;
    if (!sameForm(before, fields)) {
        std::set<QString> defined;
        for (const IcsComponent& child : calendar.tree.children)
            if (child.name == u"VTIMEZONE" && child.property(QStringLiteral("TZID")))
                defined.insert(child.property(QStringLiteral("TZID"))->value());
        for (const IcsComponent& child : written.children)
            if (child.name == u"VTIMEZONE" && child.property(QStringLiteral("TZID"))
                && !defined.contains(child.property(QStringLiteral("TZID"))->value()))
                calendar.tree.children.push_back(child);
        return result;
    }
    if (before.start.toSecsSinceEpoch() != fields.start.toSecsSinceEpoch()
        || before.finish.toSecsSinceEpoch() != fields.finish.toSecsSinceEpoch()) {
        result.removeProperties(QStringLiteral("DTSTART"));
        result.removeProperties(QStringLiteral("DTEND"));
        result.removeProperties(QStringLiteral("DURATION"));
        result.properties.push_back(calendar.timeProperty(QStringLiteral("DTSTART"), fields.start));
        result.properties.push_back(calendar.timeProperty(QStringLiteral("DTEND"), fields.finish));
    }
    return result;
}

// The fields of `change` that differ from `read`, written onto `onto`; its times stay.
TaskRecord withChangedFields(TaskRecord onto, const TaskRecord& read, const TaskRecord& change)
{
    const auto take = [&](auto field) {
        if (read.*field != change.*field)
            onto.*field = change.*field;
    };
    take(&TaskRecord::description);
    take(&TaskRecord::place);
    take(&TaskRecord::notes);
    take(&TaskRecord::remindEvery);
    take(&TaskRecord::isPrivate);
    take(&TaskRecord::type);
    take(&TaskRecord::state);
    take(&TaskRecord::priority);
    return onto;
}

// Sets UNTIL or COUNT of each RRULE value.
QString ruleWith(const QString& rule, const QString& part, const QString& value)
{
    QStringList parts = rule.split(u';', Qt::SkipEmptyParts);
    parts.removeIf([](const QString& p) { return p.startsWith(u"UNTIL=", Qt::CaseInsensitive) || p.startsWith(u"COUNT=", Qt::CaseInsensitive); });
    parts << part + u'=' + value;
    return parts.join(u';');
}

void setRules(IcsComponent& event, const std::function<QString(const QString&)>& change)
{
    for (IcsProperty& p : event.properties)
        if (p.name() == u"RRULE")
            p = makeProperty(p.text.left(p.text.size() - p.value().size()) + change(p.value()));
}

QString partOf(const QString& rule, const QString& name)
{
    for (const QString& part : rule.split(u';', Qt::SkipEmptyParts))
        if (part.startsWith(name + u'=', Qt::CaseInsensitive))
            return part.mid(name.size() + 1);
    return {};
}

// UNTIL's instant: a date counts from its start, floating is the series' zone.
QDateTime untilInstant(const QString& until, const Calendar& calendar)
{
    if (until.size() == 8)
        return QDateTime(QDate::fromString(until, QStringLiteral("yyyyMMdd")), QTime(0, 0));
    return calendar.instantOf(makeProperty(QStringLiteral("DTSTART:") + until));
}

// UNTIL moved alike, in the form it had: a date by whole days, a floating
// time on the series' clock.
QString movedUntil(const QString& until, const Calendar& calendar, const Move& move)
{
    if (until.size() == 8)
        return QDate::fromString(until, QStringLiteral("yyyyMMdd")).addDays(move.days).toString(QStringLiteral("yyyyMMdd"));
    if (until.endsWith(u'Z', Qt::CaseInsensitive))
        return calendar.moved(untilInstant(until, calendar), move).toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QDateTime wall(QDate::fromString(until.left(8), QStringLiteral("yyyyMMdd")),
                         QTime::fromString(until.mid(9, 6), QStringLiteral("HHmmss")), Qt::UTC);
    return QDateTime(wall.date().addDays(move.days), wall.time(), Qt::UTC).addSecs(move.seconds).toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
}

// The days a rule names, moved by `days`: exporters name the weekday of
// every weekly rule (BYDAY=MO), and a rule that kept it would move DTSTART
// alone. A day of the month moves where it stays a day of every month's
// first 31.
QString ruleDaysMoved(const QString& rule, qint64 days, const QDate& newStart)
{
    // "2MO" or "-1FR" counts weeks in the month: from the new start, as it is
    // there, the second or the last.
    const auto ordinal = [&newStart](int old) {
        return old > 0 ? (newStart.day() - 1) / 7 + 1 : -((newStart.daysInMonth() - newStart.day()) / 7 + 1);
    };
    static const QStringList weekdays{QStringLiteral("MO"), QStringLiteral("TU"), QStringLiteral("WE"), QStringLiteral("TH"),
                                      QStringLiteral("FR"), QStringLiteral("SA"), QStringLiteral("SU")};
    QStringList parts = rule.split(u';', Qt::SkipEmptyParts);
    for (QString& part : parts) {
        const QString name = part.section(u'=', 0, 0).toUpper();
        QStringList values = part.section(u'=', 1).split(u',', Qt::SkipEmptyParts);
        if (name == u"BYDAY") {
            for (QString& value : values) {
                const qsizetype index = weekdays.indexOf(value.right(2).toUpper());
                if (index < 0)
                    continue;
                const int old = value.left(value.size() - 2).toInt();
                const QString nth = old == 0 ? QString() : QString::number(ordinal(old));
                value = nth + weekdays[int(((index + days) % 7 + 7) % 7)];
            }
        } else if (name == u"BYMONTHDAY" && values.size() == 1 && values.front().toInt() > 0) {
            values = {QString::number(newStart.day())};
        } else if (name == u"BYMONTHDAY") {
            QStringList moved;
            for (const QString& value : values) {
                const qint64 day = value.toLongLong() + days;
                if (value.toInt() > 0 && day >= 1 && day <= 31)
                    moved += QString::number(day);
            }
            if (moved.size() != values.size())
                continue;
            values = moved;
        } else if (name == u"BYMONTH" && values.size() == 1) {
            values = {QString::number(newStart.month())};
        } else {
            continue;
        }
        part = name + u'=' + values.join(u',');
    }
    return parts.join(u';');
}

// An override's own fields and times.
TaskRecord overrideRecord(const Calendar& calendar, const IcsComponent& event)
{
    return readTask(aloneWithZones(calendar, event));
}

// Moves the whole series by `move`: the master, its exceptions, its
// overrides and UNTIL alike. Where the occurrence's length changed, the
// series takes the new length. Each event takes the fields `read` and
// `change` differ in.
void moveSeries(Calendar& calendar, const Move& move, const TaskRecord& read, const TaskRecord& change, const QDateTime& now)
{
    const TaskRecord master = readTask(calendar.text());
    const bool allDay = calendar.form.kind == TimeForm::Kind::Date;
    const bool lengthKept = read.start.secsTo(read.finish) == change.start.secsTo(change.finish);
    TaskRecord moved = withChangedFields(master, read, change);
    // The old rule's exceptions and overrides name occurrences a new one may not have.
    if (read.rule != change.rule) {
        moved.rule = change.rule;
        calendar.moveExceptions([](const QDateTime&) { return false; }, move);
        calendar.removeOverrides([](std::size_t, const QDateTime&) { return true; });
    }
    if (allDay) {
        const qint64 days = lengthKept ? master.start.daysTo(master.finish) : change.start.daysTo(change.finish);
        moved.start = QDateTime(master.start.date().addDays(move.days), QTime(0, 0));
        moved.finish = QDateTime(moved.start.date().addDays(std::max<qint64>(1, days)), QTime(0, 0));
    } else {
        moved.start = calendar.moved(master.start, move);
        moved.finish = moved.start.addSecs(lengthKept ? master.start.secsTo(master.finish) : change.start.secsTo(change.finish));
    }
    if (!move.isNone()) {
        calendar.moveExceptions([](const QDateTime&) { return true; }, move);
        setRules(calendar.masterEvent(), [&](const QString& rule) {
            const QString days = move.days == 0 ? rule : ruleDaysMoved(rule, move.days, QDate::fromString(calendar.valueOf(moved.start).left(8), QStringLiteral("yyyyMMdd")));
            const QString until = partOf(days, QStringLiteral("UNTIL"));
            if (until.isEmpty())
                return days;
            return ruleWith(days, QStringLiteral("UNTIL"), movedUntil(until, calendar, move));
        });
    }
    // The rule as moved along above, unless the change brings a new one.
    if (read.rule == change.rule)
        moved.rule = readTask(calendar.text()).rule;
    calendar.masterEvent() = rewriteEvent(calendar, calendar.masterEvent(), moved, now);
    for (const auto& [index, id] : calendar.overrides()) {
        const IcsComponent event = calendar.tree.children[index];
        const TaskRecord own = overrideRecord(calendar, event);
        TaskRecord changed = withChangedFields(own, read, change);
        changed.start = calendar.moved(own.start, move);
        changed.finish = calendar.moved(own.finish, move);
        // A new length is a change like a new name: the overrides take it too.
        if (!lengthKept)
            changed.finish = allDay ? QDateTime(changed.start.date().addDays(std::max<qint64>(1, change.start.daysTo(change.finish))), QTime(0, 0))
                                    : changed.start.addSecs(change.start.secsTo(change.finish));
        IcsComponent rewritten = rewriteEvent(calendar, event, changed, now);
        if (!move.isNone()) {
            rewritten.removeProperties(QStringLiteral("RECURRENCE-ID"));
            // A day-named override stays so, lest it name no occurrence.
            if (calendar.namesDay(event))
                rewritten.properties.push_back(makeProperty(QStringLiteral("RECURRENCE-ID;VALUE=DATE:")
                                                            + calendar.wallClock(id).date().addDays(move.days).toString(QStringLiteral("yyyyMMdd"))));
            else
                rewritten.properties.push_back(calendar.timeProperty(QStringLiteral("RECURRENCE-ID"), calendar.moved(id, move)));
        }
        calendar.tree.children[index] = rewritten;
    }
}

// Ends the series before `id`: false when nothing would be left before it.
bool endBefore(Calendar& calendar, const QDateTime& id, const QDateTime& now)
{
    // Ended before its own first occurrence, a rule would write COUNT=0 (which
    // means no end) or an UNTIL that still leaves DTSTART.
    if (calendar.instantOf(*calendar.masterEvent().property(QStringLiteral("DTSTART"))) >= id)
        return false;
    const int before = ruleStartsBefore(calendar.text(), id);
    const QDateTime last = id.addSecs(-1);
    setRules(calendar.masterEvent(), [&](const QString& rule) {
        if (!partOf(rule, QStringLiteral("COUNT")).isEmpty())
            return ruleWith(rule, QStringLiteral("COUNT"), QString::number(before));
        QString until;
        if (calendar.form.kind == TimeForm::Kind::Date)
            until = id.toLocalTime().date().addDays(-1).toString(QStringLiteral("yyyyMMdd"));
        else if (calendar.form.kind == TimeForm::Kind::Floating)
            until = last.toLocalTime().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
        else
            until = last.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        return ruleWith(rule, QStringLiteral("UNTIL"), until);
    });
    calendar.moveExceptions([&](const QDateTime& at) { return at < id; }, {});
    calendar.removeOverrides([&](std::size_t, const QDateTime& at) { return at >= id; });
    calendar.stamp(calendar.masterEvent(), now);
    return hasOccurrences(calendar.text());
}

// A new series is at its first version, its overrides too; set once it is
// moved, since a move counts up SEQUENCE.
void firstVersion(Calendar& calendar)
{
    for (IcsComponent& child : calendar.tree.children) {
        if (child.name != u"VEVENT")
            continue;
        child.removeProperties(QStringLiteral("SEQUENCE"));
        child.properties.push_back(makeProperty(QStringLiteral("SEQUENCE:0")));
    }
}

QString withNewUid(Calendar& calendar)
{
    const QString uid = newTaskUid();
    for (IcsComponent& child : calendar.tree.children) {
        if (child.name != u"VEVENT")
            continue;
        child.removeProperties(QStringLiteral("UID"));
        child.properties.insert(child.properties.begin(), makeProperty(QStringLiteral("UID:") + uid));
    }
    return uid;
}

// The series from `id` on, as a new task: it starts at that occurrence.
Calendar followingFrom(const QString& text, const QDateTime& id, const QDateTime& now)
{
    Calendar following(text);
    const int before = ruleStartsBefore(text, id);
    const TaskRecord master = readTask(text);
    setRules(following.masterEvent(), [&](const QString& rule) {
        const QString count = partOf(rule, QStringLiteral("COUNT"));
        return count.isEmpty() ? rule : ruleWith(rule, QStringLiteral("COUNT"), QString::number(std::max(1, count.toInt() - before)));
    });
    following.moveExceptions([&](const QDateTime& at) { return at >= id; }, {});
    // The changed occurrence keeps its override, if it has one: the new series
    // starts at its place in the rule, not where it alone was moved to.
    following.removeOverrides([&](std::size_t, const QDateTime& at) { return at < id; });
    withNewUid(following);
    IcsComponent& event = following.masterEvent();
    event.removeProperties(QStringLiteral("DTSTART"));
    event.removeProperties(QStringLiteral("DTEND"));
    event.removeProperties(QStringLiteral("DURATION"));
    event.properties.push_back(following.timeProperty(QStringLiteral("DTSTART"), id));
    // An all-day series lasts whole days, which a clock change makes 23 or 25 hours long.
    const QDateTime finish = following.form.kind == TimeForm::Kind::Date
                                 ? QDateTime(id.date().addDays(master.start.daysTo(master.finish)), QTime(0, 0))
                                 : id.addSecs(master.start.secsTo(master.finish));
    event.properties.push_back(following.timeProperty(QStringLiteral("DTEND"), finish));
    event.removeProperties(QStringLiteral("CREATED"));
    event.properties.push_back(makeProperty(QStringLiteral("CREATED:") + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))));
    return following;
}

} // namespace

SeriesEdit changeOccurrences(const QString& text, const TaskRecord& read, const TaskRecord& change, SeriesScope scope,
                             const QDateTime& now)
{
    QDateTime id = read.occurrence;
    if (!id.isValid())
        throw StoreError(QStringLiteral("the task is not an occurrence of a repeating task"));
    Calendar calendar(text);
    // The occurrence of a day-named override comes at 0:00 of its day; a
    // split needs its place in the rule.
    for (const auto& [index, at] : calendar.overrides())
        if (calendar.namesDay(calendar.tree.children[index]) && calendar.isOverrideOf(index, at, id))
            id = at;
    // Every EXDATE, RDATE, RECURRENCE-ID and UNTIL is in the series' form.
    if (scope != SeriesScope::ThisOne && !sameForm(read, change))
        throw StoreError(QStringLiteral("Whole days and time zones can be changed for one occurrence of a repeating task, "
                                        "not for several"));
    const Move move = calendar.moveBetween(read.start, change.start);
    if (scope == SeriesScope::ThisAndFollowing && ruleStartsBefore(text, id) == 0 && readTask(text).start >= id)
        scope = SeriesScope::All;
    switch (scope) {
    case SeriesScope::ThisOne: {
        const auto overrides = calendar.overrides();
        const auto own = std::find_if(overrides.begin(), overrides.end(),
                                      [&](const auto& o) { return calendar.isOverrideOf(o.first, o.second, id); });
        IcsComponent event;
        if (own != overrides.end()) {
            event = calendar.tree.children[own->first];
        } else {
            event = calendar.masterEvent();
            for (const QString& name : {QStringLiteral("RRULE"), QStringLiteral("RDATE"), QStringLiteral("EXDATE"), QStringLiteral("EXRULE"),
                                       QStringLiteral("DTSTART"), QStringLiteral("DTEND"), QStringLiteral("DURATION")})
                event.removeProperties(name);
            event.properties.push_back(calendar.timeProperty(QStringLiteral("RECURRENCE-ID"), id));
            event.properties.push_back(calendar.timeProperty(QStringLiteral("DTSTART"), read.start));
            event.properties.push_back(calendar.timeProperty(QStringLiteral("DTEND"), read.finish));
        }
        // Only what the user changed goes onto the occurrence as it is stored
        // now: another writer may have changed the series since it was read.
        TaskRecord fields = withChangedFields(overrideRecord(calendar, event), read, change);
        if (read.start.toSecsSinceEpoch() != change.start.toSecsSinceEpoch()
            || read.finish.toSecsSinceEpoch() != change.finish.toSecsSinceEpoch() || !sameForm(read, change)) {
            fields.start = change.start;
            fields.finish = change.finish;
            fields.allDay = change.allDay;
            fields.zone = change.zone;
            fields.floating = change.floating;
        }
        const IcsComponent written = rewriteEvent(calendar, event, fields, now);
        if (own != overrides.end())
            calendar.tree.children[own->first] = written;
        else
            calendar.tree.children.insert(calendar.tree.children.begin() + std::ptrdiff_t(calendar.master) + 1, written);
        calendar.stamp(calendar.masterEvent(), now);
        return {calendar.text(), {}};
    }
    case SeriesScope::All:
        moveSeries(calendar, move, read, change, now);
        return {calendar.text(), {}};
    case SeriesScope::ThisAndFollowing: {
        // What follows moves as much as the occurrence moved.
        Calendar following = followingFrom(text, id, now);
        moveSeries(following, move, read, change, now);
        firstVersion(following);
        const bool left = endBefore(calendar, id, now);
        return {left ? calendar.text() : QString(), following.text()};
    }
    }
    return {};
}

SeriesEdit removeOccurrences(const QString& text, const QDateTime& occurrence, SeriesScope scope, const QDateTime& now)
{
    if (scope == SeriesScope::All)
        return {};
    Calendar calendar(text);
    if (scope == SeriesScope::ThisAndFollowing)
        return {endBefore(calendar, occurrence, now) ? calendar.text() : QString(), {}};
    QDateTime excluded = occurrence;
    calendar.removeOverrides([&](std::size_t index, const QDateTime& id) {
        if (!calendar.isOverrideOf(index, id, occurrence))
            return false;
        excluded = id;
        return true;
    });
    calendar.masterEvent().properties.push_back(calendar.timeProperty(QStringLiteral("EXDATE"), excluded));
    calendar.stamp(calendar.masterEvent(), now);
    const QString result = calendar.text();
    return {hasOccurrences(result) ? result : QString(), {}};
}

} // namespace tolmeca
