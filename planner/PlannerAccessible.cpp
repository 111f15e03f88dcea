/*
 * Answers a screen reader's questions about the planner through Qt's accessibility interfaces. Qt
 * asks the factory for a planner's or a task box's interface, while slots, which are no objects of
 * their own, get theirs from the planner's interface, cached by cell. Names, rectangles and states
 * are worked out from the planner when asked for, so an interface may outlast the cell it stands
 * for and has to check that first. The planner's own methods at the end supply those texts and
 * rectangles and send the focus and selection events, which go out only once accessibility is
 * active or an interface has been made.
 */
#include "PlannerAccessible.h"

#include "AllDayStrip.h"

#include "Planner.h"
#include "PlannerDrag.h"
#include "PointControl.h"
#include "TaskItems.h"

#include <QLocale>

namespace tolmeca {

namespace {

// Column in the upper half, row in the lower: column 3, row 5 gives 0x300000005. The casts through
// quint32 keep a negative row from spreading its sign bits over the column. indexOfChild takes the
// key apart again.
quint64 SlotKey(int col, int row)
{
    return (quint64(quint32(col)) << 32) | quint32(row);
}

// Null for other objects lets Qt go on to its other factories.
QAccessibleInterface* Factory(const QString&, QObject* object)
{
    if (auto* planner = qobject_cast<TPlanner*>(object))
        return new TPlannerAccessible(planner);
    if (auto* box = qobject_cast<TPointControl*>(object))
        return new TTaskBoxAccessible(box);
    return nullptr;
}

// The hour goes unpadded and the minute takes two digits, so five past nine reads "9:05"; seconds
// are dropped.
QString ClockText(TDateTime value)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(value, hour, minute, second, msec);
    return QStringLiteral("%1:%2").arg(hour).arg(minute, 2, 10, QLatin1Char('0'));
}

QString DayText(TDateTime value)
{
    // The planner speaks English, as its menus do.
    return QLocale(QLocale::English).toString(ToQDate(value), QStringLiteral("dddd d MMMM"));
}

} // namespace

void InstallPlannerAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

TPlannerAccessible::TPlannerAccessible(TPlanner* planner) : QAccessibleWidget(planner, QAccessible::Table)
{
    // Sticks once set: the event methods accept it in place of QAccessible::isActive(), so whoever
    // fetched an interface gets events even while Qt reports accessibility as inactive.
    planner->m_accessibleAsked = true;
}

TPlannerAccessible::~TPlannerAccessible()
{
    // A slot's object() is null, so no object's destruction would make Qt drop its interface;
    // without this loop they would stay registered after the planner's is gone.
    for (const QAccessible::Id id : std::as_const(m_slots))
        QAccessible::deleteAccessibleInterface(id);
}

TPlanner* TPlannerAccessible::Planner() const
{
    return static_cast<TPlanner*>(widget());
}

// Gathered afresh at each call, since boxes come and go. The order is that of the child lists,
// lowest in the stack first, and childAt relies on it. A box scrolled out of view can still count,
// as isVisible() doesn't look at clipping.
QList<TPointControl*> TPlannerAccessible::ShownBoxes() const
{
    QList<TPointControl*> boxes;
    const TPlanner* planner = Planner();
    for (QObject* child : planner->viewport()->children())
        if (auto* box = qobject_cast<TPointControl*>(child); box && box->isVisible())
            boxes.append(box);
    // The strip's bars stand over the boxes passing under the header row.
    if (planner->Strip())
        for (QObject* child : planner->Strip()->children())
            if (auto* box = qobject_cast<TPointControl*>(child); box && box->isVisible())
                boxes.append(box);
    return boxes;
}

// Counts along a row before going down, leaving out the two columns before the first day. With
// seven days and one fixed row, column 4 of row 3 gives (3 - 1) * 7 + 4 - 2 = 16.
int TPlannerAccessible::SlotIndex(int col, int row) const
{
    const TPlanner* planner = Planner();
    const int days = planner->ColCount() - 2;
    if (col < 2 || col >= planner->ColCount() || row < planner->FixedRows() || row >= planner->RowCount())
        return -1;
    return (row - planner->FixedRows()) * days + col - 2;
}

int TPlannerAccessible::childCount() const
{
    const TPlanner* planner = Planner();
    // Each factor is held at zero by itself: two negative ones would multiply to a positive count.
    const int slotCount = std::max(0, planner->ColCount() - 2) * std::max(0, planner->RowCount() - planner->FixedRows());
    const int corner = planner->WeekNumberName().isEmpty() ? 0 : 1;
    return slotCount + static_cast<int>(ShownBoxes().size()) + corner;
}

QAccessibleInterface* TPlannerAccessible::Corner() const
{
    // No slot can take this key, as slots start at column 2.
    const quint64 key = SlotKey(0, 0);
    if (const auto it = m_slots.constFind(key); it != m_slots.constEnd())
        return QAccessible::accessibleInterface(*it);
    auto* corner = new TSlotAccessible(Planner(), 0, 0);
    m_slots.insert(key, QAccessible::registerAccessibleInterface(corner));
    return corner;
}

QAccessibleInterface* TPlannerAccessible::child(int index) const
{
    TPlanner* planner = Planner();
    const int days = planner->ColCount() - 2;
    const int slotCount = std::max(0, days) * std::max(0, planner->RowCount() - planner->FixedRows());
    // The -1 that SlotIndex gives for a cell without a slot ends here, so focusChild can pass its
    // result on unchecked.
    if (index < 0 || days <= 0)
        return nullptr;
    // With seven days and 40 rows of slots, indexes 0 to 279 are slots, 280 is the first box, and
    // the index after the last box is the corner.
    if (index >= slotCount) {
        const QList<TPointControl*> boxes = ShownBoxes();
        if (index - slotCount < boxes.size())
            return QAccessible::queryAccessibleInterface(boxes[index - slotCount]);
        return index - slotCount == boxes.size() && !planner->WeekNumberName().isEmpty() ? Corner() : nullptr;
    }
    const int col = 2 + index % days;
    const int row = planner->FixedRows() + index / days;
    const quint64 key = SlotKey(col, row);
    // A cell keeps the interface it was first given, and with it the id by which indexOfChild
    // knows it.
    if (const auto it = m_slots.constFind(key); it != m_slots.constEnd())
        return QAccessible::accessibleInterface(*it);
    auto* slot = new TSlotAccessible(planner, col, row);
    // Registering hands the interface to Qt under an id; the destructor gives it back by that id.
    m_slots.insert(key, QAccessible::registerAccessibleInterface(slot));
    return slot;
}

int TPlannerAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child)
        return -1;
    if (auto* box = qobject_cast<TPointControl*>(child->object())) {
        const qsizetype at = ShownBoxes().indexOf(box);
        return at < 0 ? -1 : childCount() - static_cast<int>(ShownBoxes().size()) + static_cast<int>(at);
    }
    // Slots have no object to compare, so the id decides. The map is keyed by cell, hence the
    // search through its values.
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
    for (auto it = m_slots.constBegin(); it != m_slots.constEnd(); ++it) {
        if (*it != id)
            continue;
        if (it.key() == SlotKey(0, 0))
            return Planner()->WeekNumberName().isEmpty() ? -1 : childCount() - 1;
        // Worked out against the grid as it is now: a slot whose row or column has since gone
        // gives -1.
        return SlotIndex(int(it.key() >> 32), int(it.key() & 0xffffffffu));
    }
    return -1;
}

// Takes screen coordinates. Boxes are tried before slots because they cover them, and from the
// back of the list so that the topmost wins. The clipped rectangle keeps the part of a box under
// the header row from answering.
QAccessibleInterface* TPlannerAccessible::childAt(int x, int y) const
{
    TPlanner* planner = Planner();
    const QPoint pos = planner->viewport()->mapFromGlobal(QPoint(x, y));
    const QList<TPointControl*> boxes = ShownBoxes();
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        if (planner->ShownBoxRect(*it).contains(pos))
            return QAccessible::queryAccessibleInterface(*it);
    int col = -1, row = -1;
    planner->MouseToCell(pos.x(), pos.y(), col, row);
    // The corner lies across the first two columns of the top row, so either one leads to it.
    if (row == 0 && (col == 0 || col == 1) && !planner->WeekNumberName().isEmpty())
        return Corner();
    const int index = SlotIndex(col, row);
    return index < 0 ? nullptr : child(index);
}

// A selected task goes before the current cell. It can have several boxes, and the first visible
// one stands for it; if none is visible, the current cell answers after all.
QAccessibleInterface* TPlannerAccessible::focusChild() const
{
    TPlanner* planner = Planner();
    if (!planner->hasFocus())
        return nullptr;
    if (planner->SelectedItem)
        for (TPointControl* box : planner->SelectedItem->Points)
            if (box->isVisible())
                return QAccessible::queryAccessibleInterface(box);
    return child(SlotIndex(planner->Col(), planner->Row()));
}

QString TPlannerAccessible::text(QAccessible::Text t) const
{
    const TPlanner* planner = Planner();
    // Column 2 is the first day; without it there is no date to build a name from.
    if (t != QAccessible::Name || !planner->accessibleName().isEmpty() || planner->ColCount() <= 2)
        return QAccessibleWidget::text(t);
    const QString first = DayText(planner->ColDate(2));
    if (planner->PlannerType() != ptWeekly)
        return first;
    const QString week = planner->WeekNumberName();
    return (week.isEmpty() ? QStringLiteral("Week") : week) + QStringLiteral(" from ") + first;
}

TSlotAccessible::TSlotAccessible(TPlanner* planner, int col, int row) : m_planner(planner), m_col(col), m_row(row) {}

// The row alone decides: child() makes slots from the first row below the fixed ones, and the
// corner is made with row 0.
bool TSlotAccessible::IsCorner() const
{
    return m_row < m_planner->FixedRows();
}

// The QPointer turns null when the planner is destroyed, and the cell can vanish when the grid
// shrinks. The corner counts only while it has a week to name.
bool TSlotAccessible::isValid() const
{
    if (!m_planner || m_col >= m_planner->ColCount() || m_row >= m_planner->RowCount())
        return false;
    return !IsCorner() || !m_planner->WeekNumberName().isEmpty();
}

QAccessible::Role TSlotAccessible::role() const
{
    return m_planner && IsCorner() ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QWindow* TSlotAccessible::window() const
{
    return m_planner ? m_planner->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TSlotAccessible::parent() const
{
    return m_planner ? QAccessible::queryAccessibleInterface(m_planner.data()) : nullptr;
}

QString TSlotAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !isValid())
        return {};
    return IsCorner() ? m_planner->WeekNumberName() : m_planner->SlotName(m_col, m_row);
}

QRect TSlotAccessible::rect() const
{
    if (!isValid())
        return {};
    const QRect cell = IsCorner() ? m_planner->HeaderCorner() : m_planner->CellRect(m_col, m_row);
    // An empty cell stays an empty rectangle instead of becoming a screen position without size.
    return cell.isEmpty() ? QRect() : QRect(m_planner->viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::State TSlotAccessible::state() const
{
    QAccessible::State state;
    if (!isValid())
        return state;
    if (IsCorner())
        return state;
    state.focusable = true;
    state.selectable = true;
    const TGridRect selection = m_planner->Selection();
    // The grid keeps its selection while a task is selected, so the slots must not report it then.
    // Both ends count: rows 4 to 6 of one column are three selected slots.
    state.selected = !m_planner->SelectedItem && m_col >= selection.Left && m_col <= selection.Right
                     && m_row >= selection.Top && m_row <= selection.Bottom;
    state.focused = m_planner->hasFocus() && !m_planner->SelectedItem && m_col == m_planner->Col()
                    && m_row == m_planner->Row();
    // A slot for which the grid has no rectangle remains a child in its place and is only marked
    // as out of sight.
    state.invisible = m_planner->CellRect(m_col, m_row).isEmpty();
    state.offscreen = state.invisible;
    return state;
}

TTaskBoxAccessible::TTaskBoxAccessible(TPointControl* box) : QAccessibleWidget(box, QAccessible::ListItem) {}

TPointControl* TTaskBoxAccessible::Box() const
{
    return static_cast<TPointControl*>(widget());
}

// The widget's real parent is the viewport or the strip; naming the planner matches the tree that
// child() presents.
QAccessibleInterface* TTaskBoxAccessible::parent() const
{
    return QAccessible::queryAccessibleInterface(Box()->Planner());
}

QString TTaskBoxAccessible::text(QAccessible::Text t) const
{
    const TPointControl* box = Box();
    if (!box->Item || !box->Item->Task)
        return {};
    const TPlanner* planner = box->Planner();
    switch (t) {
    case QAccessible::Name:
        return box->Item->Task->Describe(planner->TaskTimesText(*box->Item->Task));
    case QAccessible::Description:
        return box->Item->Task->Hint(planner->TaskTimesText(*box->Item->Task));
    default:
        return QAccessibleWidget::text(t);
    }
}

QRect TTaskBoxAccessible::rect() const
{
    const TPointControl* box = Box();
    const QWidget* viewport = box->Planner()->viewport();
    const QRect shown = box->Planner()->ShownBoxRect(box);
    return shown.isEmpty() ? QRect() : QRect(viewport->mapToGlobal(shown.topLeft()), shown.size());
}

QAccessible::State TTaskBoxAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    const TPointControl* box = Box();
    const TPlanner* planner = box->Planner();
    state.selectable = true;
    state.focusable = true;
    // Without the test for an item, a box that has none would equal the null of "no task selected"
    // and read as selected.
    state.selected = box->Item && planner->SelectedItem == box->Item;
    // The planner holds the keyboard focus on behalf of its boxes, so its focus is the one asked
    // for.
    state.focused = state.selected && planner->hasFocus();
    return state;
}


QString TPlanner::SlotName(int col, int row) const
{
    const TDateTime time = RowTime(row);
    // The shift carries over midnight: at a scale of 15 the slot from 23:45 reads "23:45 to 0:00".
    const TDateTime end = tolmeca::ShiftTime(time, 0, m_plannerOptions.Scale);
    QString name = tolmeca::DayText(ColDate(col)) + QStringLiteral(", ") + tolmeca::ClockText(time) + QStringLiteral(" to ")
                   + tolmeca::ClockText(end);
    // Both bounds belong to the working hours, so a slot starting exactly at DayEnd is still named
    // as one.
    if (m_plannerOptions.DayStart <= time && time <= m_plannerOptions.DayEnd)
        name += QStringLiteral(", working hours");
    return name;
}

// A bar's geometry is relative to the strip and has to be mapped; other boxes are taken in
// viewport coordinates already. Clipping leaves an empty rectangle for a box wholly out of sight.
QRect TPlanner::ShownBoxRect(const TPointControl* box) const
{
    if (m_strip && box->parentWidget() == m_strip)
        return QRect(box->mapTo(viewport(), QPoint(0, 0)), box->size()) & StripRect();
    return box->geometry() & ScrolledRowsRect();
}

QString TPlanner::TaskTimesText(const TTaskObject& task) const
{
    // Whole days read as such, in the strip or, with it off, in the slots.
    if (task.AllDay) {
        const int first = DateOf(task.Start);
        // A finish before the start is read as a single day.
        const int last = std::max(first, DateOf(task.Finish));
        if (first == last)
            return QStringLiteral("all day, ") + tolmeca::DayText(first);
        return QStringLiteral("all day, ") + tolmeca::DayText(first) + QStringLiteral(" to ") + tolmeca::DayText(last);
    }
    // The planner's finish is the start of the last row; people say where it ends.
    const TDateTime end = tolmeca::ShiftTime(task.Finish, 0, m_plannerOptions.Scale);
    // An end at midnight still belongs to the starting day: at a scale of 15, 22:00 with a finish
    // of 23:45 reads "22:00 to 0:00", without day names.
    if (DateOf(task.Start) == DateOf(end) || (DateOf(end) == DateOf(task.Start) + 1 && TimeOf(end) == 0))
        return tolmeca::ClockText(task.Start) + QStringLiteral(" to ") + tolmeca::ClockText(end);
    return tolmeca::DayText(task.Start) + QLatin1Char(' ') + tolmeca::ClockText(task.Start) + QStringLiteral(" to ")
           + tolmeca::DayText(end) + QLatin1Char(' ') + tolmeca::ClockText(end);
}

void TPlanner::AnnounceFocus()
{
    // Tested before the query below, which would otherwise create an interface nobody asked for.
    if (!(QAccessible::isActive() || m_accessibleAsked) || !hasFocus())
        return;
    // The cast relies on Factory having made the interface, so InstallPlannerAccessibility has to
    // run before a planner's is first queried.
    auto* table = static_cast<tolmeca::TPlannerAccessible*>(QAccessible::queryAccessibleInterface(this));
    QAccessibleInterface* focused = table ? table->focusChild() : nullptr;
    if (!focused)
        return;
    // A box is an object and can be the event's source itself; a slot has none and is given as a
    // child index of the planner.
    if (QObject* box = focused->object()) {
        QAccessibleEvent focus(box, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
        return;
    }
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(table->indexOfChild(focused));
    QAccessible::updateAccessibility(&focus);
}

// The focus may have moved on before the queued call runs, which is why AnnounceFocus checks it
// again.
void TPlanner::focusInEvent(QFocusEvent* event)
{
    TStringGrid::focusInEvent(event);
    // Qt announces the planner itself once this returns, which would leave a
    // screen reader on the table; the slot or task comes after it.
    QMetaObject::invokeMethod(this, &TPlanner::AnnounceFocus, Qt::QueuedConnection);
}

void TPlanner::SelectionChanged()
{
    if (!(QAccessible::isActive() || m_accessibleAsked) || !hasFocus() || SelectedItem)
        return;
    AnnounceFocus();
    // One event covers the whole range; the slots tell through state() which of them are selected.
    QAccessibleEvent selection(this, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&selection);
}

void TPlanner::TaskSelectionChanged()
{
    if (!(QAccessible::isActive() || m_accessibleAsked) || !SelectedItem)
        return;
    // One box speaks for the task, the same first visible one that focusChild picks. The selection
    // is reported even without keyboard focus, whereas AnnounceFocus then stays silent.
    for (TPointControl* box : SelectedItem->Points) {
        if (!box->isVisible())
            continue;
        QAccessibleEvent selection(box, QAccessible::Selection);
        QAccessible::updateAccessibility(&selection);
        AnnounceFocus();
        return;
    }
}

} // namespace tolmeca
