#include "PlannerFixture.h"
#include "TestMain.h"

#include "Colors.h"

#include <QPainter>

using namespace tolmeca;

namespace {

// A task that notes the pen it was given to write with.
class PenTask : public TTaskObject
{
public:
    PenTask() : TTaskObject(0) {}
    void Draw(QPainter& canvas, const QRect& rect) override
    {
        Pen = canvas.pen().color();
        canvas.drawText(rect, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Review"));
    }
    QColor Pen;
};

} // namespace

class TestTaskColors : public QObject
{
    Q_OBJECT

private slots:
    void boxIsFilledInItsTaskColour_data();
    void boxIsFilledInItsTaskColour();
};

void TestTaskColors::boxIsFilledInItsTaskColour_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("text"); // invalid: the box's own text colour

    QTest::newRow("no colour: the box's own look") << QColor() << false << QColor();
    QTest::newRow("no colour, selected") << QColor() << true << QColor();
    QTest::newRow("navy under white") << QColor(0x1d3557) << false << QColor(Qt::white);
    QTest::newRow("yellow under black") << QColor(0xf4d35e) << false << QColor(Qt::black);
    QTest::newRow("pure red under black") << QColor(Qt::red) << false << QColor(Qt::black);
    QTest::newRow("teal, selected: the bar stays") << QColor(0x2a9d8f) << true << QColor(Qt::black);
}

// The fill is the task's colour; the one-pixel border, the selection bar
// and the room left for it stay as they are without a colour.
void TestTaskColors::boxIsFilledInItsTaskColour()
{
    QFETCH(QColor, color);
    QFETCH(bool, selected);
    QFETCH(QColor, text);
    PlannerFixture f;
    QVERIFY(f.ready);
    auto owned = std::make_unique<PenTask>();
    PenTask* task = owned.get();
    task->Color = color;
    TTaskItem* item = f.AddTask(QStringLiteral("Tue 9:00-Tue 9:45"), std::move(owned));
    TPointControl* box = f.BoxIn(item, QStringLiteral("Tue 9:00"));
    QVERIFY(box);
    if (selected)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
    QCOMPARE(f.planner->SelectedItem == item, selected);
    const QImage image = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor border = box->palette().color(QPalette::WindowText);
    const QColor fill = color.isValid() ? color : box->palette().color(box->backgroundRole());
    const int w = image.width(), h = image.height();
    QVERIFY(w > 10 && h > 10);
    for (const QPoint& edge : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(w / 2, 0), QPoint(0, h / 2)})
        QCOMPARE(QColor(image.pixel(edge)), border);
    // Below the text line: fill only, and the bar on the left when selected.
    const int y = h - 2;
    QCOMPARE(QColor(image.pixel(w - 2, y)), fill);
    QCOMPARE(QColor(image.pixel(w / 2, y)), fill);
    const QColor bar = selected ? clActiveCaption(f.planner) : fill;
    for (int x = 1; x <= 3; ++x)
        QCOMPARE(QColor(image.pixel(x, y)), bar);
    QCOMPARE(QColor(image.pixel(4, y)), fill);
    QCOMPARE(task->Pen, text.isValid() ? text : box->palette().color(QPalette::WindowText));
}

TOLMECA_TEST_MAIN(TestTaskColors)
#include "tst_taskcolors.moc"
