#include "Canvas.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QStaticText>
#include <QThread>

namespace tolmeca {

namespace {

struct TTextKey
{
    QString Text;
    QFont Font;

    bool operator==(const TTextKey& other) const { return Text == other.Text && Font == other.Font; }
};

size_t qHash(const TTextKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.Text, key.Font);
}

// Laying a line out costs far more than drawing its glyphs, and grids and task
// boxes draw the same few texts in the same few fonts on every repaint.
class TLineCache
{
public:
    const QStaticText& Line(const QString& text, const QFont& font)
    {
        TTextKey key{text, font};
        if (const auto it = m_lines.constFind(key); it != m_lines.constEnd())
            return *it;
        // Texts that change all the time must not let the cache grow without
        // end; starting afresh keeps it cheap and bounded.
        if (m_lines.size() >= MaxLines)
            m_lines.clear();
        QStaticText line(text);
        line.setTextFormat(Qt::PlainText);
        line.prepare(QTransform(), font);
        return *m_lines.insert(std::move(key), std::move(line));
    }

private:
    static constexpr qsizetype MaxLines = 4096;
    QHash<TTextKey, QStaticText> m_lines;
};

TLineCache* TheLineCache = nullptr;

void FreeLineCache()
{
    delete TheLineCache;
    TheLineCache = nullptr;
}

// The lines hold font engines, so they go with the application, before its
// fonts; other threads that paint lay their text out each time.
TLineCache* LineCache()
{
    if (!qApp || QCoreApplication::closingDown() || QThread::currentThread() != qApp->thread())
        return nullptr;
    if (!TheLineCache) {
        TheLineCache = new TLineCache;
        qAddPostRoutine(FreeLineCache);
    }
    return TheLineCache;
}

// Characters that a laid-out line shows differently from Qt's text drawing
// with the flags used here: mnemonics, line breaks, tabs, the separator of
// alternative texts, and anything that turns the text right to left.
bool NeedsFormatting(const QString& text)
{
    for (const QChar c : text) {
        if (c == u'&' || c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator || c == QChar(0x9c))
            return true;
        if (c.unicode() >= 0x0590) {
            const QChar::Direction direction = c.direction();
            if (direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirRLE ||
                direction == QChar::DirRLO || direction == QChar::DirRLI)
                return true;
        }
    }
    return false;
}

// Painter settings that only Qt's own text drawing carries out: a background
// behind the text, a pen that is not a plain colour, lines decorating the
// text (whose ends a laid-out line places a fraction of a pixel apart) and
// right-to-left layout.
bool NeedsFormatting(const QPainter& painter)
{
    const QFont& font = painter.font();
    return painter.backgroundMode() == Qt::OpaqueMode || painter.pen().brush().style() != Qt::SolidPattern ||
           font.underline() || font.strikeOut() || font.overline() ||
           painter.layoutDirection() == Qt::RightToLeft;
}

} // namespace

void DrawSingleLineText(QPainter& painter, const QRect& rect, const QString& text)
{
    if (text.isEmpty() || rect.isEmpty())
        return;
    TLineCache* cache = LineCache();
    if (!cache || NeedsFormatting(text) || NeedsFormatting(painter)) {
        // Without Qt::TextDontClip the text is clipped to the rectangle when
        // its line does not fit inside.
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
        return;
    }
    const QStaticText& line = cache->Line(text, painter.font());
    // Clipped exactly when Qt's text drawing would clip.
    if (QRectF(rect).contains(QRectF(rect.topLeft(), line.size()))) {
        painter.drawStaticText(rect.topLeft(), line);
        return;
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawStaticText(rect.topLeft(), line);
    painter.restore();
}

void DrawFocusRect(QPainter& painter, const QRect& rect)
{
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white, 0);
    pen.setDashPattern({1.0, 1.0});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

} // namespace tolmeca
