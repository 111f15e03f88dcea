#include "PointControl.h"

#include "Application.h"
#include "Colors.h"
#include "ContextMenu.h"
#include "Contrast.h"
#include "Planner.h"
#include "TaskItems.h"
#include "TaskObject.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tolmeca {

// Made straight on its parent: a widget made without a parent
// is a window first and keeps what Qt allocates for windows.
TPointControl::TPointControl(TPlanner* planner, bool onClientArea)
    : QFrame(onClientArea ? planner->viewport() : planner->BoxesOffView()), m_planner(planner)
{
    if (onClientArea)
        stackUnder(planner->FixedRowsArea());
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    planner->WatchBox(this);
}

QMenu* TPointControl::PopupMenu() const
{
    if (!m_popupMenu) {
        auto* self = const_cast<TPointControl*>(this);
        m_popupMenu = new QMenu(self);
        connect(m_popupMenu, &QMenu::aboutToShow, self, &TPointControl::DoPopup);
    }
    return m_popupMenu;
}

void TPointControl::Park()
{
    if (parentWidget() != m_planner->viewport())
        return;
    // Without what Qt keeps for a shown widget, placing it costs next to nothing.
    if (testAttribute(Qt::WA_WState_Created))
        destroy();
    setParent(m_planner->BoxesOffView());
}

void TPointControl::Unpark()
{
    if (!Parked())
        return;
    setParent(m_planner->viewport());
    stackUnder(m_planner->FixedRowsArea());
}

bool TPointControl::Parked() const
{
    return parentWidget() == m_planner->BoxesOffView();
}

bool TPointControl::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::ToolTip:
        if (m_planner->BoxEvent(this, event))
            return true;
        break;
    default:
        break;
    }
    return QFrame::event(event);
}

void TPointControl::paintEvent(QPaintEvent* event)
{
    Paint(event->rect());
}

void TPointControl::Paint(const QRect& exposed)
{
    // One painter for the border, the background and the task; filled
    // rectangles are far cheaper than pen lines, and a plain one-pixel box
    // needs nothing of the style. A box can be far taller than the client
    // area, so every fill keeps to the part exposed: a scroll step exposes
    // one row of it.
    QPainter canvas(this);
    const QColor border = palette().color(QPalette::WindowText);
    const int w = width(), h = height();
    auto fill = [&canvas, &exposed](const QRect& rect, const QColor& color) {
        const QRect part = rect & exposed;
        if (!part.isEmpty())
            canvas.fillRect(part, color);
    };
    fill(QRect(0, 0, w, 1), border);
    fill(QRect(0, h - 1, w, 1), border);
    fill(QRect(0, 1, 1, std::max(0, h - 2)), border);
    fill(QRect(w - 1, 1, 1, std::max(0, h - 2)), border);
    const QColor& taskColor = Item->Task->Color;
    fill(contentsRect(), taskColor.isValid() ? taskColor : palette().color(backgroundRole()));
    QRect r = contentsRect();
    r.setLeft(r.left() + 1);
    if (m_planner->SelectedItem == Item)
        fill(QRect(r.left() - 1, r.top(), 3, r.height()), clActiveCaption(m_planner));
    r.setLeft(r.left() + 2);
    canvas.setFont(font());
    canvas.setPen(taskColor.isValid() ? TextColorOn(taskColor) : palette().color(QPalette::WindowText));
    // The task can leave out what lies outside the clip.
    canvas.setClipRect(contentsRect() & exposed);
    // A message box must not open inside a paint: the error is shown from the
    // event loop, once for the planner while its tasks stay as they are.
    try {
        Item->Task->Draw(canvas, r);
    } catch (...) {
        const QString failure = ErrorMessage(std::current_exception());
        if (m_planner->Items().NoteDrawFailure(failure))
            ShowErrorLater(failure);
    }
}

void TPointControl::mousePressEvent(QMouseEvent* event)
{
    QFrame::mousePressEvent(event);
    HandleErrors([this] { MouseDown(); });
    // Left unaccepted, the press would travel on to the grid beneath, which
    // unselects the task just selected.
    event->accept();
}

void TPointControl::MouseDown()
{
    TTaskItem* selected = m_planner->SelectedItem;
    TTaskItem* item = Item;
    if (selected)
        InvalidateTaskItem(*selected);
    m_planner->SelectedItem = item;
    try {
        m_planner->SelectTask(item->Task.get());
    } catch (...) {
        m_planner->SelectedItem = selected;
        throw;
    }
    // A handler that deleted the task has cleared the selection with it.
    if (m_planner->SelectedItem == item)
        InvalidateTaskItem(*item);
}

void TPointControl::contextMenuEvent(QContextMenuEvent* event)
{
    PopupContextMenu(*PopupMenu(), event->globalPos(), event->reason());
    event->accept();
}

void TPointControl::DoPopup()
{
    m_popupMenu->clear();
    auto add = [this](const QString& caption, int tag) {
        QAction* action = m_popupMenu->addAction(caption);
        action->setData(tag);
        action->setShortcut(QKeySequence(tag == 2 ? Qt::Key_Return : Qt::Key_Delete));
        connect(action, &QAction::triggered, this, [this, tag] { HandleErrors([this, tag] { DoMenuClick(tag); }); });
    };
    add(QStringLiteral("Update..."), 2);
    m_popupMenu->addSeparator()->setData(0);
    add(QStringLiteral("Delete"), 3);
}

void TPointControl::DoMenuClick(int tag)
{
    // Both commands may free this very box: read what is needed first and
    // touch nothing of the box afterwards.
    TPlanner* planner = m_planner;
    TTaskItem* item = Item;
    switch (tag) {
    case 2:
        planner->EditTask(*item);
        break;
    case 3:
        planner->Items().DeleteTask(item->Task.get());
        break;
    default:
        break;
    }
}

namespace {

std::uint64_t freedPoints = 0;

} // namespace

std::uint64_t FreedPointCount()
{
    return freedPoints;
}

void FreePointControl(TPointControl* box)
{
    ++freedPoints;
    box->hide();
    // Off the client area at once; should the planner go before the event
    // loop comes back, the box goes with it.
    box->setParent(box->Planner()->FreedBoxes());
    box->deleteLater();
}

} // namespace tolmeca
