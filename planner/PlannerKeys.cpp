#include "Planner.h"

#include "Application.h"
#include "PlannerDrag.h"
#include "PointControl.h"

#include <QKeyEvent>

#include <algorithm>

namespace tolmeca {

// The keys of the planner itself; what they leave goes on to the grid.
//
//   Enter, Insert       on selected slots: "New task..."
//   Insert              on a selected task: "New task..." on its first slot
//   Enter               on a selected task: "Update..."
//   Delete              on a selected task: "Delete"
//   Tab, Shift+Tab      the next or previous task of the shown days in time order
//   arrows              on a task of the all-day strip: the bar beside, above or
//                       below it; Down from the last line onto the day's slots
//   Up                  on the first slot row: onto the strip's task of that day
//   Alt+Up, Alt+Down    the selected task a row earlier or later
//   Alt+Left, Alt+Right the selected task a day earlier or later (weekly view)
//   Alt+Shift+Up, Down  the selected task a row shorter or longer
void TPlanner::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    HandleErrors([&] { handled = PlannerKey(event); });
    if (handled)
        event->accept();
    else
        TStringGrid::keyPressEvent(event);
}

bool TPlanner::PlannerKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (modifiers == Qt::NoModifier && (enter || key == Qt::Key_Insert) && (!SelectedItem || key == Qt::Key_Insert)) {
        if (SelectedItem)
            PlaceCurrentCellOnTask(*SelectedItem);
        m_items->AddTask();
        return true;
    }
    if (!SelectedItem)
        return modifiers == Qt::NoModifier && key == Qt::Key_Up && EnterStrip();
    TTaskItem& item = *SelectedItem;
    if (modifiers == Qt::NoModifier && enter) {
        EditTask(item);
        return true;
    }
    if (modifiers == Qt::NoModifier && key == Qt::Key_Delete) {
        m_items->DeleteTask(item.Task.get());
        return true;
    }
    const bool inStrip = InStrip(*item.Task);
    // A task of whole days has no rows to move or resize by.
    const bool byRows = key == Qt::Key_Up || key == Qt::Key_Down;
    if (inStrip && byRows && (modifiers & Qt::AltModifier))
        return true;
    if (inStrip && modifiers == Qt::NoModifier
        && (byRows || key == Qt::Key_Left || key == Qt::Key_Right))
        return StripKey(key);
    const int scale = m_plannerOptions.Scale;
    const TDateTime start = item.Task->Start;
    const TDateTime finish = item.Task->Finish;
    if (modifiers == Qt::AltModifier) {
        int days = 0, minutes = 0;
        switch (key) {
        case Qt::Key_Up:
            minutes = -scale;
            break;
        case Qt::Key_Down:
            minutes = scale;
            break;
        case Qt::Key_Left:
            days = m_plannerType == ptWeekly ? -1 : 0;
            break;
        case Qt::Key_Right:
            days = m_plannerType == ptWeekly ? 1 : 0;
            break;
        default:
            return false;
        }
        if (days != 0 || minutes != 0)
            MoveTask(item, tolmeca::ShiftTime(start, days, minutes), tolmeca::ShiftTime(finish, days, minutes), false);
        return true;
    }
    if (modifiers == (Qt::AltModifier | Qt::ShiftModifier) && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        // The start of the last row: a task keeps at least that row.
        const TDateTime newFinish = std::max(tolmeca::ShiftTime(finish, 0, key == Qt::Key_Up ? -scale : scale), start);
        if (!tolmeca::SameTime(newFinish, finish))
            MoveTask(item, start, newFinish, false);
        return true;
    }
    // Moving the current cell goes back to the slots, as a press on them does.
    static constexpr int CellKeys[] = {Qt::Key_Left,   Qt::Key_Right,    Qt::Key_Up,   Qt::Key_Down,
                                       Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
    if (!(modifiers & Qt::AltModifier) && std::find(std::begin(CellKeys), std::end(CellKeys), key) != std::end(CellKeys)) {
        TTaskItem* selected = SelectedItem;
        PlaceCurrentCellOnTask(*selected);
        UnselectTask(selected->Task.get());
        if (SelectedItem == selected) {
            InvalidateTaskItem(*selected);
            SelectedItem = nullptr;
        }
    }
    return false;
}

void TPlanner::PlaceCurrentCellOnTask(const TTaskItem& item)
{
    // Where the task starts now, not where it started when it was selected,
    // nor a slot the view may have scrolled away from.
    const TCellCoord cell = TimeToCell(item.Task->Start);
    if (InStrip(*item.Task)) {
        // Its first shown day, at the row the keys were on: its hours mean nothing.
        const int first = DateOf(ColDate(2));
        SetCurrentCell(cell.Col >= 0 ? cell.Col : DateOf(item.Task->Start) < first ? 2 : Col(), Row());
        return;
    }
    if (cell.Col >= 0)
        SetCurrentCell(cell.Col, cell.Row);
    else
        SetCurrentCell(Col(), Row());
}

void TPlanner::EditTask(TTaskItem& item)
{
    if (!item.Task->Update())
        return;
    ClearTaskItemPoints(item);
    m_items->TasksChanged();
    m_items->Arrange();
    if (SelectedItem == &item)
        SelectTask(item.Task.get());
}

bool TPlanner::focusNextPrevChild(bool next)
{
    bool stepped = false;
    HandleErrors([&] { stepped = StepTask(next); });
    // Past the last task of the view, Tab leaves the planner as it leaves any
    // other control.
    return stepped || TStringGrid::focusNextPrevChild(next);
}

std::vector<TTaskItem*> TPlanner::ShownItemsInTimeOrder() const
{
    std::vector<TTaskItem*> shown;
    if (ColCount() <= 2)
        return shown;
    const int firstDay = DateOf(ColDate(2));
    const int lastDay = DateOf(ColDate(ColCount() - 1));
    for (const auto& item : m_items->List())
        if (DateOf(item->Task->Start) <= lastDay && DateOf(item->Task->Finish) >= firstDay)
            shown.push_back(item.get());
    std::stable_sort(shown.begin(), shown.end(), [](const TTaskItem* a, const TTaskItem* b) {
        if (a->Task->Start != b->Task->Start)
            return a->Task->Start < b->Task->Start;
        return a->Task->Finish < b->Task->Finish;
    });
    return shown;
}

bool TPlanner::StepTask(bool next)
{
    if (!hasFocus())
        return false;
    const std::vector<TTaskItem*> shown = ShownItemsInTimeOrder();
    if (shown.empty())
        return false;
    const auto at = std::find(shown.begin(), shown.end(), SelectedItem);
    TTaskItem* target = nullptr;
    if (at == shown.end())
        target = next ? shown.front() : shown.back();
    else if (next && at + 1 != shown.end())
        target = *(at + 1);
    else if (!next && at != shown.begin())
        target = *(at - 1);
    if (!target)
        return false;
    SelectItem(target);
    return true;
}

void TPlanner::SelectItem(TTaskItem* item)
{
    TTaskItem* selected = SelectedItem;
    if (selected)
        InvalidateTaskItem(*selected);
    SelectedItem = item;
    try {
        SelectTask(item->Task.get());
    } catch (...) {
        SelectedItem = selected;
        throw;
    }
    if (SelectedItem != item)
        return;
    InvalidateTaskItem(*item);
    if (InStrip(*item->Task))
        return;
    // Its first row in sight, where the view shows its start.
    const TCellCoord cell = TimeToCell(item->Task->Start);
    if (cell.Col >= 0 && (cell.Row < TopRow() || cell.Row > RowLayout().LastWholeCell()))
        SetTopRow(RowLayout().FirstToShow(cell.Row));
}

} // namespace tolmeca
