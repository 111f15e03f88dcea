#pragma once

#include "TaskObject.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

namespace tolmeca {

class TCalendar;
class TPlanner;

// The times a stored task was read with, and the planner times they gave, so
// that an edit which leaves the planner times alone writes the stored ones
// back unchanged, even where they fall between the planner's slots.
struct TStoredTimes
{
    QDateTime Start;
    QDateTime End;
    TDateTime ShownStart = 0;
    TDateTime ShownFinish = 0;
};

// A planner's copy of a stored task, or of one occurrence of a repeating
// task, with the details a calendar keeps. Inserting, updating and deleting
// it store the change straight away; a program that asks the user first (a
// dialog) derives from it and makes its copies through the calendar's
// MakeTaskObject.
class TCalendarTask : public TTaskObject
{
public:
    explicit TCalendarTask(int AID);

    bool Insert() override;
    bool Update() override;
    bool Delete() override;

    bool Private = false;
    // Minutes between reminders; 0 means none.
    int RemindEvery = 0;
    QString Description;
    QString Notes;
    std::uint8_t Priority = 1; // 0 Low, 1 Normal, 2 High
    std::uint8_t TaskType = 0; // 0 Task, 1 Meeting, 2 Event
    std::uint8_t State = 0;    // 0 Active, 1 Complete, 2 Suspend
    QString Where;

    // The calendar that keeps the task and the planner that shows this copy
    // of it; without a calendar the task lives in memory only.
    TCalendar* Calendar = nullptr;
    TPlanner* View = nullptr;
    // The stored task's UID, empty until it is first stored.
    QString Uid;
    // The id of the calendar it belongs to (CalendarEntry::id); 0 for the
    // first.
    qint64 CalendarId = 0;
    // Of an occurrence of a repeating task: its start in the series (which
    // an override may have moved it from), whether it was changed alone, and
    // the series' rule (an RRULE value). Invalid and empty on a task that
    // does not repeat; a new task's rule makes it repeat.
    QDateTime Occurrence;
    bool ChangedAlone = false;
    QString Rule;
    TStoredTimes Stored;
    // The zone the task's times are set in (see TaskRecord::zone): empty
    // for a new task, which takes the system's; Start and Finish stay local.
    QString Zone;
    bool Floating = false;
    // The stored text this copy was read from: the version its edits are
    // based on, so that none is written over a later one.
    QString StoredText;
    // Set while a dialog edits this copy: told when a sync stored another
    // version of the task, or removed it, meanwhile.
    std::function<void(bool removed)> OnChangedElsewhere;
    // Set by whoever told the user, while editing, that the task was removed
    // elsewhere, so that the change that brings it back is not told again.
    bool RemovalTold = false;
};

// Everything a task's details hold, the calendar it belongs to as well, from
// one task onto another; the times, the TCalendar and the identity stay.
void CopyTaskDetails(const TCalendarTask& from, TCalendarTask& to);

} // namespace tolmeca
