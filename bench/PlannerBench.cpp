#include "BenchTasks.h"
#include "Conversions.h"
#include "KaObjects.h"
#include "PlannerComp.h"
#include "PlannerDrag.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

namespace tolmeca {

namespace {

// The week the planner shows, in the middle of the tasks' year.
constexpr int ShownWeek = 26;

// Processor time of the whole process: Qt does part of a scroll's work on
// other threads.
double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The bench planner with the tasks, its week in the middle of their year.
std::unique_ptr<TPlanner> MakePlanner(const std::vector<TTaskSpan>& spans)
{
    auto planner = MakeBenchPlanner(BenchYearStart() + ShownWeek * 7);
    planner->Items().AddTasks(BenchTasks(spans));
    // Scroll to the working day, where the boxes are.
    planner->SetTopRow(planner->TimeToCell(StrToTime(QStringLiteral("9:00"))).Row);
    Settle();
    return planner;
}

std::vector<TTaskSpan> PlannerSpans(const benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    return state.range(1) ? BenchSpansWithYearTask(count) : BenchSpans(count);
}

// The same rows, columns, sizes and label texts in a plain table view.
std::unique_ptr<QTableWidget> MakeTable(const TPlanner& planner)
{
    auto table = std::make_unique<QTableWidget>(planner.RowCount(), planner.ColCount());
    table->setWindowTitle(QStringLiteral("table"));
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->verticalHeader()->setMinimumSectionSize(1);
    table->verticalHeader()->setDefaultSectionSize(planner.DefaultRowHeight() + planner.GridLineWidth());
    for (int c = 0; c < planner.ColCount(); ++c)
        table->setColumnWidth(c, planner.ColWidths(c) + planner.GridLineWidth());
    for (int r = 0; r < planner.RowCount(); ++r)
        for (int c = 0; c < planner.ColCount(); ++c)
            if (const QString text = planner.Cells(c, r); !text.isEmpty())
                table->setItem(r, c, new QTableWidgetItem(text));
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->resize(Width, Height);
    table->show();
    table->verticalScrollBar()->setValue(planner.TopRow());
    Settle();
    return table;
}

// The boxes of the shown week, and how many of them are on screen; the others
// wait hidden above or below the client area.
void CountBoxes(benchmark::State& state, TPlanner& planner)
{
    int boxes = 0, onScreen = 0;
    for (const auto& item : planner.Items().List())
        for (const TPointControl* box : item->Points) {
            ++boxes;
            onScreen += box->isVisible();
        }
    state.counters["boxes"] = boxes;
    state.counters["on_screen"] = onScreen;
}

void BM_FreshGrouping(benchmark::State& state)
{
    const auto spans = BenchSpans(static_cast<int>(state.range(0)));
    std::vector<std::vector<int>> groups;
    for (auto _ : state)
        benchmark::DoNotOptimize(groups = GroupOverlappingTasks(spans));
    size_t largest = 0;
    for (const auto& group : groups)
        largest = std::max(largest, group.size());
    state.counters["groups"] = static_cast<double>(groups.size());
    state.counters["largest"] = static_cast<double>(largest);
}

void BM_ArrangeAfterScroll(benchmark::State& state)
{
    const auto planner = MakePlanner(PlannerSpans(state));
    const int top = planner->TopRow();
    // The planner arranges its boxes right after it raises OnTopLeftChanged,
    // so the clock starts there and stops when the scroll returns.
    double started = 0;
    planner->OnTopLeftChanged = [&started](TStringGrid*) { started = ProcessSeconds(); };
    int step = 0;
    for (auto _ : state) {
        planner->SetTopRow(top + (++step & 1));
        state.SetIterationTime(ProcessSeconds() - started);
        Settle();
    }
    CountBoxes(state, *planner);
}

void BM_RepaintPlanner(benchmark::State& state)
{
    const auto planner = MakePlanner(BenchSpans(state.range(0) ? 10000 : 0));
    QImage image(planner->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        planner->render(&image);
    CountBoxes(state, *planner);
}

void BM_RepaintTable(benchmark::State& state)
{
    const auto planner = MakePlanner({});
    const auto table = MakeTable(*planner);
    planner->hide();
    QImage image(table->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        table->render(&image);
}

// One row down or back up, then the event loop paints what changed.
template <typename View>
void ScrollSteps(benchmark::State& state, View& view)
{
    QScrollBar* bar = view.verticalScrollBar();
    const int top = bar->value();
    int step = 0;
    for (auto _ : state) {
        bar->setValue(top + (++step & 1));
        QCoreApplication::processEvents();
    }
}

void BM_ScrollPlanner(benchmark::State& state)
{
    const auto planner = MakePlanner(PlannerSpans(state));
    ScrollSteps(state, *planner);
    CountBoxes(state, *planner);
}

// One pointer-move step of a box drag: the pointer goes a row down or back
// up, the outline follows, then the event loop paints what changed.
void BM_DragStepPlanner(benchmark::State& state)
{
    const auto planner = MakePlanner(BenchSpans(10000));
    TPointControl* held = nullptr;
    for (const auto& item : planner->Items().List())
        for (TPointControl* box : item->Points)
            if (!held && box->isVisible() && box->y() > 200 && box->y() < 600 && box->height() > 40)
                held = box;
    if (!held) {
        state.SkipWithError("no box to drag");
        return;
    }
    const int pitch = planner->DefaultRowHeight() + planner->GridLineWidth();
    const QPoint press(held->width() / 2, 10);
    auto send = [held](QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons) {
        QMouseEvent event(type, pos, held->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(held, &event);
    };
    send(QEvent::MouseButtonPress, press, Qt::LeftButton);
    send(QEvent::MouseMove, press + QPoint(0, 3 * pitch), Qt::LeftButton);
    Settle();
    int step = 0;
    for (auto _ : state) {
        send(QEvent::MouseMove, press + QPoint(0, (3 + (++step & 1)) * pitch), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    planner->Drag().Cancel();
    send(QEvent::MouseButtonRelease, press, Qt::NoButton);
    CountBoxes(state, *planner);
}

void BM_ScrollTable(benchmark::State& state)
{
    const auto planner = MakePlanner({});
    const auto table = MakeTable(*planner);
    planner->hide();
    ScrollSteps(state, *table);
}

// A week forth or back and the paint that follows. The year shown holds the
// same 1,000 tasks whatever the count; the others are a year earlier.
void BM_WeekStep(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const auto planner = MakePlanner(BenchSpansWithHistory(1000, count - 1000));
    int step = 0;
    for (auto _ : state) {
        (++step & 1 ? planner->NextButton() : planner->PrevButton())->click();
        Settle();
    }
    CountBoxes(state, *planner);
}

std::unique_ptr<TTaskObject> ShownWeekTask()
{
    auto task = std::make_unique<TKaTaskObject>(0);
    task->Start = BenchYearStart() + ShownWeek * 7 + 2 + 10 / 24.0;
    task->Finish = task->Start + 1 / 24.0;
    return task;
}

// One task added to the shown week, with the arrangement that follows, or one
// deleted from it; the other half of each round is not timed.
void AddOrDelete(benchmark::State& state, bool timeAdd)
{
    const auto planner = MakePlanner(BenchSpans(static_cast<int>(state.range(0))));
    TTaskItems& items = planner->Items();
    for (auto _ : state) {
        if (!timeAdd)
            state.PauseTiming();
        std::vector<std::unique_ptr<TTaskObject>> one;
        one.push_back(ShownWeekTask());
        items.AddTasks(std::move(one));
        if (timeAdd)
            state.PauseTiming();
        else
            state.ResumeTiming();
        items.DeleteTask(items.List().back()->Task.get());
        if (!timeAdd)
            state.PauseTiming();
        Settle();
        state.ResumeTiming();
    }
}

void BM_AddOne(benchmark::State& state)
{
    AddOrDelete(state, true);
}

void BM_DeleteOne(benchmark::State& state)
{
    AddOrDelete(state, false);
}

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The heap taken by the boxes of a shown week with a task on every slot of
// every day: the tasks are kept while another week shows, then their week is
// shown, scrolled to 9:00, which gives the boxes from there on. The heap
// in use rather than the resident size: memory freed by earlier benchmarks is
// taken again first and would hide the growth.
void BM_BoxMemory(benchmark::State& state)
{
    std::vector<TTaskSpan> spans;
    for (int day = 0; day < 7; ++day)
        for (int slot = 0; slot < 286; ++slot) {
            const TDateTime at = BenchYearStart() + ShownWeek * 7 + day + slot * 5 / 1440.0;
            spans.push_back({at, at});
        }
    for (auto _ : state) {
        const auto planner = MakePlanner({});
        planner->SetDate(BenchYearStart() + (ShownWeek + 4) * 7);
        planner->Items().AddTasks(BenchTasks(spans));
        Settle();
        const std::size_t before = HeapInUse();
        planner->SetDate(BenchYearStart() + ShownWeek * 7);
        Settle();
        int boxes = 0;
        for (const auto& item : planner->Items().List())
            boxes += static_cast<int>(item->Points.size());
        state.counters["boxes"] = boxes;
        const double grown = static_cast<double>(HeapInUse()) - static_cast<double>(before);
        state.counters["bytes_per_box"] = boxes ? grown / boxes : 0.0;
    }
}

} // namespace

BENCHMARK(BM_FreshGrouping)->Arg(10000)->Arg(100000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
// Only the Arrange is timed, but every step also paints: a fixed count keeps
// the untimed painting from running for minutes to fill the minimum time.
BENCHMARK(BM_ArrangeAfterScroll)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintPlanner)->Arg(1)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintTable)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollPlanner)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollTable)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeekStep)->Arg(1000)->Arg(100000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddOne)->Arg(100000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteOne)->Arg(100000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxMemory)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStepPlanner)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace tolmeca
