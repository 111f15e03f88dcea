#pragma once

#include "CalendarStore.h"
#include "DateTime.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace tolmeca {

class TKaTaskObject;
class TPlanner;

// One stored change, as an undo step: the tasks it touched as they were read
// before and after it (a task that did not exist is left out), and its name.
struct TCalendarChange
{
    QString Text;
    std::vector<QString> Uids;
    std::vector<tolmeca::TaskRecord> Before;
    std::vector<tolmeca::TaskRecord> After;
};

// The one calendar behind every planner of the program. Each planner owns a
// copy of each stored task; a change is committed to the store first and
// only then passed on to the other planners, so what they show is always
// what is stored. A failed write leaves the store as it was and raises the
// store's message.
class TCalendar
{
public:
    explicit TCalendar(std::unique_ptr<tolmeca::CalendarStore> store);

    tolmeca::CalendarStore& Store() { return *m_store; }

    // Keeps the planner showing the calendar's tasks from the next Reload on.
    void AddView(TPlanner* view);
    // Every planner shows anew what is stored: at the start, after a change
    // that did not come through a task, or when the scale changed how times map.
    void Reload();
    // The same for the tasks that touch [from, to) only.
    void Reload(const QDateTime& from, const QDateTime& to);
    // Every planner shows what another writer (a sync) stored, keeping the
    // copies that did not change, and the one a dialog edits, which is told.
    // Nothing to do, and no cost, when no other writer wrote since, unless
    // asked for always (a copy kept for a dialog may be left over).
    enum class TRefresh { IfWrittenElsewhere, Always };
    void Refresh(TRefresh when = TRefresh::IfWrittenElsewhere);

    // A new task for `view` that is stored once its Insert agrees.
    std::unique_ptr<TKaTaskObject> NewTask(TPlanner* view);

    // Called by a task of `task.View` whose details were just edited. Update
    // never raises: when the write fails the task takes back its stored
    // details and the message is shown.
    void Add(TKaTaskObject& task);
    void Update(TKaTaskObject& task);
    void Remove(TKaTaskObject& task);
    // Gives the task new times in every planner, or stores a copy of it at
    // those times; a failed write changes nothing and raises its message.
    void Move(TKaTaskObject& task, TDateTime start, TDateTime finish, bool copy);
    // Imports an iCalendar file as one change and shows the calendar anew.
    tolmeca::ImportReport Import(const QString& fileName);
    // Puts the tasks with these UIDs back as the records say (those without a
    // record go) and shows them so in every planner: an undo or a redo.
    // `expected` is how the step left them; a task changed since has only the
    // step taken off it.
    void Restore(const std::vector<QString>& uids, const std::vector<tolmeca::TaskRecord>& records,
                 const std::vector<tolmeca::TaskRecord>& expected);

    // Stores the task's new state and shows it in every planner; a task no
    // longer stored is left alone.
    void SetState(const QString& uid, std::uint8_t state);

    // Called after every change stored through the calendar and after a
    // reload, which follows changes made past it.
    std::function<void()> OnChanged;

    // Called once a change is in the store, so that it can go on to a server.
    std::function<void()> OnStored;

    // Told of every change stored through the calendar, but not of a Restore.
    std::function<void(const TCalendarChange&)> OnChange;

private:
    std::unique_ptr<TKaTaskObject> MakeTask(TPlanner* view, const tolmeca::TaskRecord& record);
    void Show(const std::vector<tolmeca::TaskRecord>& records);
    // The other planners' copies of a task, with the planner of each.
    std::vector<std::pair<TPlanner*, TKaTaskObject*>> OtherCopies(const TKaTaskObject& task) const;
    // Shows the stored task in a planner's copy of it.
    void ShowStored(TPlanner* view, TKaTaskObject& copy, const tolmeca::TaskRecord& stored);
    // Shows what a change based on the task's copy came to in every planner,
    // and tells the undo history, and the user of a clash.
    // `told`: the user already knows that the task was removed meanwhile.
    void ShowWritten(TKaTaskObject& task, const QString& verb, const tolmeca::BasedWrite& written, bool told = false);
    void AddToView(TPlanner* view, const tolmeca::TaskRecord& stored);
    void AddToViews(const tolmeca::TaskRecord& stored, const TPlanner* except);
    // After a change is in the store: tells the sync, the undo history and
    // the reminders, in that order.
    void Stored(const QString& verb, const QString& description, std::vector<tolmeca::TaskRecord> before,
                std::vector<tolmeca::TaskRecord> after);
    void Changed();

    std::unique_ptr<tolmeca::CalendarStore> m_store;
    qint64 m_shownWrites = -1; // the other writers' writes the planners show
    std::vector<QPointer<TPlanner>> m_views;
};

} // namespace tolmeca
