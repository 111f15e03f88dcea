#pragma once

#include "FormatSettings.h"

namespace tolmeca {

// Day-month-year dates while it lives, however the machine is set, so that
// tests can write dates as the program shows them.
class DateFormatScope
{
public:
    DateFormatScope() : m_saved(FormatSettings())
    {
        FormatSettings() = TFormatSettings::FromPattern(QStringLiteral("dd.MM.yyyy"));
    }
    ~DateFormatScope() { FormatSettings() = m_saved; }

    DateFormatScope(const DateFormatScope&) = delete;
    DateFormatScope& operator=(const DateFormatScope&) = delete;

private:
    TFormatSettings m_saved;
};

} // namespace tolmeca
