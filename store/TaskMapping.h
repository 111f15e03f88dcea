#pragma once

#include "LibIcal.h"
#include "TaskRecord.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tolmeca {

// How a task's fields map onto its VEVENT:
//   description -> SUMMARY, place -> LOCATION, notes -> DESCRIPTION
//   isPrivate   -> CLASS:PRIVATE, else CLASS:PUBLIC
//   priority    -> PRIORITY 9 (Low), 5 (Normal), 1 (High); read back 1-4 High, 6-9 Low, else Normal
//   type        -> X-TOLMECA-TYPE:TASK|MEETING|EVENT plus the CATEGORIES value Task|Meeting|Event
//   state       -> X-TOLMECA-STATE:ACTIVE|COMPLETE|SUSPEND plus STATUS. A VEVENT has no
//                  "completed" status, so Complete stays CONFIRMED; Suspend is on hold, not
//                  called off, so it is TENTATIVE. Without X-TOLMECA-STATE, TENTATIVE and
//                  CANCELLED read as Suspend.
//   remindEvery -> X-TOLMECA-REMIND-EVERY plus a VALARM (ACTION:DISPLAY, TRIGGER at the
//                  start, DURATION of N minutes, REPEAT as many times as fit before the finish)
//   start       -> DTSTART, finish -> DTEND, in the task's zone: its TZID and VTIMEZONE
//                  (a TZID the text defines keeps that definition), UTC, or floating; a
//                  task without a zone takes the system's, or UTC when libical does not know
//                  it. DTEND is the finish exactly as the program gives it; the planner maps
//                  its slots. An all-day task's are DATE values, DTEND the day after the last.
// Reading also takes UTC, floating and TZID times, DATE values (all day: 0:00 of the first
// day to 0:00 after the last) and DURATION in place of DTEND. It reads what other
// programs get wrong the one way it can be meant (see Mends): only an event
// without a readable DTSTART or UID is refused.

// The task in a stored calendar text. Throws StoreError.
TaskRecord readTask(const QString& calendarText);

// The series' own VEVENT (the one without RECURRENCE-ID), else the first.
icalcomponent* mainEvent(icalcomponent* calendar);
// The fields of one VEVENT of `calendar`, a series or one of its overrides,
// with `calendarText` as the component. Throws StoreError.
TaskRecord readEventRecord(icalcomponent* event, icalcomponent* calendar, const QString& calendarText);

// What an event is known by: its UID, when it is and which version of it
// this is. The times are as libical gives them (see propertyDateTime).
struct EventFacts
{
    QString uid;
    QString summary;
    QDateTime start;
    QDateTime finish;
    int sequence = 0;
    QDateTime lastModified; // UTC; invalid when the event has none
    bool recurring = false;
    bool allDay = false; // DTSTART is a DATE value
    QString zone;        // as TaskRecord::zone
    bool floating = false;
    bool unreadableRule = false; // an RRULE that cannot be read or followed, which leaves the task at its first date
    Mends mends; // what its reading put right
};

// The facts of a main event whose time zones `calendar` defines, checked as
// readTask checks them; what an import needs without the planner's fields.
// Throws StoreError.
EventFacts readEventFacts(icalcomponent* event, icalcomponent* calendar);

// The calendar text after writing the task onto it; an empty text starts a
// new task. Only the properties whose field changed are rewritten, so
// whatever else is there stays as it was. SEQUENCE goes up when the times
// change; DTSTAMP and LAST-MODIFIED become `now`. Throws StoreError for an
// invalid task. `previous`, when given, receives the task the text held.
QString writeTask(const TaskRecord& task, const QString& calendarText, const QDateTime& now,
                  std::optional<TaskRecord>* previous = nullptr);

// A fresh unique identifier for a new task.
QString newTaskUid();

} // namespace tolmeca
