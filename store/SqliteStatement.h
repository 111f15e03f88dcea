#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace tolmeca {

// A statement run by SQLite itself on a Qt connection, inside whatever
// transaction that connection has open: for a write repeated thousands of
// times in one go, where Qt's binding of each value through a QVariant, and
// text through UTF-16, costs as much as SQLite's work.
class SqliteStatement
{
public:
    // Throws a StoreError for `action` when the statement cannot be prepared.
    SqliteStatement(QSqlDatabase& db, const QByteArray& sql, const QString& action);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1; bound text is copied.
    void bind(int parameter, qint64 value);
    void bind(int parameter, std::optional<qint64> valueOrNull);
    void bind(int parameter, QByteArrayView utf8);

    // Runs the statement to its end and makes it ready for new values;
    // returns how many rows it changed itself. Throws on failure.
    int run();

private:
    void check(int result);
    [[noreturn]] void fail();

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    QString m_action;
};

} // namespace tolmeca
