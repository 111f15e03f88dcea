/*
 * Times GroupOverlappingTasks against LiteralGroupOverlappingTasks on the same spans, since both
 * draw them with the default seed.
 */
#include "BenchTasks.h"
#include "LiteralGrouping.h"
#include "TaskGrouping.h"

#include <benchmark/benchmark.h>

namespace tolmeca {

namespace {

void BM_GroupingOurs(benchmark::State& state)
{
    // Made before the loop, so that only the grouping is timed.
    const auto spans = BenchSpans(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(GroupOverlappingTasks(spans));
}

void BM_GroupingLiteral(benchmark::State& state)
{
    const auto spans = BenchSpans(static_cast<int>(state.range(0)));
    // DoNotOptimize keeps the compiler from dropping a call whose result is not used.
    for (auto _ : state)
        benchmark::DoNotOptimize(LiteralGroupOverlappingTasks(spans));
}

} // namespace

// Counts the processor time of the whole process, other threads included.
BENCHMARK(BM_GroupingOurs)->Arg(1000)->Arg(10000)->Arg(100000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupingLiteral)->Arg(1000)->Arg(10000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
// The quadratic reference takes many seconds at this size: one run is enough.
BENCHMARK(BM_GroupingLiteral)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace tolmeca
