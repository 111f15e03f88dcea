#pragma once

#include <QPixmap>
#include <QString>

// The picture of a bitmap resource compiled into the program; an empty pixmap
// when there is none of that name.
QPixmap LoadBitmap(const QString& name);
