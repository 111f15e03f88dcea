#pragma once

#include "TaskGrouping.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace tolmeca {

// The groups of overlapping tasks, kept current while tasks come, go and
// change, and the tasks of each day. A task is known by a key that stays
// while it is kept; the keys' order of coming is the list order.
//
// The union of a group's intervals is one interval, and no two groups' unions
// meet (a task whose start is after its finish counts as its start alone,
// which meets no other such task), so the groups are kept sorted by where
// their union begins: a new task finds the groups it joins by a logarithmic
// search. Adding a task merges those groups, removing one splits its own, and
// each group touched is grouped anew by GroupOverlappingTasks over its own
// members in list order, which gives the very order that grouping all tasks
// would give it.
//
// Most edits of a large group need none of that. A task that finds every task
// it overlaps already in the group by the time its own turn comes adds none
// itself: it only takes its list place among the tasks its first neighbour
// added. A task that added none can leave without changing the
// others' order. Each member remembers the group's last task once it had
// added its own (its tail), which tells both cases apart without a regrouping.
class TTaskIndex
{
public:
    // Tasks longer than this many days are kept aside rather than under every
    // day they cover.
    static constexpr int LongDays = 31;

    int Count() const { return m_count; }
    // Appends a task after all others; returns its key.
    int Add(const TTaskSpan& span);
    void Remove(int key);
    // New times for a task; its place in the list stays.
    void Change(int key, const TTaskSpan& span);
    // Forgets every task and keeps these instead, keyed 0, 1, ... in list
    // order: cheaper than adding them one by one.
    void Reset(const std::vector<TTaskSpan>& spans);

    const TTaskSpan& Span(int key) const { return m_entries[static_cast<size_t>(key)].Span; }
    int GroupOf(int key) const { return m_entries[static_cast<size_t>(key)].Group; }
    // Orders the tasks of a group as they stand in it.
    double RankOf(int key) const { return m_entries[static_cast<size_t>(key)].Rank; }
    // Orders groups as their seeds stand in the list.
    std::uint64_t GroupOrder(int group) const;
    // Grows whenever a group changes.
    std::uint64_t Version() const { return m_version; }

    // Every task that covers the day, from the day of its start to the day of
    // its finish, in no particular order.
    template <typename Visit>
    void ForEachOnDay(int day, Visit visit) const
    {
        if (const auto it = m_days.find(day); it != m_days.end())
            for (int key : it->second)
                visit(key);
        for (int key : m_long) {
            const TTaskSpan& span = Span(key);
            if (DateOf(span.Start) <= day && DateOf(span.Finish) >= day)
                visit(key);
        }
    }

    // The groups as keys, in the list order of their seeds.
    std::vector<std::vector<int>> Groups() const;

private:
    struct TEntry
    {
        TTaskSpan Span;
        std::uint64_t Order = 0;
        int Group = -1;
        double Rank = 0;
        // The group's last task once this one had added the tasks it found.
        int Tail = -1;
    };
    struct TGroup
    {
        std::vector<int> Members;
        double Lo = 0;
        double Hi = 0;
        // A single task whose start is after its finish: it meets no other
        // such task at the same point.
        bool Inverted = false;
        std::multimap<double, int>::iterator Place;
    };

    int NewKey();
    void Enter(int key, const TTaskSpan& span, std::uint64_t order);
    void Leave(int key);
    void DropGroup(int group);
    // Groups these tasks anew among themselves.
    void Regroup(std::vector<int> members);
    // Joins a task to the one group it meets, when it adds no task of its
    // own; false when the group must be made anew.
    bool JoinAsLeaf(int key, int group);
    // Takes out of its group a task that added no task of its own.
    bool LeaveAsLeaf(int key);
    // Where a task stands in its group's members.
    size_t PlaceInGroup(const TGroup& group, int key) const;
    // Sets where the group's union of intervals begins and ends anew.
    void SetBounds(int group);
    // A group of these tasks, in group order.
    void MakeGroup(std::vector<int> members);
    void AddDays(int key);
    void RemoveDays(int key);

    std::vector<TEntry> m_entries;
    std::vector<int> m_freeKeys;
    std::vector<TGroup> m_groups;
    std::vector<int> m_freeGroups;
    std::multimap<double, int> m_byStart;
    std::unordered_map<int, std::vector<int>> m_days;
    std::vector<int> m_long;
    // Tasks whose start is after their finish, by the day of their start.
    std::unordered_map<int, std::vector<int>> m_inverted;
    std::uint64_t m_nextOrder = 0;
    std::uint64_t m_version = 0;
    int m_count = 0;
};

} // namespace tolmeca
