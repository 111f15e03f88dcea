/*
 * Collects the tasks nearest to a moment, up to a limit. Single tasks go through offer(), and
 * offerSeries() feeds it a repeating task's occurrences, reading no wider than could still matter.
 * m_best holds the distances that count so far and its top is the bar for newcomers, while m_found
 * holds the tasks themselves until take() sorts and trims them.
 */
#include "NearestFound.h"

#include "Occurrences.h"
#include "TaskSearch.h"

#include <algorithm>
#include <optional>
#include <set>

namespace tolmeca {

namespace {

constexpr qint64 DaySeconds = 24 * 60 * 60;

} // namespace

NearestFound::NearestFound(const QDateTime& around, int limit)
    : m_around(around.toSecsSinceEpoch()), m_limit(std::size_t(std::max(limit, 0)))
{
}

qint64 NearestFound::distanceOf(qint64 start, qint64 finish) const
{
    // Zero when the moment lies within the task. With the moment at 1000, 1300 to 1400 is 300 away
    // and 500 to 900 is 100 away.
    return std::max({start - m_around, m_around - finish, qint64(0)});
}

void NearestFound::offer(TaskRecord task)
{
    const qint64 start = task.start.toSecsSinceEpoch();
    const qint64 distance = distanceOf(start, task.finish.toSecsSinceEpoch());
    // The limit is tested first, as m_best is empty when it is 0. A tie with the farthest kept
    // loses.
    if (m_limit == 0 || (m_best.size() == m_limit && distance >= m_best.top())) {
        m_leftOut = true;
        return;
    }
    m_found.push_back({distance, start, std::move(task)});
    m_best.push(distance);
    // Only the distance is dropped; its task stays in m_found until take().
    if (m_best.size() > m_limit)
        m_best.pop();
}

void NearestFound::offerSeries(const QString& calendarText, qint64 first, qint64 last, const QString& typed)
{
    // Occurrences changed alone may lie anywhere and say anything.
    for (TaskRecord& changed : changedOccurrences(calendarText))
        if (occurrenceMatches(changed, typed))
            offer(std::move(changed));
    // The others say what the series says: read around the series' point
    // nearest to `around`, a month either side and then a year while fewer
    // than wanted are kept, and never further than what is kept.
    const qint64 centre = std::clamp(m_around, first, std::max(first, last));
    // Decided once, by the first unchanged occurrence, and used for the rest.
    std::optional<bool> seriesMatches;
    std::set<qint64> offered;
    for (const qint64 days : {31, 366}) {
        qint64 low = centre - days * DaySeconds;
        qint64 high = centre + days * DaySeconds;
        if (m_best.size() == m_limit) {
            low = std::max(low, m_around - m_best.top());
            high = std::min(high, m_around + m_best.top());
        }
        if (low >= high)
            return;
        for (TaskRecord& occurrence : occurrencesIn(calendarText, QDateTime::fromSecsSinceEpoch(low), QDateTime::fromSecsSinceEpoch(high))) {
            // Changed occurrences were offered above, and the year's window covers the month's
            // again, so both are skipped here.
            if (occurrence.changedAlone || !offered.insert(occurrence.occurrence.toSecsSinceEpoch()).second)
                continue;
            if (!seriesMatches)
                seriesMatches = occurrenceMatches(occurrence, typed);
            if (!*seriesMatches)
                return;
            offer(std::move(occurrence));
        }
        // Done once nothing further could be kept.
        if (m_best.size() == m_limit && low <= m_around - m_best.top() && high >= m_around + m_best.top())
            return;
    }
}

std::vector<TaskRecord> NearestFound::take(bool* more)
{
    // Equal distances go by earlier start, then by order of offering.
    std::stable_sort(m_found.begin(), m_found.end(),
                     [](const Found& a, const Found& b) { return a.distance != b.distance ? a.distance < b.distance : a.start < b.start; });
    *more = m_leftOut || m_found.size() > m_limit;
    if (m_found.size() > m_limit)
        m_found.resize(m_limit);
    std::vector<TaskRecord> tasks;
    tasks.reserve(m_found.size());
    for (Found& found : m_found)
        tasks.push_back(std::move(found.task));
    // m_best and m_leftOut stay, so later offers would still be judged by the old distances.
    m_found.clear();
    return tasks;
}

} // namespace tolmeca
