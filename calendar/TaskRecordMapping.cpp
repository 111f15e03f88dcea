/*
 * Converts between a planner's copy of a task and the record the store keeps. The two count the
 * end differently: a record's finish is the moment the task ends, while the planner's is one scale
 * step earlier, so each direction shifts it by scaleMinutes. Reading also notes the stored times
 * beside the shown ones, which writing later compares to tell whether the times were edited.
 */
#include "TaskRecordMapping.h"

#include <algorithm>

namespace tolmeca {

QDateTime ToQDateTime(TDateTime value)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec));
}

TDateTime FromQDateTime(const QDateTime& value)
{
    const QDateTime local = value.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    const TDateTime day = EncodeDate(date.year(), date.month(), date.day());
    const TDateTime timeOfDay = EncodeTime(time.hour(), time.minute(), time.second(), time.msec());
    // Before 30 December 1899 the whole days count down, the time of day still up.
    return day < 0 ? day - timeOfDay : day + timeOfDay;
}

tolmeca::TaskRecord TaskToRecord(const TCalendarTask& task, int scaleMinutes)
{
    tolmeca::TaskRecord record;
    record.uid = task.Uid;
    record.occurrence = task.Occurrence;
    record.calendar = task.CalendarId;
    record.rule = task.Rule;
    // Both times must be as they were read; changing either one makes both be worked out anew from
    // the planner's.
    const bool timesKept = task.Stored.Start.isValid() && task.Start == task.Stored.ShownStart
                           && task.Finish == task.Stored.ShownFinish;
    // The finish is midnight after the last day: a task on 1 March alone ends on 2 March at 0:00.
    // This goes before the kept times.
    if (task.AllDay) {
        record.start = QDateTime(ToQDateTime(task.Start).date(), QTime(0, 0));
        record.finish = QDateTime(ToQDateTime(task.Finish).date().addDays(1), QTime(0, 0));
    } else if (timesKept) {
        record.start = task.Stored.Start;
        record.finish = task.Stored.End;
    } else {
        record.start = ToQDateTime(task.Start);
        record.finish = ToQDateTime(task.Finish).addSecs(qint64(scaleMinutes) * 60);
    }
    record.allDay = task.AllDay;
    record.zone = task.Zone;
    record.floating = task.Floating;
    record.description = task.Description;
    record.place = task.Where;
    record.notes = task.Notes;
    record.remindEvery = task.RemindEvery;
    record.isPrivate = task.Private;
    record.type = task.TaskType;
    record.state = task.State;
    record.priority = task.Priority;
    return record;
}

void TaskFromRecord(TCalendarTask& task, const tolmeca::TaskRecord& record, int scaleMinutes)
{
    task.Uid = record.uid;
    // A record read from a task's text alone knows no calendar.
    if (record.calendar != 0)
        task.CalendarId = record.calendar;
    task.Occurrence = record.occurrence;
    task.ChangedAlone = record.changedAlone;
    task.Rule = record.recurring ? record.rule : QString();
    task.Start = FromQDateTime(record.start);
    // A task shorter than one step would finish before it starts: 9:00 to 9:10 at 30 minutes gives
    // 8:40, which is raised to 9:00. Written back from that it would end at 9:30, which the stored
    // times prevent.
    task.Finish = std::max(task.Start.Value(), FromQDateTime(record.finish.addSecs(-qint64(scaleMinutes) * 60)));
    // Must follow the two assignments above, since it notes the times as the task now holds them.
    task.Stored = {record.start, record.finish, task.Start, task.Finish};
    task.AllDay = record.allDay;
    task.Zone = record.zone;
    task.Floating = record.floating;
    task.StoredText = record.component;
    task.Description = record.description;
    task.Where = record.place;
    task.Notes = record.notes;
    task.RemindEvery = record.remindEvery;
    task.Private = record.isPrivate;
    task.TaskType = record.type;
    task.State = record.state;
    task.Priority = record.priority;
}

} // namespace tolmeca
