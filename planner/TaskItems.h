#pragma once

#include "TaskGrouping.h"
#include "TaskIndex.h"
#include "TaskObject.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tolmeca {

class TPlanner;

// The planner's tasks and their boxes. Tasks whose times overlap, directly or
// through a chain of other tasks, form a group; in each day column the boxes
// of a group stand side by side in group order, sharing the column's width.
class TTaskItems
{
public:
    explicit TTaskItems(TPlanner* planner);
    ~TTaskItems();

    TTaskItems(const TTaskItems&) = delete;
    TTaskItems& operator=(const TTaskItems&) = delete;

    const std::vector<std::unique_ptr<TTaskItem>>& List() const { return m_list; }
    int Count() const { return static_cast<int>(m_list.size()); }

    // Makes a task from the grid's selected cells and keeps it when its
    // Insert agrees; nothing is kept when a step fails.
    void AddTask();
    // Keeps tasks made by the application itself, such as tasks it loaded,
    // without asking them; their boxes follow at once when the planner shows.
    // Refuses them all, keeping none, when a time is not a valid date and time.
    void AddTasks(std::vector<std::unique_ptr<TTaskObject>> tasks);
    void DeleteTask(TTaskObject* aTask);
    // Takes out tasks the application no longer shows here (gone from where
    // it keeps them, or from the days it loads) without asking them; the
    // selection stays unless its task goes, and the boxes follow once.
    void RemoveTasks(const std::vector<TTaskObject*>& tasks);
    void Clear();
    // Frees every box; tasks and selection stay.
    void ClearPoints();
    // Groups the tasks and makes and places their boxes for the current layout.
    void Arrange();
    // Tells that tasks changed in a way the planner cannot see, such as what
    // they draw or whether they take whole days. Arrange notices by itself
    // when a task's Start or Finish changed.
    void TasksChanged();
    // The tasks the all-day strip shows rather than the slots, in list order.
    const std::vector<TTaskItem*>& StripItems();

    // Whether a task's drawing failed with this message for the first time
    // since the tasks last changed, so that it is shown only once.
    bool NoteDrawFailure(const QString& message);

    static bool TasksOverlap(const TTaskItem& A, const TTaskItem& B);

    // The groups of the tasks' present times, as indices into List. Raises an
    // error when a time is not a valid date and time.
    const std::vector<std::vector<int>>& Groups();

private:
    // A place in a day column with the rows its task covers on that day,
    // which stay while the times, the days and the scale do. A task gets its
    // box once the place has area below the header row.
    struct TColumnBox
    {
        int Key = 0;
        TPointControl* Box = nullptr;
        bool OnDay = false;
        int StartRow = 0;
        int FinishRow = 0;
    };
    // The places of one group in one day column, in group order.
    struct TColumnBoxes
    {
        int Col = 0;
        std::uint64_t GroupOrder = 0;
        std::vector<TColumnBox> Boxes;
    };

    // Keeps an item at the end of the list; refuses it, keeping nothing, when
    // a time is not a valid date and time.
    void Append(std::unique_ptr<TTaskItem> item);
    // Takes the item at the index out of the list.
    std::unique_ptr<TTaskItem> Take(size_t index);
    void Register(size_t index, int key);
    // The index made anew from these times of the listed tasks, in list order.
    void Rebuild(const std::vector<TTaskSpan>& spans);
    int KeyOf(const TTaskItem& item) const;
    // Brings the index up to the tasks' present times.
    void SyncTimes();
    void CollectColumns();
    void ArrangeColumn(TColumnBoxes& column);
    TPointControl* AddPoint(TTaskItem& item, int col, bool inView);
    // Where the index keeps a task: tasks of the strip stand aside from every
    // day, so that they neither group with the day's boxes nor get one.
    TTaskSpan SpanOf(const TTaskObject& task) const;
    // Lays out the strip for the shown days and gives its bars their places;
    // the strip's height changes the slots' top, so this comes first.
    void ArrangeStrip();

    TPlanner* m_planner;
    std::vector<std::unique_ptr<TTaskItem>> m_list;
    // The index's key of every listed item, side by side with List, and the
    // item of every key.
    std::vector<int> m_keys;
    std::vector<TTaskItem*> m_itemOfKey;
    // The key of every listed task's Start and Finish, for the times written.
    std::unordered_map<const TTaskTime*, int> m_keyOfTime;
    tolmeca::TTaskIndex m_index;
    // How many time writes the index has seen, and the items whose written
    // times were refused, to be checked again.
    std::uint64_t m_seenWrites = 0;
    bool m_checkAll = false;
    std::vector<TTaskItem*> m_pending;
    std::vector<std::vector<int>> m_groups;
    std::uint64_t m_groupsVersion = ~std::uint64_t{0};
    // Every item given a box since the boxes were last cleared; some may have
    // lost theirs since.
    std::vector<TTaskItem*> m_boxed;

    QStringList m_columnHeaders;
    std::vector<int> m_columnDays;
    // The places of the shown days, column by column, as the last full
    // arrangement collected them: while the groups, the shown days and the
    // boxes stay, a scroll only places them again.
    std::vector<TColumnBoxes> m_shownColumns;
    size_t m_shownColumnCount = 0;
    bool m_shownValid = false;
    std::uint64_t m_shownVersion = 0;
    std::uint64_t m_shownFreed = 0;
    QString m_drawFailure;
    std::vector<TTaskItem*> m_stripItems;
    bool m_stripItemsValid = false;
};

} // namespace tolmeca
