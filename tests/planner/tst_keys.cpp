/*
 * Sends real key clicks and context menu requests to a planner in a PlannerFixture and checks
 * which task is selected, what the tasks' times have become and where the focus is. Tasks and
 * cells are written as text such as "Mon 9:00-Mon 9:45", which the fixture turns into tasks,
 * columns and rows and, through Spans, back into text. The keyboard table covers most keys as rows
 * of data. The other tests cover leaving the planner by Tab, the keys shown in menus, and where a
 * key leads from a task that Tab has reached.
 */
#include "PlannerFixture.h"

#include "MenuInput.h"
#include "TestMain.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using namespace tolmeca;

namespace {

// Counts what the planner asks of it.
class CountingTask : public TTaskObject
{
public:
    // The counter is shared by all tasks of a test and held by reference, so it must exist
    // whenever Update may be called.
    CountingTask(int id, int& updates) : TTaskObject(id), m_updates(updates) {}
    bool Update() override
    {
        // Counting is all that happens here: the times stay as they are, so a row can expect an
        // update and unchanged spans at once.
        ++m_updates;
        return true;
    }

private:
    int& m_updates;
};

} // namespace

// Lets QTest::addColumn and QFETCH carry the view as a column. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TPlannerType)

class TestKeys : public QObject
{
    Q_OBJECT

private slots:
    void keyboardTable_data();
    void keyboardTable();
    void tabLeavesAfterTheLastTask();
    void keysAfterTabGoOnFromTheTask_data();
    void keysAfterTabGoOnFromTheTask();
    void menusShowTheirKeys();
};

void TestKeys::keyboardTable_data()
{
    QTest::addColumn<TPlannerType>("view");
    // The tasks, kept in this order; their ids count from 1.
    QTest::addColumn<QStringList>("tasks");
    // The selected cells before the keys, when no task is selected.
    QTest::addColumn<QString>("cells");
    // Each entry is one key with its modifiers, and they are clicked in this order.
    QTest::addColumn<QStringList>("keys");
    // The id of the selected task afterwards, 0 for none.
    QTest::addColumn<int>("selected");
    // All tasks after the keys, in keeping order, with new ones at the end.
    QTest::addColumn<QStringList>("spans");
    // The helper below defaults this to 0, so a row that leaves it out also checks that no key
    // called Update.
    QTest::addColumn<int>("updates");

    // By time the ids run 2, 3, 1, unlike the keeping order, so a Tab that followed the list would
    // fail. A span names its first and last slot, so the third task, with equal ends, fills one
    // slot.
    const QStringList three = {"Tue 10:00-Tue 10:30", "Mon 9:00-Mon 9:45", "Mon 11:00-Mon 11:00"};
    const QString slot = QStringLiteral("Mon 8:30-Mon 8:45");
    auto row = [](const char* name, TPlannerType view, const QStringList& tasks, const QString& cells,
                  const QStringList& keys, int selected, const QStringList& spans, int updates = 0) {
        QTest::newRow(name) << view << tasks << cells << keys << selected << spans << updates;
    };
    row("tab takes the earliest task", ptWeekly, three, slot, {"Tab"}, 2, three);
    // The three Tabs select 2, then 3, then 1. A fourth would leave the planner, which
    // tabLeavesAfterTheLastTask covers.
    row("tab goes by time, not by keeping order", ptWeekly, three, slot, {"Tab", "Tab", "Tab"}, 1, three);
    row("shift+tab takes the latest task", ptWeekly, three, slot, {"Shift+Tab"}, 1, three);
    row("shift+tab goes back", ptWeekly, three, slot, {"Tab", "Tab", "Shift+Tab"}, 2, three);
    // Task 1 is on Tuesday and out of the daily view, so the latest task in sight is 3.
    row("daily tab sees only its day", ptDaily, three, slot, {"Shift+Tab"}, 3, three);
    row("enter on slots makes a task of them", ptWeekly, three, slot, {"Return"}, 0,
        three + QStringList{"Mon 8:30-Mon 8:45"});
    // The two ends may lie in different columns; the task then runs from the first slot to the
    // last, across midnight.
    row("insert on slots makes a task of them", ptWeekly, {}, "Wed 14:00-Thu 15:00", {"Ins"}, 0,
        {"Wed 14:00-Thu 15:00"});
    row("enter on a task updates it", ptWeekly, three, slot, {"Tab", "Return"}, 2, three, 1);
    row("insert on a task makes a task on its first slot", ptWeekly, three, slot, {"Tab", "Ins"}, 2,
        three + QStringList{"Mon 9:00-Mon 9:00"});
    // Alt+Down has moved the task from 9:00 to 9:15, so a new task at 9:00 would mean that Ins
    // used the slot from before the move.
    row("insert on a moved task makes a task where it now starts", ptWeekly, three, slot,
        {"Tab", "Alt+Down", "Ins"}, 2,
        {"Tue 10:00-Tue 10:30", "Mon 9:15-Mon 10:00", "Mon 11:00-Mon 11:00", "Mon 9:15-Mon 9:15"});
    row("delete removes the selected task", ptWeekly, three, slot, {"Tab", "Del"}, 0,
        {"Tue 10:00-Tue 10:30", "Mon 11:00-Mon 11:00"});
    row("delete without a task does nothing", ptWeekly, three, slot, {"Del"}, 0, three);
    // Down leaves the task at 9:00 for the slot at 9:15, not for the one below the selected cells
    // at 8:30 and 8:45. Return then works on slots again and does not update the task.
    row("arrow goes back to the slots, from the task", ptWeekly, three, slot, {"Tab", "Down", "Return"}, 0,
        three + QStringList{"Mon 9:15-Mon 9:15"});
    row("alt+down a row later", ptWeekly, three, slot, {"Tab", "Alt+Down", "Alt+Down"}, 2,
        {"Tue 10:00-Tue 10:30", "Mon 9:30-Mon 10:15", "Mon 11:00-Mon 11:00"});
    row("alt+up a row earlier", ptWeekly, three, slot, {"Tab", "Alt+Up"}, 2,
        {"Tue 10:00-Tue 10:30", "Mon 8:45-Mon 9:30", "Mon 11:00-Mon 11:00"});
    row("alt+right a day later", ptWeekly, three, slot, {"Tab", "Alt+Right"}, 2,
        {"Tue 10:00-Tue 10:30", "Tue 9:00-Tue 9:45", "Mon 11:00-Mon 11:00"});
    row("alt+left a day earlier", ptWeekly, three, slot, {"Shift+Tab", "Alt+Left"}, 1,
        {"Mon 10:00-Mon 10:30", "Mon 9:00-Mon 9:45", "Mon 11:00-Mon 11:00"});
    // With a single day in view there is no column to move to, so the times must stay as they
    // were.
    row("daily alt+right keeps the day", ptDaily, three, slot, {"Tab", "Alt+Right"}, 2, three);
    row("alt+shift+down a row longer", ptWeekly, three, slot, {"Tab", "Alt+Shift+Down"}, 2,
        {"Tue 10:00-Tue 10:30", "Mon 9:00-Mon 10:00", "Mon 11:00-Mon 11:00"});
    // The finish goes from 9:45 to 9:30, 9:15 and 9:00. The fourth press finds a single slot left
    // and must not put the finish before the start.
    row("alt+shift+up stops at one row", ptWeekly, three, slot, {"Tab", "Alt+Shift+Up", "Alt+Shift+Up", "Alt+Shift+Up",
        "Alt+Shift+Up"}, 2, {"Tue 10:00-Tue 10:30", "Mon 9:00-Mon 9:00", "Mon 11:00-Mon 11:00"});
    row("alt+arrows without a task move nothing", ptWeekly, three, slot, {"Alt+Down", "Alt+Shift+Down"}, 0, three);
}

void TestKeys::keyboardTable()
{
    QFETCH(TPlannerType, view);
    QFETCH(QStringList, tasks);
    QFETCH(QString, cells);
    QFETCH(QStringList, keys);
    QFETCH(int, selected);
    QFETCH(QStringList, spans);
    QFETCH(int, updates);

    PlannerFixture f(view);
    QVERIFY(f.ready);
    int updateCount = 0;
    int id = 0;
    for (const QString& span : tasks)
        f.AddTask(span, std::make_unique<CountingTask>(++id, updateCount));
    // Each text holds exactly one dash, between the two cells, so this gives two parts: "Mon
    // 8:30-Mon 8:45" becomes "Mon 8:30" and "Mon 8:45".
    const QStringList ends = cells.split(QLatin1Char('-'));
    f.planner->SetSelection(TGridRect{f.Col(ends[0]), f.Row(ends[0]), f.Col(ends[1]), f.Row(ends[1])});
    for (const QString& key : keys) {
        // Only the first combination of the sequence is used, so an entry in keys must not be a
        // sequence of several. "Alt+Shift+Down" gives the Down key with two modifiers, which
        // keyClick takes apart from the key.
        const QKeyCombination combination = QKeySequence::fromString(key)[0];
        QTest::keyClick(f.planner, combination.key(), combination.keyboardModifiers());
    }
    QCOMPARE(f.Spans(), spans);
    QCOMPARE(f.planner->SelectedItem ? f.planner->SelectedItem->Task->ID : 0, selected);
    QCOMPARE(updateCount, updates);
    // Holds for the rows with Tab too, since none of them goes past the last task.
    QVERIFY(f.planner->hasFocus());
    // A selected task's start is in sight.
    if (f.planner->SelectedItem) {
        const TCellCoord cell = f.planner->TimeToCell(f.planner->SelectedItem->Task->Start);
        // A column below zero means that the view has no cell for this time, and then there is
        // nothing to look for.
        if (cell.Col >= 0)
            QVERIFY(!f.planner->CellRect(cell.Col, cell.Row).isEmpty());
    }
}

void TestKeys::tabLeavesAfterTheLastTask()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    // The window owns the line edit and deletes it. It has to be shown, because Tab passes over
    // hidden widgets, and then it gives the focus somewhere to go.
    auto* next = new QLineEdit(f.window);
    next->setGeometry(0, 480, 50, 20);
    next->show();
    f.planner->setFocus();
    TTaskItem* only = f.AddTask(QStringLiteral("Mon 9:00-Mon 9:45"));
    QTest::keyClick(f.planner, Qt::Key_Tab);
    QCOMPARE(f.planner->SelectedItem, only);
    QVERIFY(f.planner->hasFocus());
    QTest::keyClick(f.planner, Qt::Key_Tab);
    QVERIFY(next->hasFocus());
    // Losing the focus must not clear the selection.
    QCOMPARE(f.planner->SelectedItem, only);
}

void TestKeys::menusShowTheirKeys()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    TTaskItem* item = f.AddTask(QStringLiteral("Mon 9:00-Mon 9:45"));
    auto shortcuts = [](QMenu* menu) {
        QStringList texts;
        // An action without a shortcut leaves a trailing space in its text and so fails the
        // comparison. The default form of toString is the portable one, so the key names do not
        // depend on the platform.
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text() + QLatin1Char(' ') + action->shortcut().toString();
        return texts;
    };
    // The only task is on Monday, so this point lies on an empty slot and the planner's own menu
    // opens, not that of a task's box.
    OpenContextMenu(f.planner->viewport(), f.CellCenter(QStringLiteral("Wed 9:00")));
    QTRY_VERIFY(f.planner->PopupMenu()->isVisible());
    QCOMPARE(shortcuts(f.planner->PopupMenu()), QStringList{"New task... Ins"});
    f.planner->PopupMenu()->close();
    TPointControl* box = f.BoxIn(item, QStringLiteral("Mon 9:00"));
    OpenContextMenu(box, QPoint(5, 5));
    QTRY_VERIFY(box->PopupMenu()->isVisible());
    // The parentheses keep the comma inside the braces from splitting the macro's arguments; the
    // single entry above needs none.
    QCOMPARE(shortcuts(box->PopupMenu()), (QStringList{"Update... Return", "Delete Del"}));
    box->PopupMenu()->close();
}

void TestKeys::keysAfterTabGoOnFromTheTask_data()
{
    QTest::addColumn<QString>("key");
    // The text serves both as the row's name and as the key to click.
    for (const char* key : {"Down", "Up", "Right", "PgDown", "PgUp", "Ctrl+End", "Home"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

// A task reached by Tab far from the slot the keys were on: leaving it by a
// key acts as that key does on the task's first slot.
void TestKeys::keysAfterTabGoOnFromTheTask()
{
    QFETCH(QString, key);
    const QKeyCombination combination = QKeySequence::fromString(key)[0];
    const QString task = QStringLiteral("Tue 14:00-Tue 15:00");
    // Where the key leaves the current cell: after Tab to the task, or on the
    // task's first slot put there directly.
    const auto after = [&](bool tab) {
        // Each run gets its own planner, so the second starts without anything the first one left.
        // A failure returns an empty list, since QVERIFY cannot be used in a lambda that returns a
        // value.
        PlannerFixture f;
        QList<int> place;
        if (!f.ready)
            return place;
        f.AddTask(task);
        if (tab) {
            f.planner->SetCurrentCell(f.Col(QStringLiteral("Mon 8:00")), f.Row(QStringLiteral("Mon 8:00")));
            QTest::keyClick(f.planner, Qt::Key_Tab);
            if (!f.planner->SelectedItem)
                return place;
        } else {
            // The task is there in this run as well but not selected, so the two runs differ only
            // in how the slot was reached.
            f.planner->SetCurrentCell(f.Col(QStringLiteral("Tue 14:00")), f.Row(QStringLiteral("Tue 14:00")));
        }
        QTest::keyClick(f.planner, combination.key(), combination.keyboardModifiers());
        // Column, row and whether a task is still selected, so a key that moves rightly but keeps
        // the task selected also shows as a difference.
        place << f.planner->Col() << f.planner->Row() << (f.planner->SelectedItem ? 1 : 0);
        return place;
    };
    const QList<int> tabbed = after(true);
    // Without this, two runs that both failed would compare as equal empty lists.
    QCOMPARE(tabbed.size(), 3);
    QCOMPARE(tabbed, after(false));
}

TOLMECA_TEST_MAIN(TestKeys)
#include "tst_keys.moc"
