/*
 * Checks the planner's current-time line, its scroll to the working hours, the scale change by
 * Ctrl and wheel, and the tooltip on a task's box. Each test builds its own PlannerFixture, so no
 * planner state passes between data rows. The time tests replace the planner's Clock first and
 * then call the method under test, so the real time plays no part. Expected places are written as
 * slots such as "Mon 9:00", which the fixture turns into columns and rows.
 */
#include "PlannerFixture.h"

#include "TestMain.h"

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

using namespace tolmeca;

namespace {

// Adds a line to the times handed in, so the tooltip test can tell that the text went through the
// task's own Hint.
class HintedTask : public TTaskObject
{
public:
    HintedTask() : TTaskObject(0) {}
    QString Hint(const QString& times) const override { return times + QStringLiteral("\nRoom 4"); }
};

} // namespace

class TestPlannerExtras : public QObject
{
    Q_OBJECT

private slots:
    void nowLine_data();
    void nowLine();
    void nowLineRollsOverAtMidnight();
    void scrollToWorkingHours_data();
    void scrollToWorkingHours();
    void ctrlWheelChangesTheScale_data();
    void ctrlWheelChangesTheScale();
    void tooltipShowsTheTask();
};

void TestPlannerExtras::nowLine_data()
{
    QTest::addColumn<QString>("now");
    // The column's slot and the part of its row above the line, or empty
    // for no line.
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("minutesIn");
    QTest::newRow("on a row's start") << "Mon 9:00" << "Mon 9:00" << 0;
    QTest::newRow("inside a row") << "Wed 10:10" << "Wed 10:00" << 10;
    QTest::newRow("above the shown rows") << "Tue 7:59" << "" << 0;
    QTest::newRow("a day not shown") << "Mon 9:00+7" << "" << 0;
}

void TestPlannerExtras::nowLine()
{
    QFETCH(QString, now);
    QFETCH(QString, slot);
    QFETCH(int, minutesIn);
    PlannerFixture f;
    QVERIFY(f.ready);
    const bool nextWeek = now.endsWith(QLatin1String("+7"));
    // For "Mon 9:00+7" the text before the plus gives Monday 9:00, and the 7 counts as days, so
    // the clock stands a week later.
    const TDateTime when = PlannerFixture::When(now.section(QLatin1Char('+'), 0, 0)) + (nextWeek ? 7 : 0);
    f.planner->Clock = [when] { return when; };
    f.planner->UpdateNowLine();
    const QRect line = f.planner->NowLineRect();
    if (slot.isEmpty()) {
        QVERIFY(line.isEmpty());
        return;
    }
    const QRect cell = f.planner->CellRect(f.Col(slot), f.Row(slot));
    const int pitch = f.planner->DefaultRowHeight() + f.planner->GridLineWidth();
    QCOMPARE(line, QRect(cell.x(), cell.y() + pitch * minutesIn / 15, cell.width(), 2));
    const QImage image = f.planner->viewport()->grab().toImage();
    QCOMPARE(image.pixelColor(line.center()), QColor(220, 0, 0));
}

void TestPlannerExtras::nowLineRollsOverAtMidnight()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    TDateTime when = PlannerFixture::When(QStringLiteral("Mon 23:59"));
    // Captured by reference, so assigning to when below moves the planner's clock without setting
    // a new one.
    f.planner->Clock = [&when] { return when; };
    f.planner->SetTopRow(f.planner->MaxTopRow());
    f.planner->UpdateNowLine();
    QCOMPARE(f.planner->NowLineRect().x(), f.planner->CellRect(f.Col(QStringLiteral("Mon 23:45")), f.planner->TopRow()).x());
    when = PlannerFixture::When(QStringLiteral("Tue 0:00"));
    // Midnight is row 1, at the far end of the grid from 23:45, so the view must go back up to
    // show the line.
    f.planner->SetTopRow(1);
    f.planner->UpdateNowLine();
    QCOMPARE(f.planner->NowLineRect().topLeft(), f.planner->CellRect(f.Col(QStringLiteral("Tue 0:00")), 1).topLeft());
    const QImage image = f.planner->viewport()->grab().toImage();
    QCOMPARE(image.pixelColor(f.planner->NowLineRect().center()), QColor(220, 0, 0));
}

void TestPlannerExtras::scrollToWorkingHours_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("todayShown");
    QTest::addColumn<QString>("top");
    // Where the keys act next: the slot scrolled to, in today's column if shown.
    QTest::addColumn<QString>("current");
    QTest::newRow("another week: the working day's start") << "Mon 11:00" << false << "Mon 7:45" << "Mon 8:00";
    QTest::newRow("today, before the working day") << "Tue 6:00" << true << "Mon 7:45" << "Tue 8:00";
    QTest::newRow("today, later: now") << "Tue 13:20" << true << "Mon 13:00" << "Tue 13:15";
}

void TestPlannerExtras::scrollToWorkingHours()
{
    QFETCH(QString, now);
    QFETCH(bool, todayShown);
    QFETCH(QString, top);
    QFETCH(QString, current);
    PlannerFixture f;
    QVERIFY(f.ready);
    // Slot names mean the shown week, so seven more days put today outside it.
    const TDateTime when = PlannerFixture::When(now) + (todayShown ? 0 : 7);
    f.planner->Clock = [when] { return when; };
    f.planner->SetTopRow(1);
    f.planner->ScrollToWorkingHours();
    QCOMPARE(f.planner->TopRow(), f.Row(top));
    QCOMPARE(f.planner->Col(), f.Col(current));
    QCOMPARE(f.planner->Row(), f.Row(current));
}

void TestPlannerExtras::ctrlWheelChangesTheScale_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("handler");
    QTest::addColumn<int>("scale");
    QTest::newRow("up: finer") << 120 << false << 10;
    QTest::newRow("down: coarser") << -120 << false << 30;
    // Each 120 of delta is one step from the starting scale of 15 along 10, 6 and 5; the 720 below
    // asks for six steps and stops at 5.
    QTest::newRow("two notches") << 240 << false << 6;
    QTest::newRow("past the finest") << 720 << false << 5;
    QTest::newRow("through the handler") << 120 << true << 10;
}

void TestPlannerExtras::ctrlWheelChangesTheScale()
{
    QFETCH(int, delta);
    QFETCH(bool, handler);
    QFETCH(int, scale);
    PlannerFixture f;
    QVERIFY(f.ready);
    QList<int> asked;
    if (handler)
        f.planner->OnChangeOptions = [&](QObject*, const TPlannerOptions& options) { asked << options.Scale; };
    const int topRow = f.planner->TopRow();
    const QPoint pos = f.CellCenter(QStringLiteral("Mon 9:00"));
    QWheelEvent wheel(pos, f.planner->viewport()->mapToGlobal(pos), {}, QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.planner->viewport(), &wheel);
    if (handler) {
        QCOMPARE(asked, QList<int>{scale});
        // With a handler set the planner only reports the wanted scale. This handler just notes
        // it, so the planner's own scale stays at 15.
        QCOMPARE(int(f.planner->PlannerOptions().Scale), 15);
    } else {
        QCOMPARE(int(f.planner->PlannerOptions().Scale), scale);
    }
    // Ctrl with the wheel does not scroll.
    QVERIFY(handler || f.planner->TopRow() != topRow || scale == 15);
    // The time on top stays although its row number changes: 8:00 is row 33 at 15 minutes a row
    // and row 49 at 10.
    QCOMPARE(f.planner->RowTime(f.planner->TopRow()), StrToTime(QStringLiteral("8:00")));
}

void TestPlannerExtras::tooltipShowsTheTask()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    // The finish names the last slot taken: the 15-minute slot at 9:45 runs to 10:00, the end the
    // tooltip gives.
    TTaskItem* item = f.AddTask(QStringLiteral("Mon 9:00-Mon 9:45"), std::make_unique<HintedTask>());
    TPointControl* box = f.BoxIn(item, QStringLiteral("Mon 9:00"));
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(box, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("9:00 to 10:00\nRoom 4"));
    QToolTip::hideText();
}

TOLMECA_TEST_MAIN(TestPlannerExtras)
#include "tst_planner_extras.moc"
