/*
 * Converts between calendar or clock fields and a double that counts days from DayZero, with the
 * time of day as its fraction. Day and fraction are split by truncation and the fraction's sign is
 * dropped, so -1.25 is 29 December 1899 at 6:00, not the day before at 18:00. The throwing
 * encoders wrap the Try forms, which leave the result untouched on failure.
 */
#include "DateTime.h"

#include "Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace tolmeca {

namespace {

// 30 Dec 1899. Constant-initialised, so that dates encoded while other
// files' statics are being initialised are right too.
constexpr QDate DayZero = QDate::fromJulianDay(2415019);

} // namespace

bool IsValidDateTime(TDateTime value)
{
    // 1 January 0001 is day -693593 and 31 December 9999 day 2958465; a
    // negative value keeps its day when truncated toward zero.
    return value > -693594.0 && value < 2958466.0;
}

int DateOf(TDateTime value)
{
    // The cast is defined only for values that fit an int, so a NaN or a huge value must be ruled
    // out beforehand, as IsValidDateTime does.
    return static_cast<int>(std::trunc(value));
}

TDateTime TimeOf(TDateTime value)
{
    return std::fabs(value - std::trunc(value));
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (year < 1 || year > 9999)
        return false;
    const QDate d(year, month, day);
    if (!d.isValid())
        return false;
    result = static_cast<double>(DayZero.daysTo(d));
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return result;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0
        || msec > 999)
        return false;
    result = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime result = 0;
    if (!TryEncodeTime(hour, minute, second, msec, result))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return result;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const QDate d = DayZero.addDays(DateOf(value));
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    auto ms = static_cast<std::int64_t>(std::llround(TimeOf(value) * MSecsPerDay));
    // A fraction just below 1 can round up to 86400000, which would decode as hour 24; it is held
    // at 23:59:59.999 instead.
    if (ms >= static_cast<std::int64_t>(MSecsPerDay))
        ms = static_cast<std::int64_t>(MSecsPerDay) - 1;
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

int DayOfWeek(TDateTime value)
{
    // Day 0 was a Saturday (7).
    const int r = ((DateOf(value) % 7) + 7) % 7;
    // Day 0 gives (0 + 6) % 7 + 1 = 7, and day 1 gives 1, a Sunday. The remainder above is made
    // non-negative first, so day -1 gives 6.
    return (r + 6) % 7 + 1;
}

TDateTime Date()
{
    return static_cast<double>(DayZero.daysTo(QDate::currentDate()));
}

QDate ToQDate(TDateTime value)
{
    return DayZero.addDays(DateOf(value));
}

TDateTime FromQDate(const QDate& date)
{
    // An invalid date gives 0, because daysTo returns 0 for it, and so reads back as 30 December
    // 1899.
    return static_cast<double>(DayZero.daysTo(date));
}

} // namespace tolmeca
