#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace tolmeca {

// What one <response> of a multistatus says about one resource. Only
// properties the server answered with a 2xx status are filled in.
struct DavResource
{
    QString href;       // as sent, percent-encoded
    int status = 200;   // the response's own status, when it has one (404: removed)
    bool isCollection = false;
    bool isCalendar = false;
    QStringList components; // supported-calendar-component-set; empty: not said
    QString displayName;
    QString etag;
    QString ctag;
    QString syncToken;
    QString principal;  // current-user-principal href
    QString home;       // calendar-home-set href
    QString calendarData;
};

struct Multistatus
{
    std::vector<DavResource> resources;
    QString syncToken; // of a sync-collection report
};

// Reads a WebDAV multistatus. Refuses, with a SyncError, anything that is
// not one: malformed XML, another root, and any document type declaration,
// so that no entity of any kind is ever expanded.
Multistatus parseMultistatus(const QByteArray& xml);

// The request bodies the sync sends.
QByteArray propfindBody(const QStringList& davProperties, const QStringList& caldavProperties, const QStringList& calendarServerProperties);
QByteArray syncCollectionBody(const QString& token);
QByteArray multigetBody(const QStringList& encodedHrefs);

// The status code of an HTTP status line such as "HTTP/1.1 404 Not Found".
int statusOfLine(const QString& line);

} // namespace tolmeca
