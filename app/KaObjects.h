#pragma once

#include "TaskObject.h"

#include <QString>
#include <array>
#include <cstdint>

class QPainter;
class QPixmap;

// Display names of the type and state codes, indexed by code.
extern const std::array<QString, 3> TaskTypeNames;
extern const std::array<QString, 3> TaskStateNames;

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

    bool Private = false;
    // Minutes between reminders; 0 means none.
    int RemindEvery = 0;
    QString Description;
    QString Notes;
    std::uint8_t Priority = 1; // 0 Low, 1 Normal, 2 High
    std::uint8_t TaskType = 0; // 0 Task, 1 Meeting, 2 Event
    std::uint8_t State = 0;    // 0 Active, 1 Complete, 2 Suspend
    QString Where;
};

// The picture of a type code, or none for a code without one.
const QPixmap* TaskTypeBitmap(int type);

// One line at the rectangle's top-left corner, clipped, no ellipsis; a single
// '&' underlines the next character and "&&" draws one '&'.
void DrawSingleLine(QPainter& Canvas, const QRect& Rect, const QString& Text);
