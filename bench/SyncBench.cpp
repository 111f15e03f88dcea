// What a sync costs as the calendar grows: the first sync of 1,000 tasks
// against a later sync with one change among them, both with a real Radicale
// on this machine. The server is another process, so both are compared by
// the wall clock.

#include "BenchCalendars.h"
#include "CalendarStore.h"
#include "RadicaleServer.h"
#include "SyncEngine.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace tolmeca {

namespace {

constexpr int SyncedTasks = 1000;

tolmeca::RadicaleServer& Server()
{
    static tolmeca::RadicaleServer server;
    return server;
}

// A copy of the bench calendar of 1,000 tasks, never synced.
QString FreshCalendar(const QTemporaryDir& folder, int round)
{
    const QString path = folder.filePath(QStringLiteral("sync-%1.sqlite").arg(round));
    QFile::copy(BenchCalendar(SyncedTasks), path);
    return path;
}

tolmeca::SyncAccount Account(const QUrl& calendar)
{
    return {calendar, QStringLiteral("ana"), QStringLiteral("x"), {}, {}};
}

void BM_FirstSync1k(benchmark::State& state)
{
    // Repetitions come back here; each needs a calendar of its own.
    static int round = 0;
    QTemporaryDir folder;
    for (auto _ : state) {
        state.PauseTiming();
        const QUrl calendar = Server().makeCalendar(QStringLiteral("ana"), QStringLiteral("first-%1").arg(round));
        const QString path = FreshCalendar(folder, round++);
        auto store = std::make_unique<tolmeca::CalendarStore>(path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(tolmeca::SyncEngine(path, Account(calendar)).run());
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

// A calendar of 1,000 tasks synced once, shared by the repetitions so that
// each does not wait minutes for its own first sync.
struct SyncedCalendar
{
    SyncedCalendar()
        : calendar(Server().makeCalendar(QStringLiteral("ana"), QStringLiteral("incremental")))
        , path(FreshCalendar(folder, 0))
        , store(path)
        , engine(path, Account(calendar))
    {
        engine.run();
        // The listing after the first sync still names the tasks it sent.
        engine.run();
    }

    QTemporaryDir folder;
    QUrl calendar;
    QString path;
    tolmeca::CalendarStore store;
    tolmeca::SyncEngine engine;
};

void BM_IncrementalSync1k(benchmark::State& state)
{
    static SyncedCalendar synced;
    tolmeca::TaskRecord task = synced.store.all()[SyncedTasks / 2];
    static int edit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        task.description = QStringLiteral("Edited %1").arg(edit++);
        synced.store.update(task);
        state.ResumeTiming();
        benchmark::DoNotOptimize(synced.engine.run());
    }
}

} // namespace

// Minutes on a shared machine, most of them the server filing 1,000 new
// items, so it runs once however many repetitions the rest get.
BENCHMARK(BM_FirstSync1k)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IncrementalSync1k)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace tolmeca
