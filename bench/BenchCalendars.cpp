/*
 * Builds iCalendar text and imports it through CalendarStore into SQLite files for the benchmarks.
 * Both kinds of calendar live in one temporary folder, and each path is kept in a static, so a
 * later request in the same run gets the finished file without another import. A store is closed
 * before its path is handed out.
 */
#include "BenchCalendars.h"

#include "CalendarStore.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

namespace tolmeca {

QByteArray BenchIcs(int count, int first)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Bench//EN\r\n";
    const QDateTime firstDay(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = first; i < first + count; ++i) {
        // Four slots a day, two hours apart: event 5 falls on day 5 / 4 = 1 and slot 5 % 4 = 1, so
        // on 2 January from 10:00 to 10:30 UTC.
        const QDateTime start = firstDay.addDays(i / 4).addSecs(qint64(i % 4) * 7200);
        const QByteArray stamp = start.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
        const QByteArray end = start.addSecs(1800).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
        const QByteArray n = QByteArray::number(i);
        text += "BEGIN:VEVENT\r\nUID:bench-" + n + "@example.com\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:" + stamp
                + "\r\nDTEND:" + end + "\r\nSUMMARY:Meeting number " + n + "\r\nLOCATION:Room " + QByteArray::number(i % 20)
                + "\r\nDESCRIPTION:Agenda\\, notes and links for meeting " + n
                + "\r\nCATEGORIES:Work\r\nSEQUENCE:0\r\nSTATUS:CONFIRMED\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

namespace {

QTemporaryDir& CalendarFolder()
{
    // Made on the first call and removed with its files when statics are destroyed at exit.
    static QTemporaryDir folder;
    return folder;
}

QByteArray IcsTime(const QDateTime& time)
{
    // The Z in the format is quoted text, so the time has to be converted to UTC first; a local
    // time would otherwise be marked as UTC.
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

} // namespace

QString BenchCalendar(int count)
{
    QTemporaryDir& folder = CalendarFolder();
    static std::map<int, QString> made;
    if (const auto it = made.find(count); it != made.end())
        return it->second;
    const QString path = folder.filePath(QStringLiteral("calendar-%1.sqlite").arg(count));
    {
        // In parts, since one import takes no file larger than any planner exports.
        constexpr int Part = 10000;
        tolmeca::CalendarStore store(path);
        // A count of 25000 gives parts from 0, 10000 and 20000, the last of 5000 events. Passing
        // `first` on keeps the UIDs distinct across the parts. With a count of 0 nothing is
        // imported.
        for (int first = 0; first < count; first += Part)
            store.importCalendar(BenchIcs(std::min(Part, count - first), first));
    }
    made.emplace(count, path);
    return path;
}

QString BenchWeekCalendar()
{
    static const QString path = [] {
        constexpr int TasksADay = 8;
        const QDate today = QDate::currentDate();
        // dayOfWeek runs from 1 for Monday to 7, so a Wednesday goes back 1 - 3 = -2 days.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        QList<QDate> days;
        for (int day = 0; day < 5; ++day)
            days << monday.addDays(day);
        if (today.dayOfWeek() > 5)
            days.back() = today;
        QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Bench//EN\r\n";
        int number = 0;
        for (const QDate& day : days) {
            // `number` runs on over the days, from 0 to 39, so that no two events share a UID.
            for (int hour = 8; hour < 8 + TasksADay; ++hour, ++number) {
                const QDateTime start(day, QTime(hour, 0));
                const QByteArray n = QByteArray::number(number);
                text += "BEGIN:VEVENT\r\nUID:week-" + n + "@example.com\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:"
                        + IcsTime(start) + "\r\nDTEND:" + IcsTime(start.addSecs(45 * 60)) + "\r\nSUMMARY:Meeting number " + n
                        + "\r\nLOCATION:Room " + QByteArray::number(number % 20)
                        + "\r\nDESCRIPTION:Agenda\\, notes and links for meeting " + n
                        + "\r\nCATEGORIES:Work\r\nSEQUENCE:0\r\nSTATUS:CONFIRMED\r\nEND:VEVENT\r\n";
            }
        }
        const QString file = CalendarFolder().filePath(QStringLiteral("calendar-week.sqlite"));
        // The store is a temporary, gone at the end of this statement and so before the path is
        // returned.
        tolmeca::CalendarStore(file).importCalendar(text + "END:VCALENDAR\r\n");
        return file;
    }();
    return path;
}

} // namespace tolmeca
