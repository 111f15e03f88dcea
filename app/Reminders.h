#pragma once

#include "Reminder.h"
#include "ReminderScheduler.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

namespace tolmeca {

class TCalendar;
class TMainForm;
class DesktopNotifications;
class TReminderWindow;

// The program's reminders: the scheduler reads them from the calendar, the
// desktop shows them (or Tolmeca's own window where it cannot), and what is
// chosen on them goes back to the calendar and the main window.
class TReminders : public QObject
{
    Q_OBJECT
public:
    TReminders(TCalendar& calendar, TMainForm& window, Clock clock, const QDBusConnection& bus);
    ~TReminders() override;

    // Looks at once, which brings up what was missed while the program was
    // closed, and from then on by the timers and after every change.
    void Start();

    ReminderScheduler& Scheduler() { return *m_scheduler; }
    DesktopNotifications& Notifications() { return *m_notifications; }
    // Tolmeca's own reminder windows now open.
    QList<TReminderWindow*> Windows() const;

    void Act(const QString& uid, ReminderAction action);

private:
    // Looks again at once, and takes down what shows of a task that no
    // longer reminds.
    void Changed();
    void ShowOwn(const Reminder& reminder);
    void ShowOwnMissed(const QList<Reminder>& missed);
    void Place(TReminderWindow* window);
    void CloseOwn(const QString& uid);

    TCalendar& m_calendar;
    TMainForm& m_window;
    std::unique_ptr<ReminderScheduler> m_scheduler;
    std::unique_ptr<DesktopNotifications> m_notifications;
    QList<QPointer<TReminderWindow>> m_windows;
    // The start of the occurrence each task's last reminder was for: what
    // Complete and Open act on, when the task repeats.
    QHash<QString, QDateTime> m_remindedStart;
};

} // namespace tolmeca
