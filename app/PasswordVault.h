#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace tolmeca {

// Keeps account passwords in the desktop's keyring (through QtKeychain),
// never in a file of Tolmeca's. Where no keyring service runs, a password
// lives in memory for the session only and must be given again next time.
class TPasswordVault
{
public:
    explicit TPasswordVault(QString service);

    // The password kept for `account`; nothing when none is kept.
    std::optional<QString> Read(const QString& account);
    // Keeps the password. Returns false when only this session will know it.
    bool Write(const QString& account, const QString& password);

    // Why passwords are not kept beyond this session; empty while the keyring works.
    const QString& KeyringProblem() const { return m_problem; }

private:
    QString m_service;
    QHash<QString, QString> m_session;
    QString m_problem;
};

} // namespace tolmeca
