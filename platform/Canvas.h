#pragma once

#include <QRect>
#include <QPen>
#include <QString>

class QPainter;

namespace tolmeca {

// One line at the rectangle's top-left corner, clipped to it, no ellipsis.
// A single '&' underlines the next character and "&&" draws one '&'.
void DrawSingleLineText(QPainter& painter, const QRect& rect, const QString& text);

// A dotted frame drawn by inverting pixels, so drawing it twice removes it.
void DrawFocusRect(QPainter& painter, const QRect& rect);

} // namespace tolmeca
