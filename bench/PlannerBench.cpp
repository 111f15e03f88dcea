#include "BenchTasks.h"
#include "Conversions.h"
#include "PlannerComp.h"
#include "PlannerDrag.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <benchmark/benchmark.h>

namespace tolmeca {

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int TaskCount = 10000;

void Settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A shown weekly planner of 1920 x 1080 showing Monday to Sunday at five
// minutes a row, its week in the middle of the year of the tasks.
std::unique_ptr<TPlanner> MakePlanner(int taskCount)
{
    auto planner = std::make_unique<TPlanner>();
    planner->setWindowTitle(QStringLiteral("planner"));
    planner->resize(Width, Height);
    TPlannerOptions options = DefaultPlannerOptions();
    options.WeekStart = 0;
    options.WeekEnd = 6;
    options.Scale = 5;
    planner->SetOptions(options);
    planner->SetDate(BenchYearStart() + 26 * 7);
    planner->SetPlannerType(ptWeekly);
    // As a form loads it: with its menu and step buttons.
    planner->Loaded();
    planner->show();
    Settle();
    planner->Items().AddTasks(BenchTasks(taskCount));
    // Scroll to the working day, where the boxes are.
    planner->SetTopRow(planner->TimeToCell(StrToTime(QStringLiteral("9:00"))).Row);
    Settle();
    return planner;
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

void BM_FreshGrouping10k(benchmark::State& state)
{
    const auto spans = BenchSpans(TaskCount);
    for (auto _ : state)
        benchmark::DoNotOptimize(GroupOverlappingTasks(spans));
}

void BM_ArrangeAfterScroll10k(benchmark::State& state)
{
    const auto planner = MakePlanner(TaskCount);
    const int top = planner->TopRow();
    // The planner arranges its boxes right after it raises OnTopLeftChanged,
    // so the clock starts there and stops when the scroll returns.
    QElapsedTimer clock;
    planner->OnTopLeftChanged = [&clock](TStringGrid*) { clock.start(); };
    int step = 0;
    for (auto _ : state) {
        planner->SetTopRow(top + (++step & 1));
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        Settle();
    }
    CountBoxes(state, *planner);
}

void BM_RepaintPlanner(benchmark::State& state)
{
    const auto planner = MakePlanner(state.range(0) ? TaskCount : 0);
    QImage image(planner->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        planner->render(&image);
    CountBoxes(state, *planner);
}

void BM_RepaintTable(benchmark::State& state)
{
    const auto planner = MakePlanner(0);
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
    const auto planner = MakePlanner(TaskCount);
    ScrollSteps(state, *planner);
    CountBoxes(state, *planner);
}

// One pointer-move step of a box drag: the pointer goes a row down or back
// up, the outline follows, then the event loop paints what changed.
void BM_DragStepPlanner(benchmark::State& state)
{
    const auto planner = MakePlanner(TaskCount);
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
    const auto planner = MakePlanner(0);
    const auto table = MakeTable(*planner);
    planner->hide();
    ScrollSteps(state, *table);
}

} // namespace

BENCHMARK(BM_FreshGrouping10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrangeAfterScroll10k)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintPlanner)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollPlanner)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepPlanner)->Unit(benchmark::kMicrosecond);

} // namespace tolmeca
