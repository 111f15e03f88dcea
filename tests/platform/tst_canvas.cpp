/*
 * Draws the same text twice, once through DrawSingleLineText and once through QPainter::drawText,
 * and compares the two pictures pixel by pixel. Each picture starts from an image and a painter of
 * its own, so what can carry over between calls is whatever DrawSingleLineText keeps itself;
 * repeated, alternating and very numerous texts are drawn to exercise that. The expected picture
 * is made on the spot with the fonts at hand, so no stored pictures have to match the machine. The
 * data rows vary font, rectangle and text, while a second table varies the state of the painter.
 */
#include "Canvas.h"
#include "TestMain.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QtMath>
#include <QPainter>
#include <QTest>

using namespace tolmeca;

namespace {

QFont Font(const QString& family, int pointSize, bool bold = false, bool italic = false, bool strikeOut = false)
{
    QFont font(family, pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    font.setStrikeOut(strikeOut);
    return font;
}

// One line at the top-left of a rectangle, drawn by Qt's own text drawing
// (the expected picture) or by DrawSingleLineText.
QImage Draw(const QSize& size, const QFont& font, const QRect& rect, const QString& text, bool cached)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds uninitialised memory. Without the fill, pixels that no text touches would
    // differ between the two pictures by chance.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    // The reference skips an empty rectangle and stays white, so for such a rectangle
    // DrawSingleLineText is required to leave no ink at all.
    if (cached)
        DrawSingleLineText(painter, rect, text);
    else if (!rect.isEmpty())
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
    return image;
}

QImage Expected(const QSize& size, const QFont& font, const QRect& rect, const QString& text)
{
    return Draw(size, font, rect, text, false);
}

QImage Drawn(const QSize& size, const QFont& font, const QRect& rect, const QString& text)
{
    return Draw(size, font, rect, text, true);
}

} // namespace

// Qt Test runs the private slots as tests. A slot with the same name plus _data is not a test
// itself but supplies the rows for which its partner is run.
class TestCanvas : public QObject
{
    Q_OBJECT

private slots:
    void singleLineLooksLikeQtText_data()
    {
        // Column names and types have to agree with the QFETCH lines of the test. A mismatch
        // compiles and shows up only when the test runs.
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("text");

        const QFont plain = Font(QStringLiteral("Sans Serif"), 8);
        // Ends well inside the 200 x 40 image, at x 152 and y 31, so ink that spills over the edge
        // of the rectangle lands on white and is compared too.
        const QRect roomy(3, 2, 150, 30);
        QTest::newRow("fits") << plain << roomy << QStringLiteral("13.12.1999 Mon");
        QTest::newRow("wider than the rectangle is clipped") << plain << QRect(3, 2, 30, 30)
                                                             << QStringLiteral("Review the quarterly plan");
        QTest::newRow("lower than the rectangle is clipped") << plain << QRect(3, 2, 150, 6)
                                                             << QStringLiteral("Review");
        // Slanted glyphs reach past the advance; Qt clips only a line that
        // does not fit, so the overhang of one that just fits stays.
        const QFont italic = Font(QStringLiteral("Sans Serif"), 12, false, true);
        const QString wolf = QStringLiteral("Wolf");
        const QFontMetricsF italicMetrics(italic);
        // Rounded up, because a rectangle has whole pixels. An advance of 31.2 gives 32, which
        // holds the line, while 31 in the row after it is already too narrow.
        const int advance = qCeil(italicMetrics.horizontalAdvance(wolf));
        const int lineHeight = qCeil(italicMetrics.height());
        QTest::newRow("italic, just as wide as the rectangle") << italic << QRect(3, 2, advance, 30) << wolf;
        QTest::newRow("italic, a pixel narrower than its line") << italic << QRect(3, 2, advance - 1, 30) << wolf;
        // The vertical counterpart: a height rounded up in the same way is the smallest one that
        // still holds the line.
        QTest::newRow("just as high as the rectangle") << italic << QRect(3, 2, 150, lineHeight) << wolf;
        // If this family is not installed, Qt substitutes another one, and both pictures then use
        // that substitute.
        QTest::newRow("a font with a line gap") << Font(QStringLiteral("Nimbus Sans"), 10) << roomy
                                                << QStringLiteral("Hxg Review");
        // Hebrew letters run right to left, digits and Latin letters left to right. This row and
        // the next differ in which kind of letter comes first, and so in how the parts are
        // reordered.
        QTest::newRow("right-to-left words first") << plain << roomy << QStringLiteral("\u05E9\u05DC\u05D5\u05DD 12, ok");
        QTest::newRow("right-to-left words later") << plain << roomy << QStringLiteral("ok, \u05E9\u05DC\u05D5\u05DD 12");
        QTest::newRow("accented letters") << plain << roomy << QStringLiteral("R\u00E9sum\u00E9 \u00FCber \u0436\u0443\u0440");
        QTest::newRow("bold") << Font(QStringLiteral("Sans Serif"), 8, true) << roomy << QStringLiteral("10");
        QTest::newRow("italic, small") << Font(QStringLiteral("Small Fonts"), 7, false, true) << roomy
                                       << QStringLiteral("Suspended task");
        QTest::newRow("struck out") << Font(QStringLiteral("Small Fonts"), 7, false, false, true) << roomy
                                    << QStringLiteral("Done");
        // With Qt::TextShowMnemonic the ampersand itself is not drawn and the letter after it is
        // underlined; a doubled one, as in the next row, stands for a single visible ampersand.
        QTest::newRow("mnemonic underlines") << plain << roomy << QStringLiteral("&Remind");
        QTest::newRow("double ampersand") << plain << roomy << QStringLiteral("Tom && Jerry");
        // Qt::TextSingleLine treats the break as a blank, so both words belong on one line.
        QTest::newRow("line break drawn as one line") << plain << roomy << QStringLiteral("two\nlines");
        // The flags leave out Qt::TextExpandTabs, so this row holds DrawSingleLineText to what Qt
        // does with a tab in that case.
        QTest::newRow("tab") << plain << roomy << QStringLiteral("a\tb");
        // U+009C separates variants of one label, the longest first. The rectangle is narrow so
        // that Qt has a reason to pass over the first variant.
        QTest::newRow("alternative texts") << plain << QRect(3, 2, 40, 30)
                                           << QStringLiteral("A long first choice\u009cShort");
        QTest::newRow("empty rectangle draws nothing") << plain << QRect(3, 2, 0, 10) << QStringLiteral("x");
    }

    void singleLineLooksLikeQtText()
    {
        QFETCH(QFont, font);
        QFETCH(QRect, rect);
        QFETCH(QString, text);
        const QSize size(200, 40);
        const QImage expected = Expected(size, font, rect, text);
        // Twice: the second time the laid-out line is reused.
        QCOMPARE(Drawn(size, font, rect, text), expected);
        QCOMPARE(Drawn(size, font, rect, text), expected);
    }

    void painterSettingsAreHonoured_data()
    {
        // The number selects a branch in the test's lambda, where anything but 0 and 1 means
        // right-to-left. A new row therefore needs a branch of its own.
        QTest::addColumn<int>("setting");
        QTest::newRow("opaque background") << 0;
        QTest::newRow("gradient pen") << 1;
        QTest::newRow("right-to-left painter") << 2;
    }

    void painterSettingsAreHonoured()
    {
        QFETCH(int, setting);
        // Both pictures go through the same setup and differ only in the drawing call, so a
        // mismatch can be put down to DrawSingleLineText.
        const auto draw = [setting](bool cached) {
            QImage image(200, 30, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(Font(QStringLiteral("Sans Serif"), 9));
            if (setting == 0) {
                // In opaque mode Qt also fills the area behind the glyphs. The background brush
                // set next has no effect on text in the default transparent mode.
                painter.setBackgroundMode(Qt::OpaqueMode);
                painter.setBackground(Qt::yellow);
            } else if (setting == 1) {
                // The gradient spans the whole image width, so the colour of a letter depends on
                // where it stands. A line drawn in one plain colour, or shifted sideways, would
                // not match.
                QLinearGradient gradient(0, 0, 200, 0);
                gradient.setColorAt(0, Qt::red);
                gradient.setColorAt(1, Qt::blue);
                painter.setPen(QPen(QBrush(gradient), 1));
            } else {
                // Qt mirrors Qt::AlignLeft for a right-to-left painter unless Qt::AlignAbsolute is
                // given as well, so the line is expected at the right end of the rectangle.
                painter.setLayoutDirection(Qt::RightToLeft);
            }
            const QRect rect(3, 2, 190, 26);
            const QString text = QStringLiteral("Meeting at ten");
            if (cached)
                DrawSingleLineText(painter, rect, text);
            else
                painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic,
                                 text);
            return image;
        };
        QCOMPARE(draw(true), draw(false));
    }

    // The order small, large, small matters. A kept line found by its text alone would give the
    // second picture the small glyphs, and the third checks that the small font still comes out
    // right after the large one.
    void sameTextInAnotherFontIsLaidOutAgain()
    {
        const QString text = QStringLiteral("Meeting with the team");
        const QRect rect(0, 0, 300, 40);
        const QFont small = Font(QStringLiteral("Sans Serif"), 7);
        const QFont large = Font(QStringLiteral("Sans Serif"), 14, true);
        QCOMPARE(Drawn({300, 40}, small, rect, text), Expected({300, 40}, small, rect, text));
        QCOMPARE(Drawn({300, 40}, large, rect, text), Expected({300, 40}, large, rect, text));
        QCOMPARE(Drawn({300, 40}, small, rect, text), Expected({300, 40}, small, rect, text));
    }

    void manyDifferentTextsStayCorrect()
    {
        // More texts than are kept: the earliest are laid out again later.
        const QFont font = Font(QStringLiteral("Sans Serif"), 8);
        const QRect rect(1, 1, 120, 20);
        for (int i = 0; i < 5000; ++i) {
            // Not filled, since these pictures are thrown away. The loop is there just to push
            // 5000 different texts through DrawSingleLineText.
            QImage image(130, 22, QImage::Format_RGB32);
            QPainter painter(&image);
            painter.setFont(font);
            DrawSingleLineText(painter, rect, QString::number(i));
        }
        // The first and the last text of the loop: one that newer texts have had every chance to
        // displace, and one drawn a moment ago.
        for (int i : {0, 4999}) {
            const QString text = QString::number(i);
            QCOMPARE(Drawn({130, 22}, font, rect, text), Expected({130, 22}, font, rect, text));
        }
    }
};

// The moc output is included after this line because a class with Q_OBJECT that is defined in a
// .cpp file needs it in the same file.
TOLMECA_TEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
