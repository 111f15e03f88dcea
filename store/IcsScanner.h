#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <vector>

namespace tolmeca {

// The letters, digits and '-' that make up property, parameter and component names.
constexpr bool isIcsNameChar(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
}

// Position of the ':' that ends a content line's name and parameters, or -1
// when the line is not "name *(;param=value) : value".
qsizetype contentLineColon(QStringView line);
qsizetype contentLineColon(QByteArrayView line);

// Walks the content lines of UTF-8 iCalendar text once, unfolding them and
// refusing, with a StoreError naming the line, anything that is not
// well-formed content lines in balanced BEGIN/END pairs of VCALENDARs. It
// keeps nothing but the components still open, so it costs little more than
// reading the bytes; callers build what they need from the lines it gives.
class IcsScanner
{
public:
    enum class Kind { Begin, End, Property };

    struct Line
    {
        Kind kind = Kind::Property;
        QByteArrayView text;  // unfolded, without its line break; valid until the next call
        QByteArray component; // Begin and End: the component's name, upper case
        qsizetype colon = 0;  // where the value begins, after this ':'
        int number = 0;       // first physical line, counted from 1
        int depth = 0;        // components open around it (a VCALENDAR's BEGIN and END: 0)
        qsizetype begin = 0;  // its physical lines in the text, line breaks included
        qsizetype end = 0;
    };

    explicit IcsScanner(QByteArrayView utf8);

    // The next content line; false once the text has ended complete.
    bool next(Line& line);

private:
    // The next physical line without its line break, checked; advances past it.
    QByteArrayView physicalLine();
    bool atContinuation() const;
    void checkStructure(Line& line);

    QByteArrayView m_text;
    qsizetype m_pos = 0;
    int m_lineNumber = 0;
    bool m_checkEachLine; // whether the text as a whole is not UTF-8
    bool m_sawCalendar = false;
    QByteArray m_unfolded;
    std::vector<std::pair<QByteArray, int>> m_open; // name and line of each open component
};

} // namespace tolmeca
