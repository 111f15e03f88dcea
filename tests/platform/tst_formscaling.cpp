#include "FormScaling.h"
#include "TestMain.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace tolmeca;

class TestFormScaling : public QObject
{
    Q_OBJECT

private slots:
    void placedControlsScaleAndOwnPartsDoNot();
};

// A form in a font larger than the design font in both directions, with controls inside a group box, a tab page, a layout and
// a spin box (whose editor the spin box places itself).
void TestFormScaling::placedControlsScaleAndOwnPartsDoNot()
{
    QWidget form;
    form.setFont(QFont(QStringLiteral("DejaVu Sans"), 16));
    form.resize(300, 200);
    form.setMaximumSize(300, 200);
    auto* group = new QGroupBox(QStringLiteral("When"), &form);
    group->setGeometry(8, 8, 140, 57);
    auto* grouped = new QLabel(QStringLiteral("Start"), group);
    grouped->setGeometry(12, 28, 27, 14);
    auto* pages = new QTabWidget(&form);
    pages->setGeometry(8, 70, 200, 100);
    auto* page = new QWidget;
    pages->addTab(page, QStringLiteral("General"));
    auto* spin = new QSpinBox(page);
    spin->setGeometry(4, 8, 53, 22);
    auto* laidOut = new QWidget(&form);
    laidOut->setGeometry(220, 8, 70, 60);
    auto* layout = new QVBoxLayout(laidOut);
    auto* managed = new QLineEdit(laidOut);
    layout->addWidget(managed);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    const TFormScale scale = ScaleForm(form);
    QCoreApplication::processEvents();

    QVERIFY(scale.X > 1.0);
    QVERIFY(scale.Y > 1.0);
    QCOMPARE(form.size(), scale.Scale(QSize(300, 200)));
    QCOMPARE(form.maximumSize(), scale.Scale(QSize(300, 200)));
    QCOMPARE(group->geometry(), scale.Scale(QRect(8, 8, 140, 57)));
    QCOMPARE(grouped->geometry(), scale.Scale(QRect(12, 28, 27, 14)));
    QCOMPARE(pages->geometry(), scale.Scale(QRect(8, 70, 200, 100)));
    QCOMPARE(spin->geometry(), scale.Scale(QRect(4, 8, 53, 22)));
    QCOMPARE(laidOut->geometry(), scale.Scale(QRect(220, 8, 70, 60)));
    // The spin box places its editor inside itself, the layout its child.
    QVERIFY(spin->rect().contains(spin->findChild<QLineEdit*>()->geometry()));
    QVERIFY(laidOut->rect().contains(managed->geometry()));
}

TOLMECA_TEST_MAIN(TestFormScaling)
#include "tst_formscaling.moc"
