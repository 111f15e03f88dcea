#pragma once

#include "CalendarStore.h"
#include "DateTime.h"
#include "Planner.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <vector>

namespace tolmeca {

class TCalendarTask;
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
// copy of each task and occurrence of the days it shows, and of as many days
// on either side, so that a step back or forth finds them there; it loads
// more as its days change (ShowDays). A change is committed to the store
// first and only then passed on to the planners, so what they show is
// always what is stored. A failed write leaves the store as it was and
// raises the store's message.
class TCalendar
{
public:
    explicit TCalendar(std::unique_ptr<tolmeca::CalendarStore> store);

    tolmeca::CalendarStore& Store() { return *m_store; }

    // Keeps the planner showing the calendar's tasks from the next Reload on.
    void AddView(TPlanner* view);
    // Every planner shows anew what is stored: at the start, after a change
    // that did not come through a task (to the calendars too: hidden,
    // shown, coloured, gone), or when the scale changed how times map.
    void Reload();
    // As Reload, but each planner holds only the days it shows, which is
    // all a window's first frame needs; HoldDays adds the days around them.
    void LoadShownDays();
    // Loads the days on either side of those the planner shows, where it
    // does not hold them yet.
    void HoldDays(TPlanner* view);
    // For the planner's OnUpdatePlanner, which comes before its days change:
    // loads what the days it is about to show hold, where it has not yet.
    void ShowDays(TPlanner* view, TUpdatePlannerMode mode);
    // Every planner shows what another writer (a sync) stored, keeping the
    // copies that did not change, and the one a dialog edits, which is told.
    // Nothing to do, and no cost, when no other writer wrote since, unless
    // asked for always (a copy kept for a dialog may be left over).
    enum class TRefresh { IfWrittenElsewhere, Always };
    void Refresh(TRefresh when = TRefresh::IfWrittenElsewhere);

    // A new task for `view` that is stored once its Insert agrees.
    std::unique_ptr<TCalendarTask> NewTask(TPlanner* view);

    // Makes the planners' copies of tasks: plain TCalendarTasks, or a
    // program's own kind of task, which may ask the user before a change.
    std::function<std::unique_ptr<TCalendarTask>()> MakeTaskObject;

    // Called by a task of `task.View` whose details were just edited. Update
    // never raises: when the write fails the task takes back its stored
    // details and the message is shown. On an occurrence of a repeating
    // task, Update, Remove and Move ask AskScope which occurrences the change
    // is for, and return false, the task as it was, when it is called off.
    void Add(TCalendarTask& task);
    bool Update(TCalendarTask& task);
    bool Remove(TCalendarTask& task);
    // Gives the task new times in every planner, or stores a copy of it at
    // those times; a failed write changes nothing and raises its message.
    bool Move(TCalendarTask& task, TDateTime start, TDateTime finish, bool copy);
    // Imports an iCalendar file as one change and shows the calendar anew.
    tolmeca::ImportReport Import(const QString& fileName);
    // Puts the tasks with these UIDs back as the records say (those without a
    // record go) and shows them so in every planner: an undo or a redo.
    // `expected` is how the step left them; a task changed since has only the
    // step taken off it.
    void Restore(const std::vector<QString>& uids, const std::vector<tolmeca::TaskRecord>& records,
                 const std::vector<tolmeca::TaskRecord>& expected);

    // Stores the task's new state and shows it in every planner; a task no
    // longer stored is left alone. Of a series, the state is that of the
    // occurrence that starts `at`, or without it of the one whose reminders
    // come now; never of the whole series.
    void SetState(const QString& uid, std::uint8_t state, const QDateTime& at = {});
    // The task as its reminders stand for: of a series, the occurrence that
    // reminds next; none when the task has no reminders to come.
    std::optional<tolmeca::TaskRecord> Reminded(const QString& uid) const;

    // Which occurrences of the task's series a change (named by its verb:
    // "Update", "Move", "Resize", "Delete", or "Repeat" for a new repeat
    // rule, which is never for one occurrence alone) is for; none calls it
    // off. Without it, a change is for the one occurrence, a new rule for all.
    std::function<std::optional<tolmeca::SeriesScope>(const TCalendarTask& task, const QString& verb)> AskScope;

    // Called after every change stored through the calendar and after a
    // reload, which follows changes made past it.
    std::function<void()> OnChanged;

    // Called once a change is in the store, so that it can go on to a server.
    std::function<void()> OnStored;

    // Told of every change stored through the calendar, but not of a Restore.
    std::function<void(const TCalendarChange&)> OnChange;

private:
    // A planner and the days whose tasks it holds, [From, To).
    struct TView
    {
        QPointer<TPlanner> Planner;
        QDateTime From;
        QDateTime To;
    };

    std::unique_ptr<TCalendarTask> MakeTask(TPlanner* view, const tolmeca::TaskRecord& record);
    void Load(bool around);
    // The days a planner holds when it shows [first, last].
    static std::pair<QDateTime, QDateTime> HeldDays(TDateTime first, TDateTime last);
    // Brings a planner's copies in line with what is stored for its days:
    // copies that match stay, changed ones take the stored version, others
    // go, and the missing come. `tellDialogs`: a copy a dialog edits hears
    // of a change and stays even when it went.
    void Match(TView& view, const std::vector<tolmeca::TaskRecord>& records, bool tellDialogs);
    // Shows the task with this UID as stored now (none: removed) in every
    // planner: each occurrence of its days. `origin`, the copy the change
    // came through, stays in its planner, now showing its occurrence.
    // `originShows` is what the origin shows now, if it shows anything new.
    void ShowTask(const QString& uid, const std::optional<tolmeca::TaskRecord>& stored, TCalendarTask* origin = nullptr,
                  const std::optional<tolmeca::TaskRecord>& originShows = std::nullopt);
    // A change to an occurrence, for the occurrences the user picks.
    bool ChangeOccurrences(TCalendarTask& task, const QString& verb, const tolmeca::TaskRecord& change);
    // Shows what a change based on the task's copy came to in every planner,
    // and tells the undo history, and the user of a clash.
    // `told`: the user already knows that the task was removed meanwhile.
    void ShowWritten(TCalendarTask& task, const QString& verb, const tolmeca::BasedWrite& written, bool told = false);
    // After a change is in the store: tells the sync, the undo history and
    // the reminders, in that order.
    void Stored(const QString& verb, const QString& description, std::vector<tolmeca::TaskRecord> before,
                std::vector<tolmeca::TaskRecord> after);
    void Changed();
    // The colours of the calendars, which the planners' copies take, and
    // which calendars are hidden.
    void ReadCalendars();

    std::unique_ptr<tolmeca::CalendarStore> m_store;
    qint64 m_shownWrites = -1; // the other writers' writes the planners show
    std::vector<TView> m_views;
    QHash<qint64, QColor> m_colors; // of the calendars with a colour of their own
    QSet<qint64> m_hidden;
};

} // namespace tolmeca
