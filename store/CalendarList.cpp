/*
 * Reads and changes the calendars table: the list of calendars with their names, colours and
 * whether they show. Names and colours are checked before a write begins; inside it the calendar
 * is looked up by its id, so that one deleted meanwhile gives an error and not an UPDATE that
 * changes no row. Deleting a calendar takes its tasks and their reminders along, and the last
 * calendar cannot be deleted.
 */
#include "CalendarStore.h"

#include "SqlSupport.h"
#include "StoreError.h"
#include "StoreWrite.h"

#include <QRegularExpression>

namespace tolmeca {

namespace {

// calendarFrom reads these columns by position, so a change of order here must be made there too.
const QString CalendarColumns = QStringLiteral("id, name, color, shown, read_only, account, collection");

CalendarEntry calendarFrom(const QSqlQuery& query)
{
    return {.id = query.value(0).toLongLong(),
            .name = query.value(1).toString(),
            .color = query.value(2).toString(),
            .shown = query.value(3).toBool(),
            .readOnly = query.value(4).toBool(),
            .account = query.value(5).toString(),
            .collection = query.value(6).toString()};
}

// Returns the trimmed name, which is the form that is stored and compared for clashes. A name of
// nothing but spaces is refused; action opens the message.
QString checkedName(const QString& name, const QString& action)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw StoreError(QStringLiteral("%1: a calendar needs a name.").arg(action));
    return trimmed;
}

// The colour as the table keeps it; a null string would be bound as NULL.
QString checkedColor(const QString& color, const QString& action)
{
    // Upper and lower case both pass, as in "#1e90FF", while "#fff" and colour names do not. An
    // empty colour skips the test, as it stands for the planner's own.
    static const QRegularExpression rgb(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    if (!color.isEmpty() && !rgb.match(color).hasMatch())
        throw StoreError(QStringLiteral("%1: '%2' is not a colour written #rrggbb.").arg(action, color));
    return color.isEmpty() ? QStringLiteral("") : color;
}

// A name that clashes must be told as such, not as SQLite's constraint.
void refuseTakenName(QSqlDatabase& db, const QString& name, qint64 except, const QString& action)
{
    // The calendar being renamed is left out by its id, so that saving its name unchanged does not
    // clash with itself. addCalendar has no id yet and passes 0.
    if (runSql(db, QStringLiteral("SELECT 1 FROM calendars WHERE name = ? AND id <> ?"), {name, except}, action).next())
        throw StoreError(QStringLiteral("%1: there is already a calendar named '%2'.").arg(action, name));
}

} // namespace

// Throws when the id is gone. Several methods call it for that alone and drop the entry it
// returns.
CalendarEntry CalendarStore::calendarWithId(QSqlDatabase& db, qint64 id, const QString& action) const
{
    QSqlQuery query = runSql(db, QStringLiteral("SELECT %1 FROM calendars WHERE id = ?").arg(CalendarColumns), {id}, action);
    if (!query.next())
        throw StoreError(QStringLiteral("%1: the calendar is no longer there.").arg(action));
    return calendarFrom(query);
}

// The order by id matters: importCalendar takes the first entry when no calendar was chosen.
std::vector<CalendarEntry> CalendarStore::calendars() const
{
    QSqlDatabase db = database();
    QSqlQuery query = runSql(db, QStringLiteral("SELECT %1 FROM calendars ORDER BY id").arg(CalendarColumns), {},
                             QStringLiteral("Could not read the calendars"));
    std::vector<CalendarEntry> list;
    while (query.next())
        list.push_back(calendarFrom(query));
    return list;
}

// The name is trimmed as checkedName trims it before storing, so " Home " finds "Home". No match
// is an empty result and not an error.
std::optional<CalendarEntry> CalendarStore::calendarNamed(const QString& name) const
{
    QSqlDatabase db = database();
    QSqlQuery query = runSql(db, QStringLiteral("SELECT %1 FROM calendars WHERE name = ?").arg(CalendarColumns), {name.trimmed()},
                             QStringLiteral("Could not read the calendars"));
    if (!query.next())
        return std::nullopt;
    return calendarFrom(query);
}

CalendarEntry CalendarStore::addCalendar(const QString& name, const QString& color)
{
    const QString action = QStringLiteral("Could not add the calendar");
    const QString trimmed = checkedName(name, action);
    const QString stored = checkedColor(color, action);
    CalendarEntry added;
    write(action, [&] {
        QSqlDatabase db = database();
        refuseTakenName(db, trimmed, 0, action);
        const QVariant id = runSql(db, QStringLiteral("INSERT INTO calendars (name, color) VALUES (?, ?)"), {trimmed, stored}, action).lastInsertId();
        // Read back from the table, so that the columns the INSERT does not name, such as shown,
        // come with the values the table gave them.
        added = calendarWithId(db, id.toLongLong(), action);
    });
    return added;
}

void CalendarStore::renameCalendar(qint64 id, const QString& name)
{
    const QString action = QStringLiteral("Could not rename the calendar");
    const QString trimmed = checkedName(name, action);
    write(action, [&] {
        QSqlDatabase db = database();
        calendarWithId(db, id, action);
        refuseTakenName(db, trimmed, id, action);
        runSql(db, QStringLiteral("UPDATE calendars SET name = ? WHERE id = ?"), {trimmed, id}, action);
    });
}

void CalendarStore::setCalendarColor(qint64 id, const QString& color)
{
    const QString action = QStringLiteral("Could not change the calendar's colour");
    const QString stored = checkedColor(color, action);
    write(action, [&] {
        QSqlDatabase db = database();
        calendarWithId(db, id, action);
        runSql(db, QStringLiteral("UPDATE calendars SET color = ? WHERE id = ?"), {stored, id}, action);
    });
}

// Hiding touches no task: the rows stay, and CalendarStore's occurrences and search leave them out
// when asked for Showing::Shown.
void CalendarStore::setCalendarShown(qint64 id, bool shown)
{
    const QString action = shown ? QStringLiteral("Could not show the calendar") : QStringLiteral("Could not hide the calendar");
    write(action, [&] {
        QSqlDatabase db = database();
        calendarWithId(db, id, action);
        runSql(db, QStringLiteral("UPDATE calendars SET shown = ? WHERE id = ?"), {shown ? 1 : 0, id}, action);
    });
}

int CalendarStore::calendarTaskCount(qint64 id) const
{
    QSqlDatabase db = database();
    QSqlQuery query = runSql(db, QStringLiteral("SELECT count(*) FROM tasks WHERE calendar = ?"), {id}, QStringLiteral("Could not read the calendar"));
    return query.next() ? query.value(0).toInt() : 0;
}

int CalendarStore::removeCalendar(qint64 id)
{
    const QString action = QStringLiteral("Could not delete the calendar");
    // Counts the tasks deleted, not their reminder rows.
    int removed = 0;
    write(action, [&] {
        QSqlDatabase db = database();
        calendarWithId(db, id, action);
        // Counted within the write. importCalendar relies on at least one calendar being there, as
        // it takes the front of the list.
        QSqlQuery count = runSql(db, QStringLiteral("SELECT count(*) FROM calendars"), {}, action);
        if (count.next() && count.value(0).toInt() <= 1)
            throw StoreError(QStringLiteral("%1: it is the only one, and every task needs a calendar.").arg(action));
        // The reminders go first, because they are found through the tasks that the next statement
        // deletes.
        runSql(db, QStringLiteral("DELETE FROM reminders WHERE uid IN (SELECT uid FROM tasks WHERE calendar = ?)"), {id}, action);
        removed = runSql(db, QStringLiteral("DELETE FROM tasks WHERE calendar = ?"), {id}, action).numRowsAffected();
        runSql(db, QStringLiteral("DELETE FROM calendars WHERE id = ?"), {id}, action);
    });
    return removed;
}

} // namespace tolmeca
