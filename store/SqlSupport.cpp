/*
 * Prepares, binds and runs SQL on a Qt connection, turning a failed prepare or run into a
 * StoreError in plain words. runSql is prepareSql followed by execSql; a caller with many rows
 * prepares once and calls execSql for each. Failures end in throwSqlError, which does not return,
 * so no caller has a result to check.
 */
#include "SqlSupport.h"

#include "StoreError.h"

namespace tolmeca {

namespace {

// SQLite's primary result codes.
enum : int { Busy = 5, Locked = 6, ReadOnly = 8, IoError = 10, Corrupt = 11, Full = 13, NotADatabase = 26 };

QString reason(const QSqlError& error)
{
    // The low byte of SQLite's extended code is the primary one: 261 is 256 + 5, so it gets the
    // message for Busy.
    switch (error.nativeErrorCode().toInt() & 0xFF) {
    case Busy:
    case Locked:
        return QStringLiteral("the calendar file is locked by another program");
    case ReadOnly:
        return QStringLiteral("the calendar file is read-only");
    case IoError:
        return QStringLiteral("the disk reported an error");
    case Corrupt:
    case NotADatabase:
        return QStringLiteral("the calendar file is damaged");
    case Full:
        return QStringLiteral("the disk is full");
    default:
        return error.text();
    }
}

} // namespace

void throwSqlError(const QString& action, const QSqlError& error)
{
    throw StoreError(QStringLiteral("%1: %2. The calendar is unchanged.").arg(action, reason(error)));
}

QSqlQuery prepareSql(QSqlDatabase& db, const QString& sql, const QString& action)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throwSqlError(action, query.lastError());
    return query;
}

void execSql(QSqlQuery& query, const QVariantList& values, const QString& action)
{
    // Positional binds count from 0, so values[0] fills the first placeholder.
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    if (!query.exec())
        throwSqlError(action, query.lastError());
}

QSqlQuery runSql(QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& action)
{
    QSqlQuery query = prepareSql(db, sql, action);
    execSql(query, values, action);
    return query;
}

} // namespace tolmeca
