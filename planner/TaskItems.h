#pragma once

#include "TaskGrouping.h"
#include "TaskObject.h"

#include <QStringList>

#include <cstdint>
#include <memory>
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
    void Clear();
    // Frees every box; tasks and selection stay.
    void ClearPoints();
    // Groups the tasks and makes and places their boxes for the current layout.
    void Arrange();
    // Forgets the groups; Arrange also notices by itself when a task's Start
    // or Finish changed.
    void TasksChanged();

    // Whether a task's drawing failed with this message for the first time
    // since the tasks last changed, so that it is shown only once.
    bool NoteDrawFailure(const QString& message);

    static bool TasksOverlap(const TTaskItem& A, const TTaskItem& B);

    // The groups of the tasks' present times, as indices into List. Raises an
    // error when a time is not a valid date and time.
    const std::vector<std::vector<int>>& Groups();

private:
    // A box of a day column with the rows its task covers on that day, which
    // stay while the times, the days and the scale do.
    struct TColumnBox
    {
        TPointControl* Box = nullptr;
        bool OnDay = false;
        int StartRow = 0;
        int FinishRow = 0;
    };
    // The boxes of one group in one day column, in group order.
    struct TColumnBoxes
    {
        int Col = 0;
        std::vector<TColumnBox> Boxes;
    };

    void AddPoint(TTaskItem& item, int col);
    void ArrangeGroup(const std::vector<int>& group, std::uint32_t columns);
    TColumnBoxes& CollectColumn(const std::vector<int>& group, int col);
    void ArrangeColumn(const TColumnBoxes& column);
    void UpdateShownGroups();
    // Whether the times are those the groups were made from.
    bool SpansUnchanged() const;

    TPlanner* m_planner;
    std::vector<std::unique_ptr<TTaskItem>> m_list;

    // The groups depend only on the tasks' times, so they are kept while the
    // times they were made from stay; the groups that can have boxes depend on
    // the shown days too.
    bool m_groupsValid = false;
    // The tasks and times the groups were made from, side by side, so that
    // the check reads each task once.
    std::vector<const TTaskObject*> m_groupedTasks;
    std::uint64_t m_timeWrites = 0;
    std::vector<TTaskSpan> m_groupedSpans;
    std::vector<std::vector<int>> m_groups;
    QStringList m_columnHeaders;
    std::vector<int> m_columnDays;
    // Groups that can have boxes, with a bit set for each such column.
    std::vector<std::pair<int, std::uint32_t>> m_shownGroups;
    bool m_shownValid = false;
    // The boxes of the shown groups, column by column, as the last full
    // arrangement made them: while the groups, the shown days and the boxes
    // stay, a scroll only places them again.
    std::vector<TColumnBoxes> m_shownColumns;
    size_t m_shownColumnCount = 0;
    bool m_shownColumnsValid = false;
    std::uint64_t m_shownColumnsFreed = 0;
    QString m_drawFailure;
};

} // namespace tolmeca
