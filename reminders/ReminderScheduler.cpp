/*
 * Each look reads the pending reminders, splits those due by now into on time and missed, keeps
 * them as handled, aims the timer at the earliest still ahead and then emits the signals. Both
 * timers, start and snooze lead into check, which alone decides what is shown. States the store
 * did not take stay in m_unsaved and are laid over what the store returns at the next look.
 */
#include "ReminderScheduler.h"

#include "CalendarStore.h"
#include "ReminderTimes.h"
#include "StoreError.h"

#include <algorithm>

namespace tolmeca {

namespace {

// A timer far ahead is aimed again by the minute's look anyway.
constexpr qint64 LongestWaitMs = 24 * 3600 * 1000;

// The store keeps reminder states in whole seconds, so a state held in memory must drop its
// milliseconds to compare evenly with one read back.
QDateTime wholeSeconds(const QDateTime& time)
{
    return QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), Qt::UTC);
}

} // namespace

Clock systemClock()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}

ReminderScheduler::ReminderScheduler(CalendarStore& store, Clock clock, QObject* parent)
    : QObject(parent), m_store(store), m_clock(std::move(clock))
{
    qRegisterMetaType<tolmeca::Reminder>();
    m_dueTimer.setSingleShot(true);
    m_dueTimer.setTimerType(Qt::PreciseTimer);
    m_recheckTimer.setInterval(RecheckMs);
    connect(&m_dueTimer, &QTimer::timeout, this, &ReminderScheduler::check);
    connect(&m_recheckTimer, &QTimer::timeout, this, &ReminderScheduler::check);
}

void ReminderScheduler::start()
{
    m_recheckTimer.start();
    check();
}

std::vector<PendingReminder> ReminderScheduler::readPending()
{
    std::vector<PendingReminder> pending = m_store.pendingReminders();
    for (PendingReminder& reminder : pending) {
        const auto unsaved = m_unsaved.find(reminder.task.uid);
        if (unsaved == m_unsaved.end())
            continue;
        // A later start-over by the store outweighs what could not be written.
        if (unsaved->second.handledUntil > reminder.state.handledUntil)
            reminder.state = unsaved->second;
        else
            m_unsaved.erase(unsaved);
    }
    return pending;
}

void ReminderScheduler::check()
{
    const QDateTime exact = m_clock();
    const QDateTime now = wholeSeconds(exact);
    std::vector<PendingReminder> pending;
    try {
        pending = readPending();
    } catch (const StoreError& error) {
        if (error.message() != m_lastFailure) {
            m_lastFailure = error.message();
            emit failed(error.message());
        }
        aim(exact);
        return;
    }
    // Sorted by lateness: due 90 seconds ago is still on time, 91 seconds ago is missed.
    QList<Reminder> onTime;
    QList<Reminder> missedOnes;
    for (PendingReminder& reminder : pending) {
        const std::optional<QDateTime> due = dueReminder(reminder.task, reminder.state, now);
        if (!due)
            continue;
        // Set on the local copy too, since the search for the next reminder below must start after
        // the one just taken, whether or not keep could write it. Any snooze ends here.
        reminder.state = {now, {}};
        keep(reminder.task.uid, reminder.state);
        (due->secsTo(now) > OnTimeSeconds ? missedOnes : onTime).append(Reminder::of(reminder.task, *due));
    }
    m_next.reset();
    for (const PendingReminder& reminder : pending)
        if (const std::optional<QDateTime> next = nextReminder(reminder.task, reminder.state))
            m_next = m_next ? std::min(*m_next, *next) : *next;
    aim(exact);
    // The signals come last, so that a slot which calls snooze, and through it check, finds the
    // states kept and the timer aimed.
    if (!missedOnes.isEmpty())
        emit missed(missedOnes);
    for (const Reminder& reminder : onTime)
        emit remind(reminder);
}

void ReminderScheduler::snooze(const QString& uid)
{
    const QDateTime now = wholeSeconds(m_clock());
    ReminderState state{now, now.addSecs(SnoozeSeconds)};
    if (const auto unsaved = m_unsaved.find(uid); unsaved != m_unsaved.end())
        state.handledUntil = std::max(now, unsaved->second.handledUntil);
    keep(uid, state);
    check();
}

void ReminderScheduler::keep(const QString& uid, const ReminderState& state)
{
    if (m_store.isReadOnly()) {
        m_unsaved[uid] = state;
        return;
    }
    try {
        m_store.setReminderState(uid, state);
        m_unsaved.erase(uid);
        m_lastFailure.clear();
    } catch (const StoreError& error) {
        m_unsaved[uid] = state;
        // A message is told once and then held back until a write succeeds, or the minute's look
        // could repeat it endlessly.
        if (error.message() != m_lastFailure) {
            m_lastFailure = error.message();
            emit failed(error.message());
        }
    }
}

void ReminderScheduler::aim(const QDateTime& now)
{
    if (!m_next) {
        m_dueTimer.stop();
        return;
    }
    // A time already past fires at once. Three days ahead, 259200000 ms, is cut to 86400000, which
    // also keeps the value within an int.
    m_dueTimer.start(static_cast<int>(std::clamp<qint64>(now.msecsTo(*m_next), 0, LongestWaitMs)));
}

} // namespace tolmeca
