/*
 * Reads iCalendar text as a stream of unfolded content lines and checks its structure on the way.
 * next() takes physical lines from physicalLine(), joins folded ones for as long as
 * atContinuation() sees more, then hands the result to checkStructure(), which finds the value's
 * colon and keeps the stack of open components in m_open. Position, line number and that stack
 * carry over between calls, so one scanner makes one pass. Malformed input throws StoreError
 * midway, leaving position and stack as they then stand.
 */
#include "IcsScanner.h"

#include "StoreError.h"

#include <algorithm>

namespace tolmeca {

namespace {

// Deeper nesting than any calendar uses only comes from damaged or hostile
// input, and parsed trees are walked recursively.
constexpr std::size_t MaxDepth = 16;

char16_t at(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

char16_t at(QByteArrayView text, qsizetype i)
{
    return static_cast<unsigned char>(text[i]);
}

// Shared by the QStringView and QByteArrayView overloads. For DTSTART;TZID="A:B":2024 the name
// stops at 7, the quoted value is jumped over as a whole, and the result is 18, not the colon at
// 15 inside the quotes.
template <typename Text>
qsizetype colonOf(Text line)
{
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && isIcsNameChar(at(line, i)))
        ++i;
    if (i == 0)
        return -1;
    while (i < n && at(line, i) == u';') {
        const qsizetype nameStart = ++i;
        while (i < n && isIcsNameChar(at(line, i)))
            ++i;
        if (i == nameStart || i >= n || at(line, i) != u'=')
            return -1;
        // Takes one parameter value per round, and a comma asks for another. The first ++i steps
        // over the '=', later ones over the comma, so empty values are accepted.
        do {
            ++i;
            if (i < n && at(line, i) == u'"') {
                const qsizetype close = line.indexOf(decltype(line[0])(u'"'), i + 1);
                if (close < 0)
                    return -1;
                i = close + 1;
            } else {
                // An unquoted value also stops at a quote, which is neither ',' nor ';' nor ':',
                // so a quote in mid-value ends in -1.
                while (i < n && at(line, i) != u';' && at(line, i) != u':' && at(line, i) != u',' && at(line, i) != u'"')
                    ++i;
            }
        } while (i < n && at(line, i) == u',');
    }
    return i < n && at(line, i) == u':' ? i : -1;
}

StoreError lineError(int line, const QString& text)
{
    return StoreError(QStringLiteral("line %1: %2").arg(line).arg(text));
}

bool hasControlCharacter(QByteArrayView line)
{
    // The cast matters where char is signed: without it the bytes of non-ASCII UTF-8 characters
    // would be negative and count as below 0x20.
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

bool isFold(QByteArrayView line)
{
    return !line.isEmpty() && (line.front() == ' ' || line.front() == '\t');
}

bool isNamed(QByteArrayView name, const char* expected)
{
    return name.size() == qsizetype(qstrlen(expected)) && qstrnicmp(name.data(), name.size(), expected, name.size()) == 0;
}

} // namespace

qsizetype contentLineColon(QStringView line)
{
    return colonOf(line);
}

qsizetype contentLineColon(QByteArrayView line)
{
    return colonOf(line);
}

// Keeps a view, so the caller's bytes must outlive the scanner. Validating the whole text once
// spares the check per line; only when it fails does next() test line by line, to name the bad
// one.
IcsScanner::IcsScanner(QByteArrayView utf8) : m_text(utf8), m_checkEachLine(!utf8.isValidUtf8())
{
}

QByteArrayView IcsScanner::physicalLine()
{
    const qsizetype newline = m_text.indexOf('\n', m_pos);
    const qsizetype stop = newline < 0 ? m_text.size() : newline;
    QByteArrayView line = m_text.sliced(m_pos, stop - m_pos);
    m_pos = newline < 0 ? m_text.size() : newline + 1;
    ++m_lineNumber;
    // The '\r' of a CRLF goes before the check for control characters, which would refuse it; one
    // elsewhere in the line is still refused.
    if (line.endsWith('\r'))
        line.chop(1);
    if (hasControlCharacter(line))
        throw lineError(m_lineNumber, QStringLiteral("control characters are not allowed in iCalendar text"));
    return line;
}

// Whether the lines ahead, past any empty ones, continue the current line.
bool IcsScanner::atContinuation() const
{
    qsizetype pos = m_pos;
    while (pos < m_text.size()) {
        const char c = m_text[pos];
        if (c == ' ' || c == '\t')
            return true;
        if (c == '\n')
            ++pos;
        else if (c == '\r' && pos + 1 < m_text.size() && m_text[pos + 1] == '\n')
            pos += 2;
        else
            return false;
    }
    return false;
}

bool IcsScanner::next(Line& line)
{
    QByteArrayView first;
    // Empty lines are skipped, and begin is set anew each round so that it ends up at the line
    // returned.
    while (first.isEmpty()) {
        if (m_pos >= m_text.size()) {
            if (!m_open.empty())
                throw StoreError(QStringLiteral("the text ends inside the %1 begun on line %2 (cut short?)")
                                     .arg(QString::fromLatin1(m_open.back().first))
                                     .arg(m_open.back().second));
            if (!m_sawCalendar)
                throw StoreError(QStringLiteral("no calendar found: the text is empty"));
            return false;
        }
        line.begin = m_pos;
        first = physicalLine();
        // Folds after a content line are consumed along with it, so this one can only stand before
        // the first content line.
        if (isFold(first))
            throw lineError(m_lineNumber, QStringLiteral("a folded line continues nothing"));
    }
    line.number = m_lineNumber;
    line.text = first;
    if (atContinuation()) {
        // Only a folded line is copied; others stay views into the input. The view of m_unfolded
        // is taken after the loop, since appending may move its buffer.
        m_unfolded = first.toByteArray();
        while (atContinuation()) {
            const QByteArrayView more = physicalLine();
            // Drops the one fold character, so "SUMMARY:Buy" and " milk" give "SUMMARY:Buymilk".
            // Empty lines before a fold add nothing.
            if (!more.isEmpty())
                m_unfolded += more.sliced(1);
        }
        line.text = m_unfolded;
    }
    line.end = m_pos;
    // Checked after unfolding, because a fold may split a multi-byte character that is whole again
    // once joined.
    if (m_checkEachLine && !line.text.isValidUtf8())
        throw lineError(line.number, QStringLiteral("the text is not UTF-8"));
    checkStructure(line);
    return true;
}

void IcsScanner::checkStructure(Line& line)
{
    const qsizetype colon = contentLineColon(line.text);
    line.colon = colon;
    if (colon < 0)
        throw lineError(line.number, QStringLiteral("not an iCalendar content line (broken line folding?): \"%1\"")
                                         .arg(QString::fromUtf8(line.text).left(40)));
    // A valid colon means the name is not empty and ends at ';' or ':', so BEGIN;X=1:VEVENT counts
    // as a BEGIN too.
    const QByteArrayView name = line.text.first(std::find_if_not(line.text.begin(), line.text.end(), [](char c) { return isIcsNameChar(static_cast<unsigned char>(c)); })
                                                - line.text.begin());
    const bool begins = isNamed(name, "BEGIN");
    if (!begins && !isNamed(name, "END")) {
        if (m_open.empty())
            throw lineError(line.number, m_sawCalendar ? QStringLiteral("text after END:VCALENDAR")
                                                       : QStringLiteral("not iCalendar text: it should begin with BEGIN:VCALENDAR"));
        // Returns before component is set, so a Line used again may still hold the name from an
        // earlier BEGIN or END.
        line.kind = Kind::Property;
        line.depth = int(m_open.size());
        return;
    }
    line.component = line.text.sliced(colon + 1).trimmed().toByteArray().toUpper();
    const auto component = [&] { return QString::fromUtf8(line.component); };
    if (begins) {
        if (line.component.isEmpty() || !std::all_of(line.component.begin(), line.component.end(), [](char c) { return isIcsNameChar(static_cast<unsigned char>(c)); }))
            throw lineError(line.number, QStringLiteral("BEGIN without a component name"));
        if (m_open.empty() && line.component != "VCALENDAR")
            throw lineError(line.number, QStringLiteral("expected BEGIN:VCALENDAR, found BEGIN:%1").arg(component()));
        if (m_open.size() >= MaxDepth)
            throw lineError(line.number, QStringLiteral("components nested too deeply"));
        line.kind = Kind::Begin;
        line.depth = int(m_open.size());
        // Pushed after depth is taken, while END pops before taking it, so both report the same
        // depth: VCALENDAR 0, a VEVENT in it 1, the VEVENT's properties 2.
        m_open.emplace_back(line.component, line.number);
        return;
    }
    if (m_open.empty())
        throw lineError(line.number, QStringLiteral("END:%1 without a BEGIN").arg(component()));
    if (line.component != m_open.back().first)
        throw lineError(line.number, QStringLiteral("END:%1 does not close BEGIN:%2 of line %3")
                                         .arg(component(), QString::fromLatin1(m_open.back().first))
                                         .arg(m_open.back().second));
    m_open.pop_back();
    line.kind = Kind::End;
    line.depth = int(m_open.size());
    // Stays true once an outermost component has closed; further VCALENDARs may follow.
    m_sawCalendar = m_sawCalendar || m_open.empty();
}

} // namespace tolmeca
