#pragma once

#include <QString>
#include <QUrl>

namespace tolmeca {

class DavClient;

struct CalendarCollection
{
    QUrl url;      // ends with a slash
    QString name;  // its display name, else the last segment of its address
};

// Finds the calendar to sync from the address the user gave: the calendar
// itself, or through current-user-principal and calendar-home-set (asking
// /.well-known/caldav when the address says nothing) the calendar of events
// named `calendar` (display name or last path segment), or the first one.
// Throws SyncError.
CalendarCollection discoverCalendar(DavClient& client, const QString& calendar);

} // namespace tolmeca
