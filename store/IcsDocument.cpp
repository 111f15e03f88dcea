#include "IcsDocument.h"

#include "StoreError.h"


namespace tolmeca {

namespace {

// Deeper nesting than any calendar uses only comes from damaged or hostile
// input, and the tree is walked recursively.
constexpr int MaxDepth = 16;

bool isNameChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
}

// Position of the ':' that ends the name and parameters, or -1 when the line
// is not "name *(;param=value) : value".
qsizetype valueColon(const QString& line)
{
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && isNameChar(line[i]))
        ++i;
    if (i == 0)
        return -1;
    while (i < n && line[i] == u';') {
        const qsizetype nameStart = ++i;
        while (i < n && isNameChar(line[i]))
            ++i;
        if (i == nameStart || i >= n || line[i] != u'=')
            return -1;
        do {
            ++i;
            if (i < n && line[i] == u'"') {
                const qsizetype close = line.indexOf(u'"', i + 1);
                if (close < 0)
                    return -1;
                i = close + 1;
            } else {
                while (i < n && line[i] != u';' && line[i] != u':' && line[i] != u',' && line[i] != u'"')
                    ++i;
            }
        } while (i < n && line[i] == u',');
    }
    return i < n && line[i] == u':' ? i : -1;
}

QString lineError(int line, const QString& text)
{
    return QStringLiteral("line %1: %2").arg(line).arg(text);
}

void appendFolded(QString& out, const QString& line)
{
    const QByteArray utf8 = line.toUtf8();
    qsizetype start = 0;
    qsizetype limit = 75;
    while (utf8.size() - start > limit) {
        qsizetype cut = start + limit;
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

bool hasControlCharacter(const QString& line)
{
    for (QChar c : line)
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F)
            return true;
    return false;
}

} // namespace

QString IcsProperty::name() const
{
    qsizetype end = 0;
    while (end < text.size() && isNameChar(text[end]))
        ++end;
    return text.left(end).toUpper();
}

QString IcsProperty::value() const
{
    const qsizetype colon = valueColon(text);
    return colon < 0 ? QString() : text.mid(colon + 1);
}

QString IcsProperty::parameter(const QString& parameterName) const
{
    const qsizetype colon = valueColon(text);
    if (colon < 0)
        return {};
    const QString head = text.left(colon);
    qsizetype i = head.indexOf(u';');
    while (i >= 0) {
        const qsizetype equals = head.indexOf(u'=', i);
        const QString name = head.mid(i + 1, equals - i - 1);
        qsizetype end = equals + 1;
        bool quoted = false;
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

std::vector<IcsComponent> parseIcs(const QString& text)
{
    // Unfold first, remembering where each logical line began.
    std::vector<IcsProperty> lines;
    const QStringList physical = text.split(u'\n');
    for (qsizetype i = 0; i < physical.size(); ++i) {
        QString line = physical[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const int number = static_cast<int>(i + 1);
        if (hasControlCharacter(line))
            throw StoreError(lineError(number, QStringLiteral("control characters are not allowed in iCalendar text")));
        if (line.startsWith(u' ') || line.startsWith(u'\t')) {
            if (lines.empty())
                throw StoreError(lineError(number, QStringLiteral("a folded line continues nothing")));
            lines.back().text += line.mid(1);
        } else if (!line.isEmpty()) {
            lines.push_back({line, number});
        }
    }

    std::vector<IcsComponent> top;
    std::vector<IcsComponent> open;
    for (IcsProperty& line : lines) {
        if (valueColon(line.text) < 0)
            throw StoreError(lineError(line.line, QStringLiteral("not an iCalendar content line (broken line folding?): \"%1\"")
                                                      .arg(line.text.left(40))));
        const QString name = line.name();
        if (name == u"BEGIN") {
            const QString componentName = line.value().trimmed().toUpper();
            if (componentName.isEmpty() || !std::all_of(componentName.begin(), componentName.end(), isNameChar))
                throw StoreError(lineError(line.line, QStringLiteral("BEGIN without a component name")));
            if (open.empty() && componentName != u"VCALENDAR")
                throw StoreError(lineError(line.line, QStringLiteral("expected BEGIN:VCALENDAR, found BEGIN:%1").arg(componentName)));
            if (open.size() >= MaxDepth)
                throw StoreError(lineError(line.line, QStringLiteral("components nested too deeply")));
            open.push_back({componentName, line.line, {}, {}});
        } else if (name == u"END") {
            const QString componentName = line.value().trimmed().toUpper();
            if (open.empty())
                throw StoreError(lineError(line.line, QStringLiteral("END:%1 without a BEGIN").arg(componentName)));
            if (componentName != open.back().name)
                throw StoreError(lineError(line.line, QStringLiteral("END:%1 does not close BEGIN:%2 of line %3")
                                                          .arg(componentName, open.back().name)
                                                          .arg(open.back().line)));
            IcsComponent done = std::move(open.back());
            open.pop_back();
            (open.empty() ? top : open.back().children).push_back(std::move(done));
        } else if (open.empty()) {
            throw StoreError(lineError(line.line, top.empty() ? QStringLiteral("not iCalendar text: it should begin with BEGIN:VCALENDAR")
                                                              : QStringLiteral("text after END:VCALENDAR")));
        } else {
            open.back().properties.push_back(std::move(line));
        }
    }
    if (!open.empty())
        throw StoreError(QStringLiteral("the text ends inside the %1 begun on line %2 (cut short?)")
                             .arg(open.back().name)
                             .arg(open.back().line));
    if (top.empty())
        throw StoreError(QStringLiteral("no calendar found: the text is empty"));
    return top;
}

IcsComponent parseCalendar(const QString& text)
{
    std::vector<IcsComponent> top = parseIcs(text);
    if (top.size() != 1)
        throw StoreError(QStringLiteral("a stored task holds %1 calendars instead of one").arg(top.size()));
    return std::move(top.front());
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

} // namespace tolmeca
