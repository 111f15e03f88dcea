/*
 * Keeps overlap groups and day lists in step with single edits. Adding, removing and changing all
 * go through Enter and Leave, which update the day lists first, then try the cheap leaf path, and
 * otherwise dissolve the groups concerned and hand their members to Regroup. Entries, groups and
 * m_byStart refer to one another, so a group's number, ranks, tails, bounds and place in the map
 * have to change together. A stored span may change only between Leave and Enter, because the day
 * lists are found again through it.
 */
#include "TaskIndex.h"

#include <algorithm>

namespace tolmeca {

namespace {

// Strict, so a task of no length is not inverted: two tasks from 5 to 5 do overlap, while two
// inverted ones starting at 5 do not.
bool Inverted(const TTaskSpan& span)
{
    return span.Start > span.Finish;
}

// Where a task's interval ends; a task whose start is after its finish is its
// start alone.
double End(const TTaskSpan& span)
{
    return Inverted(span) ? span.Start : span.Finish;
}

} // namespace

int TTaskIndex::Add(const TTaskSpan& span)
{
    const int key = NewKey();
    Enter(key, span, m_nextOrder++);
    ++m_version;
    return key;
}

void TTaskIndex::Remove(int key)
{
    Leave(key);
    // The next Add may hand this key out again, so a caller must forget it on removal.
    m_freeKeys.push_back(key);
    ++m_version;
}

void TTaskIndex::Change(int key, const TTaskSpan& span)
{
    const std::uint64_t order = m_entries[static_cast<size_t>(key)].Order;
    // Has to come before Enter, which overwrites the old span that Leave needs to find the day
    // lists.
    Leave(key);
    Enter(key, span, order);
    ++m_version;
}

void TTaskIndex::Reset(const std::vector<TTaskSpan>& spans)
{
    m_entries.assign(spans.size(), TEntry{});
    m_freeKeys.clear();
    m_groups.clear();
    m_freeGroups.clear();
    m_byStart.clear();
    m_days.clear();
    m_long.clear();
    m_inverted.clear();
    for (size_t i = 0; i < spans.size(); ++i) {
        TEntry& entry = m_entries[i];
        entry.Span = spans[i];
        entry.Order = i;
        AddDays(static_cast<int>(i));
    }
    m_nextOrder = spans.size();
    m_count = static_cast<int>(spans.size());
    // Keys equal list indices here, so groups and tails can be taken as they come, without the
    // translation Regroup needs.
    std::vector<int> tails;
    for (std::vector<int>& members : GroupOverlappingTasks(spans, &tails))
        MakeGroup(std::move(members));
    for (size_t i = 0; i < spans.size(); ++i)
        m_entries[i].Tail = tails[i];
    ++m_version;
}

std::uint64_t TTaskIndex::GroupOrder(int group) const
{
    // The front member is the seed, the earliest of its group in the list. Group numbers are
    // reused and say nothing about order.
    return m_entries[static_cast<size_t>(m_groups[static_cast<size_t>(group)].Members.front())].Order;
}

std::vector<std::vector<int>> TTaskIndex::Groups() const
{
    std::vector<int> live;
    // m_byStart holds one entry for each live group, whereas m_groups also keeps dissolved slots
    // waiting for reuse.
    for (const auto& [start, group] : m_byStart)
        live.push_back(group);
    std::sort(live.begin(), live.end(), [this](int a, int b) { return GroupOrder(a) < GroupOrder(b); });
    std::vector<std::vector<int>> groups;
    groups.reserve(live.size());
    for (int group : live)
        groups.push_back(m_groups[static_cast<size_t>(group)].Members);
    return groups;
}

int TTaskIndex::NewKey()
{
    if (!m_freeKeys.empty()) {
        const int key = m_freeKeys.back();
        m_freeKeys.pop_back();
        return key;
    }
    m_entries.emplace_back();
    return static_cast<int>(m_entries.size()) - 1;
}

void TTaskIndex::Enter(int key, const TTaskSpan& span, std::uint64_t order)
{
    TEntry& entry = m_entries[static_cast<size_t>(key)];
    entry.Span = span;
    entry.Order = order;
    AddDays(key);
    ++m_count;

    // The groups whose union meets the task's interval: the one reaching its
    // start from before, then those beginning within it.
    const double start = span.Start;
    const double end = End(span);
    // With groups 1 to 4 and 6 to 8, a new task from 3 to 7 lands on the second, steps back to the
    // first because 4 >= 3, and meets both. The walk back can take several steps when lone
    // inverted tasks share one start, each a group of its own.
    auto it = m_byStart.upper_bound(start);
    while (it != m_byStart.begin() && m_groups[static_cast<size_t>(std::prev(it)->second)].Hi >= start)
        --it;
    std::vector<int> met;
    for (; it != m_byStart.end() && it->first <= end; ++it) {
        const TGroup& group = m_groups[static_cast<size_t>(it->second)];
        // Two inverted tasks at the same point do not overlap, so a new one must not be merged
        // with a group that is just another.
        if (group.Hi >= start && !(Inverted(span) && group.Inverted))
            met.push_back(it->second);
    }
    // JoinAsLeaf gives up before it changes anything, so the full regrouping below still starts
    // from an intact group.
    if (met.size() == 1 && !Inverted(span) && JoinAsLeaf(key, met.front()))
        return;
    std::vector<int> members{key};
    for (int group : met) {
        const std::vector<int>& joined = m_groups[static_cast<size_t>(group)].Members;
        members.insert(members.end(), joined.begin(), joined.end());
        DropGroup(group);
    }
    Regroup(std::move(members));
}

void TTaskIndex::Leave(int key)
{
    RemoveDays(key);
    if (LeaveAsLeaf(key)) {
        --m_count;
        return;
    }
    TEntry& entry = m_entries[static_cast<size_t>(key)];
    const int group = entry.Group;
    // Taken out before DropGroup empties the list; the number freed there may be given to a new
    // group by Regroup at once.
    std::vector<int> members = std::move(m_groups[static_cast<size_t>(group)].Members);
    members.erase(std::find(members.begin(), members.end(), key));
    DropGroup(group);
    entry.Group = -1;
    --m_count;
    if (!members.empty())
        Regroup(std::move(members));
}

void TTaskIndex::DropGroup(int group)
{
    TGroup& g = m_groups[static_cast<size_t>(group)];
    m_byStart.erase(g.Place);
    std::vector<int>().swap(g.Members);
    m_freeGroups.push_back(group);
}

void TTaskIndex::Regroup(std::vector<int> members)
{
    // Members of merged groups arrive one group after another, in group order. The grouping picks
    // seeds and orders additions by list position, so that order must be restored first.
    std::sort(members.begin(), members.end(), [this](int a, int b) {
        return m_entries[static_cast<size_t>(a)].Order < m_entries[static_cast<size_t>(b)].Order;
    });
    std::vector<TTaskSpan> spans;
    spans.reserve(members.size());
    for (int key : members)
        spans.push_back(m_entries[static_cast<size_t>(key)].Span);
    std::vector<int> tails;
    for (std::vector<int>& found : GroupOverlappingTasks(spans, &tails)) {
        // GroupOverlappingTasks answers with positions in the sorted members, which are turned
        // into keys here and, for the tails, below.
        for (int& i : found)
            i = members[static_cast<size_t>(i)];
        MakeGroup(std::move(found));
    }
    for (size_t i = 0; i < members.size(); ++i)
        m_entries[static_cast<size_t>(members[i])].Tail = members[static_cast<size_t>(tails[i])];
}

size_t TTaskIndex::PlaceInGroup(const TGroup& group, int key) const
{
    // Ranks rise strictly along the members, which is what allows a binary search. They need not
    // be whole or evenly spaced.
    const double rank = RankOf(key);
    return static_cast<size_t>(std::lower_bound(group.Members.begin(), group.Members.end(), rank,
                                                [this](int member, double r) { return RankOf(member) < r; })
                               - group.Members.begin());
}

bool TTaskIndex::JoinAsLeaf(int key, int group)
{
    const TTaskSpan span = Span(key);
    const int first = DateOf(span.Start);
    const int last = DateOf(span.Finish);
    // A long task would mean walking too many day lists, so it is left to a full regrouping.
    if (last - first >= LongDays)
        return false;
    // The tasks it overlaps, all in this group: the first of them in group
    // order adds it, and the last must stand in the group by its turn.
    int adder = -1;
    // Ranks are comparable only within one group; they can be compared here because Enter found no
    // other group that the task meets.
    int latest = -1;
    auto consider = [&](int other) {
        if (other == key || !SpansOverlap(span, Span(other)))
            return;
        if (adder < 0 || RankOf(other) < RankOf(adder))
            adder = other;
        if (latest < 0 || RankOf(other) > RankOf(latest))
            latest = other;
    };
    for (int day = first; day <= last; ++day) {
        if (const auto it = m_days.find(day); it != m_days.end())
            for (int other : it->second)
                // A task of several days is met once, on its first day here.
                if (std::max(first, DateOf(Span(other).Start)) == day)
                    consider(other);
        if (const auto it = m_inverted.find(day); it != m_inverted.end())
            for (int other : it->second)
                consider(other);
    }
    for (int other : m_long)
        consider(other);
    TGroup& g = m_groups[static_cast<size_t>(group)];
    TEntry& entry = m_entries[static_cast<size_t>(key)];
    // A task before the seed in the list would seed the group itself.
    if (adder < 0 || entry.Order < m_entries[static_cast<size_t>(g.Members.front())].Order)
        return false;
    // The adder's tasks stand together, in list order, after the group's
    // last task before its turn.
    const size_t adderPlace = PlaceInGroup(g, adder);
    // The adder's batch runs from just after the last member present before its turn up to its own
    // tail. If the adder added nothing, the two are the same member and the batch is empty, so the
    // new task goes right after it. The seed has nobody before it and counts as its own
    // predecessor.
    const int lastAdded = m_entries[static_cast<size_t>(adder)].Tail;
    const int lastBefore = adderPlace == 0 ? adder : m_entries[static_cast<size_t>(g.Members[adderPlace - 1])].Tail;
    const size_t firstOfBatch = PlaceInGroup(g, lastBefore) + 1;
    const size_t endOfBatch = PlaceInGroup(g, lastAdded) + 1;
    const size_t place = static_cast<size_t>(
        std::upper_bound(g.Members.begin() + static_cast<std::ptrdiff_t>(firstOfBatch),
                         g.Members.begin() + static_cast<std::ptrdiff_t>(endOfBatch), entry.Order,
                         [this](std::uint64_t order, int member) {
                             return order < m_entries[static_cast<size_t>(member)].Order;
                         })
        - g.Members.begin());
    // The batch starts at place 1 at the earliest, so there is always a member before the new one.
    const int after = g.Members[place - 1];
    const int tailAtItsTurn = m_entries[static_cast<size_t>(after)].Tail;
    // The tail of the member before is the group's end when the new task's turn comes. An
    // overlapped task beyond it would now be added by the new task, earlier than before, and the
    // order would change.
    if (RankOf(latest) > RankOf(tailAtItsTurn))
        return false;

    const double before = RankOf(after);
    // Between ranks 3 and 4 the new task gets 3.5, so no other member needs a new rank. At the end
    // of the group it gets one more than the last.
    entry.Rank = place < g.Members.size() ? before + (RankOf(g.Members[place]) - before) / 2 : before + 1;
    if (!(entry.Rank > before && (place == g.Members.size() || entry.Rank < RankOf(g.Members[place])))) {
        // No double left between the two: the group's ranks start over.
        for (size_t i = 0; i < g.Members.size(); ++i)
            m_entries[static_cast<size_t>(g.Members[i])].Rank = 2.0 * static_cast<double>(i);
        // Even ranks leave the odd number between two neighbours free: after a member now ranked 2
        // and before one ranked 4, the task gets 3.
        entry.Rank = RankOf(after) + 1;
    }
    entry.Tail = tailAtItsTurn == after ? key : tailAtItsTurn;
    entry.Group = group;
    // Last of the adder's tasks, it is the group's last task for those whose
    // turns came from the adder's until more tasks were added.
    if (after == lastAdded)
        for (size_t i = adderPlace; i < g.Members.size(); ++i) {
            int& tail = m_entries[static_cast<size_t>(g.Members[i])].Tail;
            if (tail != after)
                break;
            tail = key;
        }
    g.Members.insert(g.Members.begin() + static_cast<std::ptrdiff_t>(place), key);
    g.Inverted = false;
    g.Hi = std::max(g.Hi, End(span));
    // A map key cannot be altered in place, so a group that now begins earlier is erased and
    // entered again.
    if (span.Start < g.Lo) {
        m_byStart.erase(g.Place);
        g.Lo = span.Start;
        g.Place = m_byStart.emplace(g.Lo, group);
    }
    return true;
}

bool TTaskIndex::LeaveAsLeaf(int key)
{
    TEntry& entry = m_entries[static_cast<size_t>(key)];
    TGroup& g = m_groups[static_cast<size_t>(entry.Group)];
    if (g.Members.size() < 2)
        return false;
    const size_t place = PlaceInGroup(g, key);
    // The seed cannot leave this way: the group's place among groups follows from its list order.
    if (place == 0)
        return false;
    const int previous = g.Members[place - 1];
    // Whether it added any task: the group grew at its turn.
    if (entry.Tail != m_entries[static_cast<size_t>(previous)].Tail)
        return false;
    // Tails are in group order along the members, so those that name this
    // task stand together.
    const double rank = entry.Rank;
    // When the leaving task ended the group for some members, the one before it takes over as
    // their tail. Without this they would name a key that is no longer in the group. The ranks of
    // the others stay valid, with a gap.
    auto it = std::lower_bound(g.Members.begin(), g.Members.end(), rank, [this](int member, double r) {
        return RankOf(m_entries[static_cast<size_t>(member)].Tail) < r;
    });
    for (; it != g.Members.end() && m_entries[static_cast<size_t>(*it)].Tail == key; ++it)
        m_entries[static_cast<size_t>(*it)].Tail = previous;
    g.Members.erase(g.Members.begin() + static_cast<std::ptrdiff_t>(place));
    const int group = entry.Group;
    entry.Group = -1;
    // The group's ends move only when the task stood at one of them.
    if (entry.Span.Start <= g.Lo || End(entry.Span) >= g.Hi || g.Members.size() == 1)
        SetBounds(group);
    return true;
}

void TTaskIndex::SetBounds(int group)
{
    TGroup& g = m_groups[static_cast<size_t>(group)];
    double lo = Span(g.Members.front()).Start;
    double hi = End(Span(g.Members.front()));
    for (int member : g.Members) {
        lo = std::min(lo, Span(member).Start);
        hi = std::max(hi, End(Span(member)));
    }
    g.Hi = hi;
    // A lone remaining member may be an inverted task that only the departed one overlapped, so
    // the flag is settled anew here.
    g.Inverted = g.Members.size() == 1 && Inverted(Span(g.Members.front()));
    if (lo != g.Lo) {
        m_byStart.erase(g.Place);
        g.Lo = lo;
        g.Place = m_byStart.emplace(lo, group);
    }
}

// Expects the members in group order, seed first, and numbers their ranks from 0. Tails are not
// set here; Reset and Regroup fill them in afterwards.
void TTaskIndex::MakeGroup(std::vector<int> members)
{
    int group = 0;
    if (m_freeGroups.empty()) {
        group = static_cast<int>(m_groups.size());
        m_groups.emplace_back();
    } else {
        group = m_freeGroups.back();
        m_freeGroups.pop_back();
    }
    TGroup& g = m_groups[static_cast<size_t>(group)];
    g.Members = std::move(members);
    const TTaskSpan& seed = Span(g.Members.front());
    g.Lo = seed.Start;
    g.Hi = End(seed);
    g.Inverted = g.Members.size() == 1 && Inverted(seed);
    for (size_t rank = 0; rank < g.Members.size(); ++rank) {
        TEntry& entry = m_entries[static_cast<size_t>(g.Members[rank])];
        entry.Group = group;
        entry.Rank = static_cast<double>(rank);
        g.Lo = std::min(g.Lo, entry.Span.Start);
        g.Hi = std::max(g.Hi, End(entry.Span));
    }
    // Iterators of a multimap stay valid while other elements come and go, so the group can keep
    // its own and erase itself without a search, even after m_groups has moved it.
    g.Place = m_byStart.emplace(g.Lo, group);
}

void TTaskIndex::AddDays(int key)
{
    const TTaskSpan& span = Span(key);
    const int first = DateOf(span.Start);
    const int last = DateOf(span.Finish);
    // Compares days, not times: a task from 10:00 back to 9:00 on one day is listed in m_days like
    // any other, and only one finishing on an earlier day goes to m_inverted.
    if (first > last) {
        m_inverted[first].push_back(key);
        return;
    }
    // Start day 100 with finish day 130 gives 31 daily entries; finish day 131 makes the task
    // long.
    if (last - first >= LongDays) {
        m_long.push_back(key);
        return;
    }
    for (int day = first; day <= last; ++day)
        m_days[day].push_back(key);
}

void TTaskIndex::RemoveDays(int key)
{
    const TTaskSpan& span = Span(key);
    const int first = DateOf(span.Start);
    const int last = DateOf(span.Finish);
    // Fills the gap with the last key instead of shifting, so the lists keep no order. The key
    // must be present, which holds as long as the span is the one AddDays saw.
    auto drop = [key](std::vector<int>& keys) {
        const auto it = std::find(keys.begin(), keys.end(), key);
        *it = keys.back();
        keys.pop_back();
    };
    if (first > last) {
        const auto it = m_inverted.find(first);
        drop(it->second);
        if (it->second.empty())
            m_inverted.erase(it);
        return;
    }
    if (last - first >= LongDays) {
        drop(m_long);
        return;
    }
    for (int day = first; day <= last; ++day) {
        const auto it = m_days.find(day);
        drop(it->second);
        // Empty days are dropped, so the map does not grow with every day that ever held a task.
        if (it->second.empty())
            m_days.erase(it);
    }
}

} // namespace tolmeca
