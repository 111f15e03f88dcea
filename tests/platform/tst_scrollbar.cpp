#include "ScrollBar.h"
#include "TestMain.h"

#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <memory>

using namespace tolmeca;

namespace {

constexpr int Length = 600;
constexpr int Maximum = 300;
constexpr int Page = 60;

// The bar is a window of its own, so that what it shows can be read back
// from the screen: a widget's grab() paints it anew and would hide pixels
// left stale by a partial repaint.
class Fixture
{
public:
    explicit Fixture(Qt::Orientation orientation) : bar(std::make_unique<TScrollBar>(orientation))
    {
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

    std::unique_ptr<TScrollBar> bar;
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
    QTest::addColumn<bool>("handleOnly");

    QTest::newRow("one step down") << Qt::Vertical << 100 << QString() << QList<int>{101} << true;
    QTest::newRow("one step up") << Qt::Vertical << 100 << QString() << QList<int>{99} << true;
    QTest::newRow("one step right") << Qt::Horizontal << 100 << QString() << QList<int>{101} << true;
    QTest::newRow("a page down") << Qt::Vertical << 100 << QString() << QList<int>{160} << true;
    QTest::newRow("several steps before one paint") << Qt::Vertical << 100 << QString() << QList<int>{101, 104, 98} << true;
    QTest::newRow("to the end") << Qt::Vertical << 100 << QString() << QList<int>{Maximum} << false;
    QTest::newRow("away from the end") << Qt::Vertical << Maximum << QString() << QList<int>{Maximum - 1} << false;
    QTest::newRow("away from the start") << Qt::Vertical << 0 << QString() << QList<int>{1} << false;
    QTest::newRow("a step after the range grew") << Qt::Vertical << 100 << QStringLiteral("range") << QList<int>{101} << true;
    QTest::newRow("a step after the bar turned upside down")
        << Qt::Vertical << 100 << QStringLiteral("invert") << QList<int>{101} << false;
    QTest::newRow("a step after the bar grew") << Qt::Vertical << 100 << QStringLiteral("resize") << QList<int>{101} << false;
}

// Each change is shown through the window's own pixels and compared with a
// bar painted whole in the same state. A change other than the value is
// painted first, so that what the bar noted before it is all that is left.
void TestScrollBar::showsWhatAFullRepaintWouldShow()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, start);
    QFETCH(QString, changeBefore);
    QFETCH(QList<int>, values);
    QFETCH(bool, handleOnly);

    Fixture f(orientation);
    f.bar->setValue(start);
    QCoreApplication::processEvents();
    QCOMPARE(f.Shown(), f.Fresh());
    if (changeBefore == QLatin1String("range"))
        f.bar->setMaximum(3 * Maximum);
    else if (changeBefore == QLatin1String("invert"))
        f.bar->setInvertedAppearance(true);
    else if (changeBefore == QLatin1String("resize"))
        f.bar->resize(f.bar->width(), Length + 100);
    QCoreApplication::processEvents();
    QCOMPARE(f.Shown(), f.Fresh());

    f.painted.region = {};
    for (const int value : values)
        f.bar->setValue(value);
    QCoreApplication::processEvents();

    QCOMPARE(f.bar->value(), values.back());
    // What was painted, before a grab paints the bar anew.
    const QRegion painted = f.painted.region;
    QCOMPARE(f.Shown(), f.Fresh());
    QVERIFY(!painted.isEmpty());
    // Only around where the handle was and is: far less than the whole bar.
    const QRect bounds = painted.boundingRect();
    const int paintedLength = orientation == Qt::Vertical ? bounds.height() : bounds.width();
    QCOMPARE(paintedLength < Length / 2, handleOnly);
}

TOLMECA_TEST_MAIN(TestScrollBar)
#include "tst_scrollbar.moc"
