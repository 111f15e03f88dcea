/*
 * Puts the tasks in order of start and works on positions in that order, so that one search over
 * starts and one over finishes find what overlaps a given task. UngroupedRun steps through the
 * positions still free, while FinishTree picks the free ones that last until a given time. Both
 * must drop a task the moment it joins a group. GroupOverlappingTasks drives them from seeds taken
 * in list order and turns positions back into list indices before anything is returned.
 */
#include "TaskGrouping.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace tolmeca {

namespace {

// Below any finite start, so a removed or padding leaf fails the comparison in Collect and is not
// visited.
constexpr double Removed = -std::numeric_limits<double>::infinity();

// Positions in start order that are not yet grouped, skipping grouped ones in
// amortised constant time.
class UngroupedRun
{
public:
    // One slot more than there are positions: the last is not removed and is what Find returns
    // when nothing is left.
    explicit UngroupedRun(int count) : m_next(static_cast<size_t>(count) + 1)
    {
        std::iota(m_next.begin(), m_next.end(), 0);
    }
    int Find(int pos)
    {
        int root = pos;
        while (m_next[static_cast<size_t>(root)] != root)
            root = m_next[static_cast<size_t>(root)];
        // Points the positions passed on the way straight at the root, so later searches skip the
        // run in one step. With 2, 3 and 4 removed, Find(2) returns 5 and leaves all three
        // pointing at 5.
        while (m_next[static_cast<size_t>(pos)] != root) {
            const int next = m_next[static_cast<size_t>(pos)];
            m_next[static_cast<size_t>(pos)] = root;
            pos = next;
        }
        return root;
    }
    void Remove(int pos) { m_next[static_cast<size_t>(pos)] = pos + 1; }

private:
    std::vector<int> m_next;
};

// The largest finish of the ungrouped tasks over ranges of start positions.
class FinishTree
{
public:
    explicit FinishTree(const std::vector<double>& finishes)
    {
        m_size = 1;
        // The leaves start at index m_size and node i has its children at 2i and 2i + 1. Five
        // finishes give eight leaves, the last three staying Removed.
        while (m_size < static_cast<int>(finishes.size()))
            m_size *= 2;
        m_max.assign(2 * static_cast<size_t>(m_size), Removed);
        std::copy(finishes.begin(), finishes.end(), m_max.begin() + m_size);
        for (int i = m_size - 1; i > 0; --i)
            m_max[static_cast<size_t>(i)] = std::max(m_max[2 * static_cast<size_t>(i)], m_max[2 * static_cast<size_t>(i) + 1]);
    }
    void Remove(int pos)
    {
        size_t i = static_cast<size_t>(pos + m_size);
        m_max[i] = Removed;
        for (i /= 2; i > 0; i /= 2)
            m_max[i] = std::max(m_max[2 * i], m_max[2 * i + 1]);
    }
    // Every position below end whose finish is at least value.
    template <typename Visit>
    void Collect(int end, double value, Visit visit)
    {
        if (end <= 0)
            return;
        m_stack.clear();
        m_stack.push_back({1, 0, m_size});
        while (!m_stack.empty()) {
            // The visitor may remove positions during the walk: a stacked node holds only its
            // range, and its maximum is read when its turn comes.
            const Node n = m_stack.back();
            m_stack.pop_back();
            if (n.lo >= end || m_max[static_cast<size_t>(n.index)] < value)
                continue;
            if (n.hi - n.lo == 1) {
                visit(n.lo);
                continue;
            }
            const int mid = (n.lo + n.hi) / 2;
            m_stack.push_back({2 * n.index + 1, mid, n.hi});
            m_stack.push_back({2 * n.index, n.lo, mid});
        }
    }

private:
    struct Node
    {
        int index, lo, hi;
    };
    int m_size = 1;
    std::vector<double> m_max;
    std::vector<Node> m_stack;
};

} // namespace

bool SpansOverlap(const TTaskSpan& a, const TTaskSpan& b)
{
    // Both ends count: 1 to 2 overlaps 2 to 3. A task from 5 back to 3 overlaps 4 to 6 by the
    // second test, since 5 lies within it; two such tasks both starting at 5 fail both tests.
    return (a.Start <= b.Start && b.Start <= a.Finish) || (b.Start <= a.Start && a.Start <= b.Finish);
}

std::vector<std::vector<int>> GroupOverlappingTasks(const std::vector<TTaskSpan>& spans, std::vector<int>* tails)
{
    if (tails)
        tails->assign(spans.size(), -1);
    const int n = static_cast<int>(spans.size());
    std::vector<int> byStart(static_cast<size_t>(n));
    std::iota(byStart.begin(), byStart.end(), 0);
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&](int a, int b) { return spans[static_cast<size_t>(a)].Start < spans[static_cast<size_t>(b)].Start; });
    std::vector<int> positionOf(static_cast<size_t>(n));
    std::vector<double> starts(static_cast<size_t>(n)), finishes(static_cast<size_t>(n));
    for (int p = 0; p < n; ++p) {
        const int i = byStart[static_cast<size_t>(p)];
        positionOf[static_cast<size_t>(i)] = p;
        starts[static_cast<size_t>(p)] = spans[static_cast<size_t>(i)].Start;
        finishes[static_cast<size_t>(p)] = spans[static_cast<size_t>(i)].Finish;
    }

    UngroupedRun ungrouped(n);
    FinishTree tree(finishes);
    std::vector<char> grouped(static_cast<size_t>(n), 0);
    // Drops the position from both structures; otherwise the second search below could return a
    // task the first had just taken, such as one with the same start.
    auto take = [&](int pos, std::vector<int>& found) {
        const int index = byStart[static_cast<size_t>(pos)];
        grouped[static_cast<size_t>(index)] = 1;
        ungrouped.Remove(pos);
        tree.Remove(pos);
        found.push_back(index);
    };

    std::vector<std::vector<int>> groups;
    std::vector<int> found;
    for (int seed = 0; seed < n; ++seed) {
        if (grouped[static_cast<size_t>(seed)])
            continue;
        std::vector<int> group;
        take(positionOf[static_cast<size_t>(seed)], group);
        // The group grows while it is walked, so its size is read anew each time and members are
        // reached by index, not by iterator.
        for (size_t k = 0; k < group.size(); ++k) {
            const TTaskSpan member = spans[static_cast<size_t>(group[k])];
            found.clear();
            // Tasks that start within the member's interval.
            if (member.Start <= member.Finish) {
                const int lo = static_cast<int>(std::lower_bound(starts.begin(), starts.end(), member.Start) - starts.begin());
                const int hi = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), member.Finish) - starts.begin());
                for (int p = ungrouped.Find(lo); p < hi; p = ungrouped.Find(p + 1))
                    take(p, found);
            }
            // Tasks that start before or with the member and reach its start.
            const int end = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), member.Start) - starts.begin());
            tree.Collect(end, member.Start, [&](int p) { take(p, found); });
            // The searches deliver in order of start, but the tasks one member adds must stand in
            // list order.
            std::sort(found.begin(), found.end());
            group.insert(group.end(), found.begin(), found.end());
            // For 1 to 3, 5 to 6 and 2 to 5, task 0 adds 2 and task 2 adds 1: the group is 0, 2, 1
            // and the tails are 2, 1, 1. A task that adds none gets the same tail as the member
            // before it.
            if (tails)
                (*tails)[static_cast<size_t>(group[k])] = group.back();
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

} // namespace tolmeca
