#pragma once

#include "Reminder.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

class QDBusArgument;
class QDBusPendingCallWatcher;

namespace tolmeca {

// A picture in the service's "image-data" form: rows of 8-bit RGB or RGBA.
struct NotificationImage
{
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = false;
    int bitsPerSample = 8;
    int channels = 3;
    QByteArray data;
};

QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& image);
const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage& image);

// Shows reminders through the desktop's notification service
// (org.freedesktop.Notifications on the session bus) and reports the
// actions chosen on them. Every call is asynchronous: the service may live
// in this very thread, and a blocking call to it would never be answered.
class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    static constexpr int CallTimeoutMs = 5000;

    explicit DesktopNotifications(const QDBusConnection& bus, QObject* parent = nullptr);

    // Shown with every notification, so that the program's icon shows
    // whether or not it is installed where the desktop looks for icons.
    void setImage(const NotificationImage& image) { m_image = image; }

    // Replaces the task's notification still showing, if any.
    void show(const Reminder& reminder);
    void showMissed(const QList<Reminder>& reminders);
    // Takes down the task's notification, if one shows.
    void withdraw(const QString& uid);
    // The tasks whose reminders show now.
    QStringList shownTasks() const;

signals:
    void actionInvoked(const QString& uid, tolmeca::ReminderAction action);
    // No service took the notification (none runs, it failed, or it cannot
    // offer actions): the program shows the reminder itself.
    void unavailable(const tolmeca::Reminder& reminder);
    void missedUnavailable(const QList<tolmeca::Reminder>& reminders);

private slots:
    void onActionInvoked(uint id, const QString& key);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Shown
    {
        QString uid;
        bool missed = false;
    };

    void notify(const QString& summary, const QString& body, const QStringList& actions, const Shown& shown,
                uint replaces, const std::function<void()>& onFailure);
    QString bodyText(const QString& text) const;
    std::optional<uint> idOf(const QString& uid) const;

    QDBusConnection m_bus;
    std::map<uint, Shown> m_shown;
    std::optional<QStringList> m_capabilities;
    NotificationImage m_image;
};

} // namespace tolmeca

Q_DECLARE_METATYPE(tolmeca::NotificationImage)
