#pragma once

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QTimer>

namespace tolmeca {

// A keyring on the test's own session bus that keeps every caller waiting,
// as one does while it waits for its user to unlock it: each call is held
// until the test lets the keyring answer, or until `answerAfterMs` passed,
// and then refused. No keyring in Debian can be made this slow on purpose.
class SlowSecretService : public QDBusVirtualObject
{
    Q_OBJECT
public:
    explicit SlowSecretService(int answerAfterMs);
    ~SlowSecretService() override;

    // Calls received and not answered yet.
    int Held() const { return static_cast<int>(m_held.size()); }
    // Refuses the held calls, and every later one at once.
    void AnswerAtOnce();

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    void AnswerHeld();

    QList<QDBusMessage> m_held;
    QTimer m_timeout;
    bool m_atOnce = false;
};

} // namespace tolmeca
