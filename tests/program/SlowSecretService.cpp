/*
 * Takes the keyring's name and whole object tree on the session bus, queues each method call and
 * later refuses it as locked. The timer, AnswerAtOnce and the destructor all end in AnswerHeld,
 * which empties the queue.
 */
#include "SlowSecretService.h"

#include <QDBusConnection>

namespace tolmeca {

namespace {

const QString Name = QStringLiteral("org.freedesktop.secrets");

} // namespace

SlowSecretService::SlowSecretService(int answerAfterMs)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(answerAfterMs);
    connect(&m_timeout, &QTimer::timeout, this, &SlowSecretService::AnswerHeld);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath) || !bus.registerService(Name))
        qFatal("the test's keyring could not take its name on the bus");
}

SlowSecretService::~SlowSecretService()
{
    // Answers while still on the bus, so no caller is left waiting.
    AnswerHeld();
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(Name);
    bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
}

void SlowSecretService::AnswerAtOnce()
{
    m_atOnce = true;
    AnswerHeld();
}

bool SlowSecretService::handleMessage(const QDBusMessage& message, const QDBusConnection&)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // Queued even when answering at once, since AnswerHeld replies only to queued calls. Later
    // calls do not restart a running timer, so the wait counts from the first one held.
    m_held << message;
    if (m_atOnce)
        AnswerHeld();
    else if (!m_timeout.isActive())
        m_timeout.start();
    return true;
}

QString SlowSecretService::introspect(const QString&) const
{
    return {};
}

void SlowSecretService::AnswerHeld()
{
    m_timeout.stop();
    const QList<QDBusMessage> held = std::exchange(m_held, {});
    for (const QDBusMessage& call : held)
        QDBusConnection::sessionBus().send(call.createErrorReply(QStringLiteral("org.freedesktop.Secret.Error.IsLocked"),
                                                                QStringLiteral("The keyring stays locked.")));
}

} // namespace tolmeca
