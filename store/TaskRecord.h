#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace tolmeca {

// The codes match the planner's task fields.
enum TaskTypeCode : std::uint8_t { TypeTask = 0, TypeMeeting = 1, TypeEvent = 2 };
enum TaskStateCode : std::uint8_t { StateActive = 0, StateComplete = 1, StateSuspend = 2 };
enum TaskPriorityCode : std::uint8_t { PriorityLow = 0, PriorityNormal = 1, PriorityHigh = 2 };

// One task as the planner sees it, read from (or to be written onto) its
// stored iCalendar text. `component` is the record of truth: a VCALENDAR
// holding the task's VEVENT, any RECURRENCE-ID overrides of it and the
// VTIMEZONEs their times name. The other fields are a view of it.
struct TaskRecord
{
    QString uid;
    QDateTime start;  // local time
    QDateTime finish; // local time; becomes DTEND unchanged
    QString description;
    QString place;
    QString notes;
    int remindEvery = 0; // minutes between reminders, 0..59; 0 means none
    bool isPrivate = false;
    std::uint8_t type = TypeTask;
    std::uint8_t state = StateActive;
    std::uint8_t priority = PriorityNormal;
    // Whole days: DTSTART and DTEND are DATE values, `start` is 0:00 of the
    // first day and `finish` 0:00 after the last.
    bool allDay = false;
    // The zone the times are set in, which keeps their wall-clock time when
    // the system's zone changes: an IANA name, "UTC", or a TZID only the
    // task's VTIMEZONE defines; empty means the system's zone. A floating
    // task has none: the same wall-clock time in every zone.
    QString zone;
    bool floating = false;

    // Bookkeeping read from the component; writing ignores these.
    int sequence = 0;
    QDateTime lastModified; // UTC; invalid when the component has none
    bool recurring = false; // RRULE, RDATE or EXDATE
    QString rule;           // the RRULE's value, when there is one
    // Set on one occurrence of a series, as expanded for a range: the start
    // it has in the series (its RECURRENCE-ID) and whether it was changed
    // alone (an override). The other fields are the occurrence's;
    // `component` is the whole series.
    QDateTime occurrence; // invalid on a task that does not repeat
    bool changedAlone = false;
    QString component;
    // The calendar the task belongs to (CalendarEntry::id); 0 in a task not
    // read from the store, which writing takes as: where it is, or the
    // first calendar for a new one.
    qint64 calendar = 0;
};

} // namespace tolmeca
