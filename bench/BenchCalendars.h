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

} // namespace tolmeca
