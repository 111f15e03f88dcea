#include "Calendar.h"

#include "Application.h"
#include "KaObjects.h"
#include "Planner.h"
#include "TaskRecordMapping.h"

namespace tolmeca {

namespace {

int ScaleOf(const TPlanner* view)
{
    return view->PlannerOptions().Scale;
}

// Boxes follow at once only on a planner that has a window; one without
// arranges when it gets one.
void Rearrange(TPlanner* view)
{
    if (view->HandleAllocated() && view->ParentHandleAllocated())
        view->Items().Arrange();
}

} // namespace

TCalendar::TCalendar(std::unique_ptr<tolmeca::CalendarStore> store) : m_store(std::move(store)) {}

std::unique_ptr<TKaTaskObject> TCalendar::MakeTask(TPlanner* view, const tolmeca::TaskRecord& record)
{
    auto task = std::make_unique<TKaTaskObject>(0);
    TaskFromRecord(*task, record, ScaleOf(view));
    task->Calendar = this;
    task->View = view;
    return task;
}

void TCalendar::AddView(TPlanner* view)
{
    m_views.emplace_back(view);
}

void TCalendar::Reload()
{
    Show(m_store->all());
    Changed();
}

void TCalendar::Changed()
{
    if (OnChanged)
        OnChanged();
}

void TCalendar::Reload(const QDateTime& from, const QDateTime& to)
{
    Show(m_store->range(from, to));
}

void TCalendar::Show(const std::vector<tolmeca::TaskRecord>& records)
{
    for (TPlanner* view : m_views) {
        if (!view)
            continue;
        std::vector<std::unique_ptr<TTaskObject>> tasks;
        tasks.reserve(records.size());
        for (const tolmeca::TaskRecord& record : records)
            tasks.push_back(MakeTask(view, record));
        view->Items().Clear();
        view->Items().AddTasks(std::move(tasks));
    }
}

std::unique_ptr<TKaTaskObject> TCalendar::NewTask(TPlanner* view)
{
    auto task = std::make_unique<TKaTaskObject>(0);
    task->Calendar = this;
    task->View = view;
    return task;
}

std::vector<std::pair<TPlanner*, TKaTaskObject*>> TCalendar::OtherCopies(const TKaTaskObject& task) const
{
    std::vector<std::pair<TPlanner*, TKaTaskObject*>> copies;
    for (TPlanner* view : m_views) {
        if (!view || view == task.View)
            continue;
        for (const auto& item : view->Items().List()) {
            auto* copy = static_cast<TKaTaskObject*>(item->Task.get());
            if (copy->Uid == task.Uid) {
                copies.emplace_back(view, copy);
                break;
            }
        }
    }
    return copies;
}

void TCalendar::Add(TKaTaskObject& task)
{
    const tolmeca::TaskRecord stored = m_store->add(TaskToRecord(task, ScaleOf(task.View)));
    if (OnStored)
        OnStored();
    TaskFromRecord(task, stored, ScaleOf(task.View));
    for (TPlanner* view : m_views) {
        if (!view || view == task.View)
            continue;
        std::vector<std::unique_ptr<TTaskObject>> copy;
        copy.push_back(MakeTask(view, stored));
        view->Items().AddTasks(std::move(copy));
    }
    Changed();
}

void TCalendar::Update(TKaTaskObject& task)
{
    tolmeca::TaskRecord stored;
    try {
        stored = m_store->update(TaskToRecord(task, ScaleOf(task.View)));
    } catch (...) {
        QString message = ErrorMessage(std::current_exception());
        try {
            if (const std::optional<tolmeca::TaskRecord> kept = m_store->find(task.Uid))
                TaskFromRecord(task, *kept, ScaleOf(task.View));
        } catch (...) {
            message += QStringLiteral("\n") + ErrorMessage(std::current_exception());
        }
        ShowError(message);
        return;
    }
    if (OnStored)
        OnStored();
    TaskFromRecord(task, stored, ScaleOf(task.View));
    for (const auto& [view, copy] : OtherCopies(task))
        ShowStored(view, *copy, stored);
    Changed();
}

void TCalendar::ShowStored(TPlanner* view, TKaTaskObject& copy, const tolmeca::TaskRecord& stored)
{
    TaskFromRecord(copy, stored, ScaleOf(view));
    for (const auto& item : view->Items().List())
        if (item->Task.get() == &copy)
            ClearTaskItemPoints(*item);
    view->Items().TasksChanged();
    Rearrange(view);
}

void TCalendar::SetState(const QString& uid, std::uint8_t state)
{
    std::optional<tolmeca::TaskRecord> record = m_store->find(uid);
    if (!record || record->state == state)
        return;
    record->state = state;
    const tolmeca::TaskRecord stored = m_store->update(*record);
    if (OnStored)
        OnStored();
    for (TPlanner* view : m_views) {
        if (!view)
            continue;
        for (const auto& item : view->Items().List()) {
            auto* copy = static_cast<TKaTaskObject*>(item->Task.get());
            if (copy->Uid == uid) {
                ShowStored(view, *copy, stored);
                break;
            }
        }
    }
    Changed();
}

void TCalendar::Remove(TKaTaskObject& task)
{
    m_store->remove(task.Uid);
    if (OnStored)
        OnStored();
    for (const auto& [view, copy] : OtherCopies(task)) {
        // Already gone from the store: the copy only leaves its planner.
        copy->Calendar = nullptr;
        view->Items().DeleteTask(copy);
    }
    Changed();
}

} // namespace tolmeca
