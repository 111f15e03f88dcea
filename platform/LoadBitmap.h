#pragma once

#include <QPixmap>
#include <QString>

namespace tolmeca {

// The picture of a bitmap resource compiled into the program; an empty pixmap
// when there is none of that name.
QPixmap LoadBitmap(const QString& name);

// The same picture with the colour of its bottom-left pixel see-through, as
// glyphs of buttons and toolbar images are drawn.
QPixmap LoadGlyph(const QString& name);

} // namespace tolmeca
