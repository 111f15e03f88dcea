#pragma once

#include "CalendarTask.h"

#include <QString>
#include <array>

class QPainter;
class QPixmap;

namespace tolmeca {

// Display names of the type and state codes, indexed by code.
extern const std::array<QString, 3> TaskTypeNames;
extern const std::array<QString, 3> TaskStateNames;

// A task with the details the task dialog edits. Its boxes show a row of
// icons along the bottom and the description in a small font whose style
// tells the state; inserting and updating it open the dialog first.
class TKaTaskObject : public TCalendarTask
{
public:
    explicit TKaTaskObject(int AID);

    void Draw(QPainter& Canvas, const QRect& Rect) override;
    bool Insert() override;
    bool Update() override;
    // "Meeting: Budget review, 9:00 to 10:30, high priority, reminder every
    // 15 minutes"; the tooltip gives the times, the place and the notes' first line.
    QString Describe(const QString& times) const override;
    QString Hint(const QString& times) const override;
};

// The picture of a type code, or none for a code without one.
const QPixmap* TaskTypeBitmap(int type);

// One line at the rectangle's top-left corner, clipped, no ellipsis; a single
// '&' underlines the next character and "&&" draws one '&'.
void DrawSingleLine(QPainter& Canvas, const QRect& Rect, const QString& Text);

} // namespace tolmeca
