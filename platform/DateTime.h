#pragma once

#include <QDate>
#include <cstdint>

namespace tolmeca {

// Whole days since 30 December 1899 plus the fraction of the day.
using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;

// Whether a value is a date and time of the years 1 to 9999; a NaN or an
// infinity is not.
bool IsValidDateTime(TDateTime value);

// Whole-day part, truncated toward zero (a date before 1899 keeps its sign).
int DateOf(TDateTime value);

// Time of day as a fraction in [0, 1); for negative dates the fraction is taken
// by its absolute value, as the whole-day part is truncated toward zero.
TDateTime TimeOf(TDateTime value);

TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);

void DecodeDate(TDateTime value, int& year, int& month, int& day);
// Rounds to the nearest millisecond so that a time made by EncodeTime decodes
// to the same clock time.
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);

// Today, no time of day.
TDateTime Date();

// The date part as a calendar date and back, for date pickers.
QDate ToQDate(TDateTime value);
TDateTime FromQDate(const QDate& date);

} // namespace tolmeca
