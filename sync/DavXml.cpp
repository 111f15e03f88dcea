/*
 * Reads WebDAV multistatus answers into plain structs and writes the XML bodies of the requests
 * that ask for them. Parsing goes down one level per function, from parseMultistatus through
 * readResponse and readPropstat to readProperties, all moving the same stream reader forward. Each
 * of them starts on its element's start tag and must leave the reader on the matching end tag, or
 * the caller's loop loses its place. The request bodies share one helper that sets up the document
 * and its namespaces.
 */
#include "DavXml.h"

#include "SyncError.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace tolmeca {

namespace {

// Namespace names are identifiers compared as text, closing slash or colon included; nothing is
// fetched from them.
const QString Dav = QStringLiteral("DAV:");
const QString CalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
const QString CalendarServer = QStringLiteral("http://calendarserver.org/ns/");

bool is(const QXmlStreamReader& reader, const QString& ns, QStringView name)
{
    // Compares the namespace and the local name, not the prefix, which each server chooses for
    // itself: "D:href" and "d:href" are the same element if both prefixes stand for "DAV:".
    return reader.namespaceUri() == ns && reader.name() == name;
}

// The text of the DAV:href inside the current element.
QString hrefIn(QXmlStreamReader& reader)
{
    // If there are several, the last one wins; with none the result is empty.
    QString href;
    while (reader.readNextStartElement()) {
        if (is(reader, Dav, u"href"))
            href = reader.readElementText().trimmed();
        else
            reader.skipCurrentElement();
    }
    return href;
}

void readProperties(QXmlStreamReader& reader, DavResource& into)
{
    // Each branch has to consume its child element whole, by reading its text, looping to its end
    // or skipping it. A new property needs the same care.
    while (reader.readNextStartElement()) {
        if (is(reader, Dav, u"resourcetype")) {
            while (reader.readNextStartElement()) {
                // A calendar lists both types as siblings in either order, so each child may only
                // add a flag and not clear one set before.
                into.isCollection |= is(reader, Dav, u"collection");
                into.isCalendar |= is(reader, CalDav, u"calendar");
                reader.skipCurrentElement();
            }
        } else if (is(reader, CalDav, u"supported-calendar-component-set")) {
            while (reader.readNextStartElement()) {
                // Upper case, because the check for "VEVENT" in discovery is an exact comparison.
                if (is(reader, CalDav, u"comp"))
                    into.components << reader.attributes().value(QStringLiteral("name")).toString().toUpper();
                reader.skipCurrentElement();
            }
        } else if (is(reader, Dav, u"current-user-principal")) {
            into.principal = hrefIn(reader);
        } else if (is(reader, CalDav, u"calendar-home-set")) {
            into.home = hrefIn(reader);
        } else if (is(reader, Dav, u"displayname")) {
            // By default readElementText raises an error on a child element, which would fail the
            // whole answer; a name with markup inside gives its text instead.
            into.displayName = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (is(reader, Dav, u"getetag")) {
            into.etag = reader.readElementText().trimmed();
        } else if (is(reader, CalendarServer, u"getctag")) {
            into.ctag = reader.readElementText().trimmed();
        } else if (is(reader, Dav, u"sync-token")) {
            into.syncToken = reader.readElementText().trimmed();
        } else if (is(reader, CalDav, u"calendar-data")) {
            // Left untrimmed, unlike the other texts, so the calendar object stays as the server
            // sent it.
            into.calendarData = reader.readElementText();
        } else {
            reader.skipCurrentElement();
        }
    }
}

void readPropstat(QXmlStreamReader& reader, DavResource& into)
{
    // The status may come after the properties it applies to, so they are gathered apart and
    // merged only once it is known. Without a status they count as found.
    DavResource found;
    int status = 200;
    while (reader.readNextStartElement()) {
        if (is(reader, Dav, u"prop"))
            readProperties(reader, found);
        else if (is(reader, Dav, u"status"))
            status = statusOfLine(reader.readElementText());
        else
            reader.skipCurrentElement();
    }
    // A server lists the properties it lacks in a propstat of their own, usually with 404 and
    // empty elements; these must not count as values.
    if (status < 200 || status >= 300)
        return;
    into.isCollection |= found.isCollection;
    into.isCalendar |= found.isCalendar;
    into.components += found.components;
    // A response can hold several good propstats, so an empty text does not wipe out one that an
    // earlier propstat gave.
    for (auto field : {&DavResource::displayName, &DavResource::etag, &DavResource::ctag, &DavResource::syncToken,
                       &DavResource::principal, &DavResource::home, &DavResource::calendarData}) {
        if (!(found.*field).isEmpty())
            into.*field = found.*field;
    }
}

DavResource readResponse(QXmlStreamReader& reader)
{
    DavResource resource;
    while (reader.readNextStartElement()) {
        // A response has either propstats or a status of its own. In a sync-collection answer, a
        // 404 here, outside any propstat, marks a member that was removed.
        if (is(reader, Dav, u"href"))
            resource.href = reader.readElementText().trimmed();
        else if (is(reader, Dav, u"status"))
            resource.status = statusOfLine(reader.readElementText());
        else if (is(reader, Dav, u"propstat"))
            readPropstat(reader, resource);
        else
            reader.skipCurrentElement();
    }
    return resource;
}

SyncError notMultistatus(const QString& why)
{
    return SyncError(SyncError::Kind::Protocol, QStringLiteral("The server's answer is not a calendar server's: %1.").arg(why));
}

} // namespace

int statusOfLine(const QString& line)
{
    // "HTTP/1.1 404 Not Found" gives 404. A line with fewer than two words, or a second word that
    // is no number, gives 0, which readPropstat treats as a failure.
    const QStringList words = line.simplified().split(u' ');
    return words.size() >= 2 ? words[1].toInt() : 0;
}

Multistatus parseMultistatus(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    // Before the root element, so a DOCTYPE is seen before anything it declares is used.
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
        // Entities of a document's own can only be declared in a DOCTYPE, so refusing it means
        // none are expanded.
        if (reader.tokenType() == QXmlStreamReader::DTD)
            throw notMultistatus(QStringLiteral("it declares a document type, which Tolmeca does not read"));
    }
    // Checked before the root element's name, so broken XML is reported with its line and not as a
    // missing multistatus.
    if (reader.hasError())
        throw notMultistatus(QStringLiteral("the XML is malformed at line %1 (%2)").arg(reader.lineNumber()).arg(reader.errorString()));
    if (reader.tokenType() != QXmlStreamReader::StartElement || !is(reader, Dav, u"multistatus"))
        throw notMultistatus(QStringLiteral("it holds no multistatus"));

    Multistatus result;
    while (reader.readNextStartElement()) {
        if (is(reader, Dav, u"response"))
            result.resources.push_back(readResponse(reader));
        else if (is(reader, Dav, u"sync-token"))
            result.syncToken = reader.readElementText().trimmed();
        else
            reader.skipCurrentElement();
    }
    // The loop above ends in the same way at the root's end tag and at an error. Reading on to the
    // end brings out an error there or after the root, so a truncated answer is refused instead of
    // passing for a shorter list of resources.
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
    if (reader.hasError())
        throw notMultistatus(QStringLiteral("the XML is malformed at line %1 (%2)").arg(reader.lineNumber()).arg(reader.errorString()));
    return result;
}

namespace {

// `body` writes exactly one root element. The namespaces are declared before it is open, so the
// writer puts them on that element and the prefixes D, C and CS hold throughout.
template <typename Body>
QByteArray document(Body&& body)
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartDocument();
    writer.writeNamespace(Dav, QStringLiteral("D"));
    writer.writeNamespace(CalDav, QStringLiteral("C"));
    writer.writeNamespace(CalendarServer, QStringLiteral("CS"));
    body(writer);
    writer.writeEndDocument();
    return out;
}

} // namespace

QByteArray propfindBody(const QStringList& davProperties, const QStringList& caldavProperties, const QStringList& calendarServerProperties)
{
    return document([&](QXmlStreamWriter& w) {
        w.writeStartElement(Dav, QStringLiteral("propfind"));
        w.writeStartElement(Dav, QStringLiteral("prop"));
        // Each name becomes an empty element in its list's namespace: "getetag" among the DAV
        // properties is written as D:getetag. A name in the wrong list asks for a different
        // property.
        for (const QString& p : davProperties)
            w.writeEmptyElement(Dav, p);
        for (const QString& p : caldavProperties)
            w.writeEmptyElement(CalDav, p);
        for (const QString& p : calendarServerProperties)
            w.writeEmptyElement(CalendarServer, p);
        w.writeEndElement();
        w.writeEndElement();
    });
}

QByteArray syncCollectionBody(const QString& token)
{
    return document([&](QXmlStreamWriter& w) {
        w.writeStartElement(Dav, QStringLiteral("sync-collection"));
        // An empty token still writes the element, which is how the protocol asks for a first,
        // full listing.
        w.writeTextElement(Dav, QStringLiteral("sync-token"), token);
        // Level 1 covers the collection's direct members only.
        w.writeTextElement(Dav, QStringLiteral("sync-level"), QStringLiteral("1"));
        w.writeStartElement(Dav, QStringLiteral("prop"));
        w.writeEmptyElement(Dav, QStringLiteral("getetag"));
        w.writeEndElement();
        w.writeEndElement();
    });
}

QByteArray multigetBody(const QStringList& encodedHrefs)
{
    return document([&](QXmlStreamWriter& w) {
        w.writeStartElement(CalDav, QStringLiteral("calendar-multiget"));
        w.writeStartElement(Dav, QStringLiteral("prop"));
        w.writeEmptyElement(Dav, QStringLiteral("getetag"));
        w.writeEmptyElement(CalDav, QStringLiteral("calendar-data"));
        w.writeEndElement();
        // The hrefs must arrive percent-encoded; the writer escapes only what XML needs, such as
        // an ampersand.
        for (const QString& href : encodedHrefs)
            w.writeTextElement(Dav, QStringLiteral("href"), href);
        w.writeEndElement();
    });
}

} // namespace tolmeca
