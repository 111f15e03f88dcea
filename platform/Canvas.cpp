#include "Canvas.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QStaticText>
#include <QThread>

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
    if (!qApp || QThread::currentThread() != qApp->thread())
        return nullptr;
    if (!TheLineCache) {
        TheLineCache = new TLineCache;
        qAddPostRoutine(FreeLineCache);
    }
    return TheLineCache;
}

// Characters that a laid-out line shows differently from Qt's text drawing
// with the flags used here: mnemonics, line breaks and tabs.
bool NeedsFormatting(const QString& text)
{
    for (const QChar c : text)
        if (c == u'&' || c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return true;
    return false;
}

} // namespace

void DrawSingleLineText(QPainter& painter, const QRect& rect, const QString& text)
{
    if (text.isEmpty() || rect.isEmpty())
        return;
    const QFont& font = painter.font();
    TLineCache* cache = LineCache();
    // A laid-out line ends its decoration lines a fraction of a pixel
    // differently; such lines keep the way every other control draws them.
    if (!cache || NeedsFormatting(text) || font.underline() || font.strikeOut() || font.overline()) {
        // Without Qt::TextDontClip the text is clipped to the rectangle.
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
        return;
    }
    const QStaticText& line = cache->Line(text, font);
    const QSizeF size = line.size();
    // Slanted glyphs may reach past the advance of the last one.
    const qreal overhang = size.height() / 3;
    if (size.width() + overhang <= rect.width() && size.height() <= rect.height()) {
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
