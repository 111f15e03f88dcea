/*
 * Plays the desktop's notification server on the session bus, recording what a client sends
 * instead of showing it. Calls from the bus land in Received and Closed for a test to read. The
 * test then acts as the user through Invoke and Dismiss, whose signals travel back to the client.
 */
#include "FakeNotificationService.h"

#include <QAtomicInt>

namespace tolmeca {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

// NotificationClosed reasons.
constexpr uint DismissedByUser = 2;
constexpr uint ClosedByCall = 3;

} // namespace

FakeNotificationService::FakeNotificationService(QStringList capabilities) : m_capabilities(std::move(capabilities))
{
    // Gives each instance its own connection; connectToBus returns the existing one when a name is
    // already in use.
    static QAtomicInt counter;
    m_connectionName = QStringLiteral("fake-notifications-%1").arg(counter.fetchAndAddRelaxed(1));
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    // The object is registered before the service name, so a client that sees the name can already
    // call it. Fails if another server owns the name.
    m_registered = bus.isConnected()
                   && bus.registerObject(Path, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
                   && bus.registerService(Service);
}

FakeNotificationService::~FakeNotificationService()
{
    QDBusConnection bus(m_connectionName);
    bus.unregisterService(Service);
    bus.unregisterObject(Path);
    QDBusConnection::disconnectFromBus(m_connectionName);
}

uint FakeNotificationService::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                     const QString& summary, const QString& body, const QStringList& actions,
                                     const QVariantMap& hints, int expireTimeout)
{
    // A replacement keeps the id it replaces and uses up no new one.
    const uint id = replacesId != 0 ? replacesId : ++m_lastId;
    Received.append({id, appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
    return id;
}

QStringList FakeNotificationService::GetCapabilities()
{
    return m_capabilities;
}

void FakeNotificationService::CloseNotification(uint id)
{
    Closed.append(id);
    emit NotificationClosed(id, ClosedByCall);
}

QString FakeNotificationService::GetServerInformation(QString& vendor, QString& version, QString& specVersion)
{
    vendor = QStringLiteral("Tolmeca tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

void FakeNotificationService::Invoke(uint id, const QString& key)
{
    // The action goes out before the close, so a client that forgets closed notifications still
    // knows this id.
    emit ActionInvoked(id, key);
    emit NotificationClosed(id, DismissedByUser);
}

void FakeNotificationService::Dismiss(uint id)
{
    emit NotificationClosed(id, DismissedByUser);
}

} // namespace tolmeca
