// What storing costs against its floor: importing a calendar against libical
// only parsing it, and one committed edit among many tasks against a bare
// SQLite UPDATE of one row. Both sides wait for the disk, so they are
// compared by the wall clock.

#include "BenchCalendars.h"
#include "CalendarStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libical/ical.h>

namespace tolmeca {

namespace {

// The parse and the import benchmark both take this count, so they work on the same number of
// tasks and their times can be set against each other.
constexpr int ImportCount = 10000;
constexpr int TableRows = 100000;

void BM_ParseIcs10k(benchmark::State& state)
{
    // Built once, before the loop, so that only parsing and freeing are timed.
    const QByteArray text = BenchIcs(ImportCount);
    for (auto _ : state) {
        icalcomponent* calendar = icalparser_parse_string(text.constData());
        benchmark::DoNotOptimize(calendar);
        icalcomponent_free(calendar);
    }
}

void BM_ImportIcs10k(benchmark::State& state)
{
    const QByteArray text = BenchIcs(ImportCount);
    int round = 0;
    for (auto _ : state) {
        // Each round gets an empty store in a folder of its own, opened off the clock; in a store
        // already filled, later rounds would meet the tasks of the round before.
        state.PauseTiming();
        QTemporaryDir folder;
        auto store = std::make_unique<tolmeca::CalendarStore>(folder.filePath(QStringLiteral("import-%1.sqlite").arg(round++)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->importCalendar(text));
        state.PauseTiming();
        // Closed while the clock stands still, and before the folder with its file is deleted at
        // the end of the round.
        store.reset();
        state.ResumeTiming();
    }
}

void BM_UpdateOneOf100k(benchmark::State& state)
{
    tolmeca::CalendarStore store(BenchCalendar(TableRows));
    tolmeca::TaskRecord task = *store.find(QStringLiteral("bench-%1@example.com").arg(TableRows / 2));
    int edit = 0;
    for (auto _ : state) {
        // The counter gives each round a text that differs from the one stored before.
        task.description = QStringLiteral("Edited %1").arg(edit++);
        benchmark::DoNotOptimize(store.update(task));
    }
}

// The same table and file settings as the calendar's, holding rows of the
// same size, without anything of Tolmeca's.
void BM_BareSqliteUpdate100k(benchmark::State& state)
{
    QTemporaryDir folder;
    {
        // The connection and its queries live in an inner block, because Qt wants them all gone
        // before removeDatabase is called with their name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(folder.filePath(QStringLiteral("bare.sqlite")));
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        query.exec(QStringLiteral("CREATE TABLE tasks (uid TEXT PRIMARY KEY NOT NULL, start INTEGER NOT NULL,"
                                  " finish INTEGER NOT NULL, component TEXT NOT NULL)"));
        query.exec(QStringLiteral("CREATE INDEX tasks_in_order ON tasks (start, finish, uid)"));
        query.exec(QStringLiteral("CREATE INDEX tasks_by_finish ON tasks (finish)"));
        const QString component(900, QLatin1Char('x'));
        // One transaction for all the rows; without it SQLite would commit each of the 100,000
        // inserts by itself.
        db.transaction();
        query.prepare(QStringLiteral("INSERT INTO tasks VALUES (?, ?, ?, ?)"));
        for (int i = 0; i < TableRows; ++i) {
            query.addBindValue(QStringLiteral("bench-%1@example.com").arg(i));
            // Rows follow each other without a gap: row 1 starts at 1800, where row 0 finishes.
            // The last finish is 180,000,000, which still fits an int.
            query.addBindValue(i * 1800);
            query.addBindValue(i * 1800 + 1800);
            query.addBindValue(component);
            query.exec();
        }
        db.commit();
        // Past the commit no transaction is open, so each UPDATE commits on its own, like the
        // single edit it is compared with.
        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE tasks SET component = ? WHERE uid = ?"));
        int edit = 0;
        for (auto _ : state) {
            update.addBindValue(component + QString::number(edit++));
            update.addBindValue(QStringLiteral("bench-%1@example.com").arg(TableRows / 2));
            benchmark::DoNotOptimize(update.exec());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
}

} // namespace

BENCHMARK(BM_ParseIcs10k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportIcs10k)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpdateOneOf100k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSqliteUpdate100k)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace tolmeca
