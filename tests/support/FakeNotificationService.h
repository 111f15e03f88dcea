#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace tolmeca {

// A desktop notification service for tests: it takes the well-known name
// org.freedesktop.Notifications on the session bus through a connection of
// its own, so calls to it travel through the bus as they would to a real
// daemon, records every call and sends the signals a person's clicks would.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification
    {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    explicit FakeNotificationService(QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body")});
    ~FakeNotificationService() override;

    bool IsRegistered() const { return m_registered; }

    // What a person does with notification `id`.
    void Invoke(uint id, const QString& key);
    void Dismiss(uint id);

    QList<Notification> Received;
    QList<uint> Closed;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QString m_connectionName;
    QStringList m_capabilities;
    uint m_lastId = 0;
    bool m_registered = false;
};

} // namespace tolmeca
