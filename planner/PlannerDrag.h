#pragma once

#include "DateTime.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <QTimer>

#include <array>
#include <vector>

class QMouseEvent;
class QWidget;

namespace tolmeca {

class TPlanner;
class TPointControl;
struct TTaskItem;


// A date and time moved by whole days and minutes, its seconds kept; the
// clock time is made anew so that it compares equal to the same time typed in.
TDateTime ShiftTime(TDateTime value, int days, int minutes);
// Whether two times are the same to the millisecond: times that name the
// same moment may differ in their last bit, as they were computed apart.
bool SameTime(TDateTime a, TDateTime b);

// Moving and resizing tasks by dragging their boxes. It watches the planner,
// its client area and every task box: a press on a box still selects the task
// as before, and only a move beyond the platform's drag distance starts a drag.
class TPlannerDrag : public QObject
{
public:
    // Where a press on a box takes hold of it.
    enum class THold { None, Move, Start, Finish };

    explicit TPlannerDrag(TPlanner* planner);
    ~TPlannerDrag() override;

    // Box edges this close to the pointer resize the task.
    static constexpr int EdgeGrip = 3;

    void Watch(TPointControl* box);
    bool Dragging() const { return m_dragging; }
    // The outline of the place a release would give the task; hidden while
    // the pointer is outside the slots.
    QRect Outline() const;
    // Ends a drag in progress without changing anything.
    void Cancel();
    // What a press at a point of a box would take hold of.
    THold HoldAt(const TPointControl* box, const QPoint& pos) const;
    // Watches the planner and its viewport, and takes the boxes' mouse
    // events from TPlanner::BoxEvent.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Press(TPointControl* box, QMouseEvent* event);
    bool MoveTo(QMouseEvent* event);
    bool Release(QMouseEvent* event);
    void Hover(TPointControl* box, const QPoint& pos);
    void Start();
    void Finish();
    void ReleasePointer();
    // Follows the pointer at a position of the client area: the target times,
    // the outline and the scrolling at the top and bottom edges.
    void Follow(const QPoint& pos);
    void AutoScroll();
    // The rows and days the pointer has moved from the press; false outside
    // the slots.
    // allDay tells whether the target lies in the all-day strip.
    bool Target(const QPoint& pos, TDateTime& start, TDateTime& finish, int& col, bool& allDay) const;
    void ShowOutline(TDateTime start, TDateTime finish, int col, bool allDay);
    void SetOutline(const QRect& outline);
    void HideOutline();
    void UpdateCursor(Qt::KeyboardModifiers modifiers);
    int ScrollDirection(const QPoint& pos) const;

    TPlanner* m_planner;
    // A press on a box waiting to become a drag, and the drag it became.
    TTaskItem* m_item = nullptr;
    QPointer<TPointControl> m_box;
    THold m_hold = THold::None;
    QPoint m_pressGlobal;
    int m_pressRow = 0;
    // Whether the press was on a bar of the all-day strip.
    bool m_fromStrip = false;
    int m_pressCol = 0;
    TDateTime m_start = 0;
    TDateTime m_finish = 0;
    bool m_dragging = false;
    bool m_overrideCursor = false;
    QPoint m_lastPos;
    std::vector<int> m_columnDays;
    // The outline's top, bottom, left and right edges: thin strips, so that
    // following the pointer repaints only the lines they leave and cross,
    // never the grid between.
    std::array<QWidget*, 4> m_edges{};
    QRect m_outline;
    QTimer m_scrollTimer;
};

} // namespace tolmeca
