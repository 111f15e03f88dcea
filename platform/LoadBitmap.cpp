#include "LoadBitmap.h"

QPixmap LoadBitmap(const QString& name)
{
    return QPixmap(QStringLiteral(":/bitmaps/") + name);
}
