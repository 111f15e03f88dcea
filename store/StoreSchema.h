#pragma once

#include <QSqlDatabase>
#include <QString>

namespace tolmeca {

// The layout of the calendar database; a file written by a later layout is
// never opened, an earlier one is brought forward.
constexpr int SchemaVersion = 8;
// The `reach` of a series without end: the last second of 9999.
constexpr qint64 NoEnd = 253402300799;

// Refuses, without opening it as a database, a file that is not SQLite or
// whose header shows it cut short.
void refuseNonSqliteFile(const QString& path);

// Refuses a database whose schema cannot be read, a database of another program and a database
// of a newer schema. Only reads. Returns the file's schema version.
int checkSchema(QSqlDatabase& db, const QString& path);

// Brings a database of an older schema version (0: a new file) up to date;
// `path` names the calendar that the tasks of an older file go into.
void migrateSchema(QSqlDatabase& db, int fromVersion, const QString& path);

} // namespace tolmeca
