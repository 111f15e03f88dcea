#pragma once

#include <QDateTime>
#include <QString>

namespace tolmeca {

// A repeat rule (an RRULE value) in words, for the task that starts at
// `start`: "repeats weekly on Monday", "repeats monthly on the last Friday,
// 10 times". An empty rule is a series of set dates.
QString RepeatWords(const QString& rule, const QDateTime& start);

} // namespace tolmeca
