#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace tolmeca {

class TPlanner;
class TPointControl;


// Lets assistive technology find the planner's own interfaces; runs once.
void InstallPlannerAccessibility();

// The planner to a screen reader: a table whose children are its slots, row
// by row, after them the task boxes in sight and last the header corner
// while it names the week.
class TPlannerAccessible : public QAccessibleWidget
{
public:
    explicit TPlannerAccessible(TPlanner* planner);
    ~TPlannerAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    // Unless the program named it: "Week from Monday 13 December" ("Week 50
    // from ..." while the corner names the week) or the day.
    QString text(QAccessible::Text t) const override;

    // The child of a slot cell, or -1 for a cell that is no slot.
    int SlotIndex(int col, int row) const;

private:
    TPlanner* Planner() const;
    QList<TPointControl*> ShownBoxes() const;
    QAccessibleInterface* Corner() const;

    // The slots' interfaces, made when first asked for and registered with
    // Qt, which hands out their ids; they go with the planner's.
    mutable QHash<quint64, QAccessible::Id> m_slots;
};

// One slot: "Tuesday 16 December, 9:15 to 9:30, working hours"; or the header
// corner, a column header named for the week ("Week 51").
class TSlotAccessible : public QAccessibleInterface
{
public:
    TSlotAccessible(TPlanner* planner, int col, int row);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

private:
    bool IsCorner() const;

    QPointer<TPlanner> m_planner;
    int m_col;
    int m_row;
};

// A task box: "Meeting: Budget review, 9:00 to 10:30, high priority".
class TTaskBoxAccessible : public QAccessibleWidget
{
public:
    explicit TTaskBoxAccessible(TPointControl* box);

    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    // The part of the box in sight: one whose start is scrolled away passes
    // under the header row.
    QRect rect() const override;

private:
    TPointControl* Box() const;
};

} // namespace tolmeca
