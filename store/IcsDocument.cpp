/*
 * Parses iCalendar text into a tree of components and writes such a tree back as text. parseIcs
 * builds the tree, parseCalendar insists on a single top component, and parseComponent wraps a
 * fragment so that it can go the same way. A property keeps only its unfolded line; name, value
 * and parameters are cut out of it on each call, so an edit to the text shows at once.
 */
#include "IcsDocument.h"

#include "IcsScanner.h"
#include "StoreError.h"

namespace tolmeca {

namespace {

void appendFolded(QString& out, const QString& line)
{
    const QByteArray utf8 = line.toUtf8();
    qsizetype start = 0;
    // Counts octets, not characters. Later pieces get 74 because their leading space counts too:
    // 160 ASCII octets become pieces of 75, 74 and 11.
    qsizetype limit = 75;
    while (utf8.size() - start > limit) {
        qsizetype cut = start + limit;
        // Steps back over UTF-8 continuation bytes (10xxxxxx), so that no character is split and
        // each piece converts on its own.
        while (cut > start && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        out += QString::fromUtf8(utf8.mid(start, cut - start));
        out += QStringLiteral("\r\n ");
        start = cut;
        limit = 74;
    }
    out += QString::fromUtf8(utf8.mid(start));
    out += QStringLiteral("\r\n");
}

void appendComponent(QString& out, const IcsComponent& component)
{
    out += QStringLiteral("BEGIN:") + component.name + QStringLiteral("\r\n");
    for (const IcsProperty& property : component.properties)
        appendFolded(out, property.text);
    for (const IcsComponent& child : component.children)
        appendComponent(out, child);
    out += QStringLiteral("END:") + component.name + QStringLiteral("\r\n");
}

} // namespace

QString IcsProperty::name() const
{
    qsizetype end = 0;
    while (end < text.size() && isIcsNameChar(text[end].unicode()))
        ++end;
    // Upper-casing here makes lookups ignore the file's case, but callers must pass names in upper
    // case.
    return text.left(end).toUpper();
}

QString IcsProperty::value() const
{
    const qsizetype colon = contentLineColon(text);
    return colon < 0 ? QString() : text.mid(colon + 1);
}

QString IcsProperty::parameter(const QString& parameterName) const
{
    const qsizetype colon = contentLineColon(text);
    if (colon < 0)
        return {};
    const QString head = text.left(colon);
    qsizetype i = head.indexOf(u';');
    while (i >= 0) {
        const qsizetype equals = head.indexOf(u'=', i);
        const QString name = head.mid(i + 1, equals - i - 1);
        qsizetype end = equals + 1;
        bool quoted = false;
        // A semicolon inside quotes does not end the value: in DTSTART;TZID="A;B" the scan runs
        // from 13 to the end at 18 and yields A;B.
        while (end < head.size() && (quoted || head[end] != u';')) {
            if (head[end] == u'"')
                quoted = !quoted;
            ++end;
        }
        if (name.compare(parameterName, Qt::CaseInsensitive) == 0) {
            QString value = head.mid(equals + 1, end - equals - 1);
            value.remove(u'"');
            return value;
        }
        i = end < head.size() ? end : -1;
    }
    return {};
}

const IcsProperty* IcsComponent::property(const QString& propertyName) const
{
    for (const IcsProperty& p : properties)
        if (p.name() == propertyName)
            return &p;
    return nullptr;
}

void IcsComponent::removeProperties(const QString& propertyName)
{
    std::erase_if(properties, [&](const IcsProperty& p) { return p.name() == propertyName; });
}

QString IcsComponent::toText() const
{
    QString out;
    appendComponent(out, *this);
    return out;
}

std::vector<IcsComponent> parseIcs(QByteArrayView utf8)
{
    IcsScanner scanner(utf8);
    IcsScanner::Line line;
    std::vector<IcsComponent> top;
    // The stack of components begun but not ended, innermost last. The scanner must report End and
    // Property only inside a component, since back() needs an entry.
    std::vector<IcsComponent> open;
    while (scanner.next(line)) {
        switch (line.kind) {
        case IcsScanner::Kind::Begin:
            open.push_back({QString::fromLatin1(line.component), line.number, {}, {}});
            break;
        case IcsScanner::Kind::End: {
            // Taken off the stack before it is attached, so that back() is then its parent; with
            // none left, it is a top component.
            IcsComponent done = std::move(open.back());
            open.pop_back();
            (open.empty() ? top : open.back().children).push_back(std::move(done));
            break;
        }
        case IcsScanner::Kind::Property:
            open.back().properties.push_back({QString::fromUtf8(line.text), line.number});
            break;
        }
    }
    return top;
}

IcsComponent parseCalendar(const QString& text)
{
    std::vector<IcsComponent> top = parseIcs(text.toUtf8());
    if (top.size() != 1)
        throw StoreError(QStringLiteral("a stored task holds %1 calendars instead of one").arg(top.size()));
    // The explicit move is needed: returning a part of a local would otherwise copy the whole
    // tree.
    return std::move(top.front());
}

IcsComponent parseComponent(const QString& text)
{
    // The text must end with its own line break, or END:VCALENDAR would join its last line. Line
    // numbers in the result are one higher than in the text.
    IcsComponent wrapper = parseCalendar(QStringLiteral("BEGIN:VCALENDAR\r\n") + text + QStringLiteral("END:VCALENDAR\r\n"));
    if (wrapper.children.size() != 1)
        throw StoreError(QStringLiteral("expected one component, found %1").arg(wrapper.children.size()));
    return std::move(wrapper.children.front());
}

std::set<QString> zoneIdsIn(const IcsComponent& component)
{
    std::set<QString> ids;
    for (const IcsProperty& p : component.properties)
        if (const QString id = p.parameter(QStringLiteral("TZID")); !id.isEmpty())
            ids.insert(id);
    for (const IcsComponent& child : component.children)
        ids.merge(zoneIdsIn(child));
    return ids;
}

IcsProperty makeProperty(const QString& contentLine)
{
    QString unfolded = contentLine;
    // CRLF folds go first; the other order would leave a stray CR in the middle of the line.
    unfolded.replace(QStringLiteral("\r\n "), QString());
    unfolded.replace(QStringLiteral("\n "), QString());
    while (unfolded.endsWith(u'\n') || unfolded.endsWith(u'\r'))
        unfolded.chop(1);
    return {unfolded, 0};
}

QStringList splitTextList(const QString& value)
{
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Takes the backslash and the next character as a pair, still escaped: a\,b,c gives a\,b
        // and c. An empty value gives one empty part.
        if (value[i] == u'\\' && i + 1 < value.size()) {
            current += value[i];
            current += value[++i];
        } else if (value[i] == u',') {
            parts += current;
            current.clear();
        } else {
            current += value[i];
        }
    }
    parts += current;
    return parts;
}

QString quotedParameter(const QString& value)
{
    return value.contains(u':') || value.contains(u';') || value.contains(u',') ? u'"' + value + u'"' : value;
}

} // namespace tolmeca
