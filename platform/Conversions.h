#pragma once

#include "DateTime.h"

#include <QString>

namespace tolmeca {

// Conversions between date-times, integers and the texts a person reads and
// types, driven by FormatSettings(). The parsers raise EConvertError with the
// offending text in the message.

QString DateToStr(TDateTime value);
QString TimeToStr(TDateTime value);
// The date, then a blank and the time unless the time of day is midnight.
QString DateTimeToStr(TDateTime value);

TDateTime StrToDate(const QString& text);
TDateTime StrToTime(const QString& text);
int StrToInt(const QString& text);

bool TryStrToDate(const QString& text, TDateTime& result);
bool TryStrToTime(const QString& text, TDateTime& result);
bool TryStrToInt(const QString& text, int& result);

} // namespace tolmeca
