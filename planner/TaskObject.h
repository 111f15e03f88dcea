#pragma once

#include "TaskTime.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

namespace tolmeca {

class TPointControl;

// What the planner knows of a task. An application derives its own task class
// and hands new instances to the planner through OnCreateTask.
class TTaskObject
{
public:
    explicit TTaskObject(int AID) : ID(AID) {}
    virtual ~TTaskObject() = default;

    TTaskObject(const TTaskObject&) = delete;
    TTaskObject& operator=(const TTaskObject&) = delete;

    // Paints the task inside one of its boxes; Rect is in the box's client
    // coordinates. The canvas clips to the part of the box being painted
    // (Canvas.clipBoundingRect()), which a scroll step keeps to one row: what
    // lies outside it may be left out.
    virtual void Draw(QPainter& Canvas, const QRect& Rect);
    // Completes a new task; false discards it.
    virtual bool Insert();
    // Edits the task; true when it may have changed.
    virtual bool Update();
    // Whether the task may be removed.
    virtual bool Delete();
    // How the task reads to a person, around its times as the planner words
    // them ("9:00 to 10:30"): what a screen reader says of its boxes, and the
    // text of their tooltip.
    virtual QString Describe(const QString& times) const;
    virtual QString Hint(const QString& times) const;

    TTaskTime Start = 0;
    // The start of the last slot the task covers.
    TTaskTime Finish = 0;
    int ID = 0;
    // A task of whole days, from Start's day to Finish's day: shown as a bar
    // in the strip above the slots instead of as boxes in them. Its times'
    // hours mean nothing.
    bool AllDay = false;
    // The fill of the task's boxes, under text in black or white, whichever
    // reads better on it; invalid: the boxes' own colours.
    QColor Color;
};

// The collection's record of one kept task: the task and the boxes that show
// it, at most one per grid column, in the order they were made.
struct TTaskItem
{
    std::unique_ptr<TTaskObject> Task;
    std::vector<TPointControl*> Points;
};

void InitTaskItem(TTaskItem& item);
// Frees every box of the item; the item and its task stay.
void ClearTaskItemPoints(TTaskItem& item);
// Asks every box of the item to repaint.
void InvalidateTaskItem(TTaskItem& item);
void DoneTaskItem(TTaskItem& item);
void FreeTaskItem(std::unique_ptr<TTaskItem>& item);

} // namespace tolmeca
