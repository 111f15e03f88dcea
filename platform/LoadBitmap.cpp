#include "LoadBitmap.h"

#include <QBitmap>
#include <QImage>

QPixmap LoadBitmap(const QString& name)
{
    return QPixmap(QStringLiteral(":/bitmaps/") + name);
}

QPixmap LoadGlyph(const QString& name)
{
    QPixmap pixmap = LoadBitmap(name);
    if (pixmap.isNull())
        return pixmap;
    const QImage image = pixmap.toImage();
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, image.height() - 1), Qt::MaskInColor)));
    return pixmap;
}
