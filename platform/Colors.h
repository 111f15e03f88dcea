#pragma once

#include <QColor>

class QWidget;

namespace tolmeca {

// The named colours of the planner and the program. Fixed ones are plain RGB;
// system ones follow the widget's palette so a theme keeps its look.
extern const QColor clBlack;
extern const QColor clGray;
extern const QColor clSilver;
// The planner's slots: working hours pale yellow, the rest olive.
extern const QColor clWorkingHours;
extern const QColor clFreeHours;

QColor clBtnFace(const QWidget* widget);
QColor clHighlight(const QWidget* widget);
QColor clHighlightText(const QWidget* widget);
QColor clActiveCaption(const QWidget* widget);

} // namespace tolmeca
