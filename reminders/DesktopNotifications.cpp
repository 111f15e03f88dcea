/*
 * Shows reminders through the desktop's notification service over D-Bus and turns clicks on them
 * back into signals. show and showMissed build the text and buttons, notify sends them without
 * waiting, and the id in the reply is stored in m_shown with the task it stands for. The service's
 * later signals carry that id, which leads back to the task. When the service cannot show a
 * notification, a signal hands the reminders back to the program.
 */
#include "DesktopNotifications.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace tolmeca {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

const QString CompleteKey = QStringLiteral("complete");
const QString SnoozeKey = QStringLiteral("snooze");
const QString OpenKey = QStringLiteral("open");
// What a click on the notification itself invokes.
const QString DefaultKey = QStringLiteral("default");

QDBusMessage call(const QString& method)
{
    return QDBusMessage::createMethodCall(Service, Path, Interface, method);
}

} // namespace

// The structure is read by position, so the field order here has to match the operator below and
// what the service expects.
QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
             << image.channels << image.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample
        >> image.channels >> image.data;
    argument.endStructure();
    return argument;
}

DesktopNotifications::DesktopNotifications(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    qRegisterMetaType<tolmeca::Reminder>();
    // Lets Qt marshal the image when it travels inside the QVariant map of hints.
    qDBusRegisterMetaType<tolmeca::NotificationImage>();
    if (!m_bus.isConnected())
        return;
    m_bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
    // Asked without blocking. Until the answer comes, or if it is an error, m_capabilities stays
    // unset, and show and bodyText go on as if buttons were offered and markup were not read.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call(QStringLiteral("GetCapabilities")), CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QStringList> reply = *finished;
        if (!reply.isError())
            m_capabilities = reply.value();
        finished->deleteLater();
    });
}

QString DesktopNotifications::bodyText(const QString& text) const
{
    // A service that reads markup would take "<" or "&" in a task's text for it.
    if (m_capabilities && m_capabilities->contains(QStringLiteral("body-markup")))
        return text.toHtmlEscaped();
    return text;
}

std::optional<uint> DesktopNotifications::idOf(const QString& uid) const
{
    // A summary of missed reminders is passed over, since its uid names just the first of its
    // tasks; taking it would let one reminder replace the whole summary.
    for (const auto& [id, shown] : m_shown)
        if (!shown.missed && shown.uid == uid)
            return id;
    return std::nullopt;
}

void DesktopNotifications::show(const Reminder& reminder)
{
    // Without buttons the reminder could not be completed or snoozed.
    if (m_capabilities && !m_capabilities->contains(QStringLiteral("actions"))) {
        emit unavailable(reminder);
        return;
    }
    // The list alternates between the key sent back on a click and the label shown for it.
    const QStringList actions = {CompleteKey, QStringLiteral("Complete"), SnoozeKey, QStringLiteral("Snooze 5 min"),
                                 OpenKey,     QStringLiteral("Open"),     DefaultKey, QStringLiteral("Open")};
    // Passing the id of a notification already shown for the task replaces it; zero asks for a new
    // one.
    notify(reminderTitle(reminder), bodyText(reminderBody(reminder)), actions, {reminder.uid, false},
           idOf(reminder.uid).value_or(0), [this, reminder] { emit unavailable(reminder); });
}

void DesktopNotifications::showMissed(const QList<Reminder>& reminders)
{
    if (reminders.isEmpty())
        return;
    const QStringList actions = {OpenKey, QStringLiteral("Open"), DefaultKey, QStringLiteral("Open")};
    // The first reminder's uid gives Open a task to act on.
    notify(missedTitle(reminders.size()), bodyText(missedBody(reminders)), actions, {reminders.front().uid, true}, 0,
           [this, reminders] { emit missedUnavailable(reminders); });
}

void DesktopNotifications::notify(const QString& summary, const QString& body, const QStringList& actions,
                                  const Shown& shown, uint replaces, const std::function<void()>& onFailure)
{
    // Here the callback runs before notify returns; after a failed call it runs later, from the
    // event loop.
    if (!m_bus.isConnected()) {
        onFailure();
        return;
    }
    QDBusMessage message = call(QStringLiteral("Notify"));
    QVariantMap hints = {
        {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))},
        {QStringLiteral("category"), QStringLiteral("x-tolmeca.reminder")},
        {QStringLiteral("desktop-entry"), QStringLiteral("tolmeca")},
    };
    if (!m_image.data.isEmpty())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(m_image));
    // Zero: a reminder stays until someone acts on it.
    message << QStringLiteral("Tolmeca") << replaces << QStringLiteral("tolmeca") << summary << body << actions << hints
            << qint32(0);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, shown, replaces, onFailure](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            m_shown.erase(replaces);
            onFailure();
            return;
        }
        // The reply may repeat the replaced id or bring a new one. Erasing first leaves one entry
        // in either case.
        m_shown.erase(replaces);
        m_shown[reply.value()] = shown;
    });
}

void DesktopNotifications::withdraw(const QString& uid)
{
    const std::optional<uint> id = idOf(uid);
    if (!id)
        return;
    // Forgotten before the service answers, so a click that still arrives for this id is ignored.
    m_shown.erase(*id);
    QDBusMessage message = call(QStringLiteral("CloseNotification"));
    message << *id;
    m_bus.asyncCall(message, CallTimeoutMs);
}

QStringList DesktopNotifications::shownTasks() const
{
    QStringList uids;
    for (const auto& [id, shown] : m_shown)
        if (!shown.missed)
            uids << shown.uid;
    return uids;
}

void DesktopNotifications::onActionInvoked(uint id, const QString& key)
{
    // The service's signals can concern other programs' notifications, so ids not in m_shown are
    // dropped.
    const auto shown = m_shown.find(id);
    if (shown == m_shown.end())
        return;
    // A copy, because a receiver of the signal may call withdraw, which erases the entry.
    const Shown what = shown->second;
    if (key == CompleteKey && !what.missed)
        emit actionInvoked(what.uid, ReminderAction::Complete);
    else if (key == SnoozeKey && !what.missed)
        emit actionInvoked(what.uid, ReminderAction::Snooze);
    else if (key == OpenKey || key == DefaultKey)
        emit actionInvoked(what.uid, ReminderAction::Open);
}

void DesktopNotifications::onNotificationClosed(uint id, uint)
{
    // The reason for closing is not used. Once the entry is gone, the next show for the task asks
    // for a new notification.
    m_shown.erase(id);
}

} // namespace tolmeca
