/*
 * Lists the store's calendars in a dock, each with a check box for being shown and a menu to add,
 * rename, colour or delete. Fill builds the list from the store, and each item carries its
 * calendar's id, through which the handlers find what to change. They write to the store first and
 * then refill the list; changes that affect the planners go through Changed, which reloads those
 * too. The handlers do nothing until AttachCalendar has supplied a calendar.
 */
#include "CalendarsPanel.h"

#include "Application.h"
#include "Calendar.h"
#include "ContextMenu.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <algorithm>
#include <array>

namespace tolmeca {

namespace {

constexpr int IdRole = Qt::UserRole;
constexpr int SwatchSize = 12;

// Colours a new calendar takes in turn, far enough apart to tell at a glance.
constexpr std::array<QRgb, 8> NewCalendarColors = {0x4e79a7, 0xf28e2b, 0x59a14f, 0xe15759,
                                                   0xb07aa1, 0xedc948, 0x76b7b2, 0x9c755f};

QIcon Swatch(const QColor& color)
{
    QPixmap pixmap(SwatchSize, SwatchSize);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // An outline drawn with a one pixel pen is a pixel wider and higher than the given size, so 11
    // covers pixels 0 to 11 of the 12.
    painter.drawRect(0, 0, SwatchSize - 1, SwatchSize - 1);
    return QIcon(pixmap);
}

} // namespace

TCalendarsPanel::TCalendarsPanel(QWidget* parent) : QDockWidget(QStringLiteral("Calendars"), parent)
{
    // The main window's saveState and restoreState recognise a dock by its object name, so
    // changing it loses the saved position.
    setObjectName(QStringLiteral("CalendarsPanel"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    toggleViewAction()->setText(QStringLiteral("&Calendars"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("CalendarList"));
    // Key presses go to the focused list and not to this dock, so the menu keys are caught in
    // eventFilter.
    m_list->installEventFilter(this);
    setWidget(m_list);
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { HandleErrors([this, item] { ShownChanged(item); }); });

    m_menu = new QMenu(this);
    const auto add = [this](const QString& caption, void (TCalendarsPanel::*handler)()) {
        QAction* action = m_menu->addAction(caption);
        connect(action, &QAction::triggered, this, [this, handler] { HandleErrors([this, handler] { (this->*handler)(); }); });
        return action;
    };
    m_newCalendar = add(QStringLiteral("&New calendar..."), &TCalendarsPanel::NewCalendar1Click);
    m_rename = add(QStringLiteral("&Rename..."), &TCalendarsPanel::Rename1Click);
    m_colour = add(QStringLiteral("&Colour..."), &TCalendarsPanel::Colour1Click);
    m_menu->addSeparator();
    m_delete = add(QStringLiteral("&Delete..."), &TCalendarsPanel::Delete1Click);
    // Worked out each time the menu opens, so no other code has to keep the actions up to date.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        const bool chosen = m_list->currentItem() != nullptr;
        m_rename->setEnabled(chosen);
        m_colour->setEnabled(chosen);
        // The last calendar stays: every task needs one.
        m_delete->setEnabled(chosen && m_list->count() > 1);
        m_newCalendar->setEnabled(m_calendar != nullptr);
    });
}

void TCalendarsPanel::AttachCalendar(TCalendar* calendar)
{
    // Must not be null, as Fill reads the store at once.
    m_calendar = calendar;
    Fill(0);
}

void TCalendarsPanel::Fill(qint64 current)
{
    // Items are in the list from their construction, so setting their data and check state emits
    // itemChanged. Without this flag ShownChanged would write each value back and refill the list
    // in the middle of filling it.
    m_filling = true;
    m_list->clear();
    const QColor plain = palette().color(QPalette::Window);
    for (const tolmeca::CalendarEntry& calendar : m_calendar->Store().calendars()) {
        auto* item = new QListWidgetItem(Swatch(calendar.color.isEmpty() ? plain : QColor(calendar.color)), calendar.name, m_list);
        item->setData(IdRole, calendar.id);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(calendar.shown ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(calendar.account.isEmpty() ? QStringLiteral("%1, kept here").arg(calendar.name)
                                                    : QStringLiteral("%1, from %2").arg(calendar.name, calendar.account));
        if (calendar.id == current)
            m_list->setCurrentItem(item);
    }
    // Falls back to the first calendar when current matches none, as with the 0 passed after a
    // deletion.
    if (!m_list->currentItem() && m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_filling = false;
}

// 0 stands for no current calendar, and the menu handlers stop on it.
qint64 TCalendarsPanel::CurrentId() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(IdRole).toLongLong() : 0;
}

QString TCalendarsPanel::CurrentName() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->text() : QString();
}

void TCalendarsPanel::Changed(qint64 current)
{
    // The list first: a failed reload of the planners leaves it right.
    Fill(current);
    m_calendar->Reload();
}

void TCalendarsPanel::ShownChanged(QListWidgetItem* item)
{
    if (m_filling || !m_calendar)
        return;
    // Taken now because Fill deletes the item.
    const qint64 id = item->data(IdRole).toLongLong();
    const bool shown = item->checkState() == Qt::Checked;
    try {
        m_calendar->Store().setCalendarShown(id, shown);
    } catch (...) {
        // The box already shows the new state although the write failed. Refilling sets it back to
        // what is stored before the error goes on to HandleErrors.
        Fill(id);
        throw;
    }
    Changed(id);
}

void TCalendarsPanel::NewCalendar1Click()
{
    if (!m_calendar)
        return;
    // Tells Cancel from OK; an empty name confirmed with OK is still passed to the store.
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("New calendar"), QStringLiteral("&Name:"), QLineEdit::Normal, {}, &ok);
    if (!ok)
        return;
    const std::vector<tolmeca::CalendarEntry> calendars = m_calendar->Store().calendars();
    // Used only when all eight colours are taken: the count then picks one in turn, so with 8
    // calendars the first comes again and with 9 the second.
    QRgb color = NewCalendarColors[calendars.size() % NewCalendarColors.size()];
    for (const QRgb candidate : NewCalendarColors) {
        // Compared as colours and not as text, so the spelling of the stored value, such as upper
        // or lower case digits, does not matter. The first free colour wins: if only the first and
        // third are in use, the second is taken.
        const bool taken = std::any_of(calendars.begin(), calendars.end(),
                                       [&](const tolmeca::CalendarEntry& c) { return QColor(c.color) == QColor(candidate); });
        if (!taken) {
            color = candidate;
            break;
        }
    }
    Changed(m_calendar->Store().addCalendar(name, QColor(color).name()).id);
}

void TCalendarsPanel::Rename1Click()
{
    const qint64 id = CurrentId();
    if (!m_calendar || id == 0)
        return;
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("Rename calendar"), QStringLiteral("&Name:"), QLineEdit::Normal,
                                               CurrentName(), &ok);
    if (!ok)
        return;
    m_calendar->Store().renameCalendar(id, name);
    // A new name changes no task, so only the list is refilled and the planners are not reloaded.
    Fill(id);
}

void TCalendarsPanel::Colour1Click()
{
    const qint64 id = CurrentId();
    if (!m_calendar || id == 0)
        return;
    // The dialog starts from the same window colour that Fill uses for a calendar without its own.
    QColor current = palette().color(QPalette::Window);
    for (const tolmeca::CalendarEntry& calendar : m_calendar->Store().calendars())
        if (calendar.id == id && !calendar.color.isEmpty())
            current = QColor(calendar.color);
    const QColor chosen = QColorDialog::getColor(current, this, QStringLiteral("Colour of '%1'").arg(CurrentName()));
    // The colour dialog returns an invalid colour when it is cancelled.
    if (!chosen.isValid())
        return;
    m_calendar->Store().setCalendarColor(id, chosen.name());
    Changed(id);
}

void TCalendarsPanel::Delete1Click()
{
    const qint64 id = CurrentId();
    if (!m_calendar || id == 0)
        return;
    // Counted before asking, so that the question says how much goes with the calendar: none, its
    // one task, or a number such as 5.
    const int tasks = m_calendar->Store().calendarTaskCount(id);
    const QString name = CurrentName();
    const QString question = tasks == 0   ? QStringLiteral("Delete the calendar '%1'? It holds no tasks.").arg(name)
                             : tasks == 1 ? QStringLiteral("Delete the calendar '%1' and its task?").arg(name)
                                          : QStringLiteral("Delete the calendar '%1' and its %2 tasks?").arg(name).arg(tasks);
    // No is the default button, so pressing Enter does not delete anything.
    if (QMessageBox::question(this, QStringLiteral("Delete calendar"), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_calendar->Store().removeCalendar(id);
    Changed(0);
}

void TCalendarsPanel::OpenMenu(const QPoint& globalPos, bool fromKeyboard)
{
    PopupContextMenu(*m_menu, globalPos, fromKeyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse);
}

void TCalendarsPanel::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click on a calendar is about that one.
    const QPoint inList = m_list->viewport()->mapFromGlobal(event->globalPos());
    // itemAt expects viewport coordinates, hence the mapping above. The menu's handlers work on
    // the current item, so the clicked one is made current first; a click on empty space keeps the
    // previous choice.
    if (QListWidgetItem* item = m_list->itemAt(inList))
        m_list->setCurrentItem(item);
    OpenMenu(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
}

bool TCalendarsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Shift, so F10 together with further keys passes through.
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            const QListWidgetItem* item = m_list->currentItem();
            const QRect at = item ? m_list->visualItemRect(item) : QRect();
            // The menu opens just under the current calendar, or at the list's top left corner
            // when there is none.
            OpenMenu(m_list->viewport()->mapToGlobal(item ? at.bottomLeft() : QPoint()), true);
            // The key is used up here, so the list does not handle it as well.
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

} // namespace tolmeca
