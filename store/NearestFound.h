#pragma once

#include "TaskRecord.h"

#include <QDateTime>
#include <QString>
#include <limits>
#include <queue>
#include <vector>

namespace tolmeca {

// What a search keeps of what it finds: the `limit` tasks and occurrences
// nearest to `around`, past or future. A task is as far as the time between
// `around` and it, none while it is on.
class NearestFound
{
public:
    NearestFound(const QDateTime& around, int limit);

    // How far a task may lie and still be kept.
    qint64 reach() const { return m_best.size() < m_limit ? std::numeric_limits<qint64>::max() : m_best.top(); }
    qint64 distanceOf(qint64 start, qint64 finish) const;

    void offer(TaskRecord task);
    // The occurrences of a series the index found, between its first start
    // and its last end, that hold the typed words themselves: an occurrence
    // changed alone has words of its own.
    void offerSeries(const QString& calendarText, qint64 first, qint64 last, const QString& typed);
    // Matches that were not looked at, being further than what is kept.
    void noteLeftOut() { m_leftOut = true; }

    // Nearest first; `more` tells whether others match too.
    std::vector<TaskRecord> take(bool* more);

private:
    struct Found
    {
        qint64 distance;
        qint64 start;
        TaskRecord task;
    };

    qint64 m_around;
    std::size_t m_limit;
    std::vector<Found> m_found;
    std::priority_queue<qint64> m_best; // the distances of the `limit` nearest so far
    bool m_leftOut = false;
};

} // namespace tolmeca
