/*
 * Drives a planner through Qt's accessibility interfaces and checks what a screen reader would
 * get: names, roles, parents, screen rectangles, hit tests and focus. The tests build a
 * PlannerFixture, look up the planner's interface, which acts as a table, and reach slots and task
 * boxes as its children. The slots come first and the boxes follow, so a box's index depends on
 * the number of slots. The expected names belong to the week of Monday 13 December and to rows of
 * 15 minutes.
 */
#include "PlannerFixture.h"

#include "PlannerAccessible.h"
#include "TestMain.h"

#include <QAccessible>
#include <QTest>

using namespace tolmeca;

// QTest runs the private slots. One ending in _data fills the table for the slot it is named
// after, which then runs once per row and builds a new fixture each time.
class TestAccessible : public QObject
{
    Q_OBJECT

private slots:
    void slotNames_data();
    void slotNames();
    void boxNames_data();
    void boxNames();
    void treeAndHitTest();
    void boxUnderTheHeader();
    void focusFollowsKeysAndMouse();
};

void TestAccessible::slotNames_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("name");
    // A slot is named by its start and by its end one row of 15 minutes later, so 9:15 reads as
    // 9:15 to 9:30.
    QTest::newRow("working hours") << "Tue 9:15" << "Tuesday 14 December, 9:15 to 9:30, working hours";
    // The rows on both sides pin the limits of the working hours: 8:00 and 17:30 are inside, 7:45
    // and 17:45 are outside.
    QTest::newRow("before them") << "Mon 7:45" << "Monday 13 December, 7:45 to 8:00";
    QTest::newRow("their first row") << "Mon 8:00" << "Monday 13 December, 8:00 to 8:15, working hours";
    QTest::newRow("their last row") << "Fri 17:30" << "Friday 17 December, 17:30 to 17:45, working hours";
    QTest::newRow("after them") << "Fri 17:45" << "Friday 17 December, 17:45 to 18:00";
    // The day's last row ends at 0:00, not at 24:00, and keeps the name of the day it starts on.
    QTest::newRow("the last row of the day") << "Wed 23:45" << "Wednesday 15 December, 23:45 to 0:00";
}

void TestAccessible::slotNames()
{
    QFETCH(QString, slot);
    QFETCH(QString, name);
    PlannerFixture f;
    QVERIFY(f.ready);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(f.planner);
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    // SlotIndex is not part of QAccessibleInterface, and static_cast checks nothing, so the
    // planner's interface has to be a TPlannerAccessible here. Asking it for the index keeps the
    // test free of how slots are numbered.
    const int index = static_cast<tolmeca::TPlannerAccessible*>(table)->SlotIndex(f.Col(slot), f.Row(slot));
    QAccessibleInterface* cell = table->child(index);
    QVERIFY(cell);
    QCOMPARE(cell->role(), QAccessible::Cell);
    QCOMPARE(cell->text(QAccessible::Name), name);
    QCOMPARE(cell->parent(), table);
    QCOMPARE(table->indexOfChild(cell), index);
    // Asked again, the same interface.
    QCOMPARE(table->child(index), cell);
}

void TestAccessible::boxNames_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("boxDay");
    QTest::addColumn<QString>("name");
    // A span names its last slot by that slot's start, so a finish of 10:15 is read out as 10:30.
    QTest::newRow("within a day") << "Mon 9:00-Mon 10:15" << "Mon 9:00" << "Task, 9:00 to 10:30";
    QTest::newRow("one row") << "Mon 9:00-Mon 9:00" << "Mon 9:00" << "Task, 9:00 to 9:15";
    QTest::newRow("ending at midnight") << "Mon 23:00-Mon 23:45" << "Mon 23:00" << "Task, 23:00 to 0:00";
    // The box looked up is the piece on Tuesday, yet its name gives the whole task with both
    // dates.
    QTest::newRow("over two days")
        << "Mon 22:00-Tue 0:45" << "Tue 0:00" << "Task, Monday 13 December 22:00 to Tuesday 14 December 1:00";
}

void TestAccessible::boxNames()
{
    QFETCH(QString, task);
    QFETCH(QString, boxDay);
    QFETCH(QString, name);
    PlannerFixture f;
    QVERIFY(f.ready);
    TTaskItem* item = f.AddTask(task);
    f.planner->SetTopRow(f.Row(boxDay));
    TPointControl* box = f.BoxIn(item, boxDay);
    QVERIFY(box);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->parent(), QAccessible::queryAccessibleInterface(f.planner));
}

void TestAccessible::treeAndHitTest()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    TTaskItem* item = f.AddTask(QStringLiteral("Wed 9:00-Wed 9:45"));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(f.planner);
    // Five days of 96 quarter hours make 480 slots, at 0 to 479, so the only box is child 480.
    const int slotCount = 5 * 96;
    QCOMPARE(table->childCount(), slotCount + 1);
    TPointControl* box = f.BoxIn(item, QStringLiteral("Wed 9:00"));
    QAccessibleInterface* boxIface = QAccessible::queryAccessibleInterface(box);
    QCOMPARE(table->child(slotCount), boxIface);
    QCOMPARE(table->indexOfChild(boxIface), slotCount);
    const QPoint onBox = box->mapToGlobal(box->rect().center());
    QCOMPARE(table->childAt(onBox.x(), onBox.y()), boxIface);
    const QPoint onSlot = f.planner->viewport()->mapToGlobal(f.CellCenter(QStringLiteral("Thu 10:00")));
    QAccessibleInterface* slot = table->childAt(onSlot.x(), onSlot.y());
    QVERIFY(slot);
    QCOMPARE(slot->text(QAccessible::Name), QStringLiteral("Thursday 16 December, 10:00 to 10:15, working hours"));
    QVERIFY(slot->rect().contains(onSlot));
    // Focus is on the current cell until a task is selected.
    f.planner->SetSelection(TGridRect{f.Col(QStringLiteral("Thu 10:00")), f.Row(QStringLiteral("Thu 10:00")),
                                      f.Col(QStringLiteral("Thu 10:00")), f.Row(QStringLiteral("Thu 10:00"))});
    // The slot here came from childAt, so the hit test and the focus must hand out the same
    // interface for one cell.
    QCOMPARE(table->focusChild(), slot);
    QVERIFY(slot->state().focused);
    QVERIFY(slot->state().selected);
    // Tab selects the task even though it starts on Wednesday, before the current cell on
    // Thursday.
    QTest::keyClick(f.planner, Qt::Key_Tab);
    QCOMPARE(table->focusChild(), boxIface);
    QVERIFY(boxIface->state().focused);
    QVERIFY(boxIface->state().selected);
    QVERIFY(!slot->state().focused);
}

void TestAccessible::boxUnderTheHeader()
{
    // A box whose start is scrolled away passes under the header row: a
    // screen reader gets only the part in sight, and the header is no box.
    PlannerFixture f;
    QVERIFY(f.ready);
    TTaskItem* item = f.AddTask(QStringLiteral("Wed 9:00-Wed 10:45"));
    f.planner->SetTopRow(f.Row(QStringLiteral("Wed 10:00")));
    TPointControl* box = f.BoxIn(item, QStringLiteral("Wed 10:00"));
    QVERIFY(box && box->isVisible());
    QWidget* viewport = f.planner->viewport();
    const int headerBottom = f.planner->FixedRowsArea()->height();
    // The box starts at 9:00 and the top row is 10:00, so its top lies four rows above the first
    // slot shown.
    QVERIFY(box->y() < 0);
    QAccessibleInterface* boxIface = QAccessible::queryAccessibleInterface(box);
    // The expected part runs from the header's lower edge to the box's end. QRect::bottom() is the
    // last pixel row inside, hence the + 1 in the height.
    const QRect inSight(viewport->mapToGlobal(QPoint(box->x(), headerBottom)),
                        QSize(box->width(), box->geometry().bottom() + 1 - headerBottom));
    QCOMPARE(boxIface->rect(), inSight);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(f.planner);
    const QPoint onHeader = viewport->mapToGlobal(QPoint(box->geometry().center().x(), headerBottom / 2));
    QVERIFY(table->childAt(onHeader.x(), onHeader.y()) != boxIface);
    const QPoint belowHeader = viewport->mapToGlobal(QPoint(box->geometry().center().x(), headerBottom + 2));
    QCOMPARE(table->childAt(belowHeader.x(), belowHeader.y()), boxIface);
}

void TestAccessible::focusFollowsKeysAndMouse()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    TTaskItem* item = f.AddTask(QStringLiteral("Mon 9:00-Mon 9:45"));
    f.planner->SetSelection(TGridRect{f.Col(QStringLiteral("Tue 9:00")), f.Row(QStringLiteral("Tue 9:00")),
                                      f.Col(QStringLiteral("Tue 9:00")), f.Row(QStringLiteral("Tue 9:00"))});
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(f.planner);
    // What a screen reader finds focused after each step, as it asks on the
    // focus event the step sends.
    QStringList focused;
    // With no focused child it notes an empty string, so a wrong step shows up in the list
    // compared below.
    auto note = [&] { focused << (table->focusChild() ? table->focusChild()->text(QAccessible::Name) : QString()); };
    QTest::keyClick(f.planner, Qt::Key_Down);
    note();
    QTest::keyClick(f.planner, Qt::Key_Tab);
    note();
    // Left after Tab lands on Monday 9:00, the task's first slot, not on 9:15, the row of the cell
    // where Tab was pressed.
    QTest::keyClick(f.planner, Qt::Key_Left);
    note();
    QTest::mouseClick(f.BoxIn(item, QStringLiteral("Mon 9:00")), Qt::LeftButton);
    note();
    QTest::mouseClick(f.planner->viewport(), Qt::LeftButton, {}, f.CellCenter(QStringLiteral("Thu 8:00")));
    note();
    const QString box = QStringLiteral("Task, 9:00 to 10:00");
    // The parentheses around the list are needed: braces do not keep the preprocessor from
    // splitting macro arguments at commas.
    QCOMPARE(focused, (QStringList{"Tuesday 14 December, 9:15 to 9:30, working hours", box,
                                   "Monday 13 December, 9:00 to 9:15, working hours", box,
                                   "Thursday 16 December, 8:00 to 8:15, working hours"}));
    QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Week from Monday 13 December"));
}

// The class with Q_OBJECT stands in a .cpp file, so the moc output has to be included below it.
TOLMECA_TEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
