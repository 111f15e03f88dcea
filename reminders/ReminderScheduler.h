#pragma once

#include "Reminder.h"
#include "ReminderState.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tolmeca {

class CalendarStore;

// Tells the time; tests give their own.
using Clock = std::function<QDateTime()>;
Clock systemClock();

// Decides when the calendar's reminders come. One timer waits for the next
// reminder due; a second looks again every minute, since the first counts
// the time the machine was asleep for nothing and does not see the clock or
// the zone change. Every look reads the pending reminders from the store
// anew, so changes made anywhere count.
class ReminderScheduler : public QObject
{
    Q_OBJECT
public:
    // A reminder shown later than this after it was due was missed: the
    // program was closed or the machine asleep.
    static constexpr qint64 OnTimeSeconds = 90;
    static constexpr qint64 SnoozeSeconds = 5 * 60;
    static constexpr int RecheckMs = 60 * 1000;

    ReminderScheduler(CalendarStore& store, Clock clock, QObject* parent = nullptr);

    // Starts the minute's re-check and looks at once.
    void start();
    // Shows what is due and aims the timer at what comes next. Call it at
    // once after a task changed.
    void check();
    // The task's reminder comes again in five minutes, and none before.
    void snooze(const QString& uid);

    // The instant the timer is aimed at; none while no reminder is ahead.
    std::optional<QDateTime> nextDue() const { return m_next; }
    const QTimer& dueTimer() const { return m_dueTimer; }

signals:
    void remind(const tolmeca::Reminder& reminder);
    // Everything missed since the last look, together.
    void missed(const QList<tolmeca::Reminder>& reminders);
    // The calendar could not be read or written; reminders go on from memory
    // where they can.
    void failed(const QString& message);

private:
    std::vector<PendingReminder> readPending();
    // Writes the state; when the calendar is read-only or refuses, it is
    // kept here so that a reminder does not come again every minute.
    void keep(const QString& uid, const ReminderState& state);
    void aim(const QDateTime& now);

    CalendarStore& m_store;
    Clock m_clock;
    QTimer m_dueTimer;
    QTimer m_recheckTimer;
    std::optional<QDateTime> m_next;
    std::map<QString, ReminderState> m_unsaved;
    QString m_lastFailure;
};

} // namespace tolmeca
