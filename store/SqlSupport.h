#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace tolmeca {

// A StoreError saying what failed and why, in words a user can act on.
[[noreturn]] void throwSqlError(const QString& action, const QSqlError& error);

// Runs one statement with its bound values; throws on failure.
QSqlQuery runSql(QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& action);

// A statement to run many times with execSql; throws on failure.
QSqlQuery prepareSql(QSqlDatabase& db, const QString& sql, const QString& action);
void execSql(QSqlQuery& query, const QVariantList& values, const QString& action);

// Runs `body` in one write transaction, taken at once so no other writer can
// slip in between its reads and writes; any failure rolls everything back.
template <typename Body>
void writeTransaction(QSqlDatabase& db, const QString& action, Body&& body)
{
    runSql(db, QStringLiteral("BEGIN IMMEDIATE"), {}, action);
    try {
        body();
        runSql(db, QStringLiteral("COMMIT"), {}, action);
    } catch (...) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

} // namespace tolmeca
