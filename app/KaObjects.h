#pragma once

#include "TaskObject.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class QPainter;
class QPixmap;

namespace tolmeca {

class TCalendar;
class TPlanner;

// Display names of the type and state codes, indexed by code.
extern const std::array<QString, 3> TaskTypeNames;
extern const std::array<QString, 3> TaskStateNames;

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

// A task with the details the task dialog edits. Its boxes show a row of
// icons along the bottom and the description in a small font whose style
// tells the state.
class TKaTaskObject : public TTaskObject
{
public:
    explicit TKaTaskObject(int AID);

    void Draw(QPainter& Canvas, const QRect& Rect) override;
    bool Insert() override;
    bool Update() override;
    bool Delete() override;
    // "Meeting: Budget review, 9:00 to 10:30, high priority, reminder every
    // 15 minutes"; the tooltip gives the times, the place and the notes' first line.
    QString Describe(const QString& times) const override;
    QString Hint(const QString& times) const override;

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
    // Of an occurrence of a repeating task: its start in the series (which
    // an override may have moved it from), whether it was changed alone, and
    // the series' rule. Invalid and empty on a task that does not repeat.
    QDateTime Occurrence;
    bool ChangedAlone = false;
    QString Rule;
    TStoredTimes Stored;
    // The stored text this copy was read from: the version its edits are
    // based on, so that none is written over a later one.
    QString StoredText;
    // Set while a dialog edits this copy: told when a sync stored another
    // version of the task, or removed it, meanwhile.
    std::function<void(bool removed)> OnChangedElsewhere;
};

// Everything the task dialog edits, from one task onto another; the times,
// the calendar and the identity stay.
void CopyTaskDetails(const TKaTaskObject& from, TKaTaskObject& to);

// The picture of a type code, or none for a code without one.
const QPixmap* TaskTypeBitmap(int type);

// One line at the rectangle's top-left corner, clipped, no ellipsis; a single
// '&' underlines the next character and "&&" draws one '&'.
void DrawSingleLine(QPainter& Canvas, const QRect& Rect, const QString& Text);

} // namespace tolmeca
