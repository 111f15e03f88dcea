#include "LoadBitmap.h"

#include <QBitmap>
#include <QImage>
#include <QImageReader>

namespace tolmeca {

QPixmap LoadBitmap(const QString& name)
{
    // Read by Qt's own bitmap reader alone: guessing the format from the
    // contents would load every image plugin and ask each one first.
    QImageReader reader(QStringLiteral(":/bitmaps/") + name, "BMP");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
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
