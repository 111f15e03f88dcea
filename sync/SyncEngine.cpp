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

// A server's href, resolved against the address of its answer, with its
// escapes kept: decoded, "a%2Fb.ics" or "a%3Bb.ics" would name another
// resource than the one the server meant. Only where an escape stands for a
// character a path holds plainly with the same meaning (letters and the
// like, which QUrl decodes, and ':' and '@') is it read plainly, so that
// servers that write "%40" and those that write "@" name one item alike.
QString hrefPath(const QUrl& base, const QString& href)
{
    QString path = base.resolved(QUrl(href)).path(QUrl::FullyEncoded);
    return path.replace(QStringLiteral("%40"), QStringLiteral("@")).replace(QStringLiteral("%3A"), QStringLiteral(":"));
}

QUrl urlOf(const QUrl& collection, const QString& path)
{
    QUrl url = collection;
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

// An item's name as a person reads it, for messages.
QString nameOf(const QString& path)
{
    return QUrl::fromPercentEncoding(path.section(u'/', -1).toUtf8());
}

// Told however the server escapes the collection's own name.
bool isCollectionItself(const QString& path, const QString& collection)
{
    const auto bare = [](const QString& p) { return QUrl::fromPercentEncoding((p.endsWith(u'/') ? p.chopped(1) : p).toUtf8()); };
    return bare(path) == bare(collection);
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

QString taskName(const QString& description)
{
    return description.isEmpty() ? QStringLiteral("(no description)") : description;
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

// A server may cut a long list of changes short (507 on the collection) and
// go on from the token it gave with it; a list that never ends is refused.
constexpr int MaxListingPages = 1000;

struct Listing
{
    QMap<QString, QString> present; // path → etag
    QSet<QString> removed;
    bool complete = false; // lists every item, so what it lacks is gone

    // A later page of the list says what became of an item since an earlier one.
    void add(const QString& path, const QString& etag)
    {
        removed.remove(path);
        present.insert(path, etag);
    }
    void remove(const QString& path)
    {
        present.remove(path);
        removed.insert(path);
    }
};

class SyncRun
{
public:
    SyncRun(const QString& path, const SyncAccount& account, const SyncLimits& limits, const std::atomic_bool* cancelled)
        : m_state(path), m_client(account, limits, cancelled)
    {
    }

    SyncReport run(const SyncAccount& account, const std::function<void(int)>& pulled)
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
        if (pulled)
            pulled(m_report.received + m_report.removedHere);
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
            fetch(*listing);
            // An item that could not be fetched may be one the store knows
            // under another href: nothing counts as gone on that evidence.
            const bool whole = m_report.notReceived.isEmpty();
            if (listing->complete && whole) {
                for (const SyncState::Item& item : m_state.items()) {
                    if (!listing->present.contains(item.href))
                        listing->removed.insert(item.href);
                }
            }
            for (const QString& path : listing->removed)
                m_report.removedHere += m_state.takeServerRemoval(path) ? 1 : 0;
            // The next sync must list the items that did not come again.
            if (!whole)
                std::erase_if(newState, [](const auto& value) { return value.first != u"mode"; });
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
        Listing listing;
        listing.complete = token.isEmpty();
        const QString self = m_collection.path(QUrl::FullyEncoded);
        for (int page = 1;; ++page) {
            const Multistatus status = parseMultistatus(answer.body);
            bool truncated = false;
            for (const DavResource& r : status.resources) {
                const QString path = hrefPath(answer.url, r.href);
                if (isCollectionItself(path, self))
                    truncated = truncated || r.status == 507;
                else if (r.status == 404 || r.status == 410)
                    listing.remove(path);
                else
                    listing.add(path, r.etag);
            }
            if (!truncated) {
                newState.emplace_back(QStringLiteral("token"), status.syncToken);
                return listing;
            }
            if (page == MaxListingPages || status.syncToken.isEmpty() || status.syncToken == token)
                throw SyncError(SyncError::Kind::Server,
                                QStringLiteral("The server cut its list of the calendar's changes short without a way to the rest (%1).")
                                    .arg(m_collection.toDisplayString()));
            token = status.syncToken;
            answer = report(syncCollectionBody(token));
            if (answer.status != 207)
                throw refusedBy(m_collection, answer.status, QStringLiteral("for the rest of the calendar's changes"));
        }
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
        const QString self = m_collection.path(QUrl::FullyEncoded);
        for (const DavResource& r : parseMultistatus(answer.body).resources) {
            const QString path = hrefPath(answer.url, r.href);
            if (!isCollectionItself(path, self) && !r.isCollection)
                listing.add(path, r.etag);
        }
        newState.emplace_back(QStringLiteral("ctag"), ctag);
        return listing;
    }

    HttpAnswer report(const QByteArray& body)
    {
        return m_client.send("REPORT", m_collection, body, HttpHeaders{{"Depth", "1"}} + XmlHeaders);
    }

    // Fetches the items whose etag is not the one stored and takes them in.
    // Each item's own status counts: only "not found" means it is gone, and
    // one the server could not give is asked for again next time.
    void fetch(Listing& listing)
    {
        QStringList wanted;
        for (auto it = listing.present.cbegin(); it != listing.present.cend(); ++it) {
            const std::optional<SyncState::Item> item = m_state.itemAt(it.key());
            if (!item || it.value().isEmpty() || item->etag != it.value())
                wanted << it.key();
        }
        for (qsizetype from = 0; from < wanted.size(); from += MultigetBatch) {
            const QStringList hrefs = wanted.mid(from, MultigetBatch);
            const HttpAnswer answer = report(multigetBody(hrefs));
            if (answer.status != 207)
                throw refusedBy(m_collection, answer.status, QStringLiteral("for the calendar's items"));
            QSet<QString> unanswered(hrefs.cbegin(), hrefs.cend());
            for (const DavResource& r : parseMultistatus(answer.body).resources) {
                const QString path = hrefPath(answer.url, r.href);
                if (!unanswered.remove(path))
                    continue;
                if (r.status == 404 || r.status == 410)
                    listing.remove(path);
                else if (r.status < 200 || r.status >= 300)
                    notReceived(path, QStringLiteral("the server answered %1").arg(r.status));
                else if (r.calendarData.isEmpty())
                    notReceived(path, QStringLiteral("the server sent it without its calendar data"));
                else
                    take(path, r.etag, r.calendarData);
            }
            QStringList missing = unanswered.values();
            missing.sort();
            for (const QString& path : missing)
                notReceived(path, QStringLiteral("the server did not answer for it"));
        }
    }

    void notReceived(const QString& path, const QString& why)
    {
        m_report.notReceived << QStringLiteral("%1: %2").arg(nameOf(path), why);
    }

    // Returns whether the server's version was taken.
    bool take(const QString& path, const QString& etag, const QString& text)
    {
        TaskRecord server;
        try {
            server = readTask(text);
        } catch (const StoreError& error) {
            if (text.contains(QLatin1String("BEGIN:VEVENT"), Qt::CaseInsensitive))
                m_report.unusable << QStringLiteral("%1: %2").arg(nameOf(path), error.message());
            else
                ++m_report.unreadable;
            return false;
        }
        const SyncState::Taken taken = m_state.takeServerVersion(path, etag, server);
        m_report.conflicts += taken == SyncState::Taken::Conflicted ? 1 : 0;
        m_report.merged += taken == SyncState::Taken::Merged ? 1 : 0;
        ++m_report.received;
        return true;
    }

    void push()
    {
        for (int pass = 0; pass < PushPasses; ++pass) {
            bool sentAny = false;
            for (const SyncState::Change& change : m_state.changes()) {
                if (m_notSent.contains(change.uid))
                    continue;
                send(change);
                sentAny = true;
            }
            if (!sentAny)
                return;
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
            // Without the server's ETag a removal could not be made on
            // condition either.
            if (item->etag.isEmpty()) {
                takeCurrent(item->href, change, nameOf(item->href));
                return;
            }
            const HttpAnswer answer = m_client.send("DELETE", urlOf(m_collection, item->href), {}, ifMatch(item->etag));
            if (answer.ok() || answer.status == 404 || answer.status == 410) {
                m_state.markRemovedThere(change);
                ++m_report.removedThere;
            } else if (answer.status == 412) {
                takeCurrent(item->href, change, nameOf(item->href));
            } else {
                notSent(change.uid, nameOf(item->href), answer.status, QStringLiteral("to remove a task"));
            }
            return;
        }

        const QString name = readTask(*text).description;
        // Without the server's ETag a write could not be made on condition,
        // so the server's version is asked for first.
        if (item && item->etag.isEmpty()) {
            takeCurrent(item->href, change, name);
            return;
        }
        const QString path = item ? item->href : m_collection.path(QUrl::FullyEncoded) + newItemName(change.uid);
        HttpHeaders headers = item ? ifMatch(item->etag) : HttpHeaders{{"If-None-Match", "*"}};
        headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "text/calendar; charset=utf-8"));
        const HttpAnswer answer = m_client.send("PUT", urlOf(m_collection, path), text->toUtf8(), headers);
        if (answer.ok()) {
            if (answer.etag.isEmpty())
                confirmSent(change, path, *text);
            else
                m_state.markSent(change, path, QString::fromUtf8(answer.etag), *text);
            ++m_report.sent;
        } else if (answer.status == 412) {
            takeCurrent(path, change, name);
        } else if (answer.status == 404 && item) {
            m_state.forget(change.uid);
        } else {
            notSent(change.uid, name, answer.status, QStringLiteral("to store a task"));
        }
    }

    // A server that stored a task without telling its ETag may have changed
    // what it stored: its own version, read back, becomes the stored one.
    void confirmSent(const SyncState::Change& change, const QString& path, const QString& sent)
    {
        const HttpAnswer answer = m_client.send("GET", urlOf(m_collection, path));
        std::optional<TaskRecord> server;
        if (answer.ok() && !answer.etag.isEmpty()) {
            try {
                server = readTask(QString::fromUtf8(answer.body));
            } catch (const StoreError&) {
            }
        }
        m_state.markSent(change, path, server ? QString::fromUtf8(answer.etag) : QString(), sent, server ? &*server : nullptr);
    }

    // A refusal of one task is counted and the sync goes on with the rest;
    // a server in trouble stops the sync.
    void notSent(const QString& uid, const QString& name, int status, const QString& what)
    {
        if (status >= 500)
            throw refusedBy(m_collection, status, what);
        m_notSent.insert(uid);
        m_report.notSent << QStringLiteral("%1: the server answered %2").arg(taskName(name)).arg(status);
    }

    static HttpHeaders ifMatch(const QString& etag)
    {
        if (etag.isEmpty())
            return {};
        return {{"If-Match", etag.toUtf8()}};
    }

    // The server holds another version than the one a change was based on:
    // its version wins, and the local one stays as a conflicted copy.
    void takeCurrent(const QString& path, const SyncState::Change& change, const QString& name)
    {
        const HttpAnswer answer = m_client.send("GET", urlOf(m_collection, path));
        if (answer.status == 404 || answer.status == 410) {
            if (const std::optional<SyncState::Item> item = m_state.itemAt(path))
                m_state.forget(item->uid);
            return;
        }
        if (!answer.ok()) {
            notSent(change.uid, name, answer.status, QStringLiteral("for a task"));
            return;
        }
        if (answer.etag.isEmpty() || !take(path, QString::fromUtf8(answer.etag), QString::fromUtf8(answer.body))) {
            m_notSent.insert(change.uid);
            m_report.notSent << QStringLiteral("%1: the server holds another version of it that cannot be read")
                                    .arg(taskName(name));
        }
    }

    SyncState m_state;
    DavClient m_client;
    QUrl m_collection;
    SyncReport m_report;
    QSet<QString> m_notSent; // uids tried once in this sync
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
    return run.run(m_account, m_pulled);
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
