#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace tolmeca {

// The forms place their controls in pixels measured for the classic small
// dialog font (8 pt, an average character 6 pixels wide and 13 high). A form
// shown in another font keeps its proportions by scaling every position and
// size by the ratio of that font's average character to the design one,
// horizontally by the widths and vertically by the heights.
struct TFormScale
{
    double X = 1.0;
    double Y = 1.0;

    int ScaleX(int x) const;
    int ScaleY(int y) const;
    QSize Scale(const QSize& size) const;
    QRect Scale(const QRect& rect) const;
};

// The font's average character: the mean advance of the 52 letters a-z A-Z,
// and the line height.
QSize AverageCharSize(const QFont& font);

TFormScale FormScaleFor(const QFont& font);

// Scales the positions and sizes of the form's controls that no layout
// places (also inside group boxes, plain frames and tab pages), its own size
// and its size limits, by the scale of the form's font.
TFormScale ScaleForm(QWidget& form);

} // namespace tolmeca
