#include "LoadBitmap.h"

#include <QBitmap>
#include <QImage>

namespace tolmeca {

QPixmap LoadBitmap(const QString& name)
{
    // The resources have no file suffix; naming the format spares probing
    // every image plugin for each picture.
    return QPixmap(QStringLiteral(":/bitmaps/") + name, "BMP");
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

} // namespace tolmeca
