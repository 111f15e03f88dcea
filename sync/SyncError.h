#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace tolmeca {

// Why a sync or a connection test stopped, in words for the user. Local data
// is never left half-changed by one: what was done is kept, what was not
// waits for the next sync.
class SyncError : public std::exception
{
public:
    enum class Kind {
        Offline,     // the server could not be reached, or went away
        Refused,     // the user name or password was refused
        Untrusted,   // the certificate is not trusted; fingerprint() tells which
        Server,      // the server answered with an error
        Protocol,    // the answer was not what a calendar server says, or unsafe
        Cancelled,
    };

    SyncError(Kind kind, QString message, QByteArray fingerprint = {})
        : m_kind(kind), m_message(std::move(message)), m_fingerprint(std::move(fingerprint)), m_utf8(m_message.toUtf8())
    {
    }

    Kind kind() const noexcept { return m_kind; }
    const QString& message() const noexcept { return m_message; }
    // SHA-256 of the certificate the server showed, for Untrusted.
    const QByteArray& fingerprint() const noexcept { return m_fingerprint; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    Kind m_kind;
    QString m_message;
    QByteArray m_fingerprint;
    QByteArray m_utf8;
};

} // namespace tolmeca
