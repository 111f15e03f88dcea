#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

namespace tolmeca {

enum class TDateOrder { DMY, MDY, YMD };

// How dates and times are written and read. The short date format always
// parses back to the same day: numeric day and month, a four-digit year and
// a separator that is not a blank, in the order of the user's locale.
struct TFormatSettings
{
    TDateOrder DateOrder = TDateOrder::DMY;
    QChar DateSeparator = QLatin1Char('.');
    bool LeadingZeroDay = true;
    bool LeadingZeroMonth = true;

    // A QDate/QDateTime format string for the short date, such as "dd.MM.yyyy".
    QString ShortDateFormat() const;
    // Times are always 24-hour h:mm:ss with ':'.
    static QString LongTimeFormat() { return QStringLiteral("h:mm:ss"); }

    static TFormatSettings FromLocale(const QLocale& locale);
    static TFormatSettings FromPattern(const QString& qtDateFormat);
};

// The one record that the conversions use; initialised from the system locale.
TFormatSettings& FormatSettings();

} // namespace tolmeca
