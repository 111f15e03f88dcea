#include "BenchTasks.h"
#include "Calendar.h"
#include "CalendarStore.h"
#include "Conversions.h"
#include "Planner.h"
#include "TaskRecordMapping.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace tolmeca {

namespace {

constexpr int SeriesCount = 1000;

const QByteArray BerlinZone = "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                              "TZNAME:CEST\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
                              "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
                              "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// The event i of the calendar, in the week of `monday`: half an hour on a
// weekday between 8:00 and 18:00, Berlin time, weekly without end or once.
QByteArray BenchEvent(int i, const QDate& monday, bool weekly)
{
    const QDateTime start(monday.addDays(i % 5), QTime(8, 0).addSecs(qint64((i / 5) % 40) * 900));
    const QByteArray uid = (weekly ? "series-" : "single-") + QByteArray::number(i) + "-" + monday.toString(Qt::ISODate).toLatin1();
    const auto local = [](const QDateTime& time) { return time.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1(); };
    return "BEGIN:VEVENT\r\nUID:" + uid + "@example.com\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;TZID=Europe/Berlin:" + local(start)
           + "\r\nDTEND;TZID=Europe/Berlin:" + local(start.addSecs(1800)) + (weekly ? "\r\nRRULE:FREQ=WEEKLY" : "")
           + "\r\nSUMMARY:Meeting number " + QByteArray::number(i) + "\r\nLOCATION:Room " + QByteArray::number(i % 20)
           + "\r\nEND:VEVENT\r\n";
}

// The first week the series show, 8 January 2024, and the same weekday ten years on.
const QDate FirstWeek(2024, 1, 8);
const QDate TenYearsOn(2034, 1, 9);

// 1,000 weekly series from the week before FirstWeek, or the same 1,000 tasks
// once in each of the three weeks a planner holds around FirstWeek, so that
// both show and hold the same boxes.
QString RepeatCalendar(bool weekly)
{
    static QTemporaryDir folder;
    static std::map<bool, QString> made;
    if (const auto it = made.find(weekly); it != made.end())
        return it->second;
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Bench//EN\r\n" + BerlinZone;
    for (int week = -1; week <= (weekly ? -1 : 1); ++week)
        for (int i = 0; i < SeriesCount; ++i)
            text += BenchEvent(i, FirstWeek.addDays(7 * week), weekly);
    const QString path = folder.filePath(weekly ? QStringLiteral("series.sqlite") : QStringLiteral("single.sqlite"));
    CalendarStore(path).importCalendar(text + "END:VCALENDAR\r\n");
    made.emplace(weekly, path);
    return path;
}

// The week shown anew from the calendar, as after an options change or a
// sync: its tasks and occurrences read, made into copies and arranged.
// range(0): 0 single tasks, 1 the series' first week, 2 ten years on.
void BM_RepeatWeek(benchmark::State& state)
{
    const bool weekly = state.range(0) != 0;
    TCalendar calendar(std::make_unique<CalendarStore>(RepeatCalendar(weekly)));
    const auto planner = MakeBenchPlanner(FromQDateTime((state.range(0) == 2 ? TenYearsOn : FirstWeek).startOfDay()));
    planner->OnUpdatePlanner = [&calendar, view = planner.get()](QObject*, TUpdatePlannerMode mode) { calendar.ShowDays(view, mode); };
    calendar.AddView(planner.get());
    calendar.Reload();
    planner->SetTopRow(planner->TimeToCell(StrToTime(QStringLiteral("9:00"))).Row);
    Settle();
    for (auto _ : state) {
        calendar.Reload();
        Settle();
    }
    state.counters["tasks_held"] = planner->Items().Count();
}

} // namespace

BENCHMARK(BM_RepeatWeek)->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace tolmeca
