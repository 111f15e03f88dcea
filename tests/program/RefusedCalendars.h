/*
 * Writes a file a calendar reader has to refuse: plain text, a shortened database, or one with
 * schema number 99. The last two start as a real calendar with one task.
 */
#pragma once

#include "CalendarStore.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace tolmeca {

// Files that look like a calendar but must not be opened as one.
enum class RefusedCalendar { NotSqlite, CutShort, NewerSchema };

inline void WriteRefusedCalendar(const QString& path, RefusedCalendar kind)
{
    if (kind == RefusedCalendar::NotSqlite) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("BEGIN:VCALENDAR\r\nthis is no database\r\n");
        return;
    }
    {
        // The store goes out of scope before the file is changed below.
        tolmeca::CalendarStore store(path);
        tolmeca::TaskRecord task;
        task.start = QDateTime(QDate(2024, 6, 10), QTime(9, 0));
        task.finish = task.start.addSecs(3600);
        task.description = QStringLiteral("Kept");
        store.add(task);
    }
    if (kind == RefusedCalendar::CutShort) {
        QFile file(path);
        // Keeps the SQLite header at the start but loses later pages.
        file.resize(1024 + 100);
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("refused"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 99"));
        db.close();
    }
    // Must follow the block: Qt wants no QSqlDatabase object left using the connection.
    QSqlDatabase::removeDatabase(QStringLiteral("refused"));
}

} // namespace tolmeca
