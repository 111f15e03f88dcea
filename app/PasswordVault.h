#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace tolmeca {

// Keeps account passwords in the desktop's keyring (through QtKeychain),
// never in a file of Tolmeca's. Where no keyring service runs, a password
// lives in memory for the session only and must be given again next time.
//
// The keyring may take its time (it may ask the user to unlock it), so
// nothing here waits for it: answers come through callbacks, always from
// the event loop, never from inside the call that asked. A callback does not
// run once its `context` is gone.
class TPasswordVault : public QObject
{
    Q_OBJECT
public:
    explicit TPasswordVault(QString service);

    // Hands `done` the password kept for `account`, or nothing when none is kept.
    void Read(const QString& account, QObject* context, std::function<void(std::optional<QString>)> done);
    // Keeps the password for this session at once and in the keyring as soon
    // as it answers; `done`, when given, hears whether the keyring kept it.
    void Write(const QString& account, const QString& password, QObject* context = nullptr, std::function<void(bool kept)> done = {});

    // Why passwords are not kept beyond this session; empty while the keyring works.
    const QString& KeyringProblem() const { return m_problem; }

private:
    QString m_service;
    QHash<QString, QString> m_session;
    QString m_problem;
};

} // namespace tolmeca
