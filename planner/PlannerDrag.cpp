#include "PlannerDrag.h"

#include "AllDayStrip.h"
#include "Application.h"
#include "Colors.h"
#include "Planner.h"
#include "PointControl.h"
#include "TaskItems.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tolmeca {

namespace {

// Two pixels in the selection's colour outside, one in its text colour inside.
constexpr int OutlineWidth = 3;
constexpr int ScrollIntervalMs = 60;
// How near the pointer must come to the header row or the bottom edge for the
// grid to scroll: less than a row, so that every shown row can take a drop.
constexpr int ScrollZone = 6;

// One side of the drag outline: outer lines in the colour of the planner's
// selection and an inner one in the selection's text colour, which the theme
// sets apart from it, so that one of the two stands out against whatever lies
// beneath, selected slots included. The colours are taken as it paints: a
// colour taken once, when the planner was made, can be another than the one
// the window ends up with.
class TOutlineEdge : public QWidget
{
public:
    // `outer` is the pixel line of the strip on the outline's outside.
    TOutlineEdge(TPlanner* planner, Qt::Edge outer) : QWidget(planner->viewport()), m_planner(planner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        // The inner line leaves out the strip's ends, where the outer lines of
        // the sides next to it run.
        const int o = OutlineWidth - 1;
        switch (outer) {
        case Qt::TopEdge:
            m_innerMargins = QMargins(o, o, o, 0);
            break;
        case Qt::BottomEdge:
            m_innerMargins = QMargins(o, 0, o, o);
            break;
        case Qt::LeftEdge:
            m_innerMargins = QMargins(o, o, 0, o);
            break;
        case Qt::RightEdge:
            m_innerMargins = QMargins(0, o, o, o);
            break;
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter canvas(this);
        canvas.fillRect(rect(), clActiveCaption(m_planner));
        canvas.fillRect(rect().marginsRemoved(m_innerMargins), clHighlightText(m_planner));
    }

private:
    TPlanner* m_planner;
    QMargins m_innerMargins;
};

} // namespace

TDateTime ShiftTime(TDateTime value, int days, int minutes)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(value, hour, minute, second, msec);
    int total = hour * 60 + minute + minutes;
    const int dayShift = static_cast<int>(std::floor(total / 1440.0));
    total -= dayShift * 1440;
    const int day = DateOf(value) + days + dayShift;
    const TDateTime time = EncodeTime(total / 60, total % 60, second, msec);
    // Before 30 December 1899 the whole days count down, the time of day still up.
    return day < 0 ? day - time : day + time;
}

bool SameTime(TDateTime a, TDateTime b)
{
    constexpr double HalfMillisecond = 0.5 / 86400000.0;
    return std::abs(a - b) < HalfMillisecond;
}

TPlannerDrag::TPlannerDrag(TPlanner* planner) : QObject(planner), m_planner(planner)
{
    planner->installEventFilter(this);
    planner->viewport()->installEventFilter(this);
    const Qt::Edge sides[] = {Qt::TopEdge, Qt::BottomEdge, Qt::LeftEdge, Qt::RightEdge};
    for (size_t i = 0; i < m_edges.size(); ++i) {
        m_edges[i] = new TOutlineEdge(planner, sides[i]);
        m_edges[i]->hide();
    }
    m_scrollTimer.setInterval(ScrollIntervalMs);
    connect(&m_scrollTimer, &QTimer::timeout, this, [this] { HandleErrorsLater([this] { AutoScroll(); }); });
}

TPlannerDrag::~TPlannerDrag()
{
    if (m_overrideCursor)
        QApplication::restoreOverrideCursor();
}

void TPlannerDrag::Watch(TPointControl* box)
{
    // The pointer over an edge shows the resize cursor before any press.
    box->setMouseTracking(true);
}

QRect TPlannerDrag::Outline() const
{
    return m_edges[0]->isVisible() ? m_outline : QRect();
}

TPlannerDrag::THold TPlannerDrag::HoldAt(const TPointControl* box, const QPoint& pos) const
{
    if (!box->Item || !box->rect().contains(pos))
        return THold::None;
    if (box->parentWidget() == m_planner->Strip())
        return THold::Move;
    // Only an edge that is the task's own start or finish resizes it, not
    // the edge of a day it runs through.
    const TTaskObject& task = *box->Item->Task;
    const int day = DateOf(m_planner->ColDate(box->Col));
    const int startRow = m_planner->TimeToCell(task.Start).Row;
    const bool startShown = DateOf(task.Start) == day && startRow >= m_planner->TopRow();
    const bool finishShown = DateOf(task.Finish) == day;
    if (pos.y() < EdgeGrip && startShown)
        return THold::Start;
    if (pos.y() >= box->height() - EdgeGrip && finishShown)
        return THold::Finish;
    return THold::Move;
}

bool TPlannerDrag::eventFilter(QObject* watched, QEvent* event)
{
    bool handled = false;
    HandleErrorsLater([&] {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (auto* box = qobject_cast<TPointControl*>(watched))
                handled = Press(box, static_cast<QMouseEvent*>(event));
            else if (m_dragging) {
                Cancel();
                handled = true;
            } else if (m_hold != THold::None) {
                Finish();
            }
            break;
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_hold != THold::None && (mouse->buttons() & Qt::LeftButton))
                handled = MoveTo(mouse);
            else if (mouse->buttons() == Qt::NoButton)
                if (auto* box = qobject_cast<TPointControl*>(watched))
                    Hover(box, mouse->position().toPoint());
            break;
        }
        case QEvent::MouseButtonRelease:
            handled = Release(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            if (!m_dragging || watched != m_planner)
                break;
            auto* key = static_cast<QKeyEvent*>(event);
            if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape) {
                Cancel();
                handled = true;
            } else if (key->key() == Qt::Key_Control) {
                UpdateCursor(key->modifiers());
            }
            break;
        }
        case QEvent::FocusOut:
            // A message box opened meanwhile must get the pointer.
            if (watched == m_planner && m_hold != THold::None)
                Cancel();
            break;
        default:
            break;
        }
    });
    return handled;
}

bool TPlannerDrag::Press(TPointControl* box, QMouseEvent* event)
{
    if (m_dragging) {
        Cancel();
        return true;
    }
    m_hold = THold::None;
    if (event->button() != Qt::LeftButton || !box->Item)
        return false;
    const THold hold = HoldAt(box, event->position().toPoint());
    if (hold == THold::None)
        return false;
    const QPoint pos = m_planner->viewport()->mapFromGlobal(event->globalPosition().toPoint());
    int col = -1, row = -1;
    m_planner->MouseToCell(pos.x(), pos.y(), col, row);
    const bool fromStrip = box->parentWidget() == m_planner->Strip();
    if (fromStrip ? col < 2 : row < m_planner->FixedRows())
        return false;
    m_hold = hold;
    m_item = box->Item;
    m_box = box;
    m_pressGlobal = event->globalPosition().toPoint();
    m_fromStrip = fromStrip;
    m_pressRow = row;
    // A bar spans days: it moves by the days from the one pressed.
    m_pressCol = fromStrip ? col : box->Col;
    m_start = m_item->Task->Start;
    m_finish = m_item->Task->Finish;
    // Qt sends the pointer to the pressed box only while the box is shown: a
    // scroll that hides it, by the keyboard or by the drag itself, would lose
    // the moves and the release.
    m_planner->viewport()->grabMouse();
    // Keys such as Esc come to the planner while the box is held.
    if (m_planner->focusPolicy() != Qt::NoFocus)
        m_planner->setFocus(Qt::MouseFocusReason);
    return false;
}

bool TPlannerDrag::MoveTo(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (!m_dragging) {
        if ((global - m_pressGlobal).manhattanLength() < QApplication::startDragDistance())
            return false;
        Start();
    }
    UpdateCursor(event->modifiers());
    Follow(m_planner->viewport()->mapFromGlobal(global));
    return true;
}

void TPlannerDrag::Start()
{
    m_dragging = true;
    m_columnDays.clear();
    for (int c = 2; c < m_planner->ColCount(); ++c)
        m_columnDays.push_back(DateOf(m_planner->ColDate(c)));
    for (QWidget* edge : m_edges)
        edge->raise();
}

bool TPlannerDrag::Release(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_hold == THold::None)
        return false;
    if (!m_dragging) {
        m_hold = THold::None;
        ReleasePointer();
        return false;
    }
    const QPoint pos = m_planner->viewport()->mapFromGlobal(event->globalPosition().toPoint());
    TDateTime start = 0, finish = 0;
    int col = 0;
    bool allDay = false;
    const bool onSlots = Target(pos, start, finish, col, allDay);
    TTaskItem* item = m_item;
    const TDateTime pressStart = m_start;
    const TDateTime pressFinish = m_finish;
    const bool fromStrip = m_fromStrip;
    const bool copy = m_hold == THold::Move && (event->modifiers() & Qt::ControlModifier);
    Finish();
    if (!onSlots
        || (!copy && allDay == fromStrip && SameTime(start, pressStart) && SameTime(finish, pressFinish)))
        return true;
    // A handler that ran while the button was down may have taken the task away.
    const auto& list = m_planner->Items().List();
    const bool kept = std::any_of(list.begin(), list.end(), [item](const auto& each) { return each.get() == item; });
    if (kept && SameTime(item->Task->Start, pressStart) && SameTime(item->Task->Finish, pressFinish))
        m_planner->MoveTask(*item, start, finish, copy, allDay);
    return true;
}

void TPlannerDrag::Cancel()
{
    Finish();
}

void TPlannerDrag::Finish()
{
    m_dragging = false;
    m_hold = THold::None;
    m_fromStrip = false;
    m_item = nullptr;
    m_box = nullptr;
    m_scrollTimer.stop();
    ReleasePointer();
    HideOutline();
    if (m_overrideCursor) {
        QApplication::restoreOverrideCursor();
        m_overrideCursor = false;
    }
}

void TPlannerDrag::ReleasePointer()
{
    if (QWidget::mouseGrabber() == m_planner->viewport())
        m_planner->viewport()->releaseMouse();
}

void TPlannerDrag::Hover(TPointControl* box, const QPoint& pos)
{
    const THold hold = HoldAt(box, pos);
    if (hold == THold::Start || hold == THold::Finish)
        box->setCursor(Qt::SizeVerCursor);
    else
        box->unsetCursor();
}

void TPlannerDrag::UpdateCursor(Qt::KeyboardModifiers modifiers)
{
    Qt::CursorShape shape = Qt::SizeVerCursor;
    if (m_hold == THold::Move)
        shape = (modifiers & Qt::ControlModifier) ? Qt::DragCopyCursor : Qt::DragMoveCursor;
    if (!m_overrideCursor) {
        QApplication::setOverrideCursor(shape);
        m_overrideCursor = true;
    } else if (QApplication::overrideCursor()->shape() != shape) {
        QApplication::changeOverrideCursor(shape);
    }
}

void TPlannerDrag::Follow(const QPoint& pos)
{
    m_lastPos = pos;
    TDateTime start = 0, finish = 0;
    int col = 0;
    bool allDay = false;
    if (Target(pos, start, finish, col, allDay))
        ShowOutline(start, finish, col, allDay);
    else
        HideOutline();
    if (ScrollDirection(pos) == 0) {
        m_scrollTimer.stop();
    } else if (!m_scrollTimer.isActive()) {
        m_scrollTimer.start();
        AutoScroll();
    }
}

int TPlannerDrag::ScrollDirection(const QPoint& pos) const
{
    // Over the strip the pointer aims at the strip, not at the rows above.
    if (m_planner->StripRect().contains(pos))
        return 0;
    if (pos.y() < m_planner->SlotsTop() + ScrollZone && m_planner->TopRow() > m_planner->FixedRows())
        return -1;
    if (pos.y() >= m_planner->ClientHeight() - ScrollZone && m_planner->TopRow() < m_planner->MaxTopRow())
        return 1;
    return 0;
}

void TPlannerDrag::AutoScroll()
{
    const int direction = m_dragging ? ScrollDirection(m_lastPos) : 0;
    if (direction == 0) {
        m_scrollTimer.stop();
        return;
    }
    m_planner->SetTopRow(m_planner->TopRow() + direction);
    // The scroll took the outline's edges along with the pixels.
    m_outline = QRect();
    TDateTime start = 0, finish = 0;
    int col = 0;
    bool allDay = false;
    if (Target(m_lastPos, start, finish, col, allDay))
        ShowOutline(start, finish, col, allDay);
}

bool TPlannerDrag::Target(const QPoint& pos, TDateTime& start, TDateTime& finish, int& col, bool& allDay) const
{
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= m_planner->ClientWidth() || pos.y() >= m_planner->ClientHeight())
        return false;
    int row = -1;
    m_planner->MouseToCell(pos.x(), pos.y(), col, row);
    const bool overStrip = m_planner->StripRect().contains(pos);
    allDay = overStrip;
    if (col < 2 || (!overStrip && row < m_planner->FixedRows()))
        return false;
    const int scale = m_planner->PlannerOptions().Scale;
    if (overStrip || m_fromStrip) {
        if (m_hold != THold::Move)
            return false;
        if (overStrip && m_fromStrip) {
            const int days = col - m_pressCol;
            start = ShiftTime(m_start, days, 0);
            finish = ShiftTime(m_finish, days, 0);
        } else if (overStrip) {
            // Onto the day pointed at, for as many days as it touched.
            const int days = std::max(0, DateOf(m_finish) - DateOf(m_start));
            start = DateOf(m_planner->ColDate(col));
            finish = ShiftTime(start, days, 1440 - scale);
        } else {
            // Out of the strip: an hour from the slot pointed at.
            start = m_planner->CellDateTime(col, row);
            finish = ShiftTime(start, 0, std::max(0, 60 - scale));
        }
        return true;
    }
    const int minutes = (row - m_pressRow) * scale;
    switch (m_hold) {
    case THold::Move: {
        const int days = m_planner->PlannerType() == ptWeekly ? col - m_pressCol : 0;
        start = ShiftTime(m_start, days, minutes);
        finish = ShiftTime(m_finish, days, minutes);
        col = m_pressCol + days;
        break;
    }
    case THold::Start:
        // The start of the last row: a task keeps at least that row.
        start = std::min(ShiftTime(m_start, 0, minutes), m_finish);
        finish = m_finish;
        col = m_pressCol;
        break;
    case THold::Finish:
        start = m_start;
        finish = std::max(ShiftTime(m_finish, 0, minutes), m_start);
        col = m_pressCol;
        break;
    case THold::None:
        return false;
    }
    return col >= 2 && col < m_planner->ColCount();
}

void TPlannerDrag::ShowOutline(TDateTime start, TDateTime finish, int col, bool allDay)
{
    if (allDay) {
        const QRect strip = m_planner->StripRect();
        if (m_columnDays.empty() || strip.isEmpty()) {
            HideOutline();
            return;
        }
        const int firstDay = m_columnDays.front();
        const int lastDay = m_columnDays.back();
        const int first = std::max(DateOf(start), firstDay);
        const int last = std::min(std::max(DateOf(start), DateOf(finish)), lastDay);
        if (first > last) {
            HideOutline();
            return;
        }
        const QRect from = m_planner->CellRect(first - firstDay + 2, 0);
        const QRect to = m_planner->CellRect(last - firstDay + 2, 0);
        SetOutline(QRect(QPoint(from.left(), strip.top()), QPoint(to.right(), strip.bottom())));
        return;
    }
    const size_t index = static_cast<size_t>(col - 2);
    if (index >= m_columnDays.size()) {
        HideOutline();
        return;
    }
    const int day = m_columnDays[index];
    const int fixedRows = m_planner->FixedRows();
    const int startRow = DateOf(start) == day ? m_planner->TimeToCell(start).Row : fixedRows;
    const int finishRow = DateOf(finish) == day ? m_planner->TimeToCell(finish).Row : m_planner->RowCount() - 1;
    const int pitch = m_planner->DefaultRowHeight() + m_planner->GridLineWidth();
    const int slotsTop = m_planner->SlotsTop();
    const int top = std::max(slotsTop + pitch * (startRow - m_planner->TopRow()), slotsTop);
    const int bottom = std::min(slotsTop + pitch * (finishRow - m_planner->TopRow() + 1), m_planner->ClientHeight());
    int left = 10;
    for (int c = 0; c < col; ++c)
        left += m_planner->ColWidths(c);
    SetOutline(QRect(left, top, std::max(0, m_planner->ColWidths(col) - 10), bottom - top));
}

void TPlannerDrag::SetOutline(const QRect& outline)
{
    if (outline.height() <= 0) {
        HideOutline();
        return;
    }
    if (outline == m_outline && m_edges[0]->isVisible())
        return;
    m_outline = outline;
    const int w = outline.width(), h = outline.height(), t = OutlineWidth;
    m_edges[0]->setGeometry(outline.x(), outline.y(), w, t);
    m_edges[1]->setGeometry(outline.x(), outline.y() + h - t, w, t);
    m_edges[2]->setGeometry(outline.x(), outline.y(), t, h);
    m_edges[3]->setGeometry(outline.x() + w - t, outline.y(), t, h);
    for (QWidget* edge : m_edges)
        edge->show();
}

void TPlannerDrag::HideOutline()
{
    for (QWidget* edge : m_edges)
        edge->hide();
}


bool TPlanner::MoveTask(TTaskItem& item, TDateTime newStart, TDateTime newFinish, bool copy)
{
    return MoveTask(item, newStart, newFinish, copy, InStrip(*item.Task));
}

bool TPlanner::MoveTask(TTaskItem& item, TDateTime newStart, TDateTime newFinish, bool copy, bool allDay)
{
    TTaskObject* task = item.Task.get();
    const bool sameKind = allDay == InStrip(*task);
    // With the strip off a task of whole days stays one in the slots.
    const bool wholeDays = sameKind ? task->AllDay : allDay;
    if (sameKind && OnMoveTask) {
        if (!OnMoveTask(this, task, newStart, newFinish, copy))
            return false;
    } else if (!sameKind && OnMoveTaskAllDay) {
        if (!OnMoveTaskAllDay(this, task, newStart, newFinish, allDay, copy))
            return false;
    } else if (!sameKind && OnMoveTask) {
        return false;
    } else if (copy) {
        std::unique_ptr<TTaskObject> twin = CreateTask();
        if (!twin)
            return false;
        twin->Start = newStart;
        twin->Finish = newFinish;
        twin->AllDay = wholeDays;
        std::vector<std::unique_ptr<TTaskObject>> tasks;
        tasks.push_back(std::move(twin));
        m_items->AddTasks(std::move(tasks));
        return true;
    } else {
        task->Start = newStart;
        task->Finish = newFinish;
        task->AllDay = wholeDays;
    }
    AfterMove(item, copy);
    return true;
}

void TPlanner::AfterMove(TTaskItem& item, bool copy)
{
    // The handler may have replaced every task; the item is looked for again.
    for (const auto& each : m_items->List())
        if (each.get() == &item && !copy)
            ClearTaskItemPoints(item);
    m_items->TasksChanged();
    if (HandleAllocated() && ParentHandleAllocated())
        m_items->Arrange();
}

} // namespace tolmeca
