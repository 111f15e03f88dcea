/*
 * Collects each request from its socket until header and body are complete, passes it to the
 * answer function and writes the result back unchanged. It all runs from signals, so the thread
 * that made the server must run its event loop while a client waits. The handlers hold `this`, so
 * the object must stay where it was built.
 */
#include "FakeDavServer.h"

#include <QSslServer>
#include <QTcpSocket>

namespace tolmeca {

FakeDavServer::FakeDavServer(std::function<QByteArray(const QByteArray& request)> answer, const QSslConfiguration& tls)
    : m_answer(std::move(answer)), m_tls(!tls.isNull())
{
    if (m_tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(tls);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("the fake server found no port");
    // With TLS a socket joins the pending queue only once its handshake is done, so both kinds of
    // server can share this handler.
    QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(), [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request may arrive in pieces; what has come so far is kept on the socket
                // itself, separate for each connection.
                QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                socket->setProperty("request", request);
                const qsizetype headerEnd = request.indexOf("\r\n\r\n");
                if (headerEnd < 0)
                    return;
                qsizetype length = 0;
                for (const QByteArray& line : request.left(headerEnd).split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                // The 4 is the blank line's "\r\n\r\n": with the header ending at 40 and a length
                // of 5, the answer waits for 49 bytes. Without a Content-Length the body counts as
                // empty.
                if (request.size() < headerEnd + 4 + length)
                    return;
                ++m_requests;
                const QByteArray reply = m_answer(request);
                if (reply.isEmpty())
                    return;
                socket->write(reply);
                // Closes only after the written bytes have gone out.
                socket->disconnectFromHost();
            });
        }
    });
}

QUrl FakeDavServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_server->serverPort()).arg(path));
}

QByteArray FakeDavServer::response(const QByteArray& status, const QByteArray& body, const QByteArray& extraHeaders)
{
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders
           + "\r\n" + body;
}

} // namespace tolmeca
