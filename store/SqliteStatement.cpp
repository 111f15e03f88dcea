/*
 * Holds one prepared SQLite statement on the connection a QSqlDatabase already has open: construct
 * it, bind the parameters, run, then bind again for the next row. Failing result codes end in
 * fail, which takes message and extended code from the connection and hands them to throwSqlError.
 */
#include "SqliteStatement.h"

#include "SqlSupport.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace tolmeca {

SqliteStatement::SqliteStatement(QSqlDatabase& db, const QByteArray& sql, const QString& action) : m_action(action)
{
    const QVariant handle = db.driver()->handle();
    // The type name is compared before the cast, which would read nonsense from another driver's
    // handle.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_db = *static_cast<sqlite3* const*>(handle.data());
    if (!m_db)
        throwSqlError(action, QSqlError(QString(), QStringLiteral("the calendar is not open"), QSqlError::ConnectionError));
    // A failed prepare leaves m_statement null, so the throw, which skips the destructor, leaks
    // nothing.
    check(sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &m_statement, nullptr));
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::bind(int parameter, qint64 value)
{
    check(sqlite3_bind_int64(m_statement, parameter, value));
}

void SqliteStatement::bind(int parameter, std::optional<qint64> valueOrNull)
{
    check(valueOrNull ? sqlite3_bind_int64(m_statement, parameter, *valueOrNull) : sqlite3_bind_null(m_statement, parameter));
}

void SqliteStatement::bind(int parameter, QByteArrayView utf8)
{
    check(sqlite3_bind_text64(m_statement, parameter, utf8.data(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8));
}

int SqliteStatement::run()
{
    const int result = sqlite3_step(m_statement);
    // Reset either way, so that the statement holds nothing open when the
    // transaction around it ends or rolls back.
    sqlite3_reset(m_statement);
    // A statement that yields a row fails here too. sqlite3_reset repeats the step's error, so
    // fail still finds it on the connection.
    if (result != SQLITE_DONE)
        fail();
    return sqlite3_changes(m_db);
}

void SqliteStatement::check(int result)
{
    if (result != SQLITE_OK)
        fail();
}

void SqliteStatement::fail()
{
    throwSqlError(m_action, QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(m_db)), QSqlError::StatementError,
                                          QString::number(sqlite3_extended_errcode(m_db))));
}

} // namespace tolmeca
