#pragma once

#include "TaskRecord.h"

#include <QDateTime>
#include <QString>

namespace tolmeca {

// Which occurrences of a repeating task a change is for.
enum class SeriesScope { ThisOne, ThisAndFollowing, All };

// A series' text after a change to some of its occurrences: empty when no
// occurrence is left, so that the task goes; `following` holds the new
// series that a change to this and the following occurrences starts.
struct SeriesEdit
{
    QString series;
    QString following;
};

// Changes occurrences of the series stored as `text`. `read` is the
// occurrence as it was read (its `occurrence` names it) and `change` the same
// occurrence as the user left it: its fields and times.
// - ThisOne writes an override (RECURRENCE-ID in the form of the series'
//   DTSTART), or changes the one there is.
// - All moves the series by as much as the occurrence moved, with its
//   EXDATEs, RDATEs, overrides and UNTIL alike, and gives it and each override
//   the fields the change changed.
// - ThisAndFollowing ends the series before the occurrence (UNTIL, or COUNT
//   recounted) and starts a new one there, with a new UID, which takes the
//   later exceptions and overrides along; from the first occurrence on it is All.
// Times keep the series' zone and form. Throws StoreError.
SeriesEdit changeOccurrences(const QString& text, const TaskRecord& read, const TaskRecord& change, SeriesScope scope,
                             const QDateTime& now);

// Takes occurrences out of the series: ThisOne with an EXDATE (and without
// its override), ThisAndFollowing by ending the series before it, All whole.
SeriesEdit removeOccurrences(const QString& text, const QDateTime& occurrence, SeriesScope scope, const QDateTime& now);

} // namespace tolmeca
