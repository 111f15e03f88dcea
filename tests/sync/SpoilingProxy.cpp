/*
 * Relays HTTP messages between a sync under test and a real server, and lets a test answer a
 * request itself or change the answer on its way back. Each request takes the same path: refusal
 * first, then forwarding over a new socket, then spoiling. Messages are whole byte arrays, and the
 * static helpers cut them at the blank line between header and body.
 */
#include "SpoilingProxy.h"

#include <QRegularExpression>
#include <QTcpSocket>

namespace tolmeca {

namespace {

constexpr int WaitMs = 30000;

qsizetype headerEnd(const QByteArray& message)
{
    return message.indexOf("\r\n\r\n");
}

} // namespace

// m_front is declared last in the class, so the members this lambda reads are built before the
// server and destroyed after it.
SpoilingProxy::SpoilingProxy(const QUrl& server)
    : m_server(server), m_front([this](const QByteArray& request) {
          if (const QByteArray refusal = m_refuse ? m_refuse(request) : QByteArray(); !refusal.isEmpty())
              return refusal;
          const QByteArray answer = forward(request);
          return m_spoil ? m_spoil(request, answer) : answer;
      })
{
}

QUrl SpoilingProxy::url(const QUrl& onServer) const
{
    QUrl url = onServer;
    url.setPort(m_front.url().port());
    return url;
}

QByteArray SpoilingProxy::methodOf(const QByteArray& request)
{
    return request.left(request.indexOf(' '));
}

QByteArray SpoilingProxy::bodyOf(const QByteArray& message)
{
    return message.mid(headerEnd(message) + 4);
}

QByteArray SpoilingProxy::withoutHeader(const QByteArray& answer, const QByteArray& name)
{
    // Splitting at \n leaves the \r on the lines, so joining with \n restores the line ends; the
    // last line gets its own from the part appended.
    QList<QByteArray> lines = answer.left(headerEnd(answer)).split('\n');
    lines.removeIf([&](const QByteArray& line) { return line.toLower().startsWith(name.toLower() + ':'); });
    return lines.join('\n') + answer.mid(headerEnd(answer));
}

QByteArray SpoilingProxy::withResponse(const QByteArray& answer, const QByteArray& itemName, const QByteArray& response)
{
    QString body = QString::fromUtf8(bodyOf(answer));
    // The \1 asks for the same prefix on the closing tag as on the opening one, and \b keeps
    // <responsedescription> from matching.
    static const QRegularExpression element(QStringLiteral("<((?:\\w+:)?)response\\b.*?</\\1response>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    for (auto it = element.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured().contains(QString::fromUtf8(itemName))) {
            body.replace(match.capturedStart(), match.capturedLength(), QString::fromUtf8(response));
            break;
        }
    }
    // Cuts "HTTP/1.1 " off, so "HTTP/1.1 207 Multi-Status" gives "207 Multi-Status".
    const QByteArray status = answer.left(answer.indexOf("\r\n")).mid(9);
    return FakeDavServer::response(status, body.toUtf8(), "Content-Type: application/xml; charset=utf-8\r\n");
}

QByteArray SpoilingProxy::forward(const QByteArray& request) const
{
    QTcpSocket socket;
    socket.connectToHost(m_server.host(), quint16(m_server.port()));
    if (!socket.waitForConnected(WaitMs))
        return {};
    // One request per connection, so that the answer ends where the connection does.
    // Plain answers, so that a spoiler can read them.
    const QByteArray passed = withoutHeader(withoutHeader(request, "Connection"), "Accept-Encoding");
    socket.write(passed.left(headerEnd(passed)) + "\r\nConnection: close" + passed.mid(headerEnd(passed)));
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(WaitMs))
        answer += socket.readAll();
    // The wait also ends when the server closes, so this last read takes what arrived together
    // with the close.
    return answer + socket.readAll();
}

} // namespace tolmeca
