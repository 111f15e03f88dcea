#include "BenchTasks.h"

#include "KaObjects.h"

#include <QRandomGenerator>

namespace tolmeca {

TDateTime BenchYearStart()
{
    return EncodeDate(2024, 1, 1);
}

std::vector<TTaskSpan> BenchSpans(int count)
{
    QRandomGenerator random(20241);
    std::vector<TTaskSpan> spans;
    spans.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int day = static_cast<int>(random.bounded(365));
        const int startMinute = static_cast<int>(random.bounded(24 * 12)) * 5;
        const int length = 15 + static_cast<int>(random.bounded(12)) * 15;
        const int finishMinute = std::min(startMinute + length, 24 * 60 - 5);
        TTaskSpan span{BenchYearStart() + day + startMinute / 1440.0, BenchYearStart() + day + finishMinute / 1440.0};
        if (random.bounded(100) < 3)
            std::swap(span.Start, span.Finish);
        spans.push_back(span);
    }
    return spans;
}

std::vector<std::unique_ptr<TTaskObject>> BenchTasks(int count)
{
    std::vector<std::unique_ptr<TTaskObject>> tasks;
    for (const TTaskSpan& span : BenchSpans(count)) {
        auto task = std::make_unique<TKaTaskObject>(0);
        task->Start = span.Start;
        task->Finish = span.Finish;
        task->Description = QStringLiteral("Review the quarterly plan");
        tasks.push_back(std::move(task));
    }
    return tasks;
}

} // namespace tolmeca
