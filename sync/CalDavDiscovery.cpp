/*
 * Walks from the address the user gave to one calendar of events, by PROPFIND requests that each
 * depend on the last answer. It stops early when the address is itself such a calendar; otherwise
 * it looks for the calendar home, by way of the principal if need be, and lists what the home
 * holds. The address an answer came from is carried along with it, since the hrefs inside may be
 * relative to it.
 */
#include "CalDavDiscovery.h"

#include "DavClient.h"
#include "DavXml.h"
#include "SyncError.h"

namespace tolmeca {

namespace {

// The closing slash matters to QUrl::resolved: "a.ics" against "/cal/work" gives "/cal/a.ics", but
// against "/cal/work/" it gives "/cal/work/a.ics".
QUrl asCollection(QUrl url)
{
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    return url;
}

QString lastSegment(const QUrl& url)
{
    const QStringList parts = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

bool holdsEvents(const DavResource& resource)
{
    // A server may leave out the component set; the empty list then counts as taking events.
    return resource.isCalendar && (resource.components.isEmpty() || resource.components.contains(QStringLiteral("VEVENT")));
}

Multistatus propfind(DavClient& client, const QUrl& url, int depth, HttpAnswer* answerOut = nullptr)
{
    const QByteArray body = propfindBody({QStringLiteral("resourcetype"), QStringLiteral("displayname"), QStringLiteral("current-user-principal")},
                                         {QStringLiteral("calendar-home-set"), QStringLiteral("supported-calendar-component-set")}, {});
    HttpAnswer answer = client.send("PROPFIND", url, body,
                                    {{"Depth", QByteArray::number(depth)}, {"Content-Type", "application/xml; charset=utf-8"}});
    // Filled before the status is looked at, so the caller can tell a refusal from an empty
    // multistatus: both return no resources.
    if (answerOut)
        *answerOut = answer;
    if (answer.status != 207)
        return {};
    return parseMultistatus(answer.body);
}

// The resource the answer says is `url` itself (the first one, for servers
// that spell the address differently).
const DavResource* self(const Multistatus& status, const QUrl& url)
{
    for (const DavResource& r : status.resources) {
        // An href may be a full address or a bare path, so it is resolved first and only the paths
        // are compared.
        if (url.resolved(QUrl(r.href)).path() == url.path())
            return &r;
    }
    return status.resources.empty() ? nullptr : &status.resources.front();
}

SyncError serverError(const QUrl& url, int status)
{
    return SyncError(SyncError::Kind::Server,
                     QStringLiteral("The server answered %1 for %2; it does not look like a calendar server.").arg(status).arg(url.toDisplayString()));
}

} // namespace

CalendarCollection discoverCalendar(DavClient& client, const QString& calendar)
{
    const QUrl start = client.server();
    HttpAnswer answer;
    Multistatus status = propfind(client, start, 0, &answer);
    // `here` points into `status`, so it must be looked up again after each new assignment to
    // `status`. What later steps need is copied into `home` and `principal`.
    const DavResource* here = self(status, answer.url);
    if (here && holdsEvents(*here)) {
        const QUrl url = asCollection(answer.url.resolved(QUrl(here->href)));
        return {url, here->displayName.isEmpty() ? lastSegment(url) : here->displayName};
    }

    QUrl base = answer.url;
    QString home = here ? here->home : QString();
    QString principal = here ? here->principal : QString();
    if (home.isEmpty() && principal.isEmpty()) {
        QUrl wellKnown = start;
        wellKnown.setPath(QStringLiteral("/.well-known/caldav"));
        status = propfind(client, wellKnown, 0, &answer);
        if (answer.status != 207)
            throw serverError(start, here ? 207 : answer.status);
        here = self(status, answer.url);
        base = answer.url;
        home = here ? here->home : QString();
        principal = here ? here->principal : QString();
    }
    if (home.isEmpty() && !principal.isEmpty()) {
        const QUrl principalUrl = base.resolved(QUrl(principal));
        // A failed answer needs no check of its own: it leaves `here` null and `home` empty, which
        // the next test reports.
        status = propfind(client, principalUrl, 0, &answer);
        here = self(status, answer.url);
        base = answer.url;
        home = here ? here->home : QString();
    }
    if (home.isEmpty())
        throw SyncError(SyncError::Kind::Server,
                        QStringLiteral("The server at %1 did not say where your calendars are; give the calendar's own address.")
                            .arg(start.toDisplayString()));

    const QUrl homeUrl = asCollection(base.resolved(QUrl(home)));
    // Depth 1 asks for the home and its direct members; the home itself drops out below unless it
    // is a calendar.
    status = propfind(client, homeUrl, 1, &answer);
    if (answer.status != 207)
        throw serverError(homeUrl, answer.status);
    for (const DavResource& r : status.resources) {
        if (!holdsEvents(r))
            continue;
        const QUrl url = asCollection(answer.url.resolved(QUrl(r.href)));
        const CalendarCollection found{url, r.displayName.isEmpty() ? lastSegment(url) : r.displayName};
        // Names are compared exactly, case included, and the first match in the server's order
        // wins.
        if (calendar.isEmpty() || found.name == calendar || lastSegment(url) == calendar)
            return found;
    }
    throw SyncError(SyncError::Kind::Server, calendar.isEmpty()
                                                 ? QStringLiteral("The account has no calendar for events at %1.").arg(homeUrl.toDisplayString())
                                                 : QStringLiteral("The account has no calendar named \"%1\".").arg(calendar));
}

} // namespace tolmeca
