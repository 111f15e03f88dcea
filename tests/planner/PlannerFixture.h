/*
 * Puts a planner into a real window for tests and translates between slot texts and the planner's
 * dates, columns and rows. When() reads a text, and Col(), Row() and AddTask() build on it;
 * SlotText() and Span() go the other way, so that results can be compared as text.
 */
#pragma once

#include "PlannerComp.h"

#include "Conversions.h"
#include "DateFormatScope.h"

#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <memory>

namespace tolmeca {

// A shown 600 x 500 planner on the week of Monday 13 December 1999, scrolled
// so that 8:00 is the first slot row, at 15 minutes a row, and slots written
// as the tests read them: "Tue 9:15".
class PlannerFixture
{
public:
    static TDateTime Monday() { return EncodeDate(1999, 12, 13); }

    explicit PlannerFixture(TPlannerType type = ptWeekly)
    {
        window = new QWidget;
        window->setFixedSize(600, 500);
        planner = new TPlanner(window);
        planner->setGeometry(0, 0, 600, 500);
        planner->SetPlannerType(type);
        planner->OnCreateTask = [](QObject*) { return std::make_unique<TTaskObject>(0); };
        planner->Loaded();
        window->show();
        ready = QTest::qWaitForWindowExposed(window);
        planner->SetDate(Monday());
        // The date is already set at this point, as Row() asks the planner about a time on that
        // Monday.
        planner->SetTopRow(Row(QStringLiteral("Mon 8:00")));
        planner->setFocus();
    }
    ~PlannerFixture()
    {
        // Deletes the planner too, as the window's child. The next line carries out pending
        // deleteLater() calls, which would otherwise wait for an event loop.
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    PlannerFixture(const PlannerFixture&) = delete;
    PlannerFixture& operator=(const PlannerFixture&) = delete;

    // "Wed 9:15" as a date and time.
    static TDateTime When(const QString& slot)
    {
        const QStringList parts = slot.trimmed().split(QLatin1Char(' '));
        static const QStringList days = {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                                         QStringLiteral("Thu"), QStringLiteral("Fri")};
        // "Tue 9:15" has index 1, which gives 14 December at 9:15. Only Mon to Fri are known:
        // another name has index -1 and lands on the Sunday before.
        return Monday() + days.indexOf(parts.value(0)) + StrToTime(parts.value(1));
    }
    // "Mon 9:00-Mon 9:45", as the planner would write a task's times.
    static QString Span(TDateTime start, TDateTime finish) { return SlotText(start) + QLatin1Char('-') + SlotText(finish); }
    static QString SlotText(TDateTime when)
    {
        static const QStringList days = {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                                         QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                                         QStringLiteral("Sun")};
        int hour = 0, minute = 0, second = 0, msec = 0;
        DecodeTime(when, hour, minute, second, msec);
        const int day = DateOf(when) - DateOf(Monday());
        // A day outside the week is written as its distance from Monday, so 9:00 on 20 December
        // reads "7 9:00".
        const QString dayName = day >= 0 && day < days.size() ? days[day] : QString::number(day);
        return QStringLiteral("%1 %2:%3").arg(dayName).arg(hour).arg(minute, 2, 10, QLatin1Char('0'));
    }

    // Day columns start at 2, so Wednesday is column 4 in the weekly planner. The other types use
    // column 2 whatever the day.
    int Col(const QString& slot) const { return planner->PlannerType() == ptWeekly ? 2 + DateOf(When(slot)) - DateOf(Monday()) : 2; }
    int Row(const QString& slot) const { return planner->TimeToCell(When(slot)).Row; }
    // The middle of a slot's cell in the planner's client area.
    QPoint CellCenter(const QString& slot) const { return planner->CellRect(Col(slot), Row(slot)).center(); }

    // Overwrites the times of a task passed in and hands its ownership to the planner. The
    // returned pointer is not owning and relies on the new item being last in the list.
    TTaskItem* AddTask(const QString& span, std::unique_ptr<TTaskObject> task = nullptr)
    {
        const QStringList ends = span.split(QLatin1Char('-'));
        if (!task)
            task = std::make_unique<TTaskObject>(0);
        task->Start = When(ends.value(0));
        task->Finish = When(ends.value(1));
        std::vector<std::unique_ptr<TTaskObject>> tasks;
        tasks.push_back(std::move(task));
        planner->Items().AddTasks(std::move(tasks));
        return planner->Items().List().back().get();
    }
    QStringList Spans() const
    {
        QStringList spans;
        for (const auto& item : planner->Items().List())
            spans.append(Span(item->Task->Start, item->Task->Finish));
        return spans;
    }
    // The shown box of a task in a slot's day column.
    TPointControl* BoxIn(const TTaskItem* item, const QString& slot) const
    {
        for (TPointControl* box : item->Points)
            if (box->Col == Col(slot) && box->isVisible())
                return box;
        return nullptr;
    }

    // Constructed before the planner and destroyed after it, so it covers the planner's whole
    // life.
    DateFormatScope dates;
    QPointer<QWidget> window;
    QPointer<TPlanner> planner;
    // False if the window was not exposed in time. The constructor only records this, so the test
    // has to check it.
    bool ready = false;
};

} // namespace tolmeca
