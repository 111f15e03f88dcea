#include "Occurrences.h"

#include "LibIcal.h"
#include "StoreError.h"
#include "TaskMapping.h"

#include <algorithm>
#include <memory>

namespace tolmeca {

namespace {

struct IteratorFree
{
    void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};
using IteratorPtr = std::unique_ptr<icalrecur_iterator, IteratorFree>;

// A time as an instant: UTC for a zoned time, the local wall-clock time for a
// floating one, and 0:00 local of the day for a date.
QDateTime momentOf(const icaltimetype& t, icaltimezone* zone)
{
    if (t.is_date)
        return QDateTime(QDate(t.year, t.month, t.day), QTime(0, 0));
    if (zone)
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, zone), Qt::UTC);
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, std::min(t.second, 59)));
}

struct Override
{
    QDateTime id;
    bool byDay = false; // a DATE RECURRENCE-ID names the day, not the time
    icalcomponent* event = nullptr;
};

// One stored task read for expansion: the series' own VEVENT and what makes
// and unmakes its occurrences.
struct Series
{
    explicit Series(const QString& text);

    // The instant an occurrence starting at `t` (a value of the iterator) has.
    QDateTime moment(const icaltimetype& t) const { return momentOf(t, zone); }
    // The series' day of an instant, as its dates count days.
    QDate dayOf(const QDateTime& instant) const;
    QDateTime finishOf(const QDateTime& start) const;
    icaltimetype seriesTime(const QDateTime& instant) const;
    bool excluded(const QDateTime& start) const;
    const Override* overrideOf(const QDateTime& start) const;
    bool repeats() const { return !rules.empty() || !rdates.empty() || !exdates.empty() || !exdays.empty() || !overrides.empty(); }

    QString text;
    IcalComponentPtr calendar;
    TaskRecord series;
    icaltimezone* zone = nullptr; // null: floating, or all day
    bool allDay = false;
    icaltimetype dtstart{};
    QDateTime start; // DTSTART as an instant
    qint64 length = 0;     // seconds, for timed series
    qint64 lengthDays = 0; // days, for all-day series
    std::vector<icalrecurrencetype> rules;
    std::vector<std::pair<QDateTime, QDateTime>> rdates; // start, and finish when a PERIOD gives one
    std::vector<QDateTime> exdates;
    std::vector<QDate> exdays;
    std::vector<Override> overrides;
};

// A time of a property that names an occurrence (EXDATE, RDATE,
// RECURRENCE-ID): floating means the series' own zone.
QDateTime occurrenceMoment(const icaltimetype& t, icalproperty* property, const Series& series)
{
    icaltimezone* zone = propertyZone(property, series.calendar.get());
    return momentOf(t, t.is_date ? nullptr : zone ? zone : series.zone);
}

Series::Series(const QString& calendarText) : text(calendarText)
{
    calendar = parseWithLibical(text.toUtf8().constData());
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT)
        throw StoreError(QStringLiteral("the text is not one iCalendar VCALENDAR"));
    icalcomponent* master = mainEvent(calendar.get());
    if (!master)
        throw StoreError(QStringLiteral("the calendar holds no VEVENT"));
    series = readEventRecord(master, calendar.get(), text);

    icalproperty* dtstartProperty = icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY);
    dtstart = icalproperty_get_dtstart(dtstartProperty);
    allDay = dtstart.is_date;
    zone = allDay ? nullptr : propertyZone(dtstartProperty, calendar.get());
    dtstart.zone = zone;
    start = moment(dtstart);
    if (allDay)
        lengthDays = std::max<qint64>(1, series.start.date().daysTo(series.finish.date()));
    else
        length = std::max<qint64>(0, series.start.secsTo(series.finish));

    const bool isSeries = icalcomponent_get_first_property(master, ICAL_RECURRENCEID_PROPERTY) == nullptr;
    for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY); p && isSeries;
         p = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY)) {
        icalrecurrencetype rule = icalproperty_get_rrule(p);
        if (rule.freq == ICAL_NO_RECURRENCE || !ruleCanBeFollowed(rule))
            continue;
        // Exporters write a timed series' UNTIL as a date too, which libical
        // ends at its first second; it means the whole day, on the series'
        // own clock.
        if (!allDay && rule.until.is_date && !icaltime_is_null_time(rule.until)) {
            rule.until.is_date = 0;
            rule.until.hour = 23;
            rule.until.minute = 59;
            rule.until.second = 59;
            rule.until.zone = zone;
        }
        rules.push_back(rule);
    }
    for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY); p && isSeries;
         p = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
        if (!icaltime_is_null_time(value.time)) {
            rdates.emplace_back(occurrenceMoment(value.time, p, *this), QDateTime());
        } else if (!icaltime_is_null_time(value.period.start)) {
            const QDateTime from = occurrenceMoment(value.period.start, p, *this);
            QDateTime to;
            if (!icaltime_is_null_time(value.period.end))
                to = occurrenceMoment(value.period.end, p, *this);
            else if (!icaldurationtype_is_null_duration(value.period.duration))
                to = from.addSecs(icaldurationtype_as_int(value.period.duration));
            rdates.emplace_back(from, to.isValid() && to >= from ? to : QDateTime());
        }
    }
    for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p && isSeries;
         p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype value = icalproperty_get_exdate(p);
        if (icaltime_is_null_time(value))
            continue;
        if (value.is_date && !allDay)
            exdays.push_back(QDate(value.year, value.month, value.day));
        else
            exdates.push_back(occurrenceMoment(value, p, *this));
    }
    for (icalcomponent* e = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT); e && isSeries;
         e = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
        icalproperty* id = e == master ? nullptr : icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY);
        if (!id)
            continue;
        const icaltimetype value = icalproperty_get_recurrenceid(id);
        if (icaltime_is_null_time(value))
            continue;
        overrides.push_back({occurrenceMoment(value, id, *this), value.is_date && !allDay, e});
    }
}

QDate Series::dayOf(const QDateTime& instant) const
{
    if (!zone)
        return instant.toLocalTime().date();
    const icaltimetype t = icaltime_from_timet_with_zone(instant.toSecsSinceEpoch(), 0, zone);
    return QDate(t.year, t.month, t.day);
}

QDateTime Series::finishOf(const QDateTime& from) const
{
    if (allDay)
        return QDateTime(from.toLocalTime().date().addDays(lengthDays), QTime(0, 0));
    return from.addSecs(length);
}

icaltimetype Series::seriesTime(const QDateTime& instant) const
{
    if (zone) {
        icaltimetype t = icaltime_from_timet_with_zone(instant.toSecsSinceEpoch(), allDay, zone);
        t.zone = zone;
        return t;
    }
    const QDateTime local = instant.toLocalTime();
    icaltimetype t = icaltime_null_time();
    t.year = local.date().year();
    t.month = local.date().month();
    t.day = local.date().day();
    t.is_date = allDay;
    if (!allDay) {
        t.hour = local.time().hour();
        t.minute = local.time().minute();
        t.second = local.time().second();
    }
    return t;
}

bool Series::excluded(const QDateTime& at) const
{
    if (std::find(exdates.begin(), exdates.end(), at) != exdates.end())
        return true;
    return !exdays.empty() && std::find(exdays.begin(), exdays.end(), dayOf(at)) != exdays.end();
}

const Override* Series::overrideOf(const QDateTime& at) const
{
    for (const Override& o : overrides)
        if (o.byDay ? dayOf(at) == o.id.date() : o.id == at)
            return &o;
    return nullptr;
}

bool overlaps(const QDateTime& start, const QDateTime& finish, const QDateTime& from, const QDateTime& to)
{
    return start < to && (finish > from || start >= from);
}

bool repeatsWithinADay(const icalrecurrencetype& rule)
{
    return rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE || rule.freq == ICAL_HOURLY_RECURRENCE;
}

// libical's jump (icalrecur_iterator_set_start) loses a rule that repeats
// within a day: asked from before DTSTART's time of day it starts at that
// time, and otherwise it may start off the rule's interval. Such a rule is
// followed instead from DTSTART moved on by whole intervals, counted as
// libical steps them (in elapsed time, but on the wall clock for a floating
// series); two hours early, for the hour a clock change repeats.
icaltimetype movedStart(const Series& series, const icalrecurrencetype& rule, const QDateTime& low)
{
    const qint64 unit = rule.freq == ICAL_SECONDLY_RECURRENCE ? 1 : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60 : 3600;
    const qint64 interval = unit * std::max<qint64>(1, rule.interval);
    const qint64 ahead = series.zone ? series.start.secsTo(low)
                                     : qint64(icaltime_as_timet(series.seriesTime(low))) - qint64(icaltime_as_timet(series.dtstart));
    if (ahead <= 2 * 3600)
        return series.dtstart;
    const qint64 shift = (ahead - 2 * 3600) / interval * interval;
    if (series.zone)
        return series.seriesTime(series.start.addSecs(shift));
    icaltimetype start = series.dtstart;
    icaltime_adjust(&start, int(shift / 86400), 0, 0, int(shift % 86400));
    return start;
}

// The starts the series' rule gives from `low` (inclusive) to `to`
// (exclusive), at most OccurrencesPerDayCap on any one day; jumps to `low`,
// and past a day that is full, where the rule lets it.
void ruleStarts(const Series& series, const icalrecurrencetype& rule, const QDateTime& low, const QDateTime& to,
                std::vector<QDateTime>& starts)
{
    const bool withinADay = !series.allDay && repeatsWithinADay(rule);
    const auto from = [&](const QDateTime& at) {
        const bool ahead = rule.count == 0 && at > series.start;
        IteratorPtr iterator(icalrecur_iterator_new(rule, ahead && withinADay ? movedStart(series, rule, at) : series.dtstart));
        if (iterator && ahead && !withinADay && !icalrecur_iterator_set_start(iterator.get(), series.seriesTime(at)))
            iterator.reset(icalrecur_iterator_new(rule, series.dtstart));
        return iterator;
    };
    IteratorPtr iterator = from(low);
    QDateTime floor = low; // a jump may start a little early
    QDate day;
    int onDay = 0;
    for (int step = 0; iterator && step < RuleStepCap; ++step) {
        const icaltimetype t = icalrecur_iterator_next(iterator.get());
        if (icaltime_is_null_time(t))
            break;
        const QDateTime at = series.moment(t);
        if (at >= to)
            break;
        if (at < floor)
            continue;
        if (const QDate date = at.toLocalTime().date(); date != day) {
            day = date;
            onDay = 0;
        }
        if (onDay == OccurrencesPerDayCap) {
            // The rest of a full day is left out; a rule that can jump goes on from the next.
            if (rule.count == 0 && withinADay) {
                floor = QDateTime(day.addDays(1), QTime(0, 0));
                iterator = from(floor);
            }
            continue;
        }
        ++onDay;
        starts.push_back(at);
    }
}

TaskRecord occurrenceRecord(const Series& series, const QDateTime& id, const QDateTime& start, const QDateTime& finish)
{
    TaskRecord occurrence = series.series;
    occurrence.start = start.toLocalTime();
    occurrence.finish = finish.toLocalTime();
    occurrence.occurrence = id;
    return occurrence;
}

// The occurrence an override makes; none where it cancels it.
std::optional<TaskRecord> overrideRecord(const Series& series, const Override& changed)
{
    icalproperty* status = icalcomponent_get_first_property(changed.event, ICAL_STATUS_PROPERTY);
    if (status && icalproperty_get_status(status) == ICAL_STATUS_CANCELLED)
        return std::nullopt;
    TaskRecord occurrence = readEventRecord(changed.event, series.calendar.get(), series.text);
    occurrence.recurring = series.series.recurring;
    occurrence.rule = series.series.rule;
    occurrence.occurrence = changed.id;
    occurrence.changedAlone = true;
    return occurrence;
}

} // namespace

std::vector<TaskRecord> occurrencesIn(const QString& calendarText, const QDateTime& from, const QDateTime& to)
{
    const Series series(calendarText);
    if (!series.repeats()) {
        if (overlaps(series.series.start, series.series.finish, from, to))
            return {series.series};
        return {};
    }
    // An occurrence that starts before the range may still reach into it.
    const QDateTime low = series.allDay ? QDateTime(from.toLocalTime().date().addDays(-series.lengthDays), QTime(0, 0))
                                        : from.addSecs(-series.length);

    struct Start
    {
        QDateTime at;
        QDateTime finish; // invalid: the series' length
    };
    std::vector<QDateTime> starts;
    if (series.start >= low && series.start < to)
        starts.push_back(series.start);
    for (const icalrecurrencetype& rule : series.rules)
        ruleStarts(series, rule, low, to, starts);
    std::vector<Start> found;
    for (const QDateTime& at : starts)
        found.push_back({at, QDateTime()});
    // A PERIOD has a length of its own, which may reach further back than `low`.
    for (const auto& [at, finish] : series.rdates)
        if (at < to && (at >= low || (finish.isValid() && finish > from)))
            found.push_back({at, finish});
    std::stable_sort(found.begin(), found.end(), [](const Start& a, const Start& b) { return a.at < b.at; });
    found.erase(std::unique(found.begin(), found.end(), [](const Start& a, const Start& b) { return a.at == b.at; }), found.end());

    std::vector<TaskRecord> occurrences;
    for (const Start& start : found) {
        if (series.excluded(start.at) || series.overrideOf(start.at))
            continue;
        const QDateTime finish = start.finish.isValid() ? start.finish : series.finishOf(start.at);
        if (overlaps(start.at, finish, from, to))
            occurrences.push_back(occurrenceRecord(series, start.at, start.at, finish));
    }
    for (const Override& changed : series.overrides)
        if (std::optional<TaskRecord> occurrence = overrideRecord(series, changed);
            occurrence && overlaps(occurrence->start, occurrence->finish, from, to))
            occurrences.push_back(std::move(*occurrence));
    std::stable_sort(occurrences.begin(), occurrences.end(), [](const TaskRecord& a, const TaskRecord& b) {
        return a.start != b.start ? a.start < b.start : a.finish < b.finish;
    });
    return occurrences;
}

std::optional<QDateTime> lastEnd(const QString& calendarText)
{
    const Series series(calendarText);
    QDateTime last = series.finishOf(series.start);
    for (const icalrecurrencetype& rule : series.rules) {
        if (!icaltime_is_null_time(rule.until)) {
            // A date UNTIL counts its whole day; a floating one is in the series' zone.
            icaltimezone* untilZone = rule.until.zone ? const_cast<icaltimezone*>(rule.until.zone) : series.zone;
            const QDateTime untilAt = rule.until.is_date
                                          ? QDateTime(QDate(rule.until.year, rule.until.month, rule.until.day).addDays(1), QTime(0, 0))
                                          : momentOf(rule.until, untilZone);
            last = std::max(last, series.finishOf(std::max(untilAt, series.start)));
            continue;
        }
        if (rule.count <= 0 || rule.count > RuleStepCap)
            return std::nullopt;
        IteratorPtr iterator(icalrecur_iterator_new(rule, series.dtstart));
        QDateTime final = series.start;
        for (int n = 0; iterator && n < rule.count; ++n) {
            const icaltimetype t = icalrecur_iterator_next(iterator.get());
            if (icaltime_is_null_time(t))
                break;
            final = series.moment(t);
        }
        last = std::max(last, series.finishOf(final));
    }
    for (const auto& [at, finish] : series.rdates)
        last = std::max(last, finish.isValid() ? finish : series.finishOf(at));
    for (const Override& changed : series.overrides)
        last = std::max(last, readEventRecord(changed.event, series.calendar.get(), calendarText).finish);
    return last;
}

std::optional<TaskRecord> occurrenceAt(const QString& calendarText, const QDateTime& id)
{
    const Series series(calendarText);
    if (!id.isValid())
        return series.repeats() ? std::nullopt : std::optional<TaskRecord>(series.series);
    if (const Override* changed = series.overrideOf(id))
        return overrideRecord(series, *changed);
    if (series.excluded(id))
        return std::nullopt;
    const QDateTime finish = series.finishOf(id);
    for (const auto& [at, periodEnd] : series.rdates)
        if (at == id)
            return occurrenceRecord(series, id, id, periodEnd.isValid() ? periodEnd : finish);
    std::vector<QDateTime> starts;
    if (series.start == id)
        starts.push_back(id);
    for (const icalrecurrencetype& rule : series.rules)
        ruleStarts(series, rule, id, id.addSecs(1), starts);
    if (std::find(starts.begin(), starts.end(), id) == starts.end())
        return std::nullopt;
    return occurrenceRecord(series, id, id, finish);
}

std::vector<TaskRecord> changedOccurrences(const QString& calendarText)
{
    const Series series(calendarText);
    std::vector<TaskRecord> occurrences;
    for (const Override& changed : series.overrides)
        if (std::optional<TaskRecord> occurrence = overrideRecord(series, changed))
            occurrences.push_back(std::move(*occurrence));
    return occurrences;
}

int ruleStartsBefore(const QString& calendarText, const QDateTime& id)
{
    const Series series(calendarText);
    if (series.rules.empty())
        return 0;
    IteratorPtr iterator(icalrecur_iterator_new(series.rules.front(), series.dtstart));
    int before = 0;
    while (iterator && before < RuleStepCap) {
        const icaltimetype t = icalrecur_iterator_next(iterator.get());
        if (icaltime_is_null_time(t) || series.moment(t) >= id)
            break;
        ++before;
    }
    return before;
}

bool hasOccurrences(const QString& calendarText)
{
    const std::optional<QDateTime> end = lastEnd(calendarText);
    if (!end)
        return true;
    // Overrides and RDATEs may lie before DTSTART; a year covers what any program writes.
    const Series series(calendarText);
    return !occurrencesIn(calendarText, series.start.addYears(-1), end->addSecs(1)).empty();
}

std::vector<QDateTime> ruleStartsFrom(const QString& rule, const QDateTime& start, const QDateTime& from, int count)
{
    const QString local = start.toLocalTime().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    const QString text = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tolmeca//Tolmeca Store//EN\r\nBEGIN:VEVENT\r\n"
                                        "UID:preview\r\nDTSTAMP:20000101T000000Z\r\nDTSTART:%1\r\nDTEND:%1\r\nRRULE:%2\r\n"
                                        "END:VEVENT\r\nEND:VCALENDAR\r\n")
                             .arg(local, rule);
    std::vector<QDateTime> starts;
    // Widening steps find the next few of a yearly rule without walking a
    // minutely one for years.
    for (const int days : {62, 800, 36600}) {
        starts.clear();
        for (const TaskRecord& occurrence : occurrencesIn(text, from, from.addDays(days))) {
            starts.push_back(occurrence.start);
            if (int(starts.size()) == count)
                return starts;
        }
    }
    return starts;
}

} // namespace tolmeca
