#include "TaskItems.h"

#include "Exceptions.h"
#include "Planner.h"
#include "PointControl.h"

#include <unordered_set>
#include <algorithm>
#include <bit>

namespace tolmeca {

namespace {

void CheckTimes(const TTaskObject& task)
{
    if (!IsValidDateTime(task.Start) || !IsValidDateTime(task.Finish))
        throw Exception(QStringLiteral("A task's start or finish is not a valid date and time"));
}

// Around the year 100: no calendar's task comes near. A start after the
// finish counts as the start alone and meets no other such task.
constexpr TDateTime StripSpanStart = -657000.0;
constexpr TTaskSpan StripSpan{StripSpanStart, StripSpanStart - 1.0};

// Compared by their bit patterns: a kept time is never a NaN, and a changed
// time of any kind differs.
bool SameSpan(const TTaskSpan& a, const TTaskSpan& b)
{
    return std::bit_cast<std::uint64_t>(a.Start) == std::bit_cast<std::uint64_t>(b.Start)
           && std::bit_cast<std::uint64_t>(a.Finish) == std::bit_cast<std::uint64_t>(b.Finish);
}

// More changed or new tasks than this, and more than an eighth of all, are
// grouped together with all others rather than one by one.
constexpr size_t OneByOneLimit = 64;

bool RebuildFor(size_t changed, size_t count)
{
    return changed > OneByOneLimit && changed > count / 8;
}

} // namespace

TTaskItems::TTaskItems(TPlanner* planner) : m_planner(planner), m_seenWrites(TTaskTime::Writes()) {}

TTaskSpan TTaskItems::SpanOf(const TTaskObject& task) const
{
    // A time that is no valid date and time stays to be refused as for any task.
    if (m_planner->InStrip(task) && IsValidDateTime(task.Start) && IsValidDateTime(task.Finish))
        return StripSpan;
    return {task.Start.Value(), task.Finish.Value()};
}

const std::vector<TTaskItem*>& TTaskItems::StripItems()
{
    if (!m_stripItemsValid) {
        m_stripItems.clear();
        for (const auto& item : m_list)
            if (m_planner->InStrip(*item->Task))
                m_stripItems.push_back(item.get());
        m_stripItemsValid = true;
    }
    return m_stripItems;
}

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
        Append(std::move(item));
        appended = true;
        Arrange();
    } catch (...) {
        if (appended)
            item = Take(m_list.size() - 1);
        FreeTaskItem(item);
        throw;
    }
}

void TTaskItems::AddTasks(std::vector<std::unique_ptr<TTaskObject>> tasks)
{
    for (const auto& task : tasks)
        if (task)
            CheckTimes(*task);
    const size_t first = m_list.size();
    m_list.reserve(m_list.size() + tasks.size());
    for (auto& task : tasks) {
        if (!task)
            continue;
        auto item = std::make_unique<TTaskItem>();
        InitTaskItem(*item);
        item->Task = std::move(task);
        m_list.push_back(std::move(item));
    }
    m_drawFailure.clear();
    m_stripItemsValid = false;
    if (RebuildFor(m_list.size() - first, m_list.size())) {
        // The kept tasks with the times the index holds: a refused time
        // waits in them for the next Arrange.
        std::vector<TTaskSpan> spans;
        spans.reserve(m_list.size());
        for (size_t i = 0; i < m_list.size(); ++i)
            spans.push_back(i < first ? m_index.Span(m_keys[i]) : SpanOf(*m_list[i]->Task));
        Rebuild(spans);
    } else {
        for (size_t i = first; i < m_list.size(); ++i)
            Register(i, m_index.Add(SpanOf(*m_list[i]->Task)));
    }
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
    // The handler may have changed the list.
    const auto found = std::find_if(m_list.begin(), m_list.end(),
                                    [aTask](const auto& item) { return item->Task.get() == aTask; });
    if (found == m_list.end())
        return;
    std::unique_ptr<TTaskItem> item = Take(static_cast<size_t>(found - m_list.begin()));
    FreeTaskItem(item);
    Arrange();
}

void TTaskItems::RemoveTasks(const std::vector<TTaskObject*>& tasks)
{
    if (tasks.empty())
        return;
    const std::unordered_set<const TTaskObject*> gone(tasks.begin(), tasks.end());
    if (m_planner->SelectedItem && gone.contains(m_planner->SelectedItem->Task.get())) {
        m_planner->UnselectTask(m_planner->SelectedItem->Task.get());
        m_planner->SelectedItem = nullptr;
    }
    for (size_t i = m_list.size(); i-- > 0;) {
        if (gone.contains(m_list[i]->Task.get())) {
            std::unique_ptr<TTaskItem> item = Take(i);
            FreeTaskItem(item);
        }
    }
    if (m_planner->HandleAllocated() && m_planner->ParentHandleAllocated())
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
    m_boxed.clear();
    m_pending.clear();
    m_checkAll = false;
    Rebuild({});
    m_drawFailure.clear();
    m_stripItemsValid = false;
}

void TTaskItems::ClearPoints()
{
    for (TTaskItem* item : m_boxed)
        ClearTaskItemPoints(*item);
    m_boxed.clear();
    m_shownValid = false;
}

void TTaskItems::TasksChanged()
{
    m_shownValid = false;
    m_drawFailure.clear();
    // A task may have come into the strip or left it: its place in the index
    // changes without a time being written.
    m_checkAll = true;
    m_stripItemsValid = false;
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

void TTaskItems::Append(std::unique_ptr<TTaskItem> item)
{
    CheckTimes(*item->Task);
    m_list.push_back(std::move(item));
    Register(m_list.size() - 1, m_index.Add(SpanOf(*m_list.back()->Task)));
    m_drawFailure.clear();
    m_stripItemsValid = false;
}

std::unique_ptr<TTaskItem> TTaskItems::Take(size_t index)
{
    std::unique_ptr<TTaskItem> item = std::move(m_list[index]);
    const int key = m_keys[index];
    m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(index));
    m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(index));
    m_index.Remove(key);
    m_itemOfKey[static_cast<size_t>(key)] = nullptr;
    m_keyOfTime.erase(&item->Task->Start);
    m_keyOfTime.erase(&item->Task->Finish);
    std::erase(m_boxed, item.get());
    std::erase(m_pending, item.get());
    m_drawFailure.clear();
    m_stripItemsValid = false;
    return item;
}

void TTaskItems::Register(size_t index, int key)
{
    if (m_keys.size() <= index)
        m_keys.resize(index + 1);
    m_keys[index] = key;
    if (m_itemOfKey.size() <= static_cast<size_t>(key))
        m_itemOfKey.resize(static_cast<size_t>(key) + 1);
    TTaskItem* item = m_list[index].get();
    m_itemOfKey[static_cast<size_t>(key)] = item;
    m_keyOfTime[&item->Task->Start] = key;
    m_keyOfTime[&item->Task->Finish] = key;
}

void TTaskItems::Rebuild(const std::vector<TTaskSpan>& spans)
{
    m_index.Reset(spans);
    m_keys.clear();
    m_itemOfKey.clear();
    m_keyOfTime.clear();
    m_keys.reserve(m_list.size());
    m_itemOfKey.reserve(m_list.size());
    m_keyOfTime.reserve(2 * m_list.size());
    for (size_t i = 0; i < m_list.size(); ++i)
        Register(i, static_cast<int>(i));
}

int TTaskItems::KeyOf(const TTaskItem& item) const
{
    return m_keyOfTime.at(&item.Task->Start);
}

void TTaskItems::SyncTimes()
{
    // Only the tasks whose times were written since are looked at, unless the
    // log has lost some of those writes.
    const std::uint64_t writes = TTaskTime::Writes();
    const bool all = m_checkAll || writes - m_seenWrites > TTaskTime::LogSize;
    std::vector<int> changed;
    auto consider = [&](int key) {
        if (!SameSpan(SpanOf(*m_itemOfKey[static_cast<size_t>(key)]->Task), m_index.Span(key)))
            changed.push_back(key);
    };
    if (all) {
        for (int key : m_keys)
            consider(key);
    } else {
        for (const TTaskItem* item : m_pending)
            consider(KeyOf(*item));
        for (std::uint64_t write = m_seenWrites; write < writes; ++write)
            if (const auto it = m_keyOfTime.find(TTaskTime::Written(write)); it != m_keyOfTime.end())
                consider(it->second);
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    }
    m_seenWrites = writes;
    // A refused time is refused again at every Arrange until it changes.
    for (int key : changed) {
        try {
            CheckTimes(*m_itemOfKey[static_cast<size_t>(key)]->Task);
        } catch (...) {
            m_checkAll = all;
            m_pending.clear();
            if (!all)
                for (int k : changed)
                    m_pending.push_back(m_itemOfKey[static_cast<size_t>(k)]);
            throw;
        }
    }
    m_checkAll = false;
    m_pending.clear();
    if (changed.empty())
        return;
    m_drawFailure.clear();
    if (RebuildFor(changed.size(), m_list.size())) {
        std::vector<TTaskSpan> spans;
        spans.reserve(m_list.size());
        for (const auto& item : m_list)
            spans.push_back(SpanOf(*item->Task));
        Rebuild(spans);
        return;
    }
    for (int key : changed)
        m_index.Change(key, SpanOf(*m_itemOfKey[static_cast<size_t>(key)]->Task));
}

const std::vector<std::vector<int>>& TTaskItems::Groups()
{
    SyncTimes();
    if (m_groupsVersion != m_index.Version()) {
        std::vector<int> indexOfKey(m_itemOfKey.size());
        for (size_t i = 0; i < m_keys.size(); ++i)
            indexOfKey[static_cast<size_t>(m_keys[i])] = static_cast<int>(i);
        m_groups = m_index.Groups();
        for (std::vector<int>& group : m_groups)
            for (int& member : group)
                member = indexOfKey[static_cast<size_t>(member)];
        m_groupsVersion = m_index.Version();
    }
    return m_groups;
}

void TTaskItems::Arrange()
{
    SyncTimes();
    // Without tasks the grid's dates are never read, so a planner not laid out
    // yet can still be arranged.
    if (m_list.empty()) {
        m_shownColumnCount = 0;
        m_shownValid = false;
        ArrangeStrip();
        return;
    }
    // The days are read back from the column headers; unchanged headers, as
    // after a scroll, spare reading the dates again.
    QStringList headers;
    for (int c = 2; c < m_planner->ColCount(); ++c)
        headers.append(m_planner->Cells(c, 0));
    if (headers != m_columnHeaders) {
        std::vector<int> days;
        for (int c = 2; c < m_planner->ColCount(); ++c)
            days.push_back(DateOf(m_planner->ColDate(c)));
        m_columnHeaders = std::move(headers);
        m_columnDays = std::move(days);
        m_shownValid = false;
    }
    ArrangeStrip();
    if (!m_shownValid || m_shownVersion != m_index.Version() || m_shownFreed != FreedPointCount()) {
        m_shownValid = false;
        CollectColumns();
        m_shownValid = true;
        m_shownVersion = m_index.Version();
        m_shownFreed = FreedPointCount();
    }
    for (size_t i = 0; i < m_shownColumnCount; ++i)
        ArrangeColumn(m_shownColumns[i]);
}

void TTaskItems::CollectColumns()
{
    // Only the tasks of the shown days, found through the index, and those
    // with a box left from before: a view costs what it shows.
    std::sort(m_boxed.begin(), m_boxed.end());
    m_boxed.erase(std::unique(m_boxed.begin(), m_boxed.end()), m_boxed.end());
    std::erase_if(m_boxed, [](const TTaskItem* item) { return item->Points.empty(); });
    m_shownColumnCount = 0;
    std::vector<int> keys;
    for (int col = 2; col < m_planner->ColCount(); ++col) {
        const int day = m_columnDays[static_cast<size_t>(col - 2)];
        keys.clear();
        m_index.ForEachOnDay(day, [&keys](int key) { keys.push_back(key); });
        for (const TTaskItem* item : m_boxed)
            if (!m_planner->InStrip(*item->Task) && std::any_of(item->Points.begin(), item->Points.end(),
                            [col](const TPointControl* box) { return box->Col == col; }))
                keys.push_back(KeyOf(*item));
        std::sort(keys.begin(), keys.end(), [this](int a, int b) {
            const std::uint64_t groupA = m_index.GroupOrder(m_index.GroupOf(a));
            const std::uint64_t groupB = m_index.GroupOrder(m_index.GroupOf(b));
            return groupA != groupB ? groupA < groupB : m_index.RankOf(a) < m_index.RankOf(b);
        });
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        TColumnBoxes* column = nullptr;
        for (int key : keys) {
            const std::uint64_t order = m_index.GroupOrder(m_index.GroupOf(key));
            if (!column || column->GroupOrder != order) {
                if (m_shownColumnCount == m_shownColumns.size())
                    m_shownColumns.emplace_back();
                column = &m_shownColumns[m_shownColumnCount++];
                column->Col = col;
                column->GroupOrder = order;
                column->Boxes.clear();
            }
            const TTaskItem& item = *m_itemOfKey[static_cast<size_t>(key)];
            const auto box = std::find_if(item.Points.begin(), item.Points.end(),
                                          [col](const TPointControl* b) { return b->Col == col; });
            // A box left from before the task's times changed keeps its place
            // in the column, hidden.
            const TTaskObject& task = *item.Task;
            TColumnBox place{key, box == item.Points.end() ? nullptr : *box,
                             DateOf(task.Start) <= day && DateOf(task.Finish) >= day, 0, 0};
            if (place.OnDay) {
                place.StartRow =
                    DateOf(task.Start) == day ? m_planner->TimeToCell(task.Start).Row : m_planner->FixedRows();
                place.FinishRow =
                    DateOf(task.Finish) == day ? m_planner->TimeToCell(task.Finish).Row : m_planner->RowCount() - 1;
            }
            column->Boxes.push_back(place);
        }
    }
    // Boxes are made group by group, as the groups stand in the list, so that
    // where boxes meet the same one lies on top whatever the days.
    std::stable_sort(m_shownColumns.begin(), m_shownColumns.begin() + static_cast<std::ptrdiff_t>(m_shownColumnCount),
                     [](const TColumnBoxes& a, const TColumnBoxes& b) { return a.GroupOrder < b.GroupOrder; });
}

TPointControl* TTaskItems::AddPoint(TTaskItem& item, int col, bool inView)
{
    auto* box = new TPointControl(m_planner, inView);
    box->hide();
    box->Col = col;
    box->Item = &item;
    if (item.Points.empty())
        m_boxed.push_back(&item);
    item.Points.push_back(box);
    return box;
}

void TTaskItems::ArrangeColumn(TColumnBoxes& column)
{
    std::vector<TColumnBox>& boxes = column.Boxes;
    const int col = column.Col;
    if (boxes.empty())
        return;
    const int width = (m_planner->ColWidths(col) - 10) / static_cast<int>(boxes.size());
    int columnLeft = 0;
    for (int c = 0; c < col; ++c)
        columnLeft += m_planner->ColWidths(c);
    const int topRow = m_planner->TopRow();
    const int pitch = m_planner->DefaultRowHeight() + m_planner->GridLineWidth();
    const int clientHeight = m_planner->ClientHeight();
    const int headerEnd = m_planner->SlotsTop();
    for (size_t k = 0; k < boxes.size(); ++k) {
        TColumnBox& placed = boxes[k];
        TPointControl* box = placed.Box;
        if (!placed.OnDay) {
            if (box) {
                box->hide();
                box->Park();
            }
            continue;
        }
        // A box whose start is scrolled away keeps its whole size and passes
        // under the header row, so that a scroll only moves it.
        const int top = headerEnd + pitch * (placed.StartRow - topRow);
        const int height = pitch * (placed.FinishRow - placed.StartRow + 1);
        const QRect bounds(columnLeft + width * static_cast<int>(k) + 10, top, std::max(width, 0),
                           std::max(height, 0));
        const bool belowHeader = !bounds.isEmpty() && bounds.bottom() >= headerEnd;
        // A place above the client area gets no box until a scroll brings it
        // in; one below gets its box off the client area, ready for a scroll.
        const bool visible = belowHeader && bounds.top() < clientHeight;
        if (!box) {
            if (!belowHeader)
                continue;
            box = placed.Box = AddPoint(*m_itemOfKey[static_cast<size_t>(placed.Key)], col, visible);
        }
        if (visible) {
            box->Unpark();
            if (box->geometry() != bounds)
                box->setGeometry(bounds);
            if (box->isHidden())
                box->show();
            continue;
        }
        if (!box->isHidden())
            box->hide();
        // A box more than a client height out of sight leaves the client
        // area; one nearer stays, hidden, so that scrolling to and fro by a
        // row never takes boxes off and puts them back. Placing a parked box
        // only notes its place.
        if (bounds.isEmpty() || bounds.bottom() < headerEnd - clientHeight || bounds.top() >= 2 * clientHeight)
            box->Park();
        if (box->geometry() != bounds)
            box->setGeometry(bounds);
    }
}

} // namespace tolmeca
