#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace QKeychain {
class Job;
}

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
    // A keyring that has not answered within `answerWithinMs` (one whose
    // unlock prompt cannot show, say) counts as not there for the session,
    // so that a sync asks for the password instead of waiting for good.
    explicit TPasswordVault(QString service, int answerWithinMs = 30000);

    // Hands `done` the password kept for `account`, or nothing when none is kept.
    void Read(const QString& account, QObject* context, std::function<void(std::optional<QString>)> done);
    // Keeps the password for this session at once and in the keyring as soon
    // as it answers; `done`, when given, hears whether the keyring kept it.
    void Write(const QString& account, const QString& password, QObject* context = nullptr, std::function<void(bool kept)> done = {});

    // Why passwords are not kept beyond this session; empty while the keyring works.
    const QString& KeyringProblem() const { return m_problem; }

private:
    // Runs the job and calls `finished` once, when it ends or when the
    // keyring took too long (then with `timedOut` true).
    void RunJob(QKeychain::Job* job, std::function<void(bool timedOut)> finished);

    QString m_service;
    int m_answerWithinMs;
    QHash<QString, QString> m_session;
    QString m_problem;
};

} // namespace tolmeca
