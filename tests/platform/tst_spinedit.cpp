/*
 * Steps a TSpinEdit up and down, also past its limits and past the ends of int, and checks that
 * the value stops at the edge instead of wrapping around.
 */
#include "SpinEdit.h"
#include "TestMain.h"

#include <QTest>

#include <limits>

using namespace tolmeca;

class TestSpinEdit : public QObject
{
    Q_OBJECT

private slots:
    void stepsStayInRange_data()
    {
        QTest::addColumn<int>("minValue");
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("expected");

        constexpr int most = std::numeric_limits<int>::max();
        constexpr int least = std::numeric_limits<int>::min();
        // Limits of 0 and 0 mean none: the whole range of int.
        QTest::newRow("no limits, up from the largest int") << 0 << 0 << most << 1 << most;
        // Start plus steps is about twice the largest int, so the clamping has to work without
        // forming that sum in an int.
        QTest::newRow("no limits, far up") << 0 << 0 << most - 5 << most << most;
        QTest::newRow("no limits, down from the smallest int") << 0 << 0 << least << -1 << least;
        QTest::newRow("no limits, far down") << 0 << 0 << least + 5 << least << least;
        QTest::newRow("no limits, an ordinary step") << 0 << 0 << 41 << 1 << 42;
        // 58 + 5 would be 63, so the value stops at 59; in the next row 2 - 5 would be -3, so it
        // stops at 1.
        QTest::newRow("limits, up past the top") << 1 << 59 << 58 << 5 << 59;
        QTest::newRow("limits, down past the bottom") << 1 << 59 << 2 << -5 << 1;
    }

    void stepsStayInRange()
    {
        QFETCH(int, minValue);
        QFETCH(int, maxValue);
        QFETCH(int, start);
        QFETCH(int, steps);
        QFETCH(int, expected);

        TSpinEdit edit;
        // The limits come first, so that the start value is set under the row's own range.
        edit.SetMinValue(minValue);
        edit.SetMaxValue(maxValue);
        edit.setValue(start);
        edit.stepBy(steps);
        QCOMPARE(edit.value(), expected);
    }
};

TOLMECA_TEST_MAIN(TestSpinEdit)
#include "tst_spinedit.moc"
