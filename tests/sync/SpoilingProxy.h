#pragma once

#include "FakeDavServer.h"

#include <QByteArray>
#include <QUrl>
#include <functional>

namespace tolmeca {

// Stands between the sync and a real server on a loopback port of its own,
// passing each request on and each answer back, unless `spoil` changes the
// answer: for the answers a real server gives only on a bad day.
class SpoilingProxy
{
public:
    // Returns the answer to send back for a request, given the server's.
    using Spoil = std::function<QByteArray(const QByteArray& request, const QByteArray& answer)>;

    explicit SpoilingProxy(const QUrl& server);

    void setSpoil(Spoil spoil) { m_spoil = std::move(spoil); }
    // Answers a request itself, without passing it on, where `refuse`
    // returns an answer.
    void setRefusal(std::function<QByteArray(const QByteArray& request)> refuse) { m_refuse = std::move(refuse); }
    // The same address on the proxy's port.
    QUrl url(const QUrl& onServer) const;

    // Parts of HTTP messages, for spoilers.
    static QByteArray methodOf(const QByteArray& request);
    static QByteArray bodyOf(const QByteArray& message);
    // The answer with a header line taken out.
    static QByteArray withoutHeader(const QByteArray& answer, const QByteArray& name);
    // A multistatus answer with the <response> about the item whose name
    // holds `itemName` replaced.
    static QByteArray withResponse(const QByteArray& answer, const QByteArray& itemName, const QByteArray& response);

private:
    QByteArray forward(const QByteArray& request) const;

    QUrl m_server;
    Spoil m_spoil;
    std::function<QByteArray(const QByteArray&)> m_refuse;
    FakeDavServer m_front;
};

} // namespace tolmeca
