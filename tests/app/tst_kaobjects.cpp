/*
 * Checks how a task object paints itself into a rectangle and how it puts itself into words.
 * Painting is tested in two ways: on an image filled with a colour no icon has, where pixels show
 * which icons appear and whether anything strays, and on a recording device, which keeps each
 * piece of text with its position and font. The bitmap files are also read byte by byte and
 * compared with the pictures loaded from them. The wording tests hand Describe and Hint a
 * ready-made times string and compare the whole result. The pictures are held in a scope that
 * spans all the tests.
 */
#include "Bitmaps.h"
#include "KaObjects.h"
#include "PaintRecorder.h"
#include "TaskRecordMapping.h"
#include "TestMain.h"
#include "ZoneScope.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <memory>

using namespace tolmeca;

namespace {

// A colour that none of the icons uses, so every pixel that differs from it
// was painted.
const QRgb Background = qRgb(0x12, 0x34, 0x56);

// Finds the loaded picture for a resource name, or null for a name not in the table. The table is
// built at every call, so it holds the global pointers as they are at that moment.
const QPixmap* Bitmap(const QString& name)
{
    const std::pair<const char*, const QPixmap*> set[] = {
        {"BMP_HOME", BmpHome},       {"BMP_REMIND", BmpRemind}, {"BMP_PRIVATE", BmpPrivate},
        {"BMP_LOW", BmpLow},         {"BMP_NORMAL", BmpNormal}, {"BMP_HIGH", BmpHigh},
        {"BMP_TASK", BmpTask},       {"BMP_EVENT", BmpEvent},   {"BMP_HANDSHAK", BmpHandshake},
    };
    for (const auto& [resource, bitmap] : set)
        if (name == QLatin1String(resource))
            return bitmap;
    return nullptr;
}

QImage BlankCanvas(int width = 200, int height = 100)
{
    // This format has no transparency: pixel() reports full alpha, as qRgb does, so colours can be
    // compared as plain numbers.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Background);
    return image;
}

// Takes the canvas by value and returns the painted copy. The default argument is evaluated at
// each call, so no drawing is left over from an earlier one.
QImage DrawOnImage(TKaTaskObject& task, const QRect& rect, QImage image = BlankCanvas())
{
    QPainter painter(&image);
    task.Draw(painter, rect);
    // The painter must let go of the image before the image is returned; otherwise it would still
    // be active on it.
    painter.end();
    return image;
}

std::unique_ptr<PaintRecorder> DrawRecorded(TKaTaskObject& task, const QRect& rect, const QFont& canvasFont = QFont())
{
    // The recorder is on the heap, so its address stays the same while its pointer is handed to
    // the caller and the painter, which still refers to it, is destroyed. Its size matches the
    // blank canvas.
    auto recorder = std::make_unique<PaintRecorder>(200, 100);
    QPainter painter(recorder.get());
    painter.setFont(canvasFont);
    task.Draw(painter, rect);
    return recorder;
}

// The first place where the picture and the image differ, or an empty string.
QString BitmapMismatch(const QImage& image, const QPixmap& bitmap, int x, int y)
{
    // Brings the picture into the canvas's format, so that equal colours have equal pixel values.
    // The picture must lie wholly within the canvas at x, y.
    const QImage picture = bitmap.toImage().convertToFormat(QImage::Format_RGB32);
    for (int py = 0; py < picture.height(); ++py)
        for (int px = 0; px < picture.width(); ++px)
            if (image.pixel(x + px, y + py) != picture.pixel(px, py))
                return QStringLiteral("pixel (%1, %2) of the picture at (%3, %4)").arg(px).arg(py).arg(x).arg(y);
    return {};
}

// The first painted pixel outside the allowed rectangles, or an empty string.
QString PaintedOutside(const QImage& image, const QList<QRect>& allowed)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == Background)
                continue;
            // A rectangle of width 0 contains no pixel, so a task that should draw no icons can
            // pass one, and any painted pixel then counts as stray.
            const bool inside = std::any_of(allowed.begin(), allowed.end(),
                                            [x, y](const QRect& r) { return r.contains(x, y); });
            if (!inside)
                return QStringLiteral("pixel (%1, %2)").arg(x).arg(y);
        }
    return {};
}

// True as soon as one pixel differs from the background. It guards tests that look for stray
// paint, which a drawing that did nothing would pass. The rectangle must lie within the canvas.
bool PaintedInside(const QImage& image, const QRect& rect)
{
    for (int y = rect.top(); y < rect.top() + rect.height(); ++y)
        for (int x = rect.left(); x < rect.left() + rect.width(); ++x)
            if (image.pixel(x, y) != Background)
                return true;
    return false;
}

// The recorded position is on the baseline, so the ascent is taken off to get the top: a baseline
// at 51 with an ascent of 11 gives 40. The metrics are made for the recorder, because a size in
// points becomes pixels by the device's resolution.
double TextTop(const PaintRecorder::Text& text, PaintRecorder& device)
{
    return text.Position.y() - QFontMetricsF(text.Font, &device).ascent();
}

// Reads four bytes, lowest first, whatever the machine's own byte order. The offset is not
// checked, so the caller must first make sure that the data is long enough.
quint32 Le32(const QByteArray& data, int offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

quint16 Le16(const QByteArray& data, int offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

} // namespace

class TestKaObjects : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void bitmapResource_data();
    void bitmapResource();

    void iconRow_data();
    void iconRow();
    void freshTaskDrawsTaskAndNormal();

    void textPlacement_data();
    void textPlacement();
    void emptyDescriptionDrawsNoText();
    void longDescriptionIsCutAtTheEdge_data();
    void longDescriptionIsCutAtTheEdge();
    void textBackgroundIsTransparent();

    void ampersands_data();
    void ampersands();

    void fontStyle_data();
    void fontStyle();
    void completeTaskMadeActiveAgain();

    void readsToAPerson_data();
    void readsToAPerson();
    void zonedTaskReadsBothTimes_data();
    void zonedTaskReadsBothTimes();

private:
    // Made before the first test and released after the last, so the global picture pointers can
    // be used throughout.
    std::unique_ptr<TBitmapsScope> m_bitmaps;
};

void TestKaObjects::initTestCase()
{
    m_bitmaps = std::make_unique<TBitmapsScope>();
}

void TestKaObjects::cleanupTestCase()
{
    m_bitmaps.reset();
}

void TestKaObjects::bitmapResource_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("home") << "BMP_HOME" << 16 << 16;
    QTest::newRow("remind") << "BMP_REMIND" << 16 << 16;
    QTest::newRow("private") << "BMP_PRIVATE" << 16 << 16;
    QTest::newRow("low") << "BMP_LOW" << 8 << 16;
    QTest::newRow("normal") << "BMP_NORMAL" << 8 << 16;
    QTest::newRow("high") << "BMP_HIGH" << 8 << 16;
    QTest::newRow("task") << "BMP_TASK" << 16 << 16;
    QTest::newRow("event") << "BMP_EVENT" << 16 << 16;
    QTest::newRow("handshake, twelve letters") << "BMP_HANDSHAK" << 16 << 16;
}

void TestKaObjects::bitmapResource()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);

    // First checks the resource as a BMP file, then the pixmap loaded under the same name, so a
    // failure tells a bad file from a bad load.
    QFile file(QStringLiteral(":/bitmaps/") + name);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
    const QByteArray data = file.readAll();
    constexpr int FileHeader = 14, InfoHeader = 40, ColourTable = 16 * 4;
    // 14 + 40 + 64 is 118 bytes before the pixels. This check also makes the reads at fixed
    // offsets below valid, the last of which starts at 46.
    QVERIFY(data.size() > FileHeader + InfoHeader + ColourTable);

    QCOMPARE(data.left(2), QByteArray("BM"));
    QCOMPARE(Le32(data, 2), quint32(data.size()));
    QCOMPARE(Le32(data, 10), quint32(FileHeader + InfoHeader + ColourTable));

    QCOMPARE(Le32(data, 14), quint32(InfoHeader));
    QCOMPARE(qint32(Le32(data, 18)), width);
    // Positive: rows from the bottom up.
    QCOMPARE(qint32(Le32(data, 22)), height);
    // One plane, four bits a pixel and no compression: two pixels share a byte, which the size
    // calculation below relies on.
    QCOMPARE(Le16(data, 26), quint16(1));
    QCOMPARE(Le16(data, 28), quint16(4));
    QCOMPARE(Le32(data, 30), quint32(0));
    // With four bits a pixel, 0 stands for the full 16 colours, so both values mean the 64-byte
    // table counted above.
    const quint32 coloursUsed = Le32(data, 46);
    QVERIFY2(coloursUsed == 0 || coloursUsed == 16, qPrintable(QString::number(coloursUsed)));

    // Rows are padded to a multiple of four bytes. A width of 16 gives 95 / 32 * 4 = 8 bytes and a
    // width of 8 gives 63 / 32 * 4 = 4, so the files are 118 + 128 = 246 and 118 + 64 = 182 bytes
    // long.
    const int stride = (width * 4 + 31) / 32 * 4;
    QCOMPARE(data.size(), FileHeader + InfoHeader + ColourTable + stride * height);

    const QPixmap* bitmap = Bitmap(name);
    QVERIFY(bitmap);
    QCOMPARE(bitmap->size(), QSize(width, height));
    const QImage image = bitmap->toImage();
    // The size alone would be right for a blank picture too, so at least two colours must occur.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    QVERIFY2(colours.size() > 1, "the picture is a plain square");
}

void TestKaObjects::iconRow_data()
{
    QTest::addColumn<int>("taskType");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("remindEvery");
    QTest::addColumn<bool>("isPrivate");
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("rectHeight");
    QTest::addColumn<QStringList>("icons");
    QTest::addColumn<int>("rowWidth");

    // The pair drawn for type 0 with priority 1: 16 + 8 = 24 pixels. With place, reminder and
    // private mark, the row is 4 * 16 + 8 = 72 wide, in the order type, place, reminder, private,
    // priority.
    const QStringList taskNormal{"BMP_TASK", "BMP_NORMAL"};
    QTest::newRow("task, normal priority") << 0 << "" << 0 << false << 1 << 16 << taskNormal << 24;
    QTest::newRow("every detail") << 0 << "Office" << 5 << true << 1 << 16
                                  << QStringList{"BMP_TASK", "BMP_HOME", "BMP_REMIND", "BMP_PRIVATE", "BMP_NORMAL"}
                                  << 72;
    QTest::newRow("meeting, high") << 1 << "" << 0 << false << 2 << 16 << QStringList{"BMP_HANDSHAK", "BMP_HIGH"}
                                   << 24;
    QTest::newRow("event, low") << 2 << "" << 0 << false << 0 << 16 << QStringList{"BMP_EVENT", "BMP_LOW"} << 24;
    // A place made of blanks still counts as a place and gets its icon.
    QTest::newRow("place of blanks only") << 0 << "   " << 0 << false << 1 << 16
                                          << QStringList{"BMP_TASK", "BMP_HOME", "BMP_NORMAL"} << 40;
    // A reminder shows its icon from 1 upwards; zero and negative values show none.
    QTest::newRow("negative reminder") << 0 << "" << -5 << false << 1 << 16 << taskNormal << 24;
    QTest::newRow("one-minute reminder") << 0 << "" << 1 << false << 1 << 16
                                         << QStringList{"BMP_TASK", "BMP_REMIND", "BMP_NORMAL"} << 40;
    QTest::newRow("private only") << 2 << "" << 0 << true << 2 << 16
                                  << QStringList{"BMP_EVENT", "BMP_PRIVATE", "BMP_HIGH"} << 40;
    // Type 3 and priority 3 are one past the codes that have pictures. Nothing may be drawn for
    // them, so the row is 0 wide.
    QTest::newRow("codes without icons") << 3 << "" << 0 << false << 3 << 16 << QStringList{} << 0;
    QTest::newRow("17 high: row on the bottom edge") << 0 << "" << 0 << false << 1 << 17 << taskNormal << 24;
    QTest::newRow("40 high: row on the bottom edge") << 0 << "x" << 0 << false << 1 << 40
                                                     << QStringList{"BMP_TASK", "BMP_HOME", "BMP_NORMAL"} << 40;
    // The icons keep their height of 16 in a lower rectangle and stand out above it: 40 + 10 - 16
    // = 34, which is 6 pixels over the top.
    QTest::newRow("10 high: row starts above the top") << 0 << "" << 0 << false << 1 << 10 << taskNormal << 24;
}

void TestKaObjects::iconRow()
{
    QFETCH(int, taskType);
    QFETCH(QString, where);
    QFETCH(int, remindEvery);
    QFETCH(bool, isPrivate);
    QFETCH(int, priority);
    QFETCH(int, rectHeight);
    QFETCH(QStringList, icons);
    QFETCH(int, rowWidth);

    // Sets every field that the icons depend on, so the rows do not rest on the defaults of a new
    // task.
    TKaTaskObject task(0);
    task.TaskType = static_cast<std::uint8_t>(taskType);
    task.Where = where;
    task.RemindEvery = remindEvery;
    task.Private = isPrivate;
    task.Priority = static_cast<std::uint8_t>(priority);
    const QRect rect(10, 40, 150, rectHeight);
    const QImage image = DrawOnImage(task, rect);

    // The row stands on the bottom edge: at 40 for a height of 16, at 41 for 17 and at 64 for 40.
    const int y = rect.y() + rect.height() - 16;
    int x = rect.x();
    // Each icon must start where the one before it ends, so a gap, an overlap or a wrong order
    // shows up as a mismatch. The names must be known to Bitmap, since its result is used without
    // a check.
    for (const QString& name : icons) {
        const QPixmap* bitmap = Bitmap(name);
        const QString mismatch = BitmapMismatch(image, *bitmap, x, y);
        QVERIFY2(mismatch.isEmpty(), qPrintable(name + QStringLiteral(": ") + mismatch));
        x += bitmap->width();
    }
    QCOMPARE(x - rect.x(), rowWidth);
    const QString stray = PaintedOutside(image, {QRect(rect.x(), y, rowWidth, 16)});
    QVERIFY2(stray.isEmpty(), qPrintable(stray));
}

void TestKaObjects::freshTaskDrawsTaskAndNormal()
{
    // No field is set here, so this pins the defaults: the type icon at 10, the normal priority
    // icon right after it at 10 + 16 = 26, and no other paint.
    TKaTaskObject task(0);
    const QRect rect(10, 40, 150, 16);
    const QImage image = DrawOnImage(task, rect);

    QVERIFY(BitmapMismatch(image, *BmpTask, 10, 40).isEmpty());
    QVERIFY(BitmapMismatch(image, *BmpNormal, 26, 40).isEmpty());
    QVERIFY(PaintedOutside(image, {QRect(10, 40, 24, 16)}).isEmpty());
}

void TestKaObjects::textPlacement_data()
{
    QTest::addColumn<bool>("everyDetail");
    QTest::addColumn<int>("rectHeight");
    QTest::addColumn<int>("textLeft");
    QTest::addColumn<int>("textTop");

    // The rectangle is (10, 40, 150 wide, rectHeight high).
    QTest::newRow("fresh, 16 high: beside the icons") << false << 16 << 10 + 26 << 40;
    // Up to a height of 16 the text stands on the icon row, 2 pixels after the last icon: 24 + 2 =
    // 26, or 72 + 2 = 74 with every detail.
    QTest::newRow("every detail, 16 high: beside the icons") << true << 16 << 10 + 74 << 40;
    QTest::newRow("fresh, 10 high: on the row above the top") << false << 10 << 10 + 26 << 40 + 10 - 16;
    // Above 16 the text gets a 16-pixel band over the icons, starting at the left edge and 32
    // pixels above the bottom. At 17 high that is 25, well over the rectangle's top at 40; at 40
    // high it is 48, inside it.
    QTest::newRow("fresh, 17 high: band above the icons") << false << 17 << 10 << 40 + 17 - 32;
    QTest::newRow("every detail, 40 high: band above the icons") << true << 40 << 10 << 40 + 40 - 32;
}

void TestKaObjects::textPlacement()
{
    QFETCH(bool, everyDetail);
    QFETCH(int, rectHeight);
    QFETCH(int, textLeft);
    QFETCH(int, textTop);

    TKaTaskObject task(0);
    task.Description = QStringLiteral("Review");
    if (everyDetail) {
        task.Where = QStringLiteral("Office");
        task.RemindEvery = 15;
        task.Private = true;
    }
    const auto recorder = DrawRecorded(task, QRect(10, 40, 150, rectHeight));

    QCOMPARE(recorder->Texts().size(), 1);
    const PaintRecorder::Text& text = recorder->Texts().first();
    QCOMPARE(text.String, QStringLiteral("Review"));
    QCOMPARE(text.Position.x(), double(textLeft));
    // The ascent may be fractional, so the top is rounded before it is compared.
    QCOMPARE(qRound(TextTop(text, *recorder)), textTop);
}

void TestKaObjects::emptyDescriptionDrawsNoText()
{
    TKaTaskObject task(0);
    // A place is set so that the test would also notice if it were drawn as text in place of the
    // description. Both layouts are tried, 16 high beside the icons and 40 high with a band above.
    task.Where = QStringLiteral("Office");
    QVERIFY(DrawRecorded(task, QRect(10, 40, 150, 16))->Texts().isEmpty());
    QVERIFY(DrawRecorded(task, QRect(10, 40, 150, 40))->Texts().isEmpty());
}

void TestKaObjects::longDescriptionIsCutAtTheEdge_data()
{
    QTest::addColumn<int>("rectHeight");
    QTest::addColumn<QRect>("textBand");

    // The rectangle is (10, 40, 60 wide, rectHeight high) with a 24-pixel icon row.
    QTest::newRow("beside the icons") << 16 << QRect(36, 40, 34, 16);
    // The band is 40 + 40 - 32 = 48 from the top and has the full width. Beside the icons the text
    // starts at 10 + 26 = 36 and has 34 pixels left before the right edge at 70.
    QTest::newRow("band above the icons") << 40 << QRect(10, 48, 60, 16);
}

void TestKaObjects::longDescriptionIsCutAtTheEdge()
{
    QFETCH(int, rectHeight);
    QFETCH(QRect, textBand);

    TKaTaskObject task(0);
    // Far too wide for 60 pixels, and with broad letters, so paint would reach beyond the edge if
    // nothing cut it off.
    task.Description = QStringLiteral("WWWW MMMM WWWW MMMM WWWW MMMM WWWW MMMM");
    const QRect rect(10, 40, 60, rectHeight);
    const QRect iconRow(10, 40 + rectHeight - 16, 24, 16);

    const QImage image = DrawOnImage(task, rect);
    QVERIFY2(PaintedInside(image, textBand), "no text drawn");
    const QString stray = PaintedOutside(image, {textBand, iconRow});
    QVERIFY2(stray.isEmpty(), qPrintable(stray));

    // The image shows that paint stops at the edge; the recording shows that the full string was
    // still drawn in one piece. The cut is thus made by clipping, not by shortening the text or
    // adding dots.
    const auto recorder = DrawRecorded(task, rect);
    QCOMPARE(recorder->Texts().size(), 1);
    QCOMPARE(recorder->Texts().first().String, task.Description);
}

void TestKaObjects::textBackgroundIsTransparent()
{
    TKaTaskObject task(0);
    task.Description = QStringLiteral("WWWWWWWW");
    QImage image = BlankCanvas();
    QPainter painter(&image);
    // The painter starts out set to fill red behind text. Draw must switch that off itself, and
    // the mode is still transparent when it returns.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(QColor(Qt::red));
    painter.setPen(Qt::white);
    task.Draw(painter, QRect(10, 40, 150, 16));
    QCOMPARE(painter.backgroundMode(), Qt::TransparentMode);
    painter.end();

    // Makes sure that text was drawn at all; without it the search for red below would prove
    // nothing.
    QVERIFY(PaintedInside(image, QRect(36, 40, 114, 16)));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(image.pixel(x, y) != qRgb(255, 0, 0), qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
}

void TestKaObjects::ampersands_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("drawn");
    QTest::addColumn<QList<bool>>("underlined");

    // A single ampersand is dropped and the letter after it is underlined. The underline is part
    // of the font, so the text is recorded as two pieces: a plain "R" and an underlined "D".
    QTest::newRow("one ampersand underlines the next letter") << "R&D" << QStringList{"R", "D"}
                                                              << QList<bool>{false, true};
    // A doubled ampersand stands for one real one and marks no letter, so the text stays in one
    // piece.
    QTest::newRow("two ampersands draw one") << "R&&D" << QStringList{"R&D"} << QList<bool>{false};
    QTest::newRow("no ampersand") << "RD" << QStringList{"RD"} << QList<bool>{false};
}

void TestKaObjects::ampersands()
{
    QFETCH(QString, description);
    QFETCH(QStringList, drawn);
    QFETCH(QList<bool>, underlined);

    TKaTaskObject task(0);
    task.Description = description;
    const auto recorder = DrawRecorded(task, QRect(10, 40, 150, 16));

    QStringList strings;
    QList<bool> underlines;
    // Starts below any expected position so that the first piece passes. Each later piece must
    // then begin to the right of the one before, which keeps the pieces in reading order.
    double lastX = -1;
    for (const PaintRecorder::Text& text : recorder->Texts()) {
        strings.append(text.String);
        underlines.append(text.Font.underline());
        QVERIFY(text.Position.x() > lastX);
        lastX = text.Position.x();
    }
    QCOMPARE(strings, drawn);
    QCOMPARE(underlines, underlined);
}

void TestKaObjects::fontStyle_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QFont>("canvasFont");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strikeOut");

    const QFont plain;
    // Canvas fonts that already have styles. States 0 to 2 must replace these styles, not add to
    // them: a complete task on a bold italic canvas is struck out and neither bold nor italic.
    QFont struck;
    struck.setStrikeOut(true);
    struck.setItalic(true);
    QFont boldUnderlined;
    boldUnderlined.setBold(true);
    boldUnderlined.setUnderline(true);
    QFont boldItalic;
    boldItalic.setBold(true);
    boldItalic.setItalic(true);

    QTest::newRow("active") << 0 << plain << false << false << false << false;
    QTest::newRow("complete") << 1 << plain << false << false << false << true;
    QTest::newRow("suspend") << 2 << plain << false << true << false << false;
    QTest::newRow("active on a styled canvas") << 0 << struck << false << false << false << false;
    QTest::newRow("complete on a styled canvas") << 1 << boldItalic << false << false << false << true;
    QTest::newRow("suspend on a styled canvas") << 2 << boldUnderlined << false << true << false << false;
    // State 3 sets no style of its own, so bold and italic come through from the canvas.
    QTest::newRow("unknown state keeps the canvas style") << 3 << boldItalic << true << true << false << false;
}

void TestKaObjects::fontStyle()
{
    QFETCH(int, state);
    QFETCH(QFont, canvasFont);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(bool, strikeOut);

    TKaTaskObject task(0);
    task.Description = QStringLiteral("Plan");
    task.State = static_cast<std::uint8_t>(state);
    const auto recorder = DrawRecorded(task, QRect(10, 40, 150, 16), canvasFont);

    QCOMPARE(recorder->Texts().size(), 1);
    const QFont font = recorder->Texts().first().Font;
    // Family and size are the same for every state and canvas font. family() returns the name that
    // was asked for, not that of the font the system found, so this holds where the font is not
    // installed.
    QCOMPARE(font.family(), QStringLiteral("Small Fonts"));
    QCOMPARE(font.pointSize(), 7);
    QCOMPARE(font.bold(), bold);
    QCOMPARE(font.italic(), italic);
    QCOMPARE(font.underline(), underline);
    QCOMPARE(font.strikeOut(), strikeOut);
}

void TestKaObjects::completeTaskMadeActiveAgain()
{
    TKaTaskObject task(0);
    task.Description = QStringLiteral("Plan");
    task.State = 1;
    // Both drawings use one painter, so a strikeout that the first leaves in the painter's font
    // would show in the second if Draw did not clear it.
    PaintRecorder recorder(200, 100);
    QPainter painter(&recorder);
    task.Draw(painter, QRect(10, 40, 150, 16));
    task.State = 0;
    task.Draw(painter, QRect(10, 40, 150, 16));
    painter.end();

    QCOMPARE(recorder.Texts().size(), 2);
    QVERIFY(recorder.Texts().at(0).Font.strikeOut());
    const QFont active = recorder.Texts().at(1).Font;
    QVERIFY(!active.strikeOut());
    QVERIFY(!active.italic());
}

void TestKaObjects::readsToAPerson_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("remind");
    QTest::addColumn<bool>("isPrivate");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");
    // The times come from the caller; Describe puts them after the description, and Hint starts
    // with them.
    const QString times = QStringLiteral("9:00 to 10:30");
    QTest::newRow("meeting, high, reminder") << 1 << "Budget review" << "" << "" << 2 << 15 << false << 0
                                             << "Meeting: Budget review, 9:00 to 10:30, high priority, reminder every 15 minutes"
                                             << times;
    QTest::newRow("plain task") << 0 << "Call" << "" << "" << 1 << 0 << false << 0 << "Task: Call, 9:00 to 10:30" << times;
    // Without a description the colon goes too, and the times follow the type directly. Normal
    // priority, no reminder and the active state are not mentioned.
    QTest::newRow("no description") << 2 << "" << "" << "" << 1 << 0 << false << 0 << "Event, 9:00 to 10:30" << times;
    // Type 0, low priority, a one-minute reminder, private and suspended. An interval of 1 reads
    // "every minute", without the number. The hint puts the place on its own line and then the
    // first line of the notes only.
    QTest::newRow("everything else")
        << 0 << "Dentist" << "Main St 4" << "Bring the card\nand the forms" << 0 << 1 << true << 2
        << "Task: Dentist, 9:00 to 10:30, at Main St 4, low priority, reminder every minute, private, suspended"
        << "9:00 to 10:30\nMain St 4\nBring the card";
    // The notes begin with a line break, so their first line is empty. The hint then stops after
    // the times and does not go on to the second line.
    QTest::newRow("complete, notes only") << 0 << "Report" << "" << "\n second line" << 1 << 0 << false << 1
                                          << "Task: Report, 9:00 to 10:30, complete" << times;
}

void TestKaObjects::readsToAPerson()
{
    QFETCH(int, type);
    QFETCH(QString, description);
    QFETCH(QString, place);
    QFETCH(QString, notes);
    QFETCH(int, priority);
    QFETCH(int, remind);
    QFETCH(bool, isPrivate);
    QFETCH(int, state);
    QFETCH(QString, name);
    QFETCH(QString, hint);
    TKaTaskObject task(0);
    task.TaskType = static_cast<std::uint8_t>(type);
    task.Description = description;
    task.Where = place;
    task.Notes = notes;
    task.Priority = static_cast<std::uint8_t>(priority);
    task.RemindEvery = remind;
    task.Private = isPrivate;
    task.State = static_cast<std::uint8_t>(state);
    QCOMPARE(task.Describe(QStringLiteral("9:00 to 10:30")), name);
    QCOMPARE(task.Hint(QStringLiteral("9:00 to 10:30")), hint);
}

void TestKaObjects::zonedTaskReadsBothTimes_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<bool>("floating");
    QTest::addColumn<QString>("there"); // what follows the local times; empty: nothing

    QTest::newRow("New York") << "America/New_York" << false << "9:00 to 10:30 in New York";
    // The name is the last part of the zone with blanks for underscores. Berlin is at UTC+2 in
    // June and Buenos Aires at UTC-3, so 15:00 becomes 10:00.
    QTest::newRow("a zone named with underscores and three parts")
        << "America/Argentina/Buenos_Aires" << false << "10:00 to 11:30 in Buenos Aires";
    QTest::newRow("UTC") << "UTC" << false << "13:00 to 14:30 in UTC";
    // What counts is the clock, not the name: Paris has Berlin's time on that day, so a second
    // reading would only repeat the first.
    QTest::newRow("another name, the same clock here") << "Europe/Paris" << false << "";
    QTest::newRow("the system's own") << "Europe/Berlin" << false << "";
    QTest::newRow("floating") << "" << true << "";
    // An unknown zone adds nothing, the same as no zone, and the local times still read as usual.
    QTest::newRow("a zone nobody knows") << "Customized Time Zone" << false << "";
}

// At 15:00 in Berlin, 10 June 2024, it is 9:00 in New York.
void TestKaObjects::zonedTaskReadsBothTimes()
{
    QFETCH(QString, zone);
    QFETCH(bool, floating);
    QFETCH(QString, there);
    // Must be set before the dates are made and last until the texts are compared, since "here" is
    // the zone in force at that moment.
    ZoneScope berlin("Europe/Berlin");
    TKaTaskObject task(0);
    task.Description = QStringLiteral("Call");
    task.Start = FromQDateTime(QDateTime(QDate(2024, 6, 10), QTime(15, 0)));
    task.Finish = FromQDateTime(QDateTime(QDate(2024, 6, 10), QTime(16, 30)));
    task.Zone = zone;
    task.Floating = floating;
    const QString times = QStringLiteral("15:00 to 16:30");
    // The times there follow the local ones after a comma. Hint and Describe must agree on this
    // part, so both are checked against the same string.
    const QString both = there.isEmpty() ? times : times + QStringLiteral(", ") + there;
    QCOMPARE(task.Hint(times), both);
    QCOMPARE(task.Describe(times), QStringLiteral("Task: Call, ") + both);
}

TOLMECA_TEST_MAIN(TestKaObjects)
#include "tst_kaobjects.moc"
