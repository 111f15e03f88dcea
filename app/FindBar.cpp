/*
 * Searches the calendar as the user types and passes the chosen task on. Each change of the
 * field's text runs Search, which asks the attached store and builds the list anew; Enter or a
 * click goes to Choose, which emits TaskChosen with the uid and start kept in the row. Without an
 * attached store the list stays empty. Open and Choose record in m_focusBefore a focused widget
 * outside the bar, and Close gives it the focus back.
 */
#include "FindBar.h"

#include "CalendarStore.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tolmeca {

namespace {

enum TColumn { WhenColumn, TaskColumn, PlaceColumn };
// Both are kept on the row's WhenColumn cell; Choose reads them there, as the shown text is
// shortened and could not be turned back into a uid and a start.
constexpr int UidRole = Qt::UserRole;
constexpr int StartRole = Qt::UserRole + 1;
// Rows the list shows before it scrolls: enough to choose from, and the
// planner stays in sight below.
constexpr int RowsShown = 8;

// "Call the plumber\nabout the tap" gives "Call the plumber". A text that starts with a line break
// gives an empty cell, as later lines are not looked at. The list's uniform row heights count on
// cells of one line.
QString FirstLine(const QString& text)
{
    return text.section(u'\n', 0, 0).trimmed();
}

// In English, as the menus and the planner's spoken texts are.
QString DayText(const QDate& day)
{
    return QLocale(QLocale::English).toString(day, QStringLiteral("ddd d MMM yyyy"));
}

QString TimeText(const QTime& time)
{
    return time.toString(QStringLiteral("H:mm"));
}

// "Fri 18 Dec 2026, 9:00 – 10:00", with both days where it goes on past
// midnight; "Fri 18 Dec 2026, all day" for a task of whole days.
QString WhenText(const TaskRecord& task)
{
    const QDateTime start = task.start.toLocalTime();
    const QDateTime finish = task.finish.toLocalTime();
    if (task.allDay) {
        // Its end is the start of the day after its last.
        const QDate last = std::max(start.date(), finish.date().addDays(-1));
        // A start of 18 Dec with a finish of 19 Dec makes last 18 Dec, so one day is named; a
        // finish of 21 Dec makes it 20 Dec. The max keeps a finish equal to the start from giving
        // 17 Dec.
        if (last == start.date())
            return QStringLiteral("%1, all day").arg(DayText(start.date()));
        return QStringLiteral("%1 – %2, all day").arg(DayText(start.date()), DayText(last));
    }
    // A finish at midnight still belongs to the day before: 22:00 to 0:00 shows one date, while
    // 22:00 to 0:30 shows two.
    const bool sameDay = start.date() == finish.date() || (finish.time() == QTime(0, 0) && start.daysTo(finish) == 1);
    if (sameDay)
        return QStringLiteral("%1, %2 – %3").arg(DayText(start.date()), TimeText(start.time()), TimeText(finish.time()));
    return QStringLiteral("%1, %2 – %3, %4").arg(DayText(start.date()), TimeText(start.time()), DayText(finish.date()), TimeText(finish.time()));
}

} // namespace

TFindBar::TFindBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FindBar"));
    // As tall as what it shows; the planners take the rest.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* label = new QLabel(QStringLiteral("F&ind:"), this);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("FindField"));
    m_field->setPlaceholderText(QStringLiteral("Words of a task's description, place or notes"));
    m_field->setClearButtonEnabled(true);
    label->setBuddy(m_field);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("CloseFind"));
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Close (Esc)"));
    close->setAccessibleName(QStringLiteral("Close find"));
    // A click on the button leaves the focus in the field, so closing starts from the same state
    // as Esc does.
    close->setFocusPolicy(Qt::NoFocus);

    m_results = new QTreeWidget(this);
    m_results->setObjectName(QStringLiteral("FoundTasks"));
    m_results->setAccessibleName(QStringLiteral("Found tasks"));
    m_results->setHeaderLabels({QStringLiteral("When"), QStringLiteral("Task"), QStringLiteral("Place")});
    m_results->setRootIsDecorated(false);
    m_results->setUniformRowHeights(true);
    m_results->setAllColumnsShowFocus(true);
    m_results->header()->setStretchLastSection(false);
    m_results->header()->setSectionResizeMode(WhenColumn, QHeaderView::ResizeToContents);
    m_results->header()->setSectionResizeMode(TaskColumn, QHeaderView::Stretch);
    m_results->header()->setSectionResizeMode(PlaceColumn, QHeaderView::ResizeToContents);
    m_results->hide();
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("FindNote"));
    m_note->setWordWrap(true);
    m_note->hide();

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_field, 1);
    row->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addLayout(row);
    layout->addWidget(m_results);
    layout->addWidget(m_note);

    connect(m_field, &QLineEdit::textChanged, this, &TFindBar::Search);
    // The current row is read when Enter is pressed, not now. Search makes the first row current;
    // with an empty list the item is null, which Choose ignores.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { Choose(m_results->currentItem()); });
    connect(m_results, &QTreeWidget::itemActivated, this, &TFindBar::Choose);
    connect(m_results, &QTreeWidget::itemClicked, this, &TFindBar::Choose);
    connect(close, &QToolButton::clicked, this, &TFindBar::Close);
    // The filter sees the field's keys before the line edit handles them, which eventFilter needs
    // to divert the arrows.
    m_field->installEventFilter(this);
    hide();
}

// The store is not owned and must outlive its use here. Attaching runs no search; the next Search
// uses the new store.
void TFindBar::AttachStore(const CalendarStore* store)
{
    m_store = store;
}

void TFindBar::Open()
{
    QWidget* focused = QApplication::focusWidget();
    // When the bar is opened again from within itself the earlier widget is kept; otherwise Close
    // would hand the focus to a part of the hidden bar.
    if (focused && !isAncestorOf(focused))
        m_focusBefore = focused;
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    // The calendar may have changed since the bar was last open.
    Search();
}

void TFindBar::Close()
{
    // Qt moves the focus on by itself when the widget holding it is hidden, so the focus is given
    // back after this. A widget destroyed meanwhile reads as null through the QPointer.
    hide();
    if (m_focusBefore)
        m_focusBefore->setFocus(Qt::OtherFocusReason);
}

void TFindBar::Search()
{
    // This deletes the old rows, so no item pointer may be kept across a search. A blank field or
    // a missing store then leaves list and note empty, and both are hidden below.
    m_results->clear();
    const QString typed = m_field->text();
    CalendarStore::Findings findings;
    QString note;
    if (m_store && !typed.trimmed().isEmpty()) {
        try {
            findings = m_store->search(typed, m_now(), FindingsShown, CalendarStore::Showing::Shown);
            if (findings.tasks.empty())
                note = QStringLiteral("No task holds words starting with \"%1\".").arg(typed.simplified());
            else if (findings.more)
                note = QStringLiteral("More tasks match; these are the %1 nearest to today. Type more to narrow them.").arg(FindingsShown);
        } catch (const std::exception& error) {
            // A search that throws leaves findings empty, so the error's text stands where the
            // results would be and nothing is thrown out of the slot.
            note = QString::fromUtf8(error.what());
        }
    }
    QList<QTreeWidgetItem*> items;
    for (const TaskRecord& task : findings.tasks) {
        auto* item = new QTreeWidgetItem({WhenText(task), FirstLine(task.description), FirstLine(task.place)});
        item->setData(WhenColumn, UidRole, task.uid);
        item->setData(WhenColumn, StartRole, task.start);
        items << item;
    }
    m_results->addTopLevelItems(items);
    if (!items.isEmpty()) {
        m_results->setCurrentItem(items.front());
        const int rowHeight = m_results->sizeHintForRow(0);
        const int rows = std::min<int>(RowsShown, int(items.size()));
        // With a header of 24 pixels, rows of 18 and a frame of 1, three tasks make 24 + 54 + 2 =
        // 80 pixels; twenty count as RowsShown, 24 + 144 + 2 = 170, and the rest scroll. The rows
        // must be in the list already for sizeHintForRow to measure one.
        m_results->setFixedHeight(m_results->header()->sizeHint().height() + rows * rowHeight + 2 * m_results->frameWidth());
    }
    m_results->setVisible(!items.isEmpty());
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

void TFindBar::Choose(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // Noted before the signal, as a receiver may move the focus while it shows the task. The item
    // is not used after the emit.
    QWidget* searching = QApplication::focusWidget();
    emit TaskChosen(item->data(WhenColumn, UidRole).toString(), item->data(WhenColumn, StartRole).toDateTime());
    // The search goes on where it was; Esc then leaves it for the planner
    // that shows the task chosen.
    QWidget* showing = QApplication::focusWidget();
    if (showing && !isAncestorOf(showing))
        m_focusBefore = showing;
    if (searching && isAncestorOf(searching))
        searching->setFocus(Qt::OtherFocusReason);
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event)
{
    // The arrows choose in the list while the typing goes on in the field.
    if (watched == m_field && event->type() == QEvent::KeyPress && m_results->isVisible()) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Sent straight to the list, the key moves its current row without giving it the
            // focus; returning true keeps the field from handling it too.
            QCoreApplication::sendEvent(m_results, event);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFindBar::keyPressEvent(QKeyEvent* event)
{
    // A key that the focused child ignores climbs to its parent, which is how Esc pressed in the
    // field gets here.
    if (event->key() == Qt::Key_Escape) {
        Close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tolmeca
