#include "TaskItems.h"

#include "Exceptions.h"
#include "Planner.h"
#include "PointControl.h"

#include <algorithm>
#include <bit>

namespace tolmeca {

namespace {

void CheckTimes(const TTaskObject& task)
{
    if (!IsValidDateTime(task.Start) || !IsValidDateTime(task.Finish))
        throw Exception(QStringLiteral("A task's start or finish is not a valid date and time"));
}

} // namespace

TTaskItems::TTaskItems(TPlanner* planner) : m_planner(planner) {}

TTaskItems::~TTaskItems()
{
    // The planner has cleared the selection by now, so no handler runs here.
    Clear();
}

void TTaskItems::AddTask()
{
    auto item = std::make_unique<TTaskItem>();
    InitTaskItem(*item);
    const TGridRect selection = m_planner->Selection();
    bool appended = false;
    try {
        item->Task = m_planner->CreateTask();
        if (!item->Task)
            return;
        item->Task->Start = m_planner->CellDateTime(selection.Left, selection.Top);
        item->Task->Finish = m_planner->CellDateTime(selection.Right, selection.Bottom);
        if (!item->Task->Insert()) {
            FreeTaskItem(item);
            return;
        }
        m_list.push_back(std::move(item));
        appended = true;
        TasksChanged();
        Arrange();
    } catch (...) {
        if (appended) {
            item = std::move(m_list.back());
            m_list.pop_back();
            TasksChanged();
        }
        FreeTaskItem(item);
        throw;
    }
}

void TTaskItems::AddTasks(std::vector<std::unique_ptr<TTaskObject>> tasks)
{
    for (const auto& task : tasks)
        if (task)
            CheckTimes(*task);
    m_list.reserve(m_list.size() + tasks.size());
    for (auto& task : tasks) {
        if (!task)
            continue;
        auto item = std::make_unique<TTaskItem>();
        InitTaskItem(*item);
        item->Task = std::move(task);
        m_list.push_back(std::move(item));
    }
    TasksChanged();
    if (m_planner->HandleAllocated() && m_planner->ParentHandleAllocated())
        Arrange();
}

void TTaskItems::DeleteTask(TTaskObject* aTask)
{
    const auto it = std::find_if(m_list.begin(), m_list.end(),
                                 [aTask](const auto& item) { return item->Task.get() == aTask; });
    if (it == m_list.end() || !aTask->Delete())
        return;
    m_planner->UnselectTask(aTask);
    m_planner->SelectedItem = nullptr;
    std::unique_ptr<TTaskItem> item = std::move(*it);
    m_list.erase(it);
    FreeTaskItem(item);
    TasksChanged();
    Arrange();
}

void TTaskItems::Clear()
{
    if (m_planner->SelectedItem) {
        m_planner->UnselectTask(m_planner->SelectedItem->Task.get());
        m_planner->SelectedItem = nullptr;
    }
    for (auto& item : m_list)
        FreeTaskItem(item);
    m_list.clear();
    TasksChanged();
}

void TTaskItems::ClearPoints()
{
    for (auto& item : m_list)
        ClearTaskItemPoints(*item);
    m_shownValid = false;
}

void TTaskItems::TasksChanged()
{
    m_groupsValid = false;
    m_shownValid = false;
    m_drawFailure.clear();
}

bool TTaskItems::NoteDrawFailure(const QString& message)
{
    if (message == m_drawFailure)
        return false;
    m_drawFailure = message;
    return true;
}

bool TTaskItems::TasksOverlap(const TTaskItem& A, const TTaskItem& B)
{
    return SpansOverlap({A.Task->Start, A.Task->Finish}, {B.Task->Start, B.Task->Finish});
}

bool TTaskItems::SpansUnchanged() const
{
    if (m_groupedTasks.size() != m_list.size())
        return false;
    // The bit patterns, compared without branches: a kept time is never a NaN,
    // and a changed time of any kind differs. Grouping anew checks the times.
    std::uint64_t differ = 0;
    for (size_t i = 0; i < m_groupedTasks.size(); ++i) {
        const TTaskObject& task = *m_groupedTasks[i];
        const TTaskSpan& span = m_groupedSpans[i];
        differ |= (std::bit_cast<std::uint64_t>(task.Start.Value()) ^ std::bit_cast<std::uint64_t>(span.Start))
                  | (std::bit_cast<std::uint64_t>(task.Finish.Value()) ^ std::bit_cast<std::uint64_t>(span.Finish));
    }
    return differ == 0;
}

const std::vector<std::vector<int>>& TTaskItems::Groups()
{
    // A task whose times the application changed without a word is still
    // placed where its times say: once any time was written, comparing the
    // times, linear and far cheaper than grouping, tells whether one changed.
    const std::uint64_t writes = TTaskTime::Writes();
    if (!m_groupsValid || (writes != m_timeWrites && !SpansUnchanged())) {
        std::vector<const TTaskObject*> tasks;
        std::vector<TTaskSpan> spans;
        tasks.reserve(m_list.size());
        spans.reserve(m_list.size());
        for (const auto& item : m_list) {
            CheckTimes(*item->Task);
            tasks.push_back(item->Task.get());
            spans.push_back({item->Task->Start.Value(), item->Task->Finish.Value()});
        }
        m_groups = GroupOverlappingTasks(spans);
        m_groupedTasks = std::move(tasks);
        m_groupedSpans = std::move(spans);
        m_groupsValid = true;
        m_shownValid = false;
    }
    // Only once the times passed: a refused time is refused again next time.
    m_timeWrites = writes;
    return m_groups;
}

void TTaskItems::UpdateShownGroups()
{
    // Without tasks the grid's dates are never read, so a planner not laid out
    // yet can still be arranged.
    if (m_groups.empty()) {
        m_shownGroups.clear();
        m_shownValid = false;
        m_shownColumnsValid = false;
        return;
    }
    // The days are read back from the column headers; unchanged headers, as
    // after a scroll, spare reading the dates again.
    QStringList headers;
    for (int c = 2; c < m_planner->ColCount(); ++c)
        headers.append(m_planner->Cells(c, 0));
    if (m_shownValid && headers == m_columnHeaders)
        return;
    std::vector<int> days;
    for (int c = 2; c < m_planner->ColCount(); ++c)
        days.push_back(DateOf(m_planner->ColDate(c)));
    const bool sameDays = days == m_columnDays;
    m_columnHeaders = std::move(headers);
    m_columnDays = std::move(days);
    if (m_shownValid && sameDays)
        return;
    m_shownColumnsValid = false;
    m_shownGroups.clear();
    for (size_t g = 0; g < m_groups.size(); ++g) {
        // The columns where a member may get a box or already has one.
        std::uint32_t columns = 0;
        for (int i : m_groups[g]) {
            const TTaskItem& item = *m_list[static_cast<size_t>(i)];
            for (size_t c = 0; c < m_columnDays.size(); ++c)
                if (DateOf(item.Task->Start) <= m_columnDays[c] && DateOf(item.Task->Finish) >= m_columnDays[c])
                    columns |= 1U << (c + 2);
            for (const TPointControl* box : item.Points)
                if (box->Col >= 0 && box->Col < 32)
                    columns |= 1U << box->Col;
        }
        if (columns)
            m_shownGroups.push_back({static_cast<int>(g), columns});
    }
    m_shownValid = true;
}

void TTaskItems::Arrange()
{
    // Only the columns where a group can have boxes are visited: the others
    // would get none, so a scroll costs in proportion to what is shown.
    Groups();
    UpdateShownGroups();
    if (m_shownValid && m_shownColumnsValid && m_shownColumnsFreed == FreedPointCount()) {
        for (size_t i = 0; i < m_shownColumnCount; ++i)
            ArrangeColumn(m_shownColumns[i]);
        return;
    }
    m_shownColumnsValid = false;
    m_shownColumnCount = 0;
    for (const auto& [group, columns] : m_shownGroups)
        ArrangeGroup(m_groups[static_cast<size_t>(group)], columns);
    m_shownColumnsValid = m_shownValid;
    m_shownColumnsFreed = FreedPointCount();
}

void TTaskItems::ArrangeGroup(const std::vector<int>& group, std::uint32_t columns)
{
    for (int c = 2; c < m_planner->ColCount(); ++c) {
        if (!(columns & (1U << c)))
            continue;
        const int d = m_columnDays[static_cast<size_t>(c - 2)];
        for (int i : group) {
            TTaskItem& item = *m_list[static_cast<size_t>(i)];
            if (DateOf(item.Task->Start) <= d && DateOf(item.Task->Finish) >= d)
                AddPoint(item, c);
        }
        ArrangeColumn(CollectColumn(group, c));
    }
}

void TTaskItems::AddPoint(TTaskItem& item, int col)
{
    if (std::any_of(item.Points.begin(), item.Points.end(), [col](const TPointControl* box) { return box->Col == col; }))
        return;
    auto* box = new TPointControl(m_planner);
    box->hide();
    box->setParent(m_planner->viewport());
    box->Col = col;
    box->Item = &item;
    box->CreatePopupMenu();
    item.Points.push_back(box);
}

TTaskItems::TColumnBoxes& TTaskItems::CollectColumn(const std::vector<int>& group, int col)
{
    // The lists are reused from one full arrangement to the next.
    if (m_shownColumnCount == m_shownColumns.size())
        m_shownColumns.emplace_back();
    TColumnBoxes& column = m_shownColumns[m_shownColumnCount++];
    column.Col = col;
    column.Boxes.clear();
    const int d = m_columnDays[static_cast<size_t>(col - 2)];
    for (int i : group) {
        const TTaskItem& item = *m_list[static_cast<size_t>(i)];
        const auto it = std::find_if(item.Points.begin(), item.Points.end(),
                                     [col](const TPointControl* box) { return box->Col == col; });
        if (it == item.Points.end())
            continue;
        // A box left from before the task's times changed keeps its place in
        // the column, hidden.
        const TTaskObject& task = *item.Task;
        TColumnBox box{*it, DateOf(task.Start) <= d && DateOf(task.Finish) >= d, 0, 0};
        if (box.OnDay) {
            box.StartRow = DateOf(task.Start) == d ? m_planner->TimeToCell(task.Start).Row : m_planner->FixedRows();
            box.FinishRow =
                DateOf(task.Finish) == d ? m_planner->TimeToCell(task.Finish).Row : m_planner->RowCount() - 1;
        }
        column.Boxes.push_back(box);
    }
    return column;
}

void TTaskItems::ArrangeColumn(const TColumnBoxes& column)
{
    const std::vector<TColumnBox>& boxes = column.Boxes;
    const int col = column.Col;
    if (boxes.empty())
        return;
    const int width = (m_planner->ColWidths(col) - 10) / static_cast<int>(boxes.size());
    int columnLeft = 0;
    for (int c = 0; c < col; ++c)
        columnLeft += m_planner->ColWidths(c);
    const int fixedRows = m_planner->FixedRows();
    const int topRow = m_planner->TopRow();
    const int pitch = m_planner->DefaultRowHeight() + m_planner->GridLineWidth();
    const int clientHeight = m_planner->ClientHeight();
    for (size_t k = 0; k < boxes.size(); ++k) {
        const TColumnBox& placed = boxes[k];
        TPointControl* box = placed.Box;
        if (!placed.OnDay) {
            box->hide();
            continue;
        }
        int top = 0, height = 0;
        if (topRow + fixedRows > placed.StartRow) {
            top = pitch * fixedRows;
            height = (placed.FinishRow - topRow + fixedRows) * pitch;
        } else {
            top = pitch * (placed.StartRow - topRow + fixedRows);
            height = pitch * (placed.FinishRow - placed.StartRow + 1);
        }
        const QRect bounds(columnLeft + width * static_cast<int>(k) + 10, top, std::max(width, 0),
                           std::max(height, 0));
        // A box without area or below the client area looks the same hidden,
        // and a hidden box is moved without any repainting or clipping: boxes
        // out of sight cost nothing on every further scroll.
        const bool visible = !bounds.isEmpty() && bounds.top() < clientHeight;
        if (!visible && !box->isHidden()) {
            box->hide();
            if (bounds.isEmpty())
                box->Park();
        }
        if (box->geometry() != bounds)
            box->setGeometry(bounds);
        if (visible && box->isHidden())
            box->show();
    }
}

} // namespace tolmeca
