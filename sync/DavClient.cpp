/*
 * Sends one HTTP request at a time and blocks in a local event loop until it is answered, fails or
 * is cancelled. The public send checks each address before it is used and follows redirects
 * itself; sendOnce does the single exchange, with handlers that watch for silence, cancellation,
 * size and certificate errors. Those handlers run inside Qt's signals, where nothing may be
 * thrown, so they record a failure and abort the reply, and the exception is thrown once the loop
 * has ended.
 */
#include "DavClient.h"

#include "SyncError.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>
#include <QTimer>
#include <optional>

namespace tolmeca {

namespace {

// Counts redirects followed, not requests: with 5, up to six requests go out, and a redirect in
// answer to the sixth ends in an error.
constexpr int MaxRedirects = 5;
constexpr int CancelPollMs = 50;

QString hostText(const QUrl& url)
{
    // QUrl gives port -1 when the address names none, so only an explicit port is shown.
    return url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
}

QByteArray certificateFingerprint(const QSslCertificate& certificate)
{
    // Lower-case hex without colons; the account's trusted certificates are compared with this
    // form byte for byte.
    return certificate.digest(QCryptographicHash::Sha256).toHex();
}

} // namespace

QString fingerprintText(const QByteArray& fingerprint)
{
    QString text;
    const QByteArray hex = fingerprint.toUpper();
    // Two hex digits make one byte: "a1b2c3" becomes "A1:B2:C3".
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        if (!text.isEmpty())
            text += u':';
        text += QString::fromLatin1(hex.mid(i, 2));
    }
    return text;
}

// The flag behind `cancelled` is not copied, so it must outlive the client; null means requests
// cannot be cancelled. User information is cut from the address here, so the messages that show
// the server do not repeat it.
DavClient::DavClient(const SyncAccount& account, const SyncLimits& limits, const std::atomic_bool* cancelled)
    : m_server(account.server.adjusted(QUrl::RemoveUserInfo)),
      m_trusted(account.trustedCertificates),
      m_limits(limits),
      m_cancelled(cancelled),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    if (!m_server.isValid() || (m_server.scheme() != u"https" && m_server.scheme() != u"http") || m_server.host().isEmpty())
        throw SyncError(SyncError::Kind::Protocol,
                        QStringLiteral("The server address \"%1\" is not an http:// or https:// address.").arg(m_server.toDisplayString()));
    if (!account.user.isEmpty())
        m_authorization = "Basic " + (account.user + u':' + account.password).toUtf8().toBase64();
    // Qt must hand redirects back instead of following them, or a request could go to an address
    // that checkRedirect has not seen.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Defined here, where QNetworkAccessManager is a complete type; the header only declares it, and
// unique_ptr needs the whole type to delete it.
DavClient::~DavClient() = default;

void DavClient::checkRedirect(const QUrl& from, const QUrl& to) const
{
    if (to.scheme() != u"https" && to.scheme() != u"http")
        throw SyncError(SyncError::Kind::Protocol,
                        QStringLiteral("The server sent Tolmeca to \"%1\", which is not a web address.").arg(to.toDisplayString()));
    // Only the step down is refused; going from HTTP up to HTTPS passes.
    if (from.scheme() == u"https" && to.scheme() == u"http")
        throw SyncError(SyncError::Kind::Protocol,
                        QStringLiteral("The server %1 sent Tolmeca from HTTPS to plain HTTP, where the password and the calendar "
                                       "would travel unprotected; it was not followed.")
                            .arg(hostText(from)));
    // Compared with the host the user named, not with `from`, so a chain of redirects cannot drift
    // away step by step.
    if (to.host().compare(m_server.host(), Qt::CaseInsensitive) != 0)
        throw SyncError(SyncError::Kind::Protocol,
                        QStringLiteral("The server %1 sent Tolmeca to another host, %2; your password goes only to %1, so it was "
                                       "not followed. Give the other address as the server if you trust it.")
                            .arg(hostText(m_server), hostText(to)));
}

HttpAnswer DavClient::send(const QByteArray& method, const QUrl& url, const QByteArray& body, const HttpHeaders& headers)
{
    QUrl target = url;
    // The caller's address may come from an href in a server's answer, so it passes the same
    // checks as a redirect.
    checkRedirect(m_server, target);
    for (int hop = 0; hop <= MaxRedirects; ++hop) {
        HttpAnswer answer = sendOnce(method, target, body, headers);
        const bool redirect = answer.status == 301 || answer.status == 302 || answer.status == 303 || answer.status == 307
                              || answer.status == 308;
        if (!redirect)
            return answer;
        const QUrl next = target.resolved(answer.url);
        checkRedirect(target, next);
        target = next;
    }
    throw SyncError(SyncError::Kind::Protocol,
                    QStringLiteral("The server %1 redirected Tolmeca more than %2 times.").arg(hostText(m_server)).arg(MaxRedirects));
}

HttpAnswer DavClient::sendOnce(const QByteArray& method, const QUrl& url, const QByteArray& body, const HttpHeaders& headers)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Keeps Qt from adding credentials it has cached; the header set below is the one that counts.
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setRawHeader("User-Agent", "Tolmeca");
    // checkRedirect let only the named host through, so the password goes there.
    if (!m_authorization.isEmpty())
        request.setRawHeader("Authorization", m_authorization);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    QNetworkReply* reply = m_network->sendCustomRequest(request, method, body);
    std::unique_ptr<QNetworkReply> owner(reply);
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    QTimer cancelPoll;
    std::optional<SyncError> failure;
    HttpAnswer answer;
    // Only the first reason is kept, as aborting can set off further signals. The abort makes the
    // reply finish, which ends the loop.
    const auto fail = [&](SyncError error) {
        if (!failure)
            failure = std::move(error);
        reply->abort();
    };

    // The timer is restarted by each sign of progress, up or down, so it limits the gap between
    // them and not the whole exchange: a long download passes as long as data keeps coming.
    QObject::connect(&silence, &QTimer::timeout, reply, [&] {
        fail(SyncError(SyncError::Kind::Offline, QStringLiteral("The server %1 did not answer within %2 seconds.")
                                                     .arg(hostText(url))
                                                     .arg(m_limits.silenceMs / 1000.0)));
    });
    // The flag is a plain atomic that sends no signal, so it is polled; a stop is noticed within
    // about 50 ms.
    QObject::connect(&cancelPoll, &QTimer::timeout, reply, [&] {
        if (m_cancelled && m_cancelled->load())
            fail(SyncError(SyncError::Kind::Cancelled, QStringLiteral("The sync was stopped.")));
    });
    const auto tooLarge = [&] {
        fail(SyncError(SyncError::Kind::Protocol, QStringLiteral("The server %1 sent an answer larger than %2 MB; it was not read.")
                                                      .arg(hostText(url))
                                                      .arg(m_limits.maxAnswerBytes / (1024 * 1024))));
    };
    // An announced length over the limit ends the request before the body is read. An answer
    // without the header is caught by the count in readyRead.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_limits.maxAnswerBytes)
            tooLarge();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        silence.start(m_limits.silenceMs);
        // Adds what waits in the reply to what is already kept, and checks before reading, so the
        // body never grows past the limit.
        if (answer.body.size() + reply->bytesAvailable() > m_limits.maxAnswerBytes)
            tooLarge();
        else
            answer.body += reply->readAll();
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [&] { silence.start(m_limits.silenceMs); });
    // The first certificate of the chain is the server's own. ignoreSslErrors works only if called
    // before this handler returns, so the question to the user cannot be asked here; the
    // fingerprint travels in the error instead.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError>& errors) {
        const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
        const QByteArray fingerprint = chain.isEmpty() ? QByteArray() : certificateFingerprint(chain.first());
        if (!fingerprint.isEmpty() && m_trusted.contains(fingerprint)) {
            reply->ignoreSslErrors(errors);
            return;
        }
        fail(SyncError(SyncError::Kind::Untrusted,
                       QStringLiteral("The certificate of %1 is not trusted (%2). Its SHA-256 fingerprint is %3.")
                           .arg(hostText(url), errors.isEmpty() ? QString() : errors.first().errorString(), fingerprintText(fingerprint)),
                       fingerprint));
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    silence.start(m_limits.silenceMs);
    cancelPoll.start(CancelPollMs);
    // A reply that has already finished sends no second signal to quit the loop, so waiting for it
    // would not end.
    if (!reply->isFinished())
        loop.exec();

    // Comes before the status: an aborted reply may already have one from its headers, though its
    // body is incomplete.
    if (failure)
        throw *failure;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP answer at all, as when the name does not resolve or the connection
    // is refused. A 404 has one and goes back to the caller.
    if (!status.isValid()) {
        throw SyncError(SyncError::Kind::Offline,
                        QStringLiteral("Could not reach the server %1: %2").arg(hostText(url), reply->errorString()));
    }
    // Data may still wait in the reply after its last readyRead, so the limit is checked once
    // more. No failure is set at this point, so tooLarge sets the one thrown next.
    if (answer.body.size() + reply->bytesAvailable() > m_limits.maxAnswerBytes) {
        tooLarge();
        throw *failure;
    }
    answer.body += reply->readAll();
    answer.status = status.toInt();
    answer.etag = reply->rawHeader("ETag");
    // Location is kept as sent, perhaps relative; send resolves it for a redirect. Without it,
    // this is the address just asked.
    answer.url = reply->hasRawHeader("Location") ? QUrl::fromEncoded(reply->rawHeader("Location")) : url;
    if (answer.status == 401)
        throw SyncError(SyncError::Kind::Refused,
                        QStringLiteral("The server %1 refused the user name or the password.").arg(hostText(url)));
    return answer;
}

} // namespace tolmeca
