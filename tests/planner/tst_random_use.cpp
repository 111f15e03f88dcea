/*
 * Drives a shown planner through a long random mix of menu commands, clicks, drags, keys, resizes
 * and option changes, once starting from the daily view and once from the weekly one. Perform
 * carries out one operation and returns its name; deferred deletions are then flushed, and Check
 * compares items, boxes, selection and groups. The first broken rule ends the run with the seed
 * and operation number. One seeded generator feeds both the choice of operations and the tasks'
 * own moves, so a seed fixes the sequence of draws.
 */
#include "LiteralGrouping.h"
#include "PlannerComp.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QRandomGenerator>
#include <QToolButton>
#include <map>
#include <set>

using namespace tolmeca;

namespace {

constexpr int OperationsPerView = 2500;
// Whichever limit is reached first ends the loop, so a slow machine does fewer operations. The
// test still demands more than 100 at the end.
constexpr qint64 TimeCapMs = 60000;

// A task whose "Update..." moves it by a random number of days and slots.
class MovingTask : public TTaskObject
{
public:
    // The generator is borrowed, not owned, and must outlive the task.
    MovingTask(QRandomGenerator* random) : TTaskObject(0), m_random(random) {}

    bool Update() override
    {
        // Draws -3 to 3 days and -8 to 8 quarter hours, in days: 1 and -2 give 1 - 30/1440, about
        // 0.979. Adding the same shift to both ends keeps the task's length.
        const double shift = m_random->bounded(-3, 4) + m_random->bounded(-8, 9) * 15.0 / 1440;
        Start += shift;
        Finish += shift;
        return true;
    }

private:
    QRandomGenerator* m_random;
};

// On the client area or parked off it.
std::vector<TPointControl*> Boxes(const TPlanner& planner)
{
    // The pointers are not owned and go stale once an operation destroys a box, so the list has to
    // be collected again after each change.
    std::vector<TPointControl*> boxes;
    for (const QWidget* parent : {planner.viewport(), planner.BoxesOffView()})
        for (QObject* child : parent->children())
            if (auto* box = qobject_cast<TPointControl*>(child))
                boxes.push_back(box);
    return boxes;
}

} // namespace

// Thousands of random operations on a shown planner, each followed by a check
// of what must always hold between the tasks, their boxes and the selection.
class RandomUseTest : public QObject
{
    Q_OBJECT

private slots:
    void randomUse_data()
    {
        QTest::addColumn<int>("plannerType");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("daily") << static_cast<int>(ptDaily) << 7001u;
        QTest::newRow("weekly") << static_cast<int>(ptWeekly) << 7002u;
    }

    void randomUse()
    {
        QFETCH(int, plannerType);
        QFETCH(quint32, seed);
        // Declared before window and so destroyed after it: the planner, a child of window, holds
        // a callback and tasks that refer to this generator.
        QRandomGenerator random(seed);
        QWidget window;
        auto* planner = new TPlanner(&window);
        planner->SetDate(EncodeDate(2000, 3, 6));
        planner->SetPlannerType(static_cast<TPlannerType>(plannerType));
        planner->OnCreateTask = [&random](QObject*) { return std::make_unique<MovingTask>(&random); };
        planner->Loaded();
        window.resize(700, 500);
        planner->resize(700, 500);
        window.show();
        // Perform picks only boxes that are visible, which they cannot be until the window is
        // shown.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QElapsedTimer clock;
        clock.start();
        int operations = 0;
        for (; operations < OperationsPerView && clock.elapsed() < TimeCapMs; ++operations) {
            const QString operation = Perform(*planner, window, random);
            // Deferred deletes normally wait for the event loop, which this loop does not return
            // to. Without the flush, a box given to deleteLater would still be a child of its
            // parent and Check would count it as one without an item.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const QString broken = Check(*planner);
            if (!broken.isEmpty())
                QFAIL(qPrintable(QStringLiteral("seed %1, operation %2 (%3): %4")
                                     .arg(seed)
                                     .arg(operations)
                                     .arg(operation, broken)));
        }
        qInfo("%d operations, %d tasks at the end", operations, planner->Items().Count());
        QVERIFY(operations > 100);
    }

private:
    static QString Perform(TPlanner& planner, QWidget& window, QRandomGenerator& random)
    {
        const std::vector<TPointControl*> boxes = Boxes(planner);
        std::vector<TPointControl*> shown;
        // The drag draws a press point with bounded(width) and bounded(height), which need
        // positive limits, so boxes without area are left out.
        for (TPointControl* box : boxes)
            if (box->isVisible() && box->width() > 0 && box->height() > 0)
                shown.push_back(box);
        // Draws 0 to 13. New task and update or delete have two numbers each and so come up twice
        // as often as the others; 11 has no case and scrolls.
        switch (random.bounded(14)) {
        case 0:
        case 1: {
            // Task columns start at 2 and rows at 1. Drawing right from left upwards keeps the
            // selection in order, and bottom is cut at the last row, so a selection covers 1 to 12
            // rows.
            const int left = random.bounded(2, planner.ColCount());
            const int right = random.bounded(left, planner.ColCount());
            const int top = random.bounded(1, planner.RowCount());
            const int bottom = std::min(planner.RowCount() - 1, top + random.bounded(12));
            planner.SetSelection({left, top, right, bottom});
            // popup() returns at once, where exec() would wait for a user, so the action can be
            // triggered from here.
            planner.PopupMenu()->popup(QPoint(0, 0));
            planner.PopupMenu()->actions().first()->trigger();
            planner.PopupMenu()->hide();
            return QStringLiteral("new task");
        }
        case 2:
        case 3: {
            if (shown.empty())
                return QStringLiteral("nothing to update");
            TPointControl* box = shown[random.bounded(static_cast<quint32>(shown.size()))];
            const bool remove = random.bounded(2) == 0;
            box->PopupMenu()->popup(QPoint(0, 0));
            box->PopupMenu()->actions().at(remove ? 2 : 0)->trigger();
            const std::vector<TPointControl*> after = Boxes(planner);
            // The action may have destroyed the box. Its address is only compared with a fresh
            // list, and the box is used again only if it is still there.
            if (std::find(after.begin(), after.end(), box) != after.end())
                box->PopupMenu()->hide();
            return remove ? QStringLiteral("delete") : QStringLiteral("update");
        }
        case 4: {
            if (shown.empty())
                return QStringLiteral("nothing to click");
            TPointControl* box = shown[random.bounded(static_cast<quint32>(shown.size()))];
            QTest::mouseClick(box, random.bounded(2) ? Qt::LeftButton : Qt::RightButton, {}, QPoint(1, 1));
            return QStringLiteral("box click");
        }
        case 5:
            QTest::mouseClick(planner.viewport(), Qt::LeftButton, {},
                              QPoint(random.bounded(std::max(1, planner.viewport()->width())),
                                     random.bounded(std::max(1, planner.viewport()->height()))));
            return QStringLiteral("grid press");
        case 6:
            QTest::mouseClick(random.bounded(2) ? planner.PrevButton() : planner.NextButton(), Qt::LeftButton);
            return QStringLiteral("step");
        case 7:
            planner.SetDate(EncodeDate(2000, 3, 6) + random.bounded(-10, 11));
            return QStringLiteral("set date");
        case 8: {
            TPlannerOptions options = DefaultPlannerOptions();
            static const int scales[] = {5, 6, 10, 15, 30, 60};
            // Start and end are drawn independently, so equal days and a start after the end both
            // occur.
            options.WeekStart = static_cast<std::uint8_t>(random.bounded(7));
            options.WeekEnd = static_cast<std::uint8_t>(random.bounded(7));
            options.Scale = static_cast<std::uint8_t>(scales[random.bounded(6)]);
            planner.SetOptions(options);
            return QStringLiteral("set options");
        }
        case 9:
            planner.SetPlannerType(random.bounded(2) ? ptDaily : ptWeekly);
            return QStringLiteral("set view");
        case 10:
            planner.resize(random.bounded(80, 900), random.bounded(60, 700));
            window.resize(planner.size());
            // Delivers the pending events, so that Check sees the planner after they have been
            // handled.
            QCoreApplication::processEvents();
            return QStringLiteral("resize");
        case 12: {
            if (shown.empty())
                return QStringLiteral("nothing to drag");
            // Anywhere on a box, its resize edges included, to anywhere in
            // the client area or beyond it; at times cancelled or copied.
            TPointControl* box = shown[random.bounded(static_cast<quint32>(shown.size()))];
            const QPoint press(random.bounded(box->width()), random.bounded(box->height()));
            QTest::mousePress(box, Qt::LeftButton, {}, press);
            const QSize area = planner.viewport()->size();
            QPoint target;
            for (int move = 0; move < 2; ++move) {
                target = QPoint(random.bounded(-20, area.width() + 20), random.bounded(-20, area.height() + 20));
                // The point is converted to box coordinates anew for each event, so it stays right
                // even if the box has moved in between. The last target is also where the button
                // is released.
                QTest::mouseMove(box, box->mapFrom(planner.viewport(), target));
            }
            const bool cancel = random.bounded(5) == 0;
            if (cancel)
                QTest::keyClick(&planner, Qt::Key_Escape);
            const bool copy = random.bounded(4) == 0;
            // The release is sent after Escape too, so the button never stays down into the next
            // operation. Ctrl is held only at the release, in one drag out of four.
            QTest::mouseRelease(box, Qt::LeftButton, copy ? Qt::ControlModifier : Qt::NoModifier,
                                box->mapFrom(planner.viewport(), target));
            return cancel ? QStringLiteral("cancelled drag") : copy ? QStringLiteral("copy drag") : QStringLiteral("drag");
        }
        case 13: {
            static const QKeyCombination keys[] = {
                Qt::ALT | Qt::Key_Up,   Qt::ALT | Qt::Key_Down, Qt::ALT | Qt::Key_Left,
                Qt::ALT | Qt::Key_Right, Qt::ALT | Qt::SHIFT | Qt::Key_Up, Qt::ALT | Qt::SHIFT | Qt::Key_Down,
                QKeyCombination(Qt::Key_Tab), Qt::SHIFT | Qt::Key_Tab, QKeyCombination(Qt::Key_Down)};
            const QKeyCombination key = keys[random.bounded(static_cast<quint32>(std::size(keys)))];
            planner.setFocus();
            QTest::keyClick(&planner, key.key(), key.keyboardModifiers());
            return QStringLiteral("key ") + QKeySequence(key).toString();
        }
        default:
            planner.SetTopRow(random.bounded(planner.RowCount()));
            return QStringLiteral("scroll");
        }
    }

    // Returns the first broken rule as text, or an empty string when all of them hold. The order
    // matters: the groups are compared before the layout check relies on them.
    static QString Check(TPlanner& planner)
    {
        TTaskItems& items = planner.Items();
        std::set<TPointControl*> owned;
        std::vector<TTaskSpan> spans;
        std::map<const TTaskItem*, int> indexOf;
        for (const auto& item : items.List()) {
            indexOf[item.get()] = static_cast<int>(spans.size());
            // Spans are kept in item order, so an index in a group means the same task in spans
            // and in items.List().
            spans.push_back({item->Task->Start, item->Task->Finish});
            std::set<int> columns;
            for (TPointControl* box : item->Points) {
                owned.insert(box);
                if (box->Item != item.get())
                    return QStringLiteral("a box shows another item");
                if (!columns.insert(box->Col).second)
                    return QStringLiteral("two boxes of one item in column %1").arg(box->Col);
                if (box->Col < 2 || box->Col >= planner.ColCount())
                    return QStringLiteral("a box in column %1 of %2").arg(box->Col).arg(planner.ColCount());
                const int day = DateOf(planner.ColDate(box->Col));
                // A task from Mon 23:00 to Tue 1:00 may show boxes under Monday and Tuesday; one
                // under Wednesday fails because the finish date is earlier. Hidden boxes are
                // exempt.
                if (!box->isHidden() && (DateOf(item->Task->Start) > day || DateOf(item->Task->Finish) < day))
                    return QStringLiteral("a shown box in a column whose day its task does not cover");
            }
        }
        const std::vector<TPointControl*> children = Boxes(planner);
        // Comparing whole sets catches both directions: a box left behind without an item, and an
        // item listing a box that is on neither parent.
        if (std::set<TPointControl*>(children.begin(), children.end()) != owned)
            return QStringLiteral("the planner's boxes are not those of its items");
        // No selection is fine. The lookup goes by address alone, so a pointer to a deleted item
        // is noticed without being followed.
        if (planner.SelectedItem && !indexOf.count(planner.SelectedItem))
            return QStringLiteral("the selected item is not one of the items");
        const auto groups = items.Groups();
        if (groups != LiteralGroupOverlappingTasks(spans))
            return QStringLiteral("the groups differ from the reference");
        // Within a column the shown boxes of a group are equally wide and
        // stand left to right in group order.
        for (const auto& group : groups) {
            for (int col = 2; col < planner.ColCount(); ++col) {
                // Reset for each group and column; -1 means no box seen yet, so the first one sets
                // the width. Boxes 50 wide at x 60 and then 110 pass, while 110 and then 60 is out
                // of order.
                int width = -1, left = -1;
                for (int index : group) {
                    for (TPointControl* box : items.List()[static_cast<size_t>(index)]->Points) {
                        // A column too narrow for its boxes gives them no area,
                        // and then no order to keep.
                        if (box->Col != col || box->isHidden() || box->width() <= 0)
                            continue;
                        if (width >= 0 && box->width() != width)
                            return QStringLiteral("boxes of one group differ in width");
                        if (box->x() < left)
                            return QStringLiteral("boxes of one group out of order");
                        width = box->width();
                        left = box->x();
                    }
                }
            }
        }
        return {};
    }
};

TOLMECA_TEST_MAIN(RandomUseTest)
#include "tst_random_use.moc"
