/*
 * Hands a planner copy's insert, update and delete to its calendar, returning the calendar's
 * answer for the last two; without a calendar each simply agrees.
 */
#include "CalendarTask.h"

#include "Calendar.h"

namespace tolmeca {

TCalendarTask::TCalendarTask(int AID) : TTaskObject(AID) {}

bool TCalendarTask::Insert()
{
    // Add returns nothing, so Insert agrees unless Add raises.
    if (Calendar)
        Calendar->Add(*this);
    return true;
}

bool TCalendarTask::Update()
{
    return !Calendar || Calendar->Update(*this);
}

bool TCalendarTask::Delete()
{
    return !Calendar || Calendar->Remove(*this);
}

void CopyTaskDetails(const TCalendarTask& from, TCalendarTask& to)
{
    to.Private = from.Private;
    to.RemindEvery = from.RemindEvery;
    to.Description = from.Description;
    to.Notes = from.Notes;
    to.Priority = from.Priority;
    to.TaskType = from.TaskType;
    to.State = from.State;
    to.Where = from.Where;
    to.CalendarId = from.CalendarId;
}

} // namespace tolmeca
