#pragma once

#include <QString>

namespace tolmeca {

// One of the calendars a calendar file holds; every task belongs to one.
struct CalendarEntry
{
    qint64 id = 0;
    QString name;
    QString color;         // "#rrggbb"; empty: the planner's own colour
    bool shown = true;
    bool readOnly = false; // its server lets this user read it only
    QString account;       // the sync account it comes from; empty: kept here only
    QString collection;    // its address on that account's server
};

} // namespace tolmeca
