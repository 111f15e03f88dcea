#include "Colors.h"

#include <QWidget>

namespace tolmeca {

const QColor clBlack(0, 0, 0);
const QColor clGray(128, 128, 128);
const QColor clSilver(192, 192, 192);
const QColor clWorkingHours(255, 255, 128);
const QColor clFreeHours(192, 192, 50);

QColor clBtnFace(const QWidget* widget)
{
    return widget->palette().color(QPalette::Active, QPalette::Button);
}

QColor clHighlight(const QWidget* widget)
{
    return widget->palette().color(QPalette::Active, QPalette::Highlight);
}

QColor clHighlightText(const QWidget* widget)
{
    return widget->palette().color(QPalette::Active, QPalette::HighlightedText);
}

QColor clActiveCaption(const QWidget* widget)
{
    // The palette has no title-bar role; the active highlight is the colour a
    // theme uses for "active" marks.
    return widget->palette().color(QPalette::Active, QPalette::Highlight);
}

} // namespace tolmeca
