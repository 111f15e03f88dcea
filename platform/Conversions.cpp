/*
 * Converts date-times and integers to text and back. Dates follow the order and separator in
 * FormatSettings(); times have a fixed colon form. Each throwing parser calls its Try counterpart,
 * which returns false for bad text and writes the result only on success, and turns that false
 * into an EConvertError quoting the text. The date and time parsers check digit counts here and
 * leave the ranges to TryEncodeDate and TryEncodeTime.
 */
#include "Conversions.h"

#include "Exceptions.h"
#include "FormatSettings.h"

#include <QDate>
#include <QStringList>
#include <limits>

namespace tolmeca {

namespace {

// Accepts ASCII digits only, so signs, inner blanks and the digits of other scripts fail. The
// length limit also keeps the later toInt and toLongLong calls from overflowing.
bool IsDigits(QStringView s, int minLength, int maxLength)
{
    if (s.size() < minLength || s.size() > maxLength)
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString Quoted(const QString& text, const char* what)
{
    // The text is inserted as data, never used as a format.
    return QLatin1Char('\'') + text + QLatin1String("' is not a valid ") + QLatin1String(what);
}

} // namespace

QString DateToStr(TDateTime value)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    return QDate(y, m, d).toString(FormatSettings().ShortDateFormat());
}

QString TimeToStr(TDateTime value)
{
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(value, h, m, s, ms);
    // Only minutes and seconds are padded, and milliseconds are cut off rather than rounded:
    // 9:05:07.900 gives "9:05:07".
    return QStringLiteral("%1:%2:%3")
        .arg(h)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

QString DateTimeToStr(TDateTime value)
{
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(value, h, m, s, ms);
    QString result = DateToStr(value);
    // Milliseconds don't count here: 0:00:00.400 prints as the date alone.
    if (h != 0 || m != 0 || s != 0)
        result += QLatin1Char(' ') + TimeToStr(value);
    return result;
}

bool TryStrToTime(const QString& text, TDateTime& result)
{
    const QString trimmed = text.trimmed();
    const QStringList parts = trimmed.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    QString secondsPart = parts.size() == 3 ? parts[2] : QStringLiteral("0");
    QString msecPart = QStringLiteral("0");
    const qsizetype dot = secondsPart.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        msecPart = secondsPart.mid(dot + 1);
        secondsPart.truncate(dot);
        if (!IsDigits(msecPart, 1, 3))
            return false;
        // The digits are a decimal fraction, so they are padded on the right: "1:02:03.5" means
        // 500 ms, not 5.
        msecPart = msecPart.leftJustified(3, QLatin1Char('0'));
    }
    if (!IsDigits(parts[0], 1, 2) || !IsDigits(parts[1], 1, 2) || !IsDigits(secondsPart, 1, 2))
        return false;
    return TryEncodeTime(parts[0].toInt(), parts[1].toInt(), secondsPart.toInt(), msecPart.toInt(),
                         result);
}

TDateTime StrToTime(const QString& text)
{
    TDateTime result = 0;
    if (!TryStrToTime(text, result))
        throw EConvertError(Quoted(text, "time"));
    return result;
}

bool TryStrToDate(const QString& text, TDateTime& result)
{
    const TFormatSettings& fs = FormatSettings();
    const QStringList parts = text.trimmed().split(fs.DateSeparator);
    if (parts.size() != 3)
        return false;
    QString day, month, year;
    switch (fs.DateOrder) {
    case TDateOrder::DMY:
        day = parts[0], month = parts[1], year = parts[2];
        break;
    case TDateOrder::MDY:
        month = parts[0], day = parts[1], year = parts[2];
        break;
    case TDateOrder::YMD:
        year = parts[0], month = parts[1], day = parts[2];
        break;
    }
    if (!IsDigits(day, 1, 2) || !IsDigits(month, 1, 2) || !IsDigits(year, 1, 4))
        return false;
    // Only one or two digits count as short: in 2031 "24" becomes 2000 + 24, while "024" stays the
    // year 24.
    int y = year.toInt();
    // A short year is read in the present century, as a person means it.
    if (year.size() <= 2)
        y += QDate::currentDate().year() / 100 * 100;
    return TryEncodeDate(y, month.toInt(), day.toInt(), result);
}

TDateTime StrToDate(const QString& text)
{
    TDateTime result = 0;
    if (!TryStrToDate(text, result))
        throw EConvertError(Quoted(text, "date"));
    return result;
}

bool TryStrToInt(const QString& text, int& result)
{
    QStringView s = QStringView(text).trimmed();
    bool negative = false;
    if (!s.isEmpty() && (s.front() == QLatin1Char('-') || s.front() == QLatin1Char('+'))) {
        negative = s.front() == QLatin1Char('-');
        s = s.mid(1);
    }
    if (!IsDigits(s, 1, 10))
        return false;
    // Ten digits can exceed int but fit in long long. The sign is applied before the range check
    // so that -2147483648 passes while 2147483648 fails.
    const long long magnitude = s.toLongLong();
    const long long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    result = static_cast<int>(value);
    return true;
}

int StrToInt(const QString& text)
{
    int result = 0;
    if (!TryStrToInt(text, result))
        throw EConvertError(Quoted(text, "integer value"));
    return result;
}

} // namespace tolmeca
