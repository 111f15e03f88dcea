// What finding a task costs among 100,000 as the user types "meeting 4242":
// each keystroke's list (the nearest matches, read and expanded) against a
// bare SQLite query of the index for the same text, and against the same
// search done by reading every task.

#include "BenchCalendars.h"
#include "CalendarStore.h"
#include "TaskMapping.h"
#include "TaskSearch.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace tolmeca {

namespace {

constexpr int TaskCount = 100000;

// What the field holds after each keystroke.
const QStringList& Keystrokes()
{
    static const QStringList typed = [] {
        const QString word = QStringLiteral("meeting 4242");
        QStringList prefixes;
        for (qsizetype length = 1; length <= word.size(); ++length)
            if (!word.left(length).endsWith(u' '))
                prefixes << word.left(length);
        return prefixes;
    }();
    return typed;
}

const QDateTime Around(QDate(2024, 6, 1), QTime(12, 0));

void BM_FindTyped100k(benchmark::State& state)
{
    const tolmeca::CalendarStore store(BenchCalendar(TaskCount));
    qsizetype keystroke = 0;
    for (auto _ : state) {
        const QString& typed = Keystrokes()[keystroke++ % Keystrokes().size()];
        benchmark::DoNotOptimize(store.search(typed, Around, FindingsShown));
    }
}

void BM_FindBareSqlite100k(benchmark::State& state)
{
    const QString path = BenchCalendar(TaskCount);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare-find"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT uid FROM task_search WHERE task_search MATCH ?"));
        qsizetype keystroke = 0;
        for (auto _ : state) {
            query.addBindValue(searchQuery(Keystrokes()[keystroke++ % Keystrokes().size()]));
            query.exec();
            while (query.next())
                benchmark::DoNotOptimize(query.value(0));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare-find"));
}

void BM_FindReadingEvery100k(benchmark::State& state)
{
    const QString path = BenchCalendar(TaskCount);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("every-find"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        qsizetype keystroke = 0;
        for (auto _ : state) {
            const QString& typed = Keystrokes()[keystroke++ % Keystrokes().size()];
            query.exec(QStringLiteral("SELECT component FROM tasks"));
            int found = 0;
            while (query.next())
                found += occurrenceMatches(readTask(query.value(0).toString()), typed) ? 1 : 0;
            benchmark::DoNotOptimize(found);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("every-find"));
}

} // namespace

// Each iteration is one keystroke, so that both sides type alike.
BENCHMARK(BM_FindTyped100k)->Iterations(20 * Keystrokes().size())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindBareSqlite100k)->Iterations(20 * Keystrokes().size())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindReadingEvery100k)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace tolmeca
