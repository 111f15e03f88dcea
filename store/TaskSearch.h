#pragma once

#include "SqliteStatement.h"
#include "TaskRecord.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <libical/ical.h>
#include <optional>

namespace tolmeca {

// What a search finds a task by: the description, place and notes of its
// VEVENT and of each occurrence changed alone, kept in the calendar file's
// full-text index (`task_search`). Words match case- and accent-blind
// ("cafe" finds "Café"), and each typed word as the start of a word of
// the task ("bud rev" finds "Budget review").

// The searched text of one VEVENT.
QString searchWordsOf(icalcomponent* event);
// The searched text of a task as stored: of every VEVENT of its text.
QString searchWordsOf(const TaskRecord& stored);

// The typed text as an FTS5 query: each word a quoted phrase of its
// letters and digits, its last word a prefix; empty when nothing in it can
// be searched. Nothing typed reaches the query's own syntax.
QString searchQuery(const QString& typed);

// Whether an occurrence's own description, place or notes hold every typed
// word, as the index matches them.
bool occurrenceMatches(const TaskRecord& occurrence, const QString& typed);

// How a writer keeps the index in step with the tasks it writes, inside its
// own transaction; the file's trigger takes a task's search row away with
// the task's row.
class SearchRows
{
public:
    SearchRows(QSqlDatabase& db, const QString& action) : m_db(db), m_action(action) {}
    // The task's row in the index: `added` for a task new to the calendar,
    // else replacing its old one. A series has its `reach` (see rowReach),
    // where its last occurrence ends.
    void put(const QString& uid, qint64 start, std::optional<qint64> reach, qint64 finish, const QString& words, bool added);

private:
    SqliteStatement& statement(std::optional<SqliteStatement>& made, const char* sql);

    QSqlDatabase& m_db;
    QString m_action;
    std::optional<SqliteStatement> m_newKey, m_newRow, m_forget, m_key, m_row;
};

// The index filled for the tasks already in a calendar written before it had one.
void fillSearchRows(QSqlDatabase& db, const QString& action);

} // namespace tolmeca
