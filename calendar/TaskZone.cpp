/*
 * Words a task's start and end as its own zone's clock shows them, or gives an empty string when
 * there is nothing to add. The planner times become local QDateTimes first, are then converted to
 * the zone and are put into English text.
 */
#include "TaskZone.h"

#include "CalendarTask.h"
#include "Planner.h"
#include "TaskRecordMapping.h"

#include <QLocale>
#include <QTimeZone>

namespace tolmeca {

namespace {

QString Clock(const QDateTime& time)
{
    return QStringLiteral("%1:%2").arg(time.time().hour()).arg(time.time().minute(), 2, 10, QLatin1Char('0'));
}

QString Day(const QDateTime& time)
{
    return QLocale(QLocale::English).toString(time.date(), QStringLiteral("dddd d MMMM"));
}

} // namespace

QString ZoneCity(const QString& zone)
{
    return zone.section(u'/', -1).replace(u'_', u' ');
}

QString ZoneTimesText(const TCalendarTask& task)
{
    if (task.AllDay || task.Floating || task.Zone.isEmpty())
        return {};
    const QTimeZone zone = task.Zone == u"UTC" ? QTimeZone::utc() : QTimeZone(task.Zone.toUtf8());
    if (!zone.isValid())
        return {};
    const bool timesKept = task.Stored.Start.isValid() && task.Start == task.Stored.ShownStart && task.Finish == task.Stored.ShownFinish;
    const QDateTime start = ToQDateTime(task.Start);
    // Unchanged times take the stored end, which may fall between slots. Otherwise Finish is the
    // last slot's start: 9:45 at a Scale of 15 ends at 10:00.
    const QDateTime end = timesKept ? task.Stored.End.toLocalTime()
                                    : ToQDateTime(task.Finish).addSecs(task.View ? qint64(task.View->PlannerOptions().Scale) * 60 : 0);
    const QDateTime zonedStart = start.toTimeZone(zone);
    const QDateTime zonedEnd = end.toTimeZone(zone);
    // Both ends are compared, as a clock change between them can part the offsets at one end only.
    if (zonedStart.offsetFromUtc() == start.offsetFromUtc() && zonedEnd.offsetFromUtc() == end.offsetFromUtc())
        return {};
    // An end at exactly midnight still belongs to the start's day, so 22:00 to 0:00 gets no day
    // names.
    const bool oneDay = zonedStart.date() == zonedEnd.date() || (zonedEnd.date() == zonedStart.date().addDays(1) && zonedEnd.time() == QTime(0, 0));
    const QString times = oneDay ? Clock(zonedStart) + QStringLiteral(" to ") + Clock(zonedEnd)
                                 : Day(zonedStart) + u' ' + Clock(zonedStart) + QStringLiteral(" to ") + Day(zonedEnd) + u' ' + Clock(zonedEnd);
    return times + QStringLiteral(" in ") + ZoneCity(task.Zone);
}

} // namespace tolmeca
