#pragma once

#include <QFrame>

#include <cstdint>

class QMenu;

namespace tolmeca {

class TPlanner;
struct TTaskItem;

// A task box: shows one task in one day column over the planner's grid,
// selects the task when pressed and offers "Update..." and "Delete".
class TPointControl : public QFrame
{
    Q_OBJECT
public:
    // Made hidden, on the client area or else parked.
    TPointControl(TPlanner* planner, bool onClientArea);

    TPlanner* Planner() const { return m_planner; }
    // The box's context menu, rebuilt each time it opens; made when first
    // asked for, since most boxes are never right-clicked.
    QMenu* PopupMenu() const;

    TTaskItem* Item = nullptr;
    int Col = -1;

    // Takes a hidden box off the client area: Qt moves every child of the
    // client area on each scroll, shown or not. Unpark brings it back, under
    // the header row and whatever stands over the boxes.
    void Park();
    void Unpark();
    bool Parked() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Paint(const QRect& exposed);
    void MouseDown();
    void DoPopup();
    void DoMenuClick(int tag);

    TPlanner* m_planner;
    mutable QMenu* m_popupMenu = nullptr;
};

// The one way a box is freed: hidden, taken off the planner's client area at
// once and deleted once control is back in the event loop, since a box may be
// freed from inside its own menu command.
void FreePointControl(TPointControl* box);
// How many boxes have been freed so far, in any planner: a list of boxes kept
// from before is whole only while this stays the same.
std::uint64_t FreedPointCount();

} // namespace tolmeca
