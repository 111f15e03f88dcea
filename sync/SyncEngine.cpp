#include "SyncEngine.h"

#include "DavClient.h"
#include "DavXml.h"
#include "StoreError.h"
#include "SyncError.h"
#include "SyncState.h"
#include "TaskMapping.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

namespace tolmeca {

namespace {

// Small enough that one answer stays far below the size limit, large enough
// that a thousand tasks take ten requests.
constexpr int MultigetBatch = 100;
// A conflict adds a copy to send; each pass sends what the last one left.
constexpr int PushPasses = 3;

const HttpHeaders XmlHeaders = {{"Content-Type", "application/xml; charset=utf-8"}};

QString decodedPath(const QUrl& base, const QString& href)
{
    return base.resolved(QUrl(href)).path(QUrl::FullyDecoded);
}

QUrl urlOf(const QUrl& collection, const QString& path)
{
    QUrl url = collection;
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

// Other clients' names are kept as they are; ours is the UID where it is
// plain enough for any server's paths.
QString newItemName(const QString& uid)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9@._-]{1,200}$"));
    if (plain.match(uid).hasMatch())
        return uid + QStringLiteral(".ics");
    return QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha1).toHex()) + QStringLiteral(".ics");
}

SyncError refusedBy(const QUrl& url, int status, const QString& what)
{
    return SyncError(SyncError::Kind::Server, QStringLiteral("The server answered %1 when asked %2 (%3).").arg(status).arg(what, url.toDisplayString()));
}

QString accountIdentity(const SyncAccount& account)
{
    return account.server.adjusted(QUrl::RemoveUserInfo | QUrl::StripTrailingSlash).toString() + u'\n' + account.user + u'\n'
           + account.calendar;
}

struct Listing
{
    std::vector<std::pair<QString, QString>> present; // path, etag
    QStringList removed;
    bool complete = false; // lists every item, so what it lacks is gone
};

class SyncRun
{
public:
    SyncRun(const QString& path, const SyncAccount& account, const SyncLimits& limits, const std::atomic_bool* cancelled)
        : m_state(path), m_client(account, limits, cancelled)
    {
    }

    SyncReport run(const SyncAccount& account)
    {
        const QString identity = accountIdentity(account);
        if (m_state.value(QStringLiteral("account")) != identity)
            m_state.startOver({{QStringLiteral("account"), identity}});
        m_collection = QUrl(m_state.value(QStringLiteral("collection")));
        if (m_collection.isEmpty()) {
            const CalendarCollection found = discoverCalendar(m_client, account.calendar);
            m_state.setValues({{QStringLiteral("collection"), found.url.toString()}, {QStringLiteral("name"), found.name}});
            m_collection = found.url;
        }
        m_report.calendarName = m_state.value(QStringLiteral("name"));
        pull();
        push();
        m_report.waiting = m_state.changeCount();
        return m_report;
    }

private:
    void pull()
    {
        QString mode = m_state.value(QStringLiteral("mode"));
        std::optional<Listing> listing;
        std::vector<std::pair<QString, QString>> newState;
        if (mode != u"ctag") {
            listing = changesSinceToken(newState);
            if (listing)
                mode = QStringLiteral("sync");
            else if (mode.isEmpty() && (m_lastStatus < 500 || m_lastStatus == 501))
                mode = QStringLiteral("ctag");
            else
                throw refusedBy(m_collection, m_lastStatus, QStringLiteral("for the changes of the calendar"));
        }
        if (mode == u"ctag")
            listing = changesByEtag(newState);
        newState.emplace_back(QStringLiteral("mode"), mode);
        if (listing) {
            if (listing->complete) {
                QSet<QString> present;
                for (const auto& [path, etag] : listing->present)
                    present.insert(path);
                for (const SyncState::Item& item : m_state.items()) {
                    if (!present.contains(item.href))
                        listing->removed << item.href;
                }
            }
            fetch(*listing);
            for (const QString& path : listing->removed)
                m_report.removedHere += m_state.takeServerRemoval(path) ? 1 : 0;
        }
        m_state.setValues(newState);
    }

    // What changed since the stored token; nullopt when the server does not
    // keep tokens. A token the server no longer knows starts from scratch.
    std::optional<Listing> changesSinceToken(std::vector<std::pair<QString, QString>>& newState)
    {
        QString token = m_state.value(QStringLiteral("token"));
        HttpAnswer answer = report(syncCollectionBody(token));
        if (!token.isEmpty() && (answer.status == 403 || answer.status == 409 || answer.status == 412)) {
            token.clear();
            answer = report(syncCollectionBody(token));
        }
        m_lastStatus = answer.status;
        if (answer.status != 207)
            return std::nullopt;
        const Multistatus status = parseMultistatus(answer.body);
        Listing listing;
        listing.complete = token.isEmpty();
        const QString self = m_collection.path(QUrl::FullyDecoded);
        for (const DavResource& r : status.resources) {
            const QString path = decodedPath(answer.url, r.href);
            if (path == self)
                continue;
            if (r.status == 404 || r.status == 410)
                listing.removed << path;
            else
                listing.present.emplace_back(path, r.etag);
        }
        newState.emplace_back(QStringLiteral("token"), status.syncToken);
        return listing;
    }

    // For servers without sync tokens: nothing when the collection's ctag
    // is the stored one, else every item's etag.
    std::optional<Listing> changesByEtag(std::vector<std::pair<QString, QString>>& newState)
    {
        HttpAnswer answer = m_client.send("PROPFIND", m_collection, propfindBody({}, {}, {QStringLiteral("getctag")}),
                                          HttpHeaders{{"Depth", "0"}} + XmlHeaders);
        if (answer.status != 207)
            throw refusedBy(m_collection, answer.status, QStringLiteral("about the calendar"));
        const Multistatus collection = parseMultistatus(answer.body);
        const QString ctag = collection.resources.empty() ? QString() : collection.resources.front().ctag;
        if (!ctag.isEmpty() && ctag == m_state.value(QStringLiteral("ctag")))
            return std::nullopt;

        answer = m_client.send("PROPFIND", m_collection, propfindBody({QStringLiteral("getetag"), QStringLiteral("resourcetype")}, {}, {}),
                               HttpHeaders{{"Depth", "1"}} + XmlHeaders);
        if (answer.status != 207)
            throw refusedBy(m_collection, answer.status, QStringLiteral("for the items of the calendar"));
        Listing listing;
        listing.complete = true;
        const QString self = m_collection.path(QUrl::FullyDecoded);
        for (const DavResource& r : parseMultistatus(answer.body).resources) {
            const QString path = decodedPath(answer.url, r.href);
            if (path != self && !r.isCollection)
                listing.present.emplace_back(path, r.etag);
        }
        newState.emplace_back(QStringLiteral("ctag"), ctag);
        return listing;
    }

    HttpAnswer report(const QByteArray& body)
    {
        return m_client.send("REPORT", m_collection, body, HttpHeaders{{"Depth", "1"}} + XmlHeaders);
    }

    // Fetches the items whose etag is not the one stored and takes them in.
    void fetch(Listing& listing)
    {
        QStringList wanted;
        for (const auto& [path, etag] : listing.present) {
            const std::optional<SyncState::Item> item = m_state.itemAt(path);
            if (!item || etag.isEmpty() || item->etag != etag)
                wanted << path;
        }
        for (qsizetype from = 0; from < wanted.size(); from += MultigetBatch) {
            QStringList hrefs;
            for (const QString& path : wanted.mid(from, MultigetBatch))
                hrefs << urlOf(m_collection, path).path(QUrl::FullyEncoded);
            const HttpAnswer answer = report(multigetBody(hrefs));
            if (answer.status != 207)
                throw refusedBy(m_collection, answer.status, QStringLiteral("for the calendar's items"));
            for (const DavResource& r : parseMultistatus(answer.body).resources) {
                const QString path = decodedPath(answer.url, r.href);
                if (r.status == 404 || r.status == 410 || r.calendarData.isEmpty())
                    listing.removed << path;
                else
                    take(path, r.etag, r.calendarData);
            }
        }
    }

    void take(const QString& path, const QString& etag, const QString& text)
    {
        TaskRecord server;
        try {
            server = readTask(text);
        } catch (const StoreError& error) {
            if (text.contains(QLatin1String("BEGIN:VEVENT"), Qt::CaseInsensitive))
                m_report.unusable << QStringLiteral("%1: %2").arg(path.section(u'/', -1), error.message());
            else
                ++m_report.unreadable;
            return;
        }
        m_report.conflicts += m_state.takeServerVersion(path, etag, server) ? 1 : 0;
        ++m_report.received;
    }

    void push()
    {
        for (int pass = 0; pass < PushPasses; ++pass) {
            const std::vector<SyncState::Change> changes = m_state.changes();
            if (changes.empty())
                return;
            for (const SyncState::Change& change : changes)
                send(change);
        }
    }

    void send(const SyncState::Change& change)
    {
        const std::optional<QString> text = m_state.taskText(change.uid);
        const std::optional<SyncState::Item> item = m_state.itemOf(change.uid);
        if (!text) {
            if (!item) {
                m_state.dropChange(change);
                return;
            }
            const HttpAnswer answer = m_client.send("DELETE", urlOf(m_collection, item->href), {}, ifMatch(item->etag));
            if (answer.ok() || answer.status == 404 || answer.status == 410) {
                m_state.markRemovedThere(change);
                ++m_report.removedThere;
            } else if (answer.status == 412) {
                takeCurrent(item->href);
            } else {
                throw refusedBy(m_collection, answer.status, QStringLiteral("to remove a task"));
            }
            return;
        }

        const QString path = item ? item->href : m_collection.path(QUrl::FullyDecoded) + newItemName(change.uid);
        HttpHeaders headers = item ? ifMatch(item->etag) : HttpHeaders{{"If-None-Match", "*"}};
        headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "text/calendar; charset=utf-8"));
        const HttpAnswer answer = m_client.send("PUT", urlOf(m_collection, path), text->toUtf8(), headers);
        if (answer.ok()) {
            m_state.markSent(change, path, QString::fromUtf8(answer.etag));
            ++m_report.sent;
        } else if (answer.status == 412) {
            takeCurrent(path);
        } else if (answer.status == 404 && item) {
            m_state.forget(change.uid);
        } else {
            throw refusedBy(m_collection, answer.status, QStringLiteral("to store a task"));
        }
    }

    static HttpHeaders ifMatch(const QString& etag)
    {
        if (etag.isEmpty())
            return {};
        return {{"If-Match", etag.toUtf8()}};
    }

    // The server holds another version than the one a change was based on:
    // its version wins, and the local one stays as a conflicted copy.
    void takeCurrent(const QString& path)
    {
        const HttpAnswer answer = m_client.send("GET", urlOf(m_collection, path));
        if (answer.status == 404 || answer.status == 410) {
            if (const std::optional<SyncState::Item> item = m_state.itemAt(path))
                m_state.forget(item->uid);
            return;
        }
        if (!answer.ok())
            throw refusedBy(m_collection, answer.status, QStringLiteral("for a task"));
        take(path, QString::fromUtf8(answer.etag), QString::fromUtf8(answer.body));
    }

    SyncState m_state;
    DavClient m_client;
    QUrl m_collection;
    SyncReport m_report;
    int m_lastStatus = 0;
};

} // namespace

SyncEngine::SyncEngine(const QString& calendarPath, const SyncAccount& account, const SyncLimits& limits)
    : m_path(calendarPath), m_account(account), m_limits(limits)
{
}

SyncReport SyncEngine::run()
{
    m_cancelled = false;
    SyncRun run(m_path, m_account, m_limits, &m_cancelled);
    return run.run(m_account);
}

CalendarCollection SyncEngine::testConnection(const SyncAccount& account, const SyncLimits& limits)
{
    DavClient client(account, limits);
    return discoverCalendar(client, account.calendar);
}

int waitingSyncChanges(const QString& calendarPath)
{
    return SyncState(calendarPath).changeCount();
}

} // namespace tolmeca
