/*
 * Reduces a locale's short date pattern to an order, a separator and two leading-zero flags, and
 * builds a format string from them again. The original pattern is not kept, so the rebuilt one is
 * purely numeric with a four-digit year. FormatSettings() holds the shared record.
 */
#include "FormatSettings.h"

#include <QList>

namespace tolmeca {

QString TFormatSettings::ShortDateFormat() const
{
    const QString day = LeadingZeroDay ? QStringLiteral("dd") : QStringLiteral("d");
    const QString month = LeadingZeroMonth ? QStringLiteral("MM") : QStringLiteral("M");
    const QString year = QStringLiteral("yyyy");
    const QString sep(DateSeparator);
    switch (DateOrder) {
    case TDateOrder::MDY:
        return month + sep + day + sep + year;
    case TDateOrder::YMD:
        return year + sep + month + sep + day;
    case TDateOrder::DMY:
        break;
    }
    return day + sep + month + sep + year;
}

TFormatSettings TFormatSettings::FromPattern(const QString& qtDateFormat)
{
    TFormatSettings result;
    QList<QChar> order;
    QChar separator;
    // Each pass takes one run of equal characters. "M/d/yy" yields the order M, d, y, the
    // separator '/' and no leading zeros, which ShortDateFormat writes as "M/d/yyyy".
    for (qsizetype i = 0; i < qtDateFormat.size();) {
        const QChar c = qtDateFormat.at(i);
        qsizetype run = 1;
        while (i + run < qtDateFormat.size() && qtDateFormat.at(i + run) == c)
            ++run;
        // Three or more 'd' stand for a weekday name, which has no part in the order.
        if (c == QLatin1Char('d') && run <= 2) {
            order.append(c);
            result.LeadingZeroDay = run == 2;
        } else if (c == QLatin1Char('M')) {
            // A month name (MMM or longer) is replaced by a two-digit number.
            order.append(c);
            result.LeadingZeroMonth = run != 1;
        } else if (c == QLatin1Char('y')) {
            order.append(c);
        } else if (separator.isNull() && (c.isPunct() || c.isSymbol()) && c != QLatin1Char('\'')
                   && !order.isEmpty()) {
            // Only a visible mark: some locales put invisible direction marks
            // beside theirs, which would run the numbers together on screen.
            separator = c;
        }
        i += run;
    }
    const qsizetype d = order.indexOf(QLatin1Char('d'));
    const qsizetype m = order.indexOf(QLatin1Char('M'));
    const qsizetype y = order.indexOf(QLatin1Char('y'));
    if (d >= 0 && m >= 0 && y >= 0) {
        if (y < m && m < d)
            result.DateOrder = TDateOrder::YMD;
        else if (m < d)
            result.DateOrder = TDateOrder::MDY;
        else
            result.DateOrder = TDateOrder::DMY;
    }
    // A pattern with only blanks between its parts keeps the default '.'.
    if (!separator.isNull())
        result.DateSeparator = separator;
    return result;
}

TFormatSettings TFormatSettings::FromLocale(const QLocale& locale)
{
    return FromPattern(locale.dateFormat(QLocale::ShortFormat));
}

TFormatSettings& FormatSettings()
{
    // Built on the first call. Callers get the record itself, so a change made through the
    // reference affects later conversions.
    static TFormatSettings settings = TFormatSettings::FromLocale(QLocale::system());
    return settings;
}

} // namespace tolmeca
