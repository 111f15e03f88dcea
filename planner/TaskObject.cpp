/*
 * Gives a task that overrides nothing its defaults: it paints nothing, agrees to insert, update
 * and delete, and reads as its times. The item helpers then repaint or free an item's boxes, and
 * take the boxes away before the task they show.
 */
#include "TaskObject.h"

#include "PointControl.h"

namespace tolmeca {

void TTaskObject::Draw(QPainter&, const QRect&) {}

bool TTaskObject::Insert()
{
    return true;
}

bool TTaskObject::Update()
{
    return true;
}

bool TTaskObject::Delete()
{
    return true;
}

QString TTaskObject::Describe(const QString& times) const
{
    return QStringLiteral("Task, ") + times;
}

QString TTaskObject::Hint(const QString& times) const
{
    return times;
}

void InitTaskItem(TTaskItem& item)
{
    item.Task.reset();
    item.Points.clear();
}

void ClearTaskItemPoints(TTaskItem& item)
{
    std::vector<TPointControl*> points;
    // The item's list is already empty when the first box is freed, so code that runs meanwhile
    // finds no freed box in it.
    points.swap(item.Points);
    for (TPointControl* box : points)
        FreePointControl(box);
}

void InvalidateTaskItem(TTaskItem& item)
{
    for (TPointControl* box : item.Points)
        box->update();
}

void DoneTaskItem(TTaskItem& item)
{
    ClearTaskItemPoints(item);
    item.Task.reset();
}

void FreeTaskItem(std::unique_ptr<TTaskItem>& item)
{
    if (!item)
        return;
    DoneTaskItem(*item);
    item.reset();
}

} // namespace tolmeca
