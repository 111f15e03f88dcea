/*
 * Makes the planner window and the task lists that the benchmarks work on. Spans are drawn from a
 * seeded generator as minutes from the start of the year, then turned into TDateTime days; the
 * variants add a year-long span or an earlier year to the same list, and BenchTasks turns spans
 * into task objects in the same order.
 */
#include "BenchTasks.h"

#include "KaObjects.h"
#include "Planner.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace tolmeca {

void Settle()
{
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletes waiting when no event loop is running, so they are
    // sent here, for every object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::unique_ptr<TPlanner> MakeBenchPlanner(TDateTime date)
{
    auto planner = std::make_unique<TPlanner>();
    planner->setWindowTitle(QStringLiteral("planner"));
    planner->resize(Width, Height);
    TPlannerOptions options = DefaultPlannerOptions();
    options.WeekStart = 0;
    options.WeekEnd = 6;
    options.Scale = 5;
    planner->SetOptions(options);
    planner->SetDate(date);
    planner->SetPlannerType(ptWeekly);
    // As a form loads it: with its menu and step buttons.
    planner->Loaded();
    planner->show();
    // Lets the events that showing the window posts run here, before a caller starts timing.
    Settle();
    return planner;
}

TDateTime BenchYearStart()
{
    return EncodeDate(2024, 1, 1);
}

std::vector<TTaskSpan> BenchSpans(int count, unsigned seed)
{
    QRandomGenerator random(seed);
    std::vector<TTaskSpan> spans;
    spans.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int day = static_cast<int>(random.bounded(365));
        // A five-minute slot from 0:00 to 23:55; the usual length below is 15 to 180 minutes.
        const int startMinute = static_cast<int>(random.bounded(24 * 12)) * 5;
        int length = 15 + static_cast<int>(random.bounded(12)) * 15;
        if (random.bounded(100) < 3)
            length = static_cast<int>(random.bounded(1, 15)) * 24 * 60;
        const int start = day * 24 * 60 + startMinute;
        // A TDateTime counts days, hence 1440 minutes to 1.0: day 2 at minute 605 is 3485 / 1440,
        // or 3 January at 10:05.
        TTaskSpan span{BenchYearStart() + start / 1440.0, BenchYearStart() + (start + length) / 1440.0};
        if (random.bounded(100) < 3)
            std::swap(span.Start, span.Finish);
        spans.push_back(span);
    }
    return spans;
}

std::vector<TTaskSpan> BenchSpansWithYearTask(int count)
{
    std::vector<TTaskSpan> spans = BenchSpans(count);
    // Ends five minutes before day 365 begins, at 23:55 on the last day on which the other tasks
    // can start.
    spans.push_back({BenchYearStart(), BenchYearStart() + 365 - 5 / 1440.0});
    return spans;
}

std::vector<TTaskSpan> BenchSpansWithHistory(int count, int historyCount)
{
    // 52 weeks back: the same weekdays a year earlier.
    std::vector<TTaskSpan> spans = BenchSpans(historyCount, 20231);
    for (TTaskSpan& span : spans) {
        span.Start -= 364;
        span.Finish -= 364;
    }
    // Drawn with the default seed, so these equal BenchSpans(count) whatever the history.
    for (const TTaskSpan& span : BenchSpans(count))
        spans.push_back(span);
    return spans;
}

std::vector<std::unique_ptr<TTaskObject>> BenchTasks(const std::vector<TTaskSpan>& spans)
{
    std::vector<std::unique_ptr<TTaskObject>> tasks;
    tasks.reserve(spans.size());
    for (const TTaskSpan& span : spans) {
        auto task = std::make_unique<TKaTaskObject>(0);
        task->Start = span.Start;
        task->Finish = span.Finish;
        task->Description = QStringLiteral("Review the quarterly plan");
        tasks.push_back(std::move(task));
    }
    return tasks;
}

} // namespace tolmeca
