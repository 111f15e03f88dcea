/*
 * Keeps each planner's own copies of the tasks in step with the store. An edit is written to
 * m_store first; the record that comes back is then put into the planners' copies, and Stored
 * reports it to the callbacks. Changes to a stored task carry the component text they were based
 * on, so that the store can merge them with another writer's or set a clashing one aside as a new
 * task. In the other direction, Refresh and the two Reloads bring stored records to the planners.
 * m_views holds guarded pointers, so loops over it skip planners that are gone.
 */
#include "Calendar.h"

#include "Application.h"
#include "KaObjects.h"
#include "Planner.h"
#include "TaskMerge.h"
#include "TaskRecordMapping.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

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

// Turns a missing record into an empty list, the form in which a TCalendarChange says that the
// task did not exist.
std::vector<tolmeca::TaskRecord> RecordsOf(const std::optional<tolmeca::TaskRecord>& record)
{
    return record ? std::vector{*record} : std::vector<tolmeca::TaskRecord>{};
}

} // namespace

TCalendar::TCalendar(std::unique_ptr<tolmeca::CalendarStore> store) : m_store(std::move(store)) {}

std::unique_ptr<TKaTaskObject> TCalendar::MakeTask(TPlanner* view, const tolmeca::TaskRecord& record)
{
    auto task = std::make_unique<TKaTaskObject>(0);
    TaskFromRecord(*task, record, ScaleOf(view));
    task->Calendar = this;
    // View ties the copy to its one planner; OtherCopies uses it to leave out the planner that a
    // change came from.
    task->View = view;
    return task;
}

void TCalendar::AddView(TPlanner* view)
{
    m_views.emplace_back(view);
}

void TCalendar::Reload()
{
    // Read before the tasks: a write that lands between the two calls is then seen as new by the
    // next Refresh. In the other order it would be counted as shown without being shown.
    m_shownWrites = m_store->writesFromElsewhere();
    Show(m_store->all());
    Changed();
}

void TCalendar::Changed()
{
    if (OnChanged)
        OnChanged();
}

void TCalendar::Stored(const QString& verb, const QString& description, std::vector<tolmeca::TaskRecord> before,
                       std::vector<tolmeca::TaskRecord> after)
{
    if (OnStored)
        OnStored();
    if (OnChange) {
        TCalendarChange change;
        // For example "Update 'Dentist'", or "Update task" when the description is empty.
        change.Text = description.isEmpty() ? verb + QStringLiteral(" task") : QStringLiteral("%1 '%2'").arg(verb, description);
        // An updated task is in both lists but its UID is wanted once. This has to run before the
        // lists are moved into the change below.
        for (const auto* records : {&before, &after})
            for (const tolmeca::TaskRecord& record : *records)
                if (std::find(change.Uids.begin(), change.Uids.end(), record.uid) == change.Uids.end())
                    change.Uids.push_back(record.uid);
        change.Before = std::move(before);
        change.After = std::move(after);
        OnChange(change);
    }
    Changed();
}

void TCalendar::Reload(const QDateTime& from, const QDateTime& to)
{
    // Leaves m_shownWrites as it is and does not call OnChanged, unlike the full Reload.
    Show(m_store->range(from, to));
}

void TCalendar::Refresh(TRefresh when)
{
    const qint64 writes = m_store->writesFromElsewhere();
    if (writes == m_shownWrites && when == TRefresh::IfWrittenElsewhere)
        return;
    m_shownWrites = writes;
    const std::vector<tolmeca::TaskRecord> records = m_store->all();
    // Holds pointers into records, which must therefore stay unchanged until the last planner is
    // done.
    QHash<QString, const tolmeca::TaskRecord*> stored;
    for (const tolmeca::TaskRecord& record : records)
        stored.insert(record.uid, &record);
    for (TPlanner* view : m_views) {
        if (!view)
            continue;
        QSet<QString> held;
        // Copies to be dropped are collected first, because deleting them inside the loop would
        // change the list it walks.
        std::vector<TKaTaskObject*> gone;
        bool changed = false;
        for (const auto& item : view->Items().List()) {
            auto* copy = static_cast<TKaTaskObject*>(item->Task.get());
            held.insert(copy->Uid);
            const tolmeca::TaskRecord* record = stored.value(copy->Uid);
            if (!record) {
                // A copy with this callback is open in a dialog: it is told of the removal and
                // stays, even though the store no longer has it.
                if (copy->OnChangedElsewhere)
                    copy->OnChangedElsewhere(true);
                else
                    gone.push_back(copy);
            } else if (record->component != copy->StoredText) {
                // Bookkeeping of the server's alone is no news to a dialog.
                const bool news = copy->OnChangedElsewhere && !tolmeca::sameProperties(TaskToRecord(*copy, ScaleOf(view)), *record);
                // Overwrites the copy, so news had to be worked out from its old details before
                // this.
                TaskFromRecord(*copy, *record, ScaleOf(view));
                ClearTaskItemPoints(*item);
                changed = true;
                // Told last, when the copy already holds the new details.
                if (news)
                    copy->OnChangedElsewhere(false);
            }
        }
        for (TKaTaskObject* copy : gone) {
            // Already gone from the store: the copy only leaves its planner.
            copy->Calendar = nullptr;
            view->Items().DeleteTask(copy);
        }
        // Collects what the store has and this planner lacks, so that it goes in with a single
        // AddTasks.
        std::vector<std::unique_ptr<TTaskObject>> added;
        for (const tolmeca::TaskRecord& record : records)
            if (!held.contains(record.uid))
                added.push_back(MakeTask(view, record));
        if (!added.empty())
            view->Items().AddTasks(std::move(added));
        // Set only where details were overwritten in place; additions and removals went through
        // AddTasks and DeleteTask.
        if (changed) {
            view->Items().TasksChanged();
            Rearrange(view);
        }
    }
    Changed();
}

void TCalendar::Show(const std::vector<tolmeca::TaskRecord>& records)
{
    for (TPlanner* view : m_views) {
        if (!view)
            continue;
        // The new copies are all made before the old ones are cleared, so a failure while making
        // them leaves this planner as it was.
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

// Finds at most one copy for each planner, matched by UID. The result is a separate list, so
// Remove can delete the copies while going through it; the pointers hold only until then.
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

void TCalendar::AddToView(TPlanner* view, const tolmeca::TaskRecord& stored)
{
    std::vector<std::unique_ptr<TTaskObject>> copy;
    copy.push_back(MakeTask(view, stored));
    view->Items().AddTasks(std::move(copy));
}

void TCalendar::AddToViews(const tolmeca::TaskRecord& stored, const TPlanner* except)
{
    for (TPlanner* view : m_views)
        if (view && view != except)
            AddToView(view, stored);
}

void TCalendar::Add(TKaTaskObject& task)
{
    // If the store refuses the task, the exception leaves from here and no planner has changed.
    const tolmeca::TaskRecord stored = m_store->add(TaskToRecord(task, ScaleOf(task.View)));
    // The task takes over the record as the store returned it, so that it starts from the same
    // details as the copies added to the other planners.
    TaskFromRecord(task, stored, ScaleOf(task.View));
    AddToViews(stored, task.View);
    Stored(QStringLiteral("Create"), stored.description, {}, {stored});
}

void TCalendar::ShowStored(TPlanner* view, TKaTaskObject& copy, const tolmeca::TaskRecord& stored)
{
    TaskFromRecord(copy, stored, ScaleOf(view));
    // The planner's item is found by the address of its task, since the caller has the copy and
    // not the item around it.
    for (const auto& item : view->Items().List())
        if (item->Task.get() == &copy)
            ClearTaskItemPoints(*item);
    view->Items().TasksChanged();
    Rearrange(view);
}

void TCalendar::Update(TKaTaskObject& task)
{
    tolmeca::BasedWrite written;
    try {
        // StoredText is what the edit started from. By it the store can tell the details changed
        // here from those another writer changed since.
        written = m_store->update(TaskToRecord(task, ScaleOf(task.View)), task.StoredText);
    } catch (...) {
        // The write's error is put into words first, because inside the inner catch the current
        // exception is the second one. If reading back fails too, its message goes on a line of
        // its own; if the task is no longer stored, it keeps the edited details.
        QString message = ErrorMessage(std::current_exception());
        try {
            if (const std::optional<tolmeca::TaskRecord> kept = m_store->find(task.Uid))
                TaskFromRecord(task, *kept, ScaleOf(task.View));
        } catch (...) {
            message += QStringLiteral("\n") + ErrorMessage(std::current_exception());
        }
        // Shown from the event loop: a sync's refresh may not change the
        // planners while the planner that called is still in this edit.
        ShowErrorLater(message);
        return;
    }
    // The dialog told of a removal while it was open.
    ShowWritten(task, QStringLiteral("Update"), written, true);
}

void TCalendar::ShowWritten(TKaTaskObject& task, const QString& verb, const tolmeca::BasedWrite& written, bool told)
{
    // What was stored may differ from what was entered: it can include another writer's details,
    // or be that writer's version after a clash.
    TaskFromRecord(task, written.stored, ScaleOf(task.View));
    const auto copies = OtherCopies(task);
    for (TPlanner* view : m_views) {
        if (!view || view == task.View)
            continue;
        // A planner may have no copy, for instance when a refresh took the task away before this
        // change brought it back. It then gets a new one.
        const auto shown = std::find_if(copies.begin(), copies.end(), [&](const auto& copy) { return copy.first == view; });
        if (shown != copies.end())
            ShowStored(view, *shown->second, written.stored);
        else
            AddToView(view, written.stored);
    }
    if (written.outcome == tolmeca::BasedWrite::Outcome::Recreated && !told)
        ShowMessageLater(QStringLiteral("'%1' was deleted elsewhere (by a sync) while you changed it here. Your change brought it back.")
                             .arg(written.stored.description));
    // Without a clash the change is one step, from the replaced record, if there was one, to the
    // stored one.
    if (written.outcome != tolmeca::BasedWrite::Outcome::Conflicted) {
        Stored(verb, written.stored.description, RecordsOf(written.replaced), {written.stored});
        return;
    }
    // In a clash the stored task is the other writer's, so only the new copy counts as this user's
    // change, and undoing it takes back just that. If a title became A elsewhere and B here, A
    // stays and B is the new task. The copy is new to the planner that made the edit as well,
    // hence no exception.
    AddToViews(*written.copy, nullptr);
    Stored(QStringLiteral("Create"), written.copy->description, {}, {*written.copy});
    ShowMessageLater(QStringLiteral("'%1' was changed elsewhere (by a sync) in the same details while you changed it here. "
                                    "That change is kept, and yours is the new task '%2'.")
                         .arg(written.stored.description, written.copy->description));
}

void TCalendar::SetState(const QString& uid, std::uint8_t state)
{
    // Starts from the stored record and not from a planner's copy, so it works by UID alone. A
    // state that is already set causes no write and no undo step.
    const std::optional<tolmeca::TaskRecord> before = m_store->find(uid);
    if (!before || before->state == state)
        return;
    tolmeca::TaskRecord record = *before;
    record.state = state;
    // Only the state is this change's: whatever a sync stored meanwhile stays.
    const tolmeca::BasedWrite written = m_store->update(record, before->component);
    // No planner is left out here, as the change did not come from one planner's copy.
    for (TPlanner* view : m_views) {
        if (!view)
            continue;
        for (const auto& item : view->Items().List()) {
            auto* copy = static_cast<TKaTaskObject*>(item->Task.get());
            if (copy->Uid == uid) {
                ShowStored(view, *copy, written.stored);
                break;
            }
        }
    }
    // After a clash the task itself kept the other writer's version, so the new copy is all there
    // is to report.
    if (written.copy) {
        AddToViews(*written.copy, nullptr);
        Stored(QStringLiteral("Create"), written.copy->description, {}, {*written.copy});
        return;
    }
    Stored(QStringLiteral("Update"), written.stored.description, RecordsOf(written.replaced), {written.stored});
}

void TCalendar::Remove(TKaTaskObject& task)
{
    // Read before the removal, since the undo step needs the full record and its name. The task
    // passed in is not deleted here; only the other planners' copies are.
    const std::optional<tolmeca::TaskRecord> before = m_store->find(task.Uid);
    m_store->remove(task.Uid);
    for (const auto& [view, copy] : OtherCopies(task)) {
        // Already gone from the store: the copy only leaves its planner.
        copy->Calendar = nullptr;
        view->Items().DeleteTask(copy);
    }
    Stored(QStringLiteral("Delete"), before ? before->description : QString(), RecordsOf(before), {});
}

void TCalendar::Move(TKaTaskObject& task, TDateTime start, TDateTime finish, bool copy)
{
    const int scale = ScaleOf(task.View);
    if (copy) {
        // The twin only carries the details to the store and never enters a planner. Each planner,
        // the one copied from included, therefore gets its own copy of the stored result.
        TKaTaskObject twin(0);
        CopyTaskDetails(task, twin);
        twin.Start = start;
        twin.Finish = finish;
        const tolmeca::TaskRecord stored = m_store->add(TaskToRecord(twin, scale));
        AddToViews(stored, nullptr);
        Stored(QStringLiteral("Copy"), stored.description, {}, {stored});
        return;
    }
    // The new times go into a record and not into the task, so if the write fails the task still
    // has its old ones.
    tolmeca::TaskRecord record = TaskToRecord(task, scale);
    record.start = ToQDateTime(start);
    // A planner's finish lies one scale step before the stored end: with a scale of 30, a finish
    // of 10:00 is stored as 10:30.
    record.finish = ToQDateTime(finish).addSecs(qint64(scale) * 60);
    const tolmeca::BasedWrite written = m_store->update(record, task.StoredText);
    // Told from the seconds: day fractions of equal lengths may differ in their last bit.
    const bool resized = task.Stored.Start.secsTo(task.Stored.End) != record.start.secsTo(record.finish);
    // One hour from 9:00 put at 14:00 to 15:00 is 3600 seconds before and after, so it is a Move;
    // put at 14:00 to 15:30 it becomes 5400 seconds and is a Resize.
    ShowWritten(task, resized ? QStringLiteral("Resize") : QStringLiteral("Move"), written);
}

tolmeca::ImportReport TCalendar::Import(const QString& fileName)
{
    std::vector<tolmeca::TaskRecord> before = m_store->all();
    const tolmeca::ImportReport report = m_store->importFile(fileName);
    std::vector<tolmeca::TaskRecord> after = m_store->all();
    // Has to come before the loop below, which moves records out of after.
    Show(after);
    // Only the tasks the import added or replaced belong to its step.
    QHash<QString, const tolmeca::TaskRecord*> earlier;
    for (const tolmeca::TaskRecord& record : before)
        earlier.insert(record.uid, &record);
    // If the file brings one unchanged task, one changed and one new, replaced gets the old form
    // of the changed task, and imported gets the changed and the new one.
    std::vector<tolmeca::TaskRecord> replaced, imported;
    for (tolmeca::TaskRecord& record : after) {
        const tolmeca::TaskRecord* old = earlier.value(record.uid);
        if (old && old->component == record.component)
            continue;
        if (old)
            replaced.push_back(*old);
        imported.push_back(std::move(record));
    }
    // An import that altered nothing makes no undo step and does not call OnStored.
    if (imported.empty())
        Changed();
    else
        Stored(QStringLiteral("Import"), QFileInfo(fileName).fileName(), std::move(replaced), std::move(imported));
    return report;
}

void TCalendar::Restore(const std::vector<QString>& uids, const std::vector<tolmeca::TaskRecord>& records,
                        const std::vector<tolmeca::TaskRecord>& expected)
{
    const tolmeca::RestoreReport report = m_store->restore(uids, records, expected);
    if (OnStored)
        OnStored();
    // left also counts the tasks that came back as copies, which have their own message below.
    // With left 3 and one copy both messages appear; with left 1 and one copy only the second
    // does.
    if (const qsizetype clashed = qsizetype(report.copies.size()); report.left > clashed)
        ShowMessageLater(QStringLiteral("Some of the tasks were changed or deleted elsewhere (by a sync) since, and were left as they are."));
    if (!report.copies.empty())
        ShowMessageLater(QStringLiteral("Some of the tasks were changed elsewhere (by a sync) in the same details since. Those changes "
                                        "are kept, and the versions this step would have put back are new tasks marked "
                                        "(conflicted copy)."));
    // One task put back exactly as asked can be shown in place. In the other cases the outcome may
    // differ from records, so all planners read the store again; Reload also calls Changed.
    if (uids.size() != 1 || report.exact != 1) {
        Reload();
        return;
    }
    const QString& uid = uids.front();
    for (TPlanner* view : m_views) {
        if (!view)
            continue;
        TKaTaskObject* shown = nullptr;
        for (const auto& item : view->Items().List()) {
            auto* task = static_cast<TKaTaskObject*>(item->Task.get());
            if (task->Uid == uid) {
                shown = task;
                break;
            }
        }
        // No record for the single UID means that the task did not exist at that step, so it goes.
        if (records.empty()) {
            if (shown) {
                // Already gone from the store: the task only leaves its planner.
                shown->Calendar = nullptr;
                view->Items().DeleteTask(shown);
            }
        } else if (shown) {
            // The given record can be shown without reading the store again, because the report
            // said it was restored exactly.
            ShowStored(view, *shown, records.front());
        } else {
            AddToView(view, records.front());
        }
    }
    Changed();
}

} // namespace tolmeca
