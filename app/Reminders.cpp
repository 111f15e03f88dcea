/*
 * Carries reminders from the scheduler to the screen and the answers back to the calendar. The
 * scheduler's signals go to the desktop notifications first; when these report that they are
 * unavailable, the program's own windows are placed on the screen instead. Answers from both
 * arrive in Act, and calendar changes arrive in Changed through the OnChanged hook.
 * m_remindedStart is filled before a reminder is shown, so that Act knows which occurrence was
 * meant.
 */
#include "Reminders.h"

#include "Application.h"
#include "Calendar.h"
#include "DesktopNotifications.h"
#include "MainFrm.h"
#include "ReminderWindow.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QScreen>
#include <QTimer>

namespace tolmeca {

namespace {

// Room between the reminder windows and from the screen's edge.
constexpr int WindowGap = 12;
// How long a postponed Act waits before it tries again.
constexpr int WaitForDialogMs = 100;
constexpr int IconSize = 64;

// Fixing the format to RGBA8888 gives four channels in a known byte order. Sizes are read from the
// converted image, not from IconSize, since the pixmap may differ: 64 by 64 pixels give a row
// stride of 256 and 16384 bytes. QByteArray copies them, because the image ends with this
// function.
NotificationImage ImageOf(const QIcon& icon)
{
    const QImage image = icon.pixmap(IconSize).toImage().convertToFormat(QImage::Format_RGBA8888);
    NotificationImage picture;
    picture.width = image.width();
    picture.height = image.height();
    picture.rowStride = static_cast<int>(image.bytesPerLine());
    picture.hasAlpha = true;
    picture.channels = 4;
    picture.data = QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    return picture;
}

} // namespace

TReminders::TReminders(TCalendar& calendar, TMainForm& window, Clock clock, const QDBusConnection& bus)
    : m_calendar(calendar), m_window(window),
      m_scheduler(std::make_unique<ReminderScheduler>(calendar.Store(), std::move(clock))),
      m_notifications(std::make_unique<DesktopNotifications>(bus))
{
    if (!QApplication::windowIcon().isNull())
        m_notifications->setImage(ImageOf(QApplication::windowIcon()));
    connect(m_scheduler.get(), &ReminderScheduler::remind, this, [this](const Reminder& reminder) {
        // A task that reminds again replaces its own earlier window.
        CloseOwn(reminder.uid);
        m_remindedStart.insert(reminder.uid, reminder.start);
        m_notifications->show(reminder);
    });
    connect(m_scheduler.get(), &ReminderScheduler::missed, this, [this](const QList<Reminder>& missed) {
        for (const Reminder& reminder : missed)
            m_remindedStart.insert(reminder.uid, reminder.start);
    });
    // Slots run in the order they were connected, so the starts are stored above before the list
    // is shown.
    connect(m_scheduler.get(), &ReminderScheduler::missed, m_notifications.get(), &DesktopNotifications::showMissed);
    connect(m_scheduler.get(), &ReminderScheduler::failed, this, [](const QString& message) { ShowErrorLater(message); });
    connect(m_notifications.get(), &DesktopNotifications::unavailable, this, &TReminders::ShowOwn);
    connect(m_notifications.get(), &DesktopNotifications::missedUnavailable, this, &TReminders::ShowOwnMissed);
    connect(m_notifications.get(), &DesktopNotifications::actionInvoked, this, &TReminders::Act);
    m_calendar.OnChanged = [this] { Changed(); };
}

TReminders::~TReminders()
{
    // The hook captures this object, and the calendar can outlive it. The windows have no parent,
    // so they are deleted here; those already gone are null in their QPointer.
    m_calendar.OnChanged = nullptr;
    for (const QPointer<TReminderWindow>& window : m_windows)
        delete window.data();
}

void TReminders::Changed()
{
    m_scheduler->check();
    // Read after check(), so that reminders it has just brought up are looked at too. Lists of
    // missed reminders are left out, as they stand for more than one task.
    QStringList shown = m_notifications->shownTasks();
    for (TReminderWindow* window : Windows())
        if (!window->IsMissedList())
            shown << window->Uid();
    // The change is stored already: a failure here must not look like its own.
    HandleErrorsLater([&] {
        for (const QString& uid : shown) {
            // A deleted task is not found and is taken down like one that is no longer active or
            // has its reminder switched off.
            const std::optional<TaskRecord> task = m_calendar.Store().find(uid);
            if (task && task->state == StateActive && task->remindEvery > 0)
                continue;
            m_notifications->withdraw(uid);
            CloseOwn(uid);
        }
    });
}

void TReminders::Start()
{
    m_scheduler->start();
}

QList<TReminderWindow*> TReminders::Windows() const
{
    QList<TReminderWindow*> open;
    // A closed window stays in the list until its deferred deletion, so a live pointer alone does
    // not mean that it is open.
    for (const QPointer<TReminderWindow>& window : m_windows)
        if (window && window->isVisible())
            open << window.data();
    return open;
}

void TReminders::Act(const QString& uid, ReminderAction action)
{
    // Both change what the planners show, which frees task boxes; a box's
    // menu or dialog may be open, so they wait until it is closed.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        // The uid is copied, since its window may be gone by then. The timer is bound to this
        // object and lapses with it; each new try checks again for open dialogs and menus.
        QTimer::singleShot(WaitForDialogMs, this, [this, uid, action] { Act(uid, action); });
        return;
    }
    HandleErrors([&] {
        switch (action) {
        case ReminderAction::Complete:
            CloseOwn(uid);
            m_notifications->withdraw(uid);
            // Without a remembered start, value() gives an invalid date and time.
            m_calendar.SetState(uid, tolmeca::StateComplete, m_remindedStart.value(uid));
            break;
        case ReminderAction::Snooze:
            CloseOwn(uid);
            m_notifications->withdraw(uid);
            m_scheduler->snooze(uid);
            break;
        case ReminderAction::Open:
            m_window.ShowTask(uid, m_remindedStart.value(uid));
            break;
        }
    });
}

void TReminders::ShowOwn(const Reminder& reminder)
{
    CloseOwn(reminder.uid);
    auto* window = new TReminderWindow(reminder);
    connect(window, &TReminderWindow::actionChosen, this, &TReminders::Act);
    Place(window);
}

void TReminders::ShowOwnMissed(const QList<Reminder>& missed)
{
    auto* window = new TReminderWindow(missed);
    connect(window, &TReminderWindow::actionChosen, this, &TReminders::Act);
    Place(window);
}

// Bottom right, above the windows already there, where notifications
// usually appear.
void TReminders::Place(TReminderWindow* window)
{
    // The window is not shown yet, so its size has to be worked out before it can be placed.
    window->adjustSize();
    m_windows.removeAll(nullptr);
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        int bottom = area.bottom() - WindowGap;
        // The highest open window sets the limit. With the area's bottom at 1000, the first window
        // may reach 988; if its top lies at 868, the next may reach 856. When the column is full,
        // the top of the area wins and windows overlap.
        for (TReminderWindow* other : Windows())
            bottom = std::min(bottom, other->frameGeometry().top() - WindowGap);
        const QSize size = window->size();
        window->move(area.right() - WindowGap - size.width(), std::max(area.top(), bottom - size.height()));
    }
    m_windows << window;
    window->show();
}

void TReminders::CloseOwn(const QString& uid)
{
    // A missed list stays open even if its first task has this uid. close() leaves m_windows as it
    // is, so the loop can go on.
    for (const QPointer<TReminderWindow>& window : m_windows)
        if (window && !window->IsMissedList() && window->Uid() == uid)
            window->close();
}

} // namespace tolmeca
