#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <memory>

namespace tolmeca {

// A loopback HTTP server that answers every request with what `answer`
// returns for it, raw, and closes the connection; an empty answer keeps the
// client waiting. For what no real server can be made to do.
class FakeDavServer
{
public:
    // With a configuration, the server speaks HTTPS with its certificate.
    explicit FakeDavServer(std::function<QByteArray(const QByteArray& request)> answer, const QSslConfiguration& tls = {});

    QUrl url(const QString& path = QStringLiteral("/")) const;
    int requests() const { return m_requests; }

    // A whole response with the given status line and body.
    static QByteArray response(const QByteArray& status, const QByteArray& body = {}, const QByteArray& extraHeaders = {});

private:
    std::function<QByteArray(const QByteArray&)> m_answer;
    bool m_tls = false;
    std::unique_ptr<QTcpServer> m_server;
    int m_requests = 0;
};

} // namespace tolmeca
