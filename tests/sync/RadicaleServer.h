#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace tolmeca {

// A real CalDAV server for the tests: Radicale on a free loopback port, with
// its own storage in a temporary folder, stopped when this goes.
class RadicaleServer
{
public:
    // With a password, only that user may log in (an htpasswd file);
    // without, any user name and password are accepted.
    explicit RadicaleServer(const QString& user = {}, const QString& password = {});
    ~RadicaleServer();

    // Starts again on the same port and storage after stop().
    void start();
    // Kills the server at once, as a crash or a pulled cable would.
    void stop();

    QUrl root() const;
    // Makes a calendar collection for events and returns its address.
    QUrl makeCalendar(const QString& user, const QString& name);

    // A request by another client, through curl, as the user of the server
    // or, on a server without passwords, as "ana". Returns the HTTP status
    // and puts the body into `body`.
    int curl(const QByteArray& method, const QUrl& url, const QByteArray& data = {}, QByteArray* body = nullptr,
             const QStringList& headers = {}) const;

private:
    QTemporaryDir m_dir;
    QString m_user;
    QString m_password;
    quint16 m_port = 0;
    QProcess m_process;
};

} // namespace tolmeca
