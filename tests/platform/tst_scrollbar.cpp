#include "ScrollBar.h"
#include "TestMain.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <memory>

using namespace tolmeca;

namespace {

constexpr int Length = 600;
constexpr int Maximum = 300;
constexpr int Page = 60;

// Where the style places the handle, asked as the bar itself asks.
class ProbedBar : public TScrollBar
{
public:
    using TScrollBar::TScrollBar;

    QRect Handle() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    }
};

// The bar is a window of its own, so that what it shows can be read back
// from the screen: a widget's grab() paints it anew and would hide pixels
// left stale by a partial repaint.
class Fixture
{
public:
    Fixture(Qt::Orientation orientation, const QString& styleName)
        : style(QStyleFactory::create(styleName)), bar(std::make_unique<ProbedBar>(orientation))
    {
        bar->setStyle(style.get());
        bar->setRange(0, Maximum);
        bar->setPageStep(Page);
        bar->resize(orientation == Qt::Vertical ? QSize(bar->sizeHint().width(), Length)
                                                : QSize(Length, bar->sizeHint().height()));
        bar->show();
        if (!QTest::qWaitForWindowExposed(bar.get()))
            qFatal("the scroll bar did not show");
        QCoreApplication::processEvents();
        bar->installEventFilter(&painted);
    }

    QImage Shown() const
    {
        return bar->screen()->grabWindow(bar->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    QImage Fresh() const { return bar->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QPoint HandleCentre() const { return bar->Handle().center(); }

    struct PaintedRegion : QObject
    {
        QRegion region;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                region += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } painted;

    // The bar does not own its style, so the style goes last.
    std::unique_ptr<QStyle> style;
    std::unique_ptr<ProbedBar> bar;
};

} // namespace

class TestScrollBar : public QObject
{
    Q_OBJECT
private slots:
    void showsWhatAFullRepaintWouldShow_data();
    void showsWhatAFullRepaintWouldShow();
};

void TestScrollBar::showsWhatAFullRepaintWouldShow_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("changeBefore");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<bool>("bandOnly");

    const QString none;
    QTest::newRow("one step down") << Qt::Vertical << 100 << none << QList<int>{101} << true;
    QTest::newRow("one step up") << Qt::Vertical << 100 << none << QList<int>{99} << true;
    QTest::newRow("one step right") << Qt::Horizontal << 100 << none << QList<int>{101} << true;
    QTest::newRow("a page down") << Qt::Vertical << 100 << none << QList<int>{160} << true;
    QTest::newRow("several steps before one paint") << Qt::Vertical << 100 << none << QList<int>{101, 104, 98} << true;
    QTest::newRow("to the end") << Qt::Vertical << 100 << none << QList<int>{Maximum} << false;
    QTest::newRow("away from the end") << Qt::Vertical << Maximum << none << QList<int>{Maximum - 1} << false;
    QTest::newRow("away from the start") << Qt::Vertical << 0 << none << QList<int>{1} << false;
    QTest::newRow("a step after the range grew") << Qt::Vertical << 100 << QStringLiteral("range") << QList<int>{101} << true;
    QTest::newRow("a step after the bar turned upside down")
        << Qt::Vertical << 100 << QStringLiteral("invert") << QList<int>{101} << false;
    QTest::newRow("a step after the bar grew") << Qt::Vertical << 100 << QStringLiteral("resize") << QList<int>{101} << false;
    QTest::newRow("a step on a right-to-left bar")
        << Qt::Horizontal << 100 << QStringLiteral("right to left") << QList<int>{101} << true;
    QTest::newRow("a step while the handle is held away, not tracking")
        << Qt::Vertical << 100 << QStringLiteral("held away") << QList<int>{150} << false;
    QTest::newRow("a drag of the handle with the mouse") << Qt::Vertical << 100 << QStringLiteral("drag") << QList<int>{} << false;
}

// Each change is shown through the window's own pixels and compared with a
// bar painted whole in the same state, in two styles. A change other than
// the value is painted first, so that what the bar noted before it is all
// that is left of it.
void TestScrollBar::showsWhatAFullRepaintWouldShow()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, start);
    QFETCH(QString, changeBefore);
    QFETCH(QList<int>, values);
    QFETCH(bool, bandOnly);
    // Elsewhere the screen may show other windows over the bar.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QSKIP("reads the bar's pixels back from the offscreen screen");

    for (const QString& styleName : {QStringLiteral("Fusion"), QStringLiteral("Windows")}) {
        Fixture f(orientation, styleName);
        f.bar->setValue(start);
        QCoreApplication::processEvents();
        QCOMPARE(f.Shown(), f.Fresh());
        if (changeBefore == QLatin1String("range")) {
            f.bar->setMaximum(3 * Maximum);
        } else if (changeBefore == QLatin1String("invert")) {
            f.bar->setInvertedAppearance(true);
        } else if (changeBefore == QLatin1String("resize")) {
            f.bar->resize(f.bar->width(), Length + 100);
        } else if (changeBefore == QLatin1String("right to left")) {
            f.bar->setLayoutDirection(Qt::RightToLeft);
        } else if (changeBefore == QLatin1String("held away")) {
            f.bar->setTracking(false);
            f.bar->setSliderDown(true);
            f.bar->setSliderPosition(start + 100);
        } else if (changeBefore == QLatin1String("drag")) {
            const QPoint from = f.HandleCentre();
            const QPoint to = from + QPoint(0, 40);
            QTest::mousePress(f.bar.get(), Qt::LeftButton, {}, from);
            QTest::mouseMove(f.bar.get(), from + QPoint(0, 20));
            QTest::mouseMove(f.bar.get(), to);
            QTest::mouseRelease(f.bar.get(), Qt::LeftButton, {}, to);
            QVERIFY2(f.bar->value() > start, qPrintable(styleName));
        }
        QCoreApplication::processEvents();
        QVERIFY2(f.Shown() == f.Fresh(), qPrintable(styleName));
        if (values.isEmpty())
            continue;

        f.painted.region = {};
        for (const int value : values)
            f.bar->setValue(value);
        QCoreApplication::processEvents();

        QCOMPARE(f.bar->value(), values.back());
        // What was painted, before a grab paints the bar anew.
        const QRegion painted = f.painted.region;
        QVERIFY2(f.Shown() == f.Fresh(), qPrintable(styleName));
        QVERIFY(!painted.isEmpty());
        if (bandOnly) {
            // Only around where the handle was and is: far less than the bar.
            const QRect bounds = painted.boundingRect();
            QVERIFY2((orientation == Qt::Vertical ? bounds.height() : bounds.width()) < Length / 2, qPrintable(styleName));
        }
    }
}

TOLMECA_TEST_MAIN(TestScrollBar)
#include "tst_scrollbar.moc"
