/*
 * Draws a task's box, opens its dialog and puts it into words. Insert and Update run EditTask
 * first and go on to TCalendarTask only when it returns true. Draw, Describe and Hint read the
 * same fields without changing them. The numeric codes in TaskType, Priority and State choose
 * pictures, font styles and words; a code outside the known ones gets no picture and falls back to
 * a default or to silence.
 */
#include "KaObjects.h"

#include "Application.h"
#include "Bitmaps.h"
#include "Calendar.h"
#include "Canvas.h"
#include "Planner.h"
#include "RepeatWords.h"
#include "TaskZone.h"
#include "TaskFrm.h"

#include <QPainter>
#include <QTimer>

namespace tolmeca {

// The order must match the cases in TaskTypeBitmap: code 1 is "Meeting" here and BmpHandshake
// there.
const std::array<QString, 3> TaskTypeNames = {QStringLiteral("Task"), QStringLiteral("Meeting"),
                                              QStringLiteral("Event")};
// Draw and Describe compare State with 1 and 2 directly, so reordering these names would not
// change what they show.
const std::array<QString, 3> TaskStateNames = {QStringLiteral("Active"), QStringLiteral("Complete"),
                                               QStringLiteral("Suspend")};

namespace {

const QPixmap* PriorityIcon(std::uint8_t priority)
{
    switch (priority) {
    case 0:
        return BmpLow;
    case 1:
        return BmpNormal;
    case 2:
        return BmpHigh;
    default:
        return nullptr;
    }
}

// Draws opaque at natural size and advances x by the picture's width.
void DrawIcon(QPainter& canvas, int& x, int y, const QPixmap* icon)
{
    // A missing picture takes no room: x stays, and the next icon closes up.
    if (!icon)
        return;
    canvas.drawPixmap(x, y, *icon);
    x += icon->width();
}

} // namespace

const QPixmap* TaskTypeBitmap(int type)
{
    switch (type) {
    case 0:
        return BmpTask;
    case 1:
        return BmpHandshake;
    case 2:
        return BmpEvent;
    default:
        return nullptr;
    }
}

TKaTaskObject::TKaTaskObject(int AID) : TCalendarTask(AID) {}

void TKaTaskObject::Draw(QPainter& Canvas, const QRect& Rect)
{
    // These lie one past the last pixel, unlike QRect::bottom() and right(), which is why 1 is
    // taken off when the text's rectangle is built from two corners.
    const int rectBottom = Rect.y() + Rect.height();
    const int rectRight = Rect.x() + Rect.width();
    int x = Rect.x();
    // The home icon's height stands for the whole row. In a box from 100 to 140 with icons of 16
    // pixels, y is 124 and the last lines start at 108.
    const int y = rectBottom - (BmpHome ? BmpHome->height() : 0);
    // Icons and text stand in the box's last lines (the text's 16 pixels above
    // the icons), often scrolled away.
    const QRect lastLines(Rect.x(), y - 16, Rect.width(), rectBottom - y + 16);
    // Nothing is drawn when the part being painted misses those lines. A painter without clipping
    // draws in full.
    if (Canvas.hasClipping() && !Canvas.clipBoundingRect().intersects(lastLines))
        return;
    DrawIcon(Canvas, x, y, TaskTypeBitmap(TaskType));
    if (!Where.isEmpty())
        DrawIcon(Canvas, x, y, BmpHome);
    if (RemindEvery > 0)
        DrawIcon(Canvas, x, y, BmpRemind);
    if (Private)
        DrawIcon(Canvas, x, y, BmpPrivate);
    DrawIcon(Canvas, x, y, PriorityIcon(Priority));

    Canvas.setBackgroundMode(Qt::TransparentMode);
    // A box of at most 16 pixels has no line above the icons, so the text goes to their right with
    // a gap of 2. A taller box gives it the full width of the line above.
    const QRect text = Rect.height() <= 16 ? QRect(QPoint(x + 2, y), QPoint(rectRight - 1, rectBottom - 1))
                                           : QRect(QPoint(Rect.x(), y - 16), QPoint(rectRight - 1, y - 1));
    QFont font = Canvas.font();
    font.setFamily(QStringLiteral("Small Fonts"));
    font.setPointSize(7);
    // For any other state the font keeps the styles the painter came with.
    if (State <= 2) {
        font.setBold(false);
        font.setUnderline(false);
        font.setItalic(State == 2);
        font.setStrikeOut(State == 1);
    }
    Canvas.setFont(font);
    DrawSingleLine(Canvas, text, Description);
}

bool TKaTaskObject::Insert()
{
    // A dialog that is not accepted ends it here, and the calendar's own insert does not run.
    return EditTask(*this) && TCalendarTask::Insert();
}

bool TKaTaskObject::Update()
{
    // The delayed refresh captures the calendar's pointer and not this task, which may be gone by
    // then. View is the timer's context object, so the call is dropped if View is destroyed first.
    bool removedElsewhere = false;
    if (!EditTask(*this, &removedElsewhere)) {
        // The copy of a task a sync removed while the dialog was open goes
        // once the dialog has closed and its planner is done with it.
        if (removedElsewhere && Calendar && View)
            QTimer::singleShot(0, View, [calendar = Calendar] { HandleErrors([calendar] { calendar->Refresh(TCalendar::TRefresh::Always); }); });
        return false;
    }
    return TCalendarTask::Update();
}

QString TKaTaskObject::Describe(const QString& times) const
{
    QStringList parts;
    // A code past the end of the names is spoken as "Task" instead of reading outside the array.
    const QString type = TaskType < TaskTypeNames.size() ? TaskTypeNames[TaskType] : QStringLiteral("Task");
    parts << (Description.isEmpty() ? type : type + QStringLiteral(": ") + Description) << times;
    if (const QString there = ZoneTimesText(*this); !there.isEmpty())
        parts << there;
    if (!Where.isEmpty())
        parts << QStringLiteral("at ") + Where;
    if (Occurrence.isValid())
        parts << RepeatWords(Rule, Occurrence);
    // Only what differs from the ordinary is spoken: priority 1 and state 0 add no words, nor does
    // a RemindEvery of 0.
    if (Priority == 0)
        parts << QStringLiteral("low priority");
    else if (Priority == 2)
        parts << QStringLiteral("high priority");
    if (RemindEvery == 1)
        parts << QStringLiteral("reminder every minute");
    else if (RemindEvery > 1)
        parts << QStringLiteral("reminder every %1 minutes").arg(RemindEvery);
    if (Private)
        parts << QStringLiteral("private");
    if (State == 1)
        parts << QStringLiteral("complete");
    else if (State == 2)
        parts << QStringLiteral("suspended");
    return parts.join(QStringLiteral(", "));
}

QString TKaTaskObject::Hint(const QString& times) const
{
    const QString there = ZoneTimesText(*this);
    QStringList lines{there.isEmpty() ? times : times + QStringLiteral(", ") + there};
    if (!Where.isEmpty())
        lines << Where;
    // Only the first line counts; if it is blank the hint shows no note, even when later lines
    // hold text.
    const QString firstNote = Notes.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!firstNote.isEmpty())
        lines << firstNote;
    return lines.join(QLatin1Char('\n'));
}

void DrawSingleLine(QPainter& Canvas, const QRect& Rect, const QString& Text)
{
    DrawSingleLineText(Canvas, Rect, Text);
}

} // namespace tolmeca
