#pragma once

#include <QByteArray>
#include <QString>

namespace tolmeca {

// An iCalendar text of `count` events of half an hour, four a day from
// 2024-01-01, each with the properties a mail client writes, numbered from
// `first`; the same text for the same numbers on every run.
QByteArray BenchIcs(int count, int first = 0);

// Calendar files made once per run in a folder that goes with the process:
// an empty one and ones holding `count` tasks.
QString BenchCalendar(int count);

// A calendar file of a working week in the week of today, made once per run:
// eight tasks of 45 minutes a day on five days, hourly from 8:00. The days are
// Monday to Friday, or Monday to Thursday and today at a weekend, so that the
// daily planner, which opens on today, shows some of them too.
QString BenchWeekCalendar();

} // namespace tolmeca
