/*
 * Carries a sync account to and from four settings keys; the password takes no part in either
 * direction.
 */
#include "SyncSettings.h"

#include <QSettings>

namespace tolmeca {

namespace {

const QString Server = QStringLiteral("Sync/Server");
const QString User = QStringLiteral("Sync/User");
const QString Calendar = QStringLiteral("Sync/Calendar");
const QString Trusted = QStringLiteral("Sync/TrustedCertificates");

} // namespace

SyncAccount ReadSyncAccount(QSettings& settings)
{
    SyncAccount account;
    // A key that is not there reads as an empty text, so settings without an account give an empty
    // server.
    account.server = QUrl(settings.value(Server).toString());
    account.user = settings.value(User).toString();
    account.calendar = settings.value(Calendar).toString();
    for (const QString& fingerprint : settings.value(Trusted).toStringList())
        account.trustedCertificates << fingerprint.toLatin1();
    return account;
}

void WriteSyncAccount(QSettings& settings, const SyncAccount& account)
{
    // A user name or password typed as part of the address is cut off, so that it does not land in
    // the settings file.
    settings.setValue(Server, account.server.adjusted(QUrl::RemoveUserInfo).toString());
    settings.setValue(User, account.user);
    settings.setValue(Calendar, account.calendar);
    QStringList trusted;
    for (const QByteArray& fingerprint : account.trustedCertificates)
        trusted << QString::fromLatin1(fingerprint);
    settings.setValue(Trusted, trusted);
    // Writes at once instead of when Qt next gets to it.
    settings.sync();
}

QString PasswordKey(const SyncAccount& account)
{
    // Calendars of one user on one host share a password, as neither the calendar nor the path is
    // in the key.
    return account.user + u'@' + account.server.host();
}

} // namespace tolmeca
