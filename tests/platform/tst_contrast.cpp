/*
 * Checks ContrastRatio against known contrast values and TextColorOn against the choice of black
 * or white text on a range of backgrounds. Both are table tests: ratios are compared with a small
 * tolerance because the table gives two decimals, while text colours have to match exactly.
 */
#include "Contrast.h"

#include <QTest>

using namespace tolmeca;

class TestContrast : public QObject
{
    Q_OBJECT

private slots:
    void ratios_data();
    void ratios();
    void textColors_data();
    void textColors();
};

void TestContrast::ratios_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");

    // Values as WCAG's own examples and common checkers give them.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    // The ratio puts the lighter colour over the darker one, so swapping the arguments must not
    // turn 21 into 1/21.
    QTest::newRow("white on black, either order") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("a colour on itself") << QColor(0x2a9d8f) << QColor(0x2a9d8f) << 1.0;
    QTest::newRow("grey #777 on white") << QColor(0x777777) << QColor(Qt::white) << 4.48;
    QTest::newRow("pure red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.00;
    QTest::newRow("pure blue on black") << QColor(Qt::blue) << QColor(Qt::black) << 2.44;
    // Channel 10 of 255 is 0.0392, where sRGB is still linear: divided by 12.92 it gives 0.00304,
    // and (0.00304 + 0.05) / 0.05 is 1.06.
    QTest::newRow("dark channel below the linear knee") << QColor(0x0a0a0a) << QColor(Qt::black) << 1.06;
}

void TestContrast::ratios()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    // The ratio is worked out a second time for the message, so a failure shows the actual value.
    QVERIFY2(qAbs(ContrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(ContrastRatio(a, b))));
}

void TestContrast::textColors_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");

    QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("navy") << QColor(0x1d3557) << QColor(Qt::white);
    QTest::newRow("yellow") << QColor(0xf4d35e) << QColor(Qt::black);
    // Pure red reads better in black (5.25) than in white (4.00), though
    // many would guess white.
    QTest::newRow("pure red") << QColor(Qt::red) << QColor(Qt::black);
    QTest::newRow("pure blue") << QColor(Qt::blue) << QColor(Qt::white);
    // #767676 is near where both contrast alike: white 4.54, black 4.63.
    QTest::newRow("mid grey #767676") << QColor(0x767676) << QColor(Qt::black);
    // Just past the balance point: white reaches 4.74 here and black 4.43.
    QTest::newRow("darker grey #737373") << QColor(0x737373) << QColor(Qt::white);
    QTest::newRow("teal") << QColor(0x2a9d8f) << QColor(Qt::black);
    // A dark blue, about (0, 0, 128) in RGB. It checks that a background stored in another colour
    // model is judged by its real channels.
    QTest::newRow("given as HSV") << QColor::fromHsv(240, 255, 128) << QColor(Qt::white);
}

void TestContrast::textColors()
{
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    // QColor equality also looks at the colour model, so the answer has to be an RGB colour even
    // for the HSV background.
    QCOMPARE(TextColorOn(background), text);
}

// Runs without an application object, which is enough because QColor arithmetic needs neither
// fonts nor a window system.
QTEST_APPLESS_MAIN(TestContrast)
#include "tst_contrast.moc"
