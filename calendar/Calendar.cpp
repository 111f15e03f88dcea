/*
 * Keeps planners in step with a calendar store. Each registered view holds a span of days, and the
 * store's occurrences in that span become task copies in its planner, paired with their records by
 * uid and occurrence. An edit goes from a copy to the store first; ShowTask then brings the copies
 * in the views up to date, and Stored or Changed tells the listeners. Writes from elsewhere are
 * noticed by comparing the store's count with m_shownWrites, after which Match reconciles planners
 * and store. Before a view has been given its days by ShowDays or a load, edits and refreshes pass
 * it by.
 */
#include "Calendar.h"

#include "Application.h"
#include "CalendarTask.h"
#include "Occurrences.h"
#include "Planner.h"
#include "TaskMerge.h"
#include "TaskRecordMapping.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <tuple>
#include <utility>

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

std::vector<tolmeca::TaskRecord> RecordsOf(const std::optional<tolmeca::TaskRecord>& record)
{
    return record ? std::vector{*record} : std::vector<tolmeca::TaskRecord>{};
}

// What tells one occurrence of a task from the others in a planner.
QString OccurrenceKey(const QString& uid, const QDateTime& occurrence)
{
    // A single task has no valid occurrence time, so its key is the bare uid. Match and ShowTask
    // both pair copies with records by this key.
    return occurrence.isValid() ? uid + QLatin1Char('\n') + QString::number(occurrence.toMSecsSinceEpoch()) : uid;
}

// The first and last day a planner shows once a layout update of this mode
// is done; OnUpdatePlanner comes before it.
std::pair<TDateTime, TDateTime> ShownDaysAfter(const TPlanner& planner, TUpdatePlannerMode mode)
{
    const bool weekly = planner.PlannerType() == ptWeekly;
    const TDateTime step = weekly ? 7.0 : 1.0;
    TDateTime first = planner.ViewDate();
    // umResize matches none of these cases and leaves the planner's present date, which is why
    // Load and HoldDays pass it to get the days shown now.
    if (mode == umPrior)
        first = first - step;
    else if (mode == umNext)
        first = first + step;
    else if (weekly && (mode == umInit || mode == umRefresh))
        first = WeekStartDate(first, planner.PlannerOptions().WeekStart);
    if (!weekly)
        return {first, first};
    // The last day is included: a week from the 8th with five days shown ends on the 12th, with
    // seven on the 14th.
    return {first, first + (WeekDayCount(planner.PlannerOptions()) - 1)};
}

std::optional<tolmeca::TaskRecord> OccurrenceStartingAt(const QString& component, const QDateTime& start)
{
    // Asks for a window of one second and then compares the start exactly, so that an occurrence
    // merely reaching into that second is not taken for the one wanted.
    for (tolmeca::TaskRecord& occurrence : tolmeca::occurrencesIn(component, start, start.addSecs(1)))
        if (occurrence.start == start)
            return std::move(occurrence);
    return std::nullopt;
}

// What a copy of a task just written shows: of a series (a task given a
// repeat), its first occurrence.
std::optional<tolmeca::TaskRecord> FirstShown(const tolmeca::TaskRecord& stored)
{
    // An empty occurrence time finds a task only if it does not repeat; the same question tells
    // series from single tasks throughout these methods.
    if (std::optional<tolmeca::TaskRecord> single = tolmeca::occurrenceAt(stored.component, {}))
        return single;
    return OccurrenceStartingAt(stored.component, stored.start);
}

// The task's occurrence as stored now, wherever it went; none when it is no more.
std::optional<tolmeca::TaskRecord> StoredOccurrence(const tolmeca::CalendarStore& store, const QString& uid, const QDateTime& occurrence)
{
    const std::optional<tolmeca::TaskRecord> task = store.find(uid);
    if (!task)
        return std::nullopt;
    if (std::optional<tolmeca::TaskRecord> found = tolmeca::occurrenceAt(task->component, occurrence))
        return found;
    // A task that started or stopped repeating meanwhile is still there.
    const bool repeats = !tolmeca::occurrenceAt(task->component, {});
    // When the two differ, the task changed kind: a copy without an occurrence is now a series, or
    // a copy of an occurrence is now a single task. When both speak of a series, this occurrence
    // has been taken out of it, and there is nothing to show.
    return repeats != occurrence.isValid() ? FirstShown(*task) : std::nullopt;
}

} // namespace

TCalendar::TCalendar(std::unique_ptr<tolmeca::CalendarStore> store) : m_store(std::move(store)) {}

std::unique_ptr<TCalendarTask> TCalendar::MakeTask(TPlanner* view, const tolmeca::TaskRecord& record)
{
    std::unique_ptr<TCalendarTask> task = MakeTaskObject ? MakeTaskObject() : std::make_unique<TCalendarTask>(0);
    TaskFromRecord(*task, record, ScaleOf(view));
    // A calendar without an entry in m_colors gives an invalid QColor. Changed compares with the
    // same lookup, so it corrects copies made before the colours were read.
    task->Color = m_colors.value(task->CalendarId);
    task->Calendar = this;
    task->View = view;
    return task;
}

void TCalendar::AddView(TPlanner* view)
{
    // The invalid dates mean that no days are held yet: ShowDays then reads whatever is asked for,
    // while HoldDays, Refresh and ShowTask skip the view.
    m_views.push_back({view, {}, {}});
}

std::pair<QDateTime, QDateTime> TCalendar::HeldDays(TDateTime first, TDateTime last)
{
    // Adds as many days on either side as are shown; the end is exclusive. A week from the 8th to
    // the 14th is held from the 1st up to the start of the 22nd, a single 10th from the 9th up to
    // the start of the 12th.
    const int days = DateOf(last) - DateOf(first) + 1;
    return {ToQDateTime(DateOf(first) - days), ToQDateTime(DateOf(last) + 1 + days)};
}

void TCalendar::ShowDays(TPlanner* planner, TUpdatePlannerMode mode)
{
    const auto view = std::find_if(m_views.begin(), m_views.end(), [planner](const TView& v) { return v.Planner == planner; });
    if (view == m_views.end() || mode == umResize)
        return;
    const auto [first, last] = ShownDaysAfter(*planner, mode);
    // No read is needed while the shown days lie within the held ones. With the 1st to the 21st
    // held, turning from the week of the 8th to that of the 15th stays inside; the week of the
    // 22nd is read.
    if (view->From.isValid() && ToQDateTime(DateOf(first)) >= view->From && ToQDateTime(DateOf(last) + 1) <= view->To)
        return;
    const auto [from, to] = HeldDays(first, last);
    // Read first: a failed read leaves the days as not held, to be read again.
    const std::vector<tolmeca::TaskRecord> records = m_store->occurrences(from, to, {}, tolmeca::CalendarStore::Showing::Shown);
    view->From = from;
    view->To = to;
    Match(*view, records, false);
}

void TCalendar::ReadCalendars()
{
    // Both are rebuilt from nothing, so a calendar that was removed, lost its colour or is shown
    // again leaves no old entry behind.
    m_colors.clear();
    m_hidden.clear();
    for (const tolmeca::CalendarEntry& calendar : m_store->calendars()) {
        if (!calendar.color.isEmpty())
            m_colors.insert(calendar.id, QColor(calendar.color));
        if (!calendar.shown)
            m_hidden.insert(calendar.id);
    }
}

// ShowDays is content when the shown days are held; this also wants the margin around them. It
// fills in what LoadShownDays left out, and renews the margin after paging up to its edge.
void TCalendar::HoldDays(TPlanner* planner)
{
    const auto view = std::find_if(m_views.begin(), m_views.end(), [planner](const TView& v) { return v.Planner == planner; });
    if (view == m_views.end() || !view->From.isValid())
        return;
    const auto [first, last] = ShownDaysAfter(*planner, umResize);
    const auto [from, to] = HeldDays(first, last);
    if (from >= view->From && to <= view->To)
        return;
    const std::vector<tolmeca::TaskRecord> records = m_store->occurrences(from, to, {}, tolmeca::CalendarStore::Showing::Shown);
    view->From = from;
    view->To = to;
    Match(*view, records, false);
}

void TCalendar::Reload()
{
    Load(true);
}

void TCalendar::LoadShownDays()
{
    Load(false);
}

void TCalendar::Load(bool around)
{
    // Taken before the tasks are read: a write that lands in between leaves the count behind, and
    // the next Refresh reads again. Taken afterwards, that write would pass for shown.
    m_shownWrites = m_store->writesFromElsewhere();
    ReadCalendars();
    for (TView& view : m_views) {
        if (!view.Planner)
            continue;
        const auto [first, last] = ShownDaysAfter(*view.Planner, umResize);
        if (around)
            std::tie(view.From, view.To) = HeldDays(first, last);
        else
            std::tie(view.From, view.To) = std::pair{ToQDateTime(DateOf(first)), ToQDateTime(DateOf(last) + 1)};
        std::vector<std::unique_ptr<TTaskObject>> tasks;
        for (const tolmeca::TaskRecord& record : m_store->occurrences(view.From, view.To, {}, tolmeca::CalendarStore::Showing::Shown))
            tasks.push_back(MakeTask(view.Planner, record));
        // A load replaces the copies instead of matching them as Refresh does, so no pointer to a
        // copy should be kept across it.
        view.Planner->Items().Clear();
        view.Planner->Items().AddTasks(std::move(tasks));
    }
    Changed();
}

void TCalendar::Changed()
{
    // A change may have moved a task to a calendar of another colour.
    for (TView& view : m_views) {
        if (!view.Planner)
            continue;
        for (const auto& item : view.Planner->Items().List()) {
            // The cast holds because planners registered here are filled with TCalendarTask
            // objects, by MakeTask or with one from NewTask. Another kind of task in such a
            // planner would break it.
            const QColor color = m_colors.value(static_cast<TCalendarTask*>(item->Task.get())->CalendarId);
            if (item->Task->Color != color) {
                item->Task->Color = color;
                InvalidateTaskItem(*item);
            }
        }
    }
    if (OnChanged)
        OnChanged();
}

void TCalendar::Stored(const QString& verb, const QString& description, std::vector<tolmeca::TaskRecord> before,
                       std::vector<tolmeca::TaskRecord> after)
{
    // Told before OnChange, and also when nobody listens for the details of the change.
    if (OnStored)
        OnStored();
    if (OnChange) {
        TCalendarChange change;
        // Verb "Move" and description "Dentist" give "Move 'Dentist'"; without a description it is
        // "Move task". The arg call with two values fills both places in one pass, so a "%1" typed
        // into a description stays as it is.
        change.Text = description.isEmpty() ? verb + QStringLiteral(" task") : QStringLiteral("%1 '%2'").arg(verb, description);
        // An edited task stands in both lists but is named once. The uids are collected before the
        // lists are moved into the change, which empties them.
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

void TCalendar::Refresh(TRefresh when)
{
    // Read before the occurrences, for the same reason as in Load.
    const qint64 writes = m_store->writesFromElsewhere();
    if (writes == m_shownWrites && when == TRefresh::IfWrittenElsewhere)
        return;
    m_shownWrites = writes;
    ReadCalendars();
    for (TView& view : m_views)
        if (view.Planner && view.From.isValid())
            Match(view, m_store->occurrences(view.From, view.To, {}, tolmeca::CalendarStore::Showing::Shown), true);
    Changed();
}

void TCalendar::Match(TView& view, const std::vector<tolmeca::TaskRecord>& records, bool tellDialogs)
{
    TPlanner* planner = view.Planner;
    // Points into the caller's records, which must stay unchanged until this method is done.
    QHash<QString, const tolmeca::TaskRecord*> stored;
    for (const tolmeca::TaskRecord& record : records)
        stored.insert(OccurrenceKey(record.uid, record.occurrence), &record);
    QSet<QString> held;
    // Copies to remove are only collected here, since taking them out at once would change the
    // list being walked.
    std::vector<TCalendarTask*> gone;
    bool changed = false;
    for (const auto& item : planner->Items().List()) {
        auto* copy = static_cast<TCalendarTask*>(item->Task.get());
        const QString key = OccurrenceKey(copy->Uid, copy->Occurrence);
        held.insert(key);
        const tolmeca::TaskRecord* record = stored.value(key);
        if (!record && tellDialogs && copy->OnChangedElsewhere) {
            // A dialog keeps its copy; it hears whether the task went or only left these days.
            const std::optional<tolmeca::TaskRecord> elsewhere = StoredOccurrence(*m_store, copy->Uid, copy->Occurrence);
            // The occurrence may live on outside the held days. Its copy is then brought up to
            // date in place, and the dialog hears false; it hears true only if the store has it no
            // more.
            if (elsewhere && elsewhere->component != copy->StoredText) {
                TaskFromRecord(*copy, *elsewhere, ScaleOf(planner));
                ClearTaskItemPoints(*item);
                changed = true;
            }
            copy->OnChangedElsewhere(!elsewhere);
        } else if (!record) {
            // A copy with a listener stays in the planner even when its days are no longer held,
            // since its dialog still works on it.
            if (!copy->OnChangedElsewhere)
                gone.push_back(copy);
        } else if (record->component != copy->StoredText || record->start != copy->Stored.Start || record->finish != copy->Stored.End) {
            // Bookkeeping of the server's alone is no news to a dialog.
            const bool news = tellDialogs && copy->OnChangedElsewhere
                              && !tolmeca::sameProperties(TaskToRecord(*copy, ScaleOf(planner)), *record);
            // Whether there is news has to be settled before this call, which overwrites the very
            // values the record was compared with.
            TaskFromRecord(*copy, *record, ScaleOf(planner));
            ClearTaskItemPoints(*item);
            changed = true;
            if (news)
                copy->OnChangedElsewhere(false);
        }
    }
    // Gone from the store or from these days: the copies only leave their planner.
    planner->Items().RemoveTasks(std::vector<TTaskObject*>(gone.begin(), gone.end()));
    // Whatever was read but met no copy in the planner is new to it and gets a copy now.
    std::vector<std::unique_ptr<TTaskObject>> added;
    for (const tolmeca::TaskRecord& record : records)
        if (!held.contains(OccurrenceKey(record.uid, record.occurrence)))
            added.push_back(MakeTask(planner, record));
    if (!added.empty())
        planner->Items().AddTasks(std::move(added));
    if (changed) {
        planner->Items().TasksChanged();
        Rearrange(planner);
    }
}

// Brings the views in line with one task as now stored; none stored means that its copies go. The
// copy an edit came from is the origin: it is rewritten only with originShows, and is neither
// matched nor removed here, because its planner is still busy with it.
void TCalendar::ShowTask(const QString& uid, const std::optional<tolmeca::TaskRecord>& stored, TCalendarTask* origin,
                         const std::optional<tolmeca::TaskRecord>& originShows)
{
    // Comes first, because the keys below must be those of the uid and occurrence the origin shows
    // after the change.
    if (origin && originShows)
        TaskFromRecord(*origin, *originShows, ScaleOf(origin->View));
    for (TView& view : m_views) {
        TPlanner* planner = view.Planner;
        if (!planner || !view.From.isValid())
            continue;
        std::vector<tolmeca::TaskRecord> shown;
        // A task moved into a hidden calendar leaves the planners.
        if (stored && !m_hidden.contains(stored->calendar))
            shown = tolmeca::occurrencesIn(stored->component, view.From, view.To);
        // occurrencesIn is given the component text alone, so the calendar is filled in from the
        // stored record. MakeTask picks the colour by it.
        for (tolmeca::TaskRecord& record : shown)
            record.calendar = stored->calendar;
        // Holds pointers into shown, as fresh does further down, so shown must not grow or shrink
        // from here on.
        QHash<QString, const tolmeca::TaskRecord*> wanted;
        for (const tolmeca::TaskRecord& record : shown)
            wanted.insert(OccurrenceKey(record.uid, record.occurrence), &record);
        QSet<QString> held;
        std::vector<std::pair<TCalendarTask*, TTaskItem*>> unmatched;
        bool changed = false;
        for (const auto& item : planner->Items().List()) {
            auto* copy = static_cast<TCalendarTask*>(item->Task.get());
            if (copy->Uid != uid)
                continue;
            const QString key = OccurrenceKey(copy->Uid, copy->Occurrence);
            if (copy == origin) {
                held.insert(key);
            } else if (const tolmeca::TaskRecord* record = wanted.value(key)) {
                held.insert(key);
                TaskFromRecord(*copy, *record, ScaleOf(planner));
                ClearTaskItemPoints(*item);
                changed = true;
            } else {
                unmatched.emplace_back(copy, item.get());
            }
        }
        // A new task is not in its planner's list until its Insert returns.
        if (origin && origin->View == planner && origin->Uid == uid)
            held.insert(OccurrenceKey(origin->Uid, origin->Occurrence));
        // Occurrences the change moved take over the copies of where they
        // were, in order, so that what a planner points at stays.
        std::vector<const tolmeca::TaskRecord*> fresh;
        for (const tolmeca::TaskRecord& record : shown)
            if (!held.contains(OccurrenceKey(record.uid, record.occurrence)))
                fresh.push_back(&record);
        // Copies are handed out from the earliest start on. With three copies and two fresh
        // records, two are reused and the third is removed; with two copies and three records, the
        // loop below makes one more.
        std::sort(unmatched.begin(), unmatched.end(), [](const auto& a, const auto& b) { return a.first->Start.Value() < b.first->Start.Value(); });
        std::size_t next = 0;
        std::vector<TTaskObject*> gone;
        for (const auto& [copy, item] : unmatched) {
            if (next < fresh.size()) {
                TaskFromRecord(*copy, *fresh[next++], ScaleOf(planner));
                ClearTaskItemPoints(*item);
                changed = true;
            } else {
                gone.push_back(copy);
            }
        }
        planner->Items().RemoveTasks(gone);
        std::vector<std::unique_ptr<TTaskObject>> added;
        for (; next < fresh.size(); ++next)
            added.push_back(MakeTask(planner, *fresh[next]));
        if (!added.empty())
            planner->Items().AddTasks(std::move(added));
        // The origin was rewritten before this loop, so its planner has to be told even if no
        // other copy changed.
        if (changed || (origin && origin->View == planner)) {
            planner->Items().TasksChanged();
            Rearrange(planner);
        }
    }
}

std::unique_ptr<TCalendarTask> TCalendar::NewTask(TPlanner* view)
{
    std::unique_ptr<TCalendarTask> task = MakeTaskObject ? MakeTaskObject() : std::make_unique<TCalendarTask>(0);
    task->Calendar = this;
    task->View = view;
    return task;
}

void TCalendar::Add(TCalendarTask& task)
{
    const tolmeca::TaskRecord stored = m_store->add(TaskToRecord(task, ScaleOf(task.View)));
    // Writing the stored record back gives the new task its uid, by which ShowTask then recognises
    // it and makes no second copy in its own planner.
    ShowTask(stored.uid, stored, &task, FirstShown(stored));
    Stored(QStringLiteral("Create"), stored.description, {}, {stored});
}

// Returns false when the change to an occurrence was called off or failed. A failed write of a
// single task returns true, its copy having been set back to what the store holds if that could be
// read.
bool TCalendar::Update(TCalendarTask& task)
{
    const tolmeca::TaskRecord change = TaskToRecord(task, ScaleOf(task.View));
    if (task.Occurrence.isValid()) {
        try {
            return ChangeOccurrences(task, QStringLiteral("Update"), change);
        } catch (...) {
            // The message is taken before the store is asked again, as that read may fail as well;
            // both messages are then shown together.
            QString message = ErrorMessage(std::current_exception());
            try {
                if (const std::optional<tolmeca::TaskRecord> kept = StoredOccurrence(*m_store, task.Uid, task.Occurrence))
                    TaskFromRecord(task, *kept, ScaleOf(task.View));
            } catch (...) {
                message += QStringLiteral("\n") + ErrorMessage(std::current_exception());
            }
            ShowErrorLater(message);
            return false;
        }
    }
    tolmeca::BasedWrite written;
    try {
        // The text the copy was last filled from goes along as the base of the edit, so that a
        // change stored meanwhile can be told from the user's own.
        written = m_store->update(change, task.StoredText);
    } catch (...) {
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
        return true;
    }
    // Reads the flag and clears it at once: a removal already told is not announced again for this
    // write, but a later one will be.
    ShowWritten(task, QStringLiteral("Update"), written, std::exchange(task.RemovalTold, false));
    return true;
}

bool TCalendar::ChangeOccurrences(TCalendarTask& task, const QString& verb, const tolmeca::TaskRecord& change)
{
    // A new repeat is for the series from here on or for all of it, never one occurrence alone.
    const std::optional<tolmeca::TaskRecord> read = tolmeca::occurrenceAt(task.StoredText, task.Occurrence);
    // Compared with the text the copy was filled from, not with the store, so a rule changed
    // elsewhere does not count as the user's.
    const bool newRule = read && read->rule != change.rule;
    const std::optional<tolmeca::SeriesScope> scope = AskScope ? AskScope(task, newRule ? QStringLiteral("Repeat") : verb)
                                                    : newRule ? tolmeca::SeriesScope::All
                                                              : tolmeca::SeriesScope::ThisOne;
    // Called off: the copy gets back the values it had before the edit, and nothing is written.
    if (!scope) {
        if (read)
            TaskFromRecord(task, *read, ScaleOf(task.View));
        return false;
    }
    const tolmeca::SeriesWrite written = m_store->changeOccurrences(change, task.StoredText, *scope);
    // The copy shows the occurrence where the change put it, in whichever series holds it now.
    const std::optional<tolmeca::TaskRecord>& holder = written.following ? written.following : written.stored;
    // Found by its place in the series where that is known: another
    // occurrence may start where this one went.
    std::optional<tolmeca::TaskRecord> moved;
    // Tried from the surest to the weakest: a single task, the same place in the series, the first
    // occurrence of the following series, and last whichever occurrence starts at the new time.
    if (holder) {
        // A series that no longer repeats is a single task again, wherever it starts.
        moved = tolmeca::occurrenceAt(holder->component, {});
        if (!moved && *scope == tolmeca::SeriesScope::ThisOne)
            moved = tolmeca::occurrenceAt(holder->component, task.Occurrence);
        if (!moved && written.following)
            moved = tolmeca::occurrenceAt(holder->component, holder->start);
        if (!moved)
            moved = OccurrenceStartingAt(holder->component, change.start);
    }
    // The shortened old series is shown while the origin still has its uid. The next call gives
    // the origin the uid of the new series, after which it could no longer be matched with the old
    // one.
    if (written.following)
        ShowTask(task.Uid, written.stored, &task);
    ShowTask(holder ? holder->uid : task.Uid, holder, &task, moved);
    if (written.recreated)
        ShowMessageLater(QStringLiteral("'%1' was deleted elsewhere (by a sync) while you changed it here. Your change brought it back.")
                             .arg(change.description));
    // A split leaves two tasks behind, and both belong to the one reported change.
    std::vector<tolmeca::TaskRecord> after = RecordsOf(written.stored);
    if (written.following)
        after.push_back(*written.following);
    Stored(verb, change.description, RecordsOf(written.replaced), std::move(after));
    return true;
}

void TCalendar::ShowWritten(TCalendarTask& task, const QString& verb, const tolmeca::BasedWrite& written, bool told)
{
    ShowTask(written.stored.uid, written.stored, &task, FirstShown(written.stored));
    if (written.outcome == tolmeca::BasedWrite::Outcome::Recreated && !told)
        ShowMessageLater(QStringLiteral("'%1' was deleted elsewhere (by a sync) while you changed it here. Your change brought it back.")
                             .arg(written.stored.description));
    // Without a conflict the write is one step under its own verb. In a conflict the stored task
    // keeps the other side's change, so the step reported is the creation of the user's version as
    // a new task.
    if (written.outcome != tolmeca::BasedWrite::Outcome::Conflicted) {
        Stored(verb, written.stored.description, RecordsOf(written.replaced), {written.stored});
        return;
    }
    ShowTask(written.copy->uid, written.copy);
    Stored(QStringLiteral("Create"), written.copy->description, {}, {*written.copy});
    ShowMessageLater(QStringLiteral("'%1' was changed elsewhere (by a sync) in the same details while you changed it here. "
                                    "That change is kept, and yours is the new task '%2'.")
                         .arg(written.stored.description, written.copy->description));
}

// Takes the first pending reminder with this uid; SetState falls back on it when it is not told
// which occurrence is meant.
std::optional<tolmeca::TaskRecord> TCalendar::Reminded(const QString& uid) const
{
    for (tolmeca::PendingReminder& pending : m_store->pendingReminders())
        if (pending.task.uid == uid)
            return std::move(pending.task);
    return std::nullopt;
}

void TCalendar::SetState(const QString& uid, std::uint8_t state, const QDateTime& at)
{
    const std::optional<tolmeca::TaskRecord> before = m_store->find(uid);
    if (!before)
        return;
    // In a series only the one occurrence changes state. It is found by its start if a time is
    // given, else by its pending reminder; if none is found, or it has the state already, nothing
    // is written.
    if (!tolmeca::occurrenceAt(before->component, {})) {
        const std::optional<tolmeca::TaskRecord> occurrence = at.isValid() ? OccurrenceStartingAt(before->component, at) : Reminded(uid);
        if (!occurrence || occurrence->state == state)
            return;
        tolmeca::TaskRecord change = *occurrence;
        change.state = state;
        const tolmeca::SeriesWrite written = m_store->changeOccurrences(change, before->component, tolmeca::SeriesScope::ThisOne);
        ShowTask(uid, written.stored);
        Stored(QStringLiteral("Update"), change.description, RecordsOf(written.replaced), RecordsOf(written.stored));
        return;
    }
    if (before->state == state)
        return;
    tolmeca::TaskRecord record = *before;
    record.state = state;
    // Only the state is this change's: whatever a sync stored meanwhile stays.
    const tolmeca::BasedWrite written = m_store->update(record, before->component);
    ShowTask(uid, written.stored);
    // A copy means that the edit clashed with a change from elsewhere, so its creation is reported
    // in place of an update.
    if (written.copy) {
        ShowTask(written.copy->uid, written.copy);
        Stored(QStringLiteral("Create"), written.copy->description, {}, {*written.copy});
        return;
    }
    Stored(QStringLiteral("Update"), written.stored.description, RecordsOf(written.replaced), {written.stored});
}

// False means that the question about the scope was called off and the task must stay; otherwise
// the caller may drop its copy.
bool TCalendar::Remove(TCalendarTask& task)
{
    if (task.Occurrence.isValid()) {
        const std::optional<tolmeca::SeriesScope> scope = AskScope ? AskScope(task, QStringLiteral("Delete")) : tolmeca::SeriesScope::ThisOne;
        if (!scope)
            return false;
        const tolmeca::SeriesWrite written = m_store->removeOccurrences(task.Uid, task.Occurrence, task.StoredText, *scope);
        // The planner takes its own copy out once this returns.
        ShowTask(task.Uid, written.stored, &task);
        // If nothing was replaced there is no step to report, but the listeners still hear that
        // the display may have changed.
        if (written.replaced)
            Stored(QStringLiteral("Delete"), task.Description, RecordsOf(written.replaced), RecordsOf(written.stored));
        else
            Changed();
        return true;
    }
    // Read before the removal, as the reported change needs the old record. If the task is gone
    // already, the list is empty and the text is just "Delete task".
    const std::optional<tolmeca::TaskRecord> before = m_store->find(task.Uid);
    m_store->remove(task.Uid);
    ShowTask(task.Uid, std::nullopt, &task);
    Stored(QStringLiteral("Delete"), before ? before->description : QString(), RecordsOf(before), {});
    return true;
}

bool TCalendar::Move(TCalendarTask& task, TDateTime start, TDateTime finish, bool copy)
{
    const int scale = ScaleOf(task.View);
    if (copy) {
        // The twin only carries the values into a record and never enters a planner. The dragged
        // task stays untouched, and ShowTask makes the copies of the new one without an origin.
        TCalendarTask twin(0);
        CopyTaskDetails(task, twin);
        twin.Start = start;
        twin.Finish = finish;
        twin.AllDay = task.AllDay;
        twin.Zone = task.Zone;
        twin.Floating = task.Floating;
        const tolmeca::TaskRecord stored = m_store->add(TaskToRecord(twin, scale));
        ShowTask(stored.uid, stored);
        Stored(QStringLiteral("Copy"), stored.description, {}, {stored});
        return true;
    }
    tolmeca::TaskRecord record = TaskToRecord(task, scale);
    record.start = ToQDateTime(start);
    // The planner's finish is the start of the last slot, so one slot of Scale minutes is added:
    // 10:30 at a scale of 30 is stored as 11:00.
    record.finish = ToQDateTime(finish).addSecs(qint64(scale) * 60);
    if (record.allDay) {
        // Whole days run from midnight to the midnight after the last day. The end is counted from
        // finish, not record.finish: 23:30 on the 12th plus a slot of 30 minutes is already the
        // 13th, and a further day would be one too many.
        record.start = QDateTime(record.start.date(), QTime(0, 0));
        record.finish = QDateTime(ToQDateTime(finish).date().addDays(1), QTime(0, 0));
    }
    // Told from the seconds: day fractions of equal lengths may differ in their last bit.
    const bool resized = task.Stored.Start.secsTo(task.Stored.End) != record.start.secsTo(record.finish);
    // From 9:00-9:30 to 14:00-14:30 both lengths are 1800 seconds, a move; to 14:00-15:00 it is
    // 3600, a resize.
    const QString verb = resized ? QStringLiteral("Resize") : QStringLiteral("Move");
    if (task.Occurrence.isValid())
        return ChangeOccurrences(task, verb, record);
    ShowWritten(task, verb, m_store->update(record, task.StoredText));
    return true;
}

tolmeca::ImportReport TCalendar::Import(const QString& fileName)
{
    // The store is read whole before and after, and the difference tells what the import did. If A
    // and B were there and the file brings a changed B and a new C, the step replaces B and holds
    // B and C.
    std::vector<tolmeca::TaskRecord> before = m_store->all();
    const tolmeca::ImportReport report = m_store->importFile(fileName);
    std::vector<tolmeca::TaskRecord> after = m_store->all();
    Reload();
    // Only the tasks the import added or replaced belong to its step.
    QHash<QString, const tolmeca::TaskRecord*> earlier;
    // Points into before, which therefore has to stay as it is until the comparison is done.
    for (const tolmeca::TaskRecord& record : before)
        earlier.insert(record.uid, &record);
    std::vector<tolmeca::TaskRecord> replaced, imported;
    for (tolmeca::TaskRecord& record : after) {
        const tolmeca::TaskRecord* old = earlier.value(record.uid);
        if (old && old->component == record.component)
            continue;
        if (old)
            replaced.push_back(*old);
        imported.push_back(std::move(record));
    }
    if (imported.empty())
        Changed();
    else
        Stored(QStringLiteral("Import"), QFileInfo(fileName).fileName(), std::move(replaced), std::move(imported));
    return report;
}

void TCalendar::Restore(const std::vector<QString>& uids, const std::vector<tolmeca::TaskRecord>& records,
                        const std::vector<tolmeca::TaskRecord>& expected)
{
    // A uid without a record among those to put back stands for a task that should not exist after
    // the step.
    const tolmeca::RestoreReport report = m_store->restore(uids, records, expected);
    // Calls OnStored alone instead of Stored, so that putting a change back is not itself reported
    // through OnChange.
    if (OnStored)
        OnStored();
    // The tasks left include those that clashed and became copies, which have a message of their
    // own: three left with two copies means that one was simply left alone.
    if (const qsizetype clashed = qsizetype(report.copies.size()); report.left > clashed)
        ShowMessageLater(QStringLiteral("Some of the tasks were changed or deleted elsewhere (by a sync) since, and were left as they are."));
    if (!report.copies.empty())
        ShowMessageLater(QStringLiteral("Some of the tasks were changed elsewhere (by a sync) in the same details since. Those changes "
                                        "are kept, and the versions this step would have put back are new tasks marked "
                                        "(conflicted copy)."));
    // Unless each task came out exactly as asked, the given records do not say what the store
    // holds now, so everything is read again.
    if (report.exact != int(uids.size())) {
        Reload();
        return;
    }
    for (const QString& uid : uids) {
        const auto record = std::find_if(records.begin(), records.end(), [&](const tolmeca::TaskRecord& r) { return r.uid == uid; });
        ShowTask(uid, record != records.end() ? std::optional(*record) : std::nullopt);
    }
    Changed();
}

} // namespace tolmeca
