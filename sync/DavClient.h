#pragma once

#include "SyncAccount.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <atomic>
#include <memory>
#include <utility>

class QNetworkAccessManager;

namespace tolmeca {

struct HttpAnswer
{
    int status = 0;
    QByteArray body;
    QByteArray etag; // the ETag header as sent, quotes included
    QUrl url;        // where the answer came from, after redirects

    bool ok() const { return status >= 200 && status < 300; }
};

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One request at a time to the account's server, waited for in a local event
// loop. It keeps what the account trusts the server with to that server:
// the password goes only to the host the user named, a redirect to another
// host or from HTTPS to HTTP is refused, certificates are verified unless
// the user trusted that very one, and an answer larger than the limit or
// slower than it is cut off. Throws SyncError; an HTTP error status is an
// answer, not an exception, except 401.
class DavClient
{
public:
    DavClient(const SyncAccount& account, const SyncLimits& limits, const std::atomic_bool* cancelled = nullptr);
    ~DavClient();
    DavClient(const DavClient&) = delete;
    DavClient& operator=(const DavClient&) = delete;

    HttpAnswer send(const QByteArray& method, const QUrl& url, const QByteArray& body = {}, const HttpHeaders& headers = {});

    // The server's address without user information, as the user named it.
    const QUrl& server() const { return m_server; }

private:
    HttpAnswer sendOnce(const QByteArray& method, const QUrl& url, const QByteArray& body, const HttpHeaders& headers);
    void checkRedirect(const QUrl& from, const QUrl& to) const;

    QUrl m_server;
    QByteArray m_authorization;
    QList<QByteArray> m_trusted;
    SyncLimits m_limits;
    const std::atomic_bool* m_cancelled;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

// The SHA-256 fingerprint as the user reads it: pairs of hex digits with colons.
QString fingerprintText(const QByteArray& fingerprint);

} // namespace tolmeca
