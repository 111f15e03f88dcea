/*
 * Drives a real weekly or daily planner widget through clicks, keys, menus and scrolling, and
 * checks where the task boxes land, which select and unselect events arrive and which objects
 * survive. Tests describe slots and boxes as short texts, which the parsers turn into grid columns
 * and rows. Before each test, init builds a new window and planner whose callbacks lead to
 * createTask and recordEvent; these fill the shared live-task set and event list that the tests
 * compare. Helpers that use QCOMPARE leave just themselves on failure, so most callers check
 * currentTestFailed afterwards. Deferred deletions must be flushed before anything is counted as
 * gone.
 */
#include "PlannerComp.h"

#include "Colors.h"
#include "Conversions.h"
#include "Exceptions.h"
#include "MessageRecorder.h"
#include "DateFormatScope.h"
#include "MenuInput.h"
#include "TestMain.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>

using namespace tolmeca;

namespace {

// The index in this list is the day offset from Monday, so the order matters. A name that is not
// spelled exactly like this gives -1 from indexOf and would land one column left of Monday.
const QStringList DayNamesOfWeek = {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                                    QStringLiteral("Thu"), QStringLiteral("Fri")};

// Row height 16 plus a grid line of 1.
constexpr int Pitch = 17;

// A fixed week keeps the tests independent of the day they run on. The day is a Monday, so the
// weekly view starts exactly there and init can compare ViewDate with it.
TDateTime Monday()
{
    return EncodeDate(1999, 12, 13);
}

struct Slot
{
    // Added to Monday() by When and to the first day column by Col, so the same number serves as a
    // date offset and as a column offset.
    int Day = 0; // 0 = Monday
    int Hour = 0;
    int Minute = 0;

    // Two columns stand before the days, so Monday is column 2 and Friday column 6.
    int Col() const { return 2 + Day; }
    // Rows of 15 minutes below the header row.
    int Row() const { return Hour * 4 + Minute / 15 + 1; }
    // Gives the moment the slot begins. A task's finish is also stored this way, so a finish of
    // 9:00 means that the 9:00 slot itself is still covered, up to 9:15.
    TDateTime When() const { return Monday() + Day + EncodeTime(Hour, Minute, 0, 0); }
};

void ParseTime(const QString& text, int& hour, int& minute)
{
    // Uses value() instead of an index, so a missing part reads as an empty string and becomes 0
    // rather than running past the list.
    const QStringList parts = text.split(QLatin1Char(':'));
    hour = parts.value(0).toInt();
    minute = parts.value(1).toInt();
}

// "Wed 9:15"
Slot ParseSlot(const QString& text)
{
    // Trimming matters because a leading blank would yield an empty first part and shift the day
    // name out of place.
    const QStringList parts = text.trimmed().split(QLatin1Char(' '));
    Slot slot;
    slot.Day = static_cast<int>(DayNamesOfWeek.indexOf(parts.value(0)));
    ParseTime(parts.value(1), slot.Hour, slot.Minute);
    return slot;
}

// "Mon 8:00-Wed 9:00"
void ParseSpan(const QString& text, Slot& start, Slot& finish)
{
    // Splits at the hyphen, so both ends need their own day name, even when a task stays within
    // one day.
    const QStringList ends = text.split(QLatin1Char('-'));
    start = ParseSlot(ends.value(0));
    finish = ParseSlot(ends.value(1));
}

// One expected box, written "Tue 1/2 0:00-9:00": the day column, the box's
// place among the n boxes that share the column, and the slots it covers.
struct ExpectedBox
{
    // Grid column, counted as in Slot::Col, so Monday is 2.
    int Col = 0;
    // Zero-based place from the left among the N boxes that share the column.
    int K = 0;
    int N = 1;
    // First and last row are both covered, which is why expectedRect adds one row to their
    // difference.
    int FirstRow = 0;
    int LastRow = 0;
};

// Reads a list separated by semicolons. For example "Tue 1/2 0:00-9:00" gives column 3, place 1 of
// 2, and rows 1 to 37, since 9 * 4 + 1 = 37. An empty text gives an empty list, which stands for a
// task without boxes.
QList<ExpectedBox> ParseBoxes(const QString& text)
{
    QList<ExpectedBox> boxes;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList fields = part.trimmed().split(QLatin1Char(' '));
        const QStringList share = fields.value(1).split(QLatin1Char('/'));
        const QStringList rows = fields.value(2).split(QLatin1Char('-'));
        ExpectedBox box;
        box.Col = 2 + static_cast<int>(DayNamesOfWeek.indexOf(fields.value(0)));
        box.K = share.value(0).toInt();
        box.N = share.value(1).toInt();
        // The day of these two slots stays at 0; Row() does not use it, and the column was already
        // taken from the day name.
        Slot first, last;
        ParseTime(rows.value(0), first.Hour, first.Minute);
        ParseTime(rows.value(1), last.Hour, last.Minute);
        box.FirstRow = first.Row();
        box.LastRow = last.Row();
        boxes.append(box);
    }
    return boxes;
}

class Task : public TTaskObject
{
public:
    Task(int id, std::set<const TTaskObject*>& live) : TTaskObject(id), m_live(live) { m_live.insert(this); }
    ~Task() override { m_live.erase(this); }

    // Copies the times before it decides on an answer, so that a test can show the planner had
    // already filled in Start and Finish when it called Insert, even if the insertion is then
    // refused.
    bool Insert() override
    {
        StartAtInsert = Start;
        FinishAtInsert = Finish;
        if (InsertThrows)
            throw Exception(QStringLiteral("Task dialog failed"));
        return InsertResult;
    }
    // A refusal returns before OnUpdate runs, so a refused update never changes the times. An
    // accepted one lets the test edit the task in the way a dialog would.
    bool Update() override
    {
        if (!UpdateResult)
            return false;
        if (OnUpdate)
            OnUpdate(*this);
        return true;
    }
    bool Delete() override { return DeleteResult; }

    bool InsertResult = true;
    bool InsertThrows = false;
    bool UpdateResult = true;
    bool DeleteResult = true;
    std::function<void(Task&)> OnUpdate;
    // The value -1 stays in place until Insert has run, so a planner that skipped the call would
    // fail the comparison with the slot's time.
    TDateTime StartAtInsert = -1;
    TDateTime FinishAtInsert = -1;

private:
    std::set<const TTaskObject*>& m_live;
};

// Chooses how the next creation of a task ends. createTask acts on the first four values;
// NoHandler means that the test itself takes OnCreateTask away, so createTask is not reached.
enum class CreateMode { Keep, InsertRefuses, InsertThrows, NoTask, NoHandler };

// One call of a select or unselect handler, with the state of the task and the planner captured at
// that moment, because both may have changed by the time the test compares.
struct TaskEvent
{
    QString Kind;
    const TTaskObject* Task = nullptr;
    bool TaskAlive = false;
    // Whether the planner's SelectedItem held the task when the event came.
    bool WhileSelected = false;

    // Compares all four members, so one QCOMPARE of two event lists checks the kind, the task's
    // identity, its life, the selection and the order of the calls together.
    friend bool operator==(const TaskEvent&, const TaskEvent&) = default;
};

// QTest finds this overload by argument type and prints its text when a comparison fails. It takes
// over the returned buffer and frees it with delete[], which is why the text is copied with
// qstrdup.
char* toString(const TaskEvent& event)
{
    return qstrdup(QStringLiteral("%1(task %2, %3, %4)")
                       .arg(event.Kind)
                       .arg(event.Task ? event.Task->ID : -1)
                       .arg(event.TaskAlive ? QStringLiteral("alive") : QStringLiteral("freed"))
                       .arg(event.WhileSelected ? QStringLiteral("selected") : QStringLiteral("not selected"))
                       .toUtf8()
                       .constData());
}

// Counts the resizes of a widget while it lives.
class ResizeCounter : public QObject
{
public:
    // The filter lasts as long as this object, because Qt drops a destroyed filter by itself. The
    // counter is held by reference and has to be declared before this object so that it outlives
    // it.
    ResizeCounter(QWidget* widget, int& count) : m_count(count) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            ++m_count;
        // Returning false passes the event on, so the widget still resizes as usual while it is
        // being counted.
        return false;
    }

private:
    int& m_count;
};

} // namespace

// Test data columns travel through QVariant, so types used with addColumn and QFETCH must be known
// to the meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(CreateMode)
Q_DECLARE_METATYPE(TPlannerType)

class TestTasks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void boxPlacement_data();
    void boxPlacement();
    void scrolledBoxPassesUnderTheHeader_data();
    void scrolledBoxPassesUnderTheHeader();
    void scrollOnlyMovesABoxUnderTheHeader();
    void boxFarOutOfSightLeavesTheClientArea_data();
    void boxFarOutOfSightLeavesTheClientArea();
    void boxBelowShowsWhenThePlannerGrows();
    void steppingAwayAndBack_data();
    void steppingAwayAndBack();

    void newTaskTakesSelectedCells_data();
    void newTaskTakesSelectedCells();
    void newTaskAddsNothing_data();
    void newTaskAddsNothing();

    void boxPixels_data();
    void boxPixels();
    void boxPressSelects_data();
    void boxPressSelects();
    void gridPressUnselectsOnce_data();
    void gridPressUnselectsOnce();
    void rightPressSelectsBeforeMenuOpens();
    void selectingATaskClearsTheSlotSelection_data();
    void selectingATaskClearsTheSlotSelection();
    void menuEntriesAfterRepeatedOpening_data();
    void menuEntriesAfterRepeatedOpening();

    void updateRebuildsBoxes_data();
    void updateRebuildsBoxes();
    void deleteRemovesOnlyThatTask_data();
    void deleteRemovesOnlyThatTask();
    void destroyingWithSelectedTask_data();
    void destroyingWithSelectedTask();

    void timesChangedByTheApplication_data();
    void timesChangedByTheApplication();
    void timesOutsideTheCalendar_data();
    void timesOutsideTheCalendar();
    void keyboardOpensTheSelectionsMenu_data();
    void keyboardOpensTheSelectionsMenu();
    void scaleChangeKeepsTheTimes_data();
    void scaleChangeKeepsTheTimes();

private:
    std::unique_ptr<TTaskObject> createTask();
    void recordEvent(const QString& kind, const TTaskObject* task);
    TTaskItem* addTask(const QString& span);
    // The cast holds because the tests put only Task objects into the planner, whether through
    // createTask or through AddTasks.
    Task* taskOf(const TTaskItem* item) const { return static_cast<Task*>(item->Task.get()); }
    // The planner's list keeps ownership; the pointer is good until that item is removed. The
    // index is not checked and must lie below Items().Count().
    TTaskItem* item(int index) const { return m_planner->Items().List()[static_cast<size_t>(index)].get(); }
    TPointControl* boxIn(const TTaskItem* item, int col) const;
    int colLeft(int col) const;
    QRect expectedRect(const ExpectedBox& box) const;
    void verifyBoxes(const TTaskItem* item, const QString& expected) const;
    // Only the expected boxes of the item are shown; any other box it has
    // waits hidden.
    void verifyShownBoxes(const TTaskItem* item, const QString& expected) const;
    QList<TPointControl*> plannerBoxes() const;
    void scrollTo(int topRow);
    static void flushDeletes();
    bool showsBar(TPointControl* box) const;
    QPoint emptyGridPoint() const;

    // Created before the first test and released after the last one, so a single scope covers the
    // whole run.
    std::unique_ptr<DateFormatScope> m_dates;
    // Both widgets are held by QPointer because a test may delete either of them itself. The
    // planner is a child of the window and goes with it, and the pointers then read as null.
    QPointer<QWidget> m_window;
    QPointer<TPlanner> m_planner;
    // Addresses of the tasks that exist right now. The Task objects hold a reference to this set,
    // so it must not be replaced while a planner is alive.
    std::set<const TTaskObject*> m_live;
    QList<TaskEvent> m_events;
    CreateMode m_createMode = CreateMode::Keep;
    // Starts again at 1 for each test, so that tests may expect the tasks they add to carry the
    // IDs 1, 2, 3 in order of creation.
    int m_nextId = 1;
};

void TestTasks::initTestCase()
{
    m_dates = std::make_unique<DateFormatScope>();
}

void TestTasks::cleanupTestCase()
{
    m_dates.reset();
}

// Runs before each data row. The size of 600 by 500 is part of the expectations: it shows one
// header row and a little over 28 slot rows, and several tests compute which boxes are in sight
// from that.
void TestTasks::init()
{
    m_events.clear();
    m_createMode = CreateMode::Keep;
    m_nextId = 1;

    m_window = new QWidget;
    m_window->setFixedSize(600, 500);
    m_planner = new TPlanner(m_window);
    m_planner->setGeometry(0, 0, 600, 500);
    m_planner->SetPlannerType(ptWeekly);
    m_planner->OnCreateTask = [this](QObject*) { return createTask(); };
    m_planner->OnSelectTask = [this](QObject*, TTaskObject* task) { recordEvent(QStringLiteral("select"), task); };
    m_planner->OnUnselectTask = [this](QObject*, TTaskObject* task) { recordEvent(QStringLiteral("unselect"), task); };
    m_planner->Loaded();
    m_window->show();
    // Simulated clicks and visibility checks need a window that is really on screen, so nothing
    // goes on before it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_planner->SetDate(Monday());
    QCOMPARE(m_planner->ViewDate(), Monday());
}

// Called by the planner through OnCreateTask. The case without a task returns before an ID is used
// up; in the other cases the mode is carried into the task, which then answers or throws when the
// planner calls Insert.
std::unique_ptr<TTaskObject> TestTasks::createTask()
{
    if (m_createMode == CreateMode::NoTask)
        return nullptr;
    auto task = std::make_unique<Task>(m_nextId++, m_live);
    task->InsertResult = m_createMode != CreateMode::InsertRefuses;
    task->InsertThrows = m_createMode == CreateMode::InsertThrows;
    return task;
}

// Looks the task up by address instead of reading from it, so a handler that came too late would
// be recorded as freed. The planner also reports an unselect while it is being deleted, and the
// selection is read from it even then.
void TestTasks::recordEvent(const QString& kind, const TTaskObject* task)
{
    const TTaskItem* selected = m_planner->SelectedItem;
    m_events.append({kind, task, m_live.count(task) == 1, selected && selected->Task.get() == task});
}

// Also runs after tests that have deleted the window or the planner themselves; deleting a null
// pointer does nothing. Deferred deletions are carried out first, so that the live set is judged
// once nothing is left waiting.
void TestTasks::cleanup()
{
    delete m_window;
    flushDeletes();
    // Every task handed to the planner goes with it.
    QVERIFY(m_live.empty());
    m_live.clear();
}

// Takes the same way as the user's menu entry: it selects the cells of the span, then lets the
// planner create the task from that selection. The new item is the last in the list, which
// requires that m_createMode is Keep. The selection stays behind as a side effect.
TTaskItem* TestTasks::addTask(const QString& span)
{
    Slot start, finish;
    ParseSpan(span, start, finish);
    // The corners are given as left, top, right, bottom. "Mon 8:00-Wed 9:00" becomes columns 2 to
    // 4 and rows 33 to 37; the planner turns this into a span of time that runs through the nights
    // between.
    m_planner->SetSelection(TGridRect{start.Col(), start.Row(), finish.Col(), finish.Row()});
    m_planner->Items().AddTask();
    return m_planner->Items().List().back().get();
}

// A task has at most one box per day column, so the column is enough to find it. Returns null when
// the task has no box there, and callers test for that before they click.
TPointControl* TestTasks::boxIn(const TTaskItem* item, int col) const
{
    for (TPointControl* box : item->Points)
        if (box->Col == col)
            return box;
    return nullptr;
}

// Sums up the widths of the columns to the left with nothing added between them, so the result
// fits a view that is not scrolled sideways.
int TestTasks::colLeft(int col) const
{
    int left = 0;
    for (int c = 0; c < col; ++c)
        left += m_planner->ColWidths(c);
    return left;
}

// Works out the place independently of the planner. In a column 110 wide, place 1 of 2 gets (110 -
// 10) / 2 = 50 pixels and starts 60 from the column's left edge. Rows 33 to 37 under top row 30
// give a top of 17 * 4 = 68 and a height of 17 * 5 = 85. The division drops any remainder.
QRect TestTasks::expectedRect(const ExpectedBox& box) const
{
    const int width = (m_planner->ColWidths(box.Col) - 10) / box.N;
    // A box that starts above the first shown row keeps its size and passes
    // under the header row.
    return QRect(colLeft(box.Col) + width * box.K + 10, Pitch * (box.FirstRow - m_planner->TopRow() + 1), width,
                 Pitch * (box.LastRow - box.FirstRow + 1));
}

// Demands exactly the expected boxes, with no extra one, and compares hidden boxes too, since they
// carry their geometry while they wait. It knows hiding below the client area only, so it must not
// be used when an expected box has been scrolled off above the header.
void TestTasks::verifyBoxes(const TTaskItem* item, const QString& expected) const
{
    const QList<ExpectedBox> boxes = ParseBoxes(expected);
    QCOMPARE(item->Points.size(), static_cast<size_t>(boxes.size()));
    for (const ExpectedBox& e : boxes) {
        TPointControl* box = boxIn(item, e.Col);
        QVERIFY2(box, qPrintable(QStringLiteral("no box in column %1").arg(e.Col)));
        QCOMPARE(box->Item, item);
        // A box in sight must be a child of the viewport, whereas a hidden one may be parked on
        // the planner's off-view widget.
        QVERIFY(box->isHidden() || box->parentWidget() == m_planner->viewport());
        // Boxes below the client area wait hidden until a scroll or a larger
        // planner brings them in.
        QCOMPARE(box->isHidden(), expectedRect(e).top() >= m_planner->viewport()->height());
        QCOMPARE(box->geometry(), expectedRect(e));
    }
}

// Looser than verifyBoxes, for tasks whose times changed after they were arranged. The expected
// boxes must really be shown, so callers have to scroll them into sight first.
void TestTasks::verifyShownBoxes(const TTaskItem* item, const QString& expected) const
{
    const QList<ExpectedBox> boxes = ParseBoxes(expected);
    for (const ExpectedBox& e : boxes) {
        TPointControl* box = boxIn(item, e.Col);
        QVERIFY2(box, qPrintable(QStringLiteral("no box in column %1").arg(e.Col)));
        QVERIFY(!box->isHidden());
        QCOMPARE(box->geometry(), expectedRect(e));
    }
    for (TPointControl* box : item->Points)
        if (std::none_of(boxes.begin(), boxes.end(), [box](const ExpectedBox& e) { return e.Col == box->Col; }))
            QVERIFY2(box->isHidden(), qPrintable(QStringLiteral("a box shown in column %1").arg(box->Col)));
}

// On the client area or parked off it.
QList<TPointControl*> TestTasks::plannerBoxes() const
{
    // Direct children are listed in child order, so comparing two such lists also notices a
    // changed order. A box waiting for deferred deletion is still a child and would be counted
    // until flushDeletes has run.
    return m_planner->viewport()->findChildren<TPointControl*>(Qt::FindDirectChildrenOnly)
           + m_planner->BoxesOffView()->findChildren<TPointControl*>(Qt::FindDirectChildrenOnly);
}

// The scroll bar counts from the first row below the fixed ones, so with one header row top row 30
// is the value 29. The limit is checked first because the bar would silently clamp a larger value.
void TestTasks::scrollTo(int topRow)
{
    QVERIFY(m_planner->MaxTopRow() >= topRow);
    m_planner->verticalScrollBar()->setValue(topRow - m_planner->FixedRows());
    QCOMPARE(m_planner->TopRow(), topRow);
}

// Objects released with deleteLater die only when an event loop gets to them, and the tests run
// straight on without one. Passing null sends the pending deletions of all objects in this thread.
void TestTasks::flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Samples one pixel in the middle of the bar, which covers x from 1 to 3 at half height, as
// boxPixels verifies. Grabbing paints the box afresh, so the answer does not depend on what is on
// screen.
bool TestTasks::showsBar(TPointControl* box) const
{
    const QImage image = box->grab().toImage();
    return image.pixelColor(2, image.height() / 2) == clActiveCaption(m_planner);
}

// With top row 30, a y of 400 falls into the 24th row from the top, header included, which is row
// 52 or 12:45. The tests that use this point leave that slot free.
QPoint TestTasks::emptyGridPoint() const
{
    // Friday, well below the morning rows that the tests fill.
    return QPoint(colLeft(6) + m_planner->ColWidths(6) / 2, 400);
}

// ---------------------------------------------------------------------------

void TestTasks::boxPlacement_data()
{
    // The two lists run in parallel: entry i of the boxes describes the task made from entry i of
    // the spans.
    QTest::addColumn<QStringList>("tasks");
    QTest::addColumn<QStringList>("boxes");

    // The first and second task do not touch each other, but the third overlaps both and ties them
    // into one group of three. Places are handed out from the first task to its partner, the
    // third, and from there to the second.
    QTest::newRow("chain of overlaps forms one group in order A, C, B")
        << QStringList{"Mon 8:00-Mon 9:00", "Mon 10:00-Mon 11:00", "Mon 8:30-Mon 10:30"}
        << QStringList{"Mon 0/3 8:00-9:00", "Mon 2/3 10:00-11:00", "Mon 1/3 8:30-10:30"};
    // Both tasks cover the 9:00 slot, row 37, because a finish includes its own slot. In the next
    // case the second task starts on row 38, so nothing is shared.
    QTest::newRow("finish equal to start shares the column")
        << QStringList{"Mon 8:00-Mon 9:00", "Mon 9:00-Mon 10:00"}
        << QStringList{"Mon 0/2 8:00-9:00", "Mon 1/2 9:00-10:00"};
    QTest::newRow("one slot apart keep the whole column")
        << QStringList{"Mon 8:00-Mon 9:00", "Mon 9:15-Mon 10:00"}
        << QStringList{"Mon 0/1 8:00-9:00", "Mon 0/1 9:15-10:00"};
    QTest::newRow("same hours on other days keep the whole column")
        << QStringList{"Mon 8:00-Mon 9:00", "Tue 8:00-Tue 9:00", "Fri 8:00-Fri 9:00"}
        << QStringList{"Mon 0/1 8:00-9:00", "Tue 0/1 8:00-9:00", "Fri 0/1 8:00-9:00"};
    // Both partners overlap the first task, and the one starting at 11:00 was added earlier, so it
    // gets place 1 although the other begins two hours before it.
    QTest::newRow("the seed's partners come in keep order, not by start")
        << QStringList{"Mon 8:00-Mon 12:00", "Mon 11:00-Mon 11:30", "Mon 9:00-Mon 9:30"}
        << QStringList{"Mon 0/3 8:00-12:00", "Mon 1/3 11:00-11:30", "Mon 2/3 9:00-9:30"};
    // The first task's partners are the second and the fourth, which take places 1 and 2. The
    // third overlaps just the second task and is reached through it, so it comes last with place
    // 3. Following each partner to its end first would give it place 2.
    QTest::newRow("group grows breadth first")
        << QStringList{"Mon 8:00-Mon 9:00", "Mon 8:30-Mon 10:00", "Mon 9:30-Mon 11:00", "Mon 8:45-Mon 9:00"}
        << QStringList{"Mon 0/4 8:00-9:00", "Mon 1/4 8:30-10:00", "Mon 3/4 9:30-11:00", "Mon 2/4 8:45-9:00"};
    // A task over several days fills the first day to its last slot, 23:45, and the days between
    // from 0:00 to 23:45.
    QTest::newRow("Monday to Wednesday gives three boxes")
        << QStringList{"Mon 8:00-Wed 9:00"}
        << QStringList{"Mon 0/1 8:00-23:45; Tue 0/1 0:00-23:45; Wed 0/1 0:00-9:00"};
    // The number of sharing boxes is counted per day: on Monday the long task is alone and keeps
    // the full width, on Tuesday it shares. The case after this one swaps the order of adding, and
    // with it the places on Tuesday.
    QTest::newRow("two-day task kept before a one-day task")
        << QStringList{"Mon 8:00-Tue 9:00", "Tue 8:30-Tue 10:00"}
        << QStringList{"Mon 0/1 8:00-23:45; Tue 0/2 0:00-9:00", "Tue 1/2 8:30-10:00"};
    QTest::newRow("one-day task kept before a two-day task")
        << QStringList{"Tue 8:30-Tue 10:00", "Mon 8:00-Tue 9:00"}
        << QStringList{"Tue 0/2 8:30-10:00", "Mon 0/1 8:00-23:45; Tue 1/2 0:00-9:00"};
}

void TestTasks::boxPlacement()
{
    QFETCH(QStringList, tasks);
    QFETCH(QStringList, boxes);

    for (const QString& span : tasks)
        addTask(span);
    QCOMPARE(m_planner->Items().Count(), static_cast<int>(tasks.size()));

    int boxCount = 0;
    for (int i = 0; i < tasks.size(); ++i) {
        verifyBoxes(item(i), boxes[i]);
        // A failed check inside verifyBoxes has returned from that helper alone, so the loop has
        // to stop here. The message names the task, which the helper does not know.
        if (QTest::currentTestFailed()) {
            qInfo("in the boxes of task %d, %s", i, qPrintable(tasks[i]));
            return;
        }
        boxCount += static_cast<int>(item(i)->Points.size());
    }
    // Compares the total over all tasks, shown or parked, so a box that belongs to no task would
    // be noticed as well.
    QCOMPARE(plannerBoxes().size(), boxCount);

    // Arranging again re-places the same boxes.
    const QList<TPointControl*> before = plannerBoxes();
    m_planner->Items().Arrange();
    QCOMPARE(plannerBoxes(), before);
    for (int i = 0; i < tasks.size(); ++i) {
        verifyBoxes(item(i), boxes[i]);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestTasks::scrolledBoxPassesUnderTheHeader_data()
{
    QTest::addColumn<int>("topRow");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("shown");

    // The task covers rows 33 (8:00) to 41 (10:00); the client area is 28
    // rows and a bit high, the header one row.
    QTest::newRow("start below the client area") << 1 << Pitch * 33 << false;
    // The top is 17 * 29 = 493, just inside the client area, so a strip a few pixels high is
    // enough to keep the box shown.
    QTest::newRow("start in the last partly shown row") << 5 << Pitch * 29 << true;
    QTest::newRow("start below the top row") << 30 << Pitch * 4 << true;
    QTest::newRow("start on the top row") << 33 << Pitch << true;
    QTest::newRow("top row inside the task") << 36 << -Pitch * 2 << true;
    // The nine rows are 153 pixels high. From -119 the box still reaches down to 34, one row below
    // the header. At top row 42 it would start at -136 and end at 17, exactly at the header's
    // lower edge, so nothing of it could be seen.
    QTest::newRow("finish on the top row") << 41 << -Pitch * 7 << true;
    QTest::newRow("finish just above the top row") << 42 << -Pitch * 8 << false;
    QTest::newRow("finish far above the top row") << 50 << -Pitch * 16 << false;
}

void TestTasks::scrolledBoxPassesUnderTheHeader()
{
    QFETCH(int, topRow);
    QFETCH(int, top);
    QFETCH(bool, shown);

    TTaskItem* task = addTask("Tue 8:00-Tue 10:00");
    TPointControl* box = boxIn(task, 3);
    QVERIFY(box);
    // Scrolling may change just the vertical position, so the left edge and width from before
    // serve as the expectation afterwards.
    const QRect unscrolled = box->geometry();

    scrollTo(topRow);
    QCOMPARE(task->Points.size(), size_t(1));
    QCOMPARE(boxIn(task, 3), box);
    QCOMPARE(box->geometry(), QRect(unscrolled.x(), top, unscrolled.width(), Pitch * 9));
    QCOMPARE(box->isVisible(), shown);
}

void TestTasks::scrollOnlyMovesABoxUnderTheHeader()
{
    // Scrolled by one row at a time through a task, the box keeps its size,
    // so a scroll step moves its pixels instead of painting it anew, and the
    // header row stays over it.
    const QRect header(0, 0, m_planner->viewport()->width(), Pitch - 1);
    scrollTo(36);
    // Reference picture of the header without a task, taken at the same top row that is used for
    // the comparison at the end. The height leaves out the grid line below the header.
    const QImage bare = m_planner->viewport()->grab(header).toImage();
    scrollTo(30);
    TTaskItem* task = addTask("Tue 8:00-Tue 10:00");
    TPointControl* box = boxIn(task, 3);
    QVERIFY(box && box->isVisible());
    int resizes = 0;
    ResizeCounter counter(box, resizes);
    for (int topRow = 31; topRow <= 41; ++topRow) {
        scrollTo(topRow);
        QCOMPARE(box->y(), Pitch * (33 - topRow + 1));
        QVERIFY(box->isVisible());
    }
    QCOMPARE(resizes, 0);
    scrollTo(36);
    // At top row 36 the box starts at -34 and runs down to 119, so it lies right behind the
    // header. If it were stacked above the header, the picture would differ from the bare one.
    QCOMPARE(m_planner->viewport()->grab(header).toImage(), bare);
}

void TestTasks::boxFarOutOfSightLeavesTheClientArea_data()
{
    QTest::addColumn<QString>("span");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("topRow");
    QTest::addColumn<bool>("onClientArea");

    // The client area is 28 rows and a bit high, the header one row.
    QTest::newRow("in sight") << "Tue 20:00-Tue 21:00" << 81 << 60 << true;
    QTest::newRow("less than a client height below") << "Tue 20:00-Tue 21:00" << 81 << 30 << true;
    QTest::newRow("more than a client height below") << "Tue 20:00-Tue 21:00" << 81 << 1 << false;
    QTest::newRow("less than a client height above") << "Tue 8:00-Tue 10:00" << 33 << 60 << true;
    // Row 5 under top row 60 puts the box at -918. It is five rows or 85 pixels high, so its end
    // at -833 is more than a client height above the view.
    QTest::newRow("more than a client height above") << "Tue 1:00-Tue 2:00" << 5 << 60 << false;
}

void TestTasks::boxFarOutOfSightLeavesTheClientArea()
{
    QFETCH(QString, span);
    QFETCH(int, firstRow);
    QFETCH(int, topRow);
    QFETCH(bool, onClientArea);

    // Made in sight, then scrolled away.
    const int shownTop = std::min(firstRow, m_planner->MaxTopRow());
    scrollTo(shownTop);
    TTaskItem* task = addTask(span);
    TPointControl* box = boxIn(task, 3);
    QVERIFY(box && box->isVisible());
    scrollTo(topRow);
    QCOMPARE(box->parentWidget() == m_planner->viewport(), onClientArea);
    QCOMPARE(box->y(), Pitch * (firstRow - topRow + 1));

    // Brought back into sight, it stands on the client area, under the
    // header row.
    scrollTo(shownTop);
    QCOMPARE(boxIn(task, 3), box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->parentWidget(), m_planner->viewport());
    QCOMPARE(box->y(), Pitch * (firstRow - shownTop + 1));
    // Later siblings are painted above earlier ones. A box that returns to the viewport must
    // therefore be put before the header widget in the child list, or it would cover the header.
    const QObjectList children = m_planner->viewport()->children();
    QVERIFY(children.indexOf(box) < children.indexOf(m_planner->FixedRowsArea()));
}

void TestTasks::boxBelowShowsWhenThePlannerGrows()
{
    // Row 33 (8:00) lies below a client area of 28 rows and a bit.
    TTaskItem* task = addTask("Tue 8:00-Tue 10:00");
    TPointControl* box = boxIn(task, 3);
    QVERIFY(box && box->isHidden());
    const QRect below = box->geometry();

    // Row 33 starts at 17 * 33 = 561, outside a planner 500 high but inside one of 800. The box
    // already has this place while hidden, so growing merely shows it.
    m_planner->resize(m_planner->width(), 800);
    QCOMPARE(boxIn(task, 3), box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->geometry(), below);

    m_planner->resize(m_planner->width(), 500);
    QVERIFY(box->isHidden());
}

void TestTasks::steppingAwayAndBack_data()
{
    QTest::addColumn<TPlannerType>("type");
    QTest::addColumn<bool>("nextFirst");
    QTest::addColumn<int>("boxesAway");

    // Monday's tasks: one within the day and one that runs into Tuesday.
    QTest::newRow("weekly, next then back") << ptWeekly << true << 0;
    QTest::newRow("weekly, back then next") << ptWeekly << false << 0;
    QTest::newRow("daily, next then back") << ptDaily << true << 1;
    QTest::newRow("daily, back then next") << ptDaily << false << 0;
}

void TestTasks::steppingAwayAndBack()
{
    QFETCH(TPlannerType, type);
    QFETCH(bool, nextFirst);
    QFETCH(int, boxesAway);

    addTask("Mon 8:00-Mon 9:00");
    addTask("Mon 8:00-Tue 9:00");
    if (type == ptDaily) {
        m_planner->SetPlannerType(ptDaily);
        QCOMPARE(m_planner->ViewDate(), Monday());
    }
    scrollTo(30);
    QVERIFY(!item(1)->Points.empty());
    QTest::mouseClick(item(1)->Points.front(), Qt::LeftButton);
    QCOMPARE(m_planner->SelectedItem, item(1));
    m_events.clear();

    // Guarded pointers show later whether the old boxes were really deleted, since they turn null
    // when that happens.
    QList<QPointer<TPointControl>> oldBoxes;
    QList<QList<QPair<int, QRect>>> places;
    for (int i = 0; i < 2; ++i) {
        QList<QPair<int, QRect>> taskPlaces;
        for (TPointControl* box : item(i)->Points) {
            oldBoxes.append(box);
            taskPlaces.append({box->Col, box->geometry()});
        }
        places.append(taskPlaces);
    }
    // The weekly view has one box for the first task and two for the second; the daily view shows
    // Monday alone and therefore one for each.
    QCOMPARE(oldBoxes.size(), type == ptDaily ? 2 : 3);
    const TTaskObject* first = item(0)->Task.get();
    const TTaskObject* second = item(1)->Task.get();

    QToolButton* away = nextFirst ? m_planner->NextButton() : m_planner->PrevButton();
    QToolButton* back = nextFirst ? m_planner->PrevButton() : m_planner->NextButton();
    QVERIFY(away && back);

    QTest::mouseClick(away, Qt::LeftButton);
    flushDeletes();
    const double step = type == ptDaily ? 1.0 : 7.0;
    QCOMPARE(m_planner->ViewDate(), Monday() + (nextFirst ? step : -step));
    for (const QPointer<TPointControl>& box : oldBoxes)
        QVERIFY(box.isNull());
    QCOMPARE(m_planner->Items().Count(), 2);
    QCOMPARE(m_live.size(), size_t(2));
    QCOMPARE(plannerBoxes().size(), boxesAway);
    QCOMPARE(item(0)->Points.size(), size_t(0));
    QCOMPARE(item(1)->Points.size(), size_t(boxesAway));
    // Stepping away takes the boxes but not the selection, and it is not reported as an unselect.
    QCOMPARE(m_planner->SelectedItem, item(1));
    QVERIFY(m_events.isEmpty());

    QTest::mouseClick(back, Qt::LeftButton);
    flushDeletes();
    QCOMPARE(m_planner->ViewDate(), Monday());
    QCOMPARE(item(0)->Task.get(), first);
    QCOMPARE(item(1)->Task.get(), second);
    for (int i = 0; i < 2; ++i) {
        QList<QPair<int, QRect>> taskPlaces;
        for (TPointControl* box : item(i)->Points) {
            QVERIFY(!box->isHidden());
            taskPlaces.append({box->Col, box->geometry()});
        }
        // The new boxes must match in column, order and exact pixels, which also requires that the
        // view is still scrolled to the same top row.
        QCOMPARE(taskPlaces, places[i]);
    }
    // The selection outlives the boxes, so the new ones carry the bar.
    QCOMPARE(m_planner->SelectedItem, item(1));
    for (TPointControl* box : item(1)->Points)
        QVERIFY(showsBar(box));
    for (TPointControl* box : item(0)->Points)
        QVERIFY(!showsBar(box));
}

void TestTasks::newTaskTakesSelectedCells_data()
{
    QTest::addColumn<QString>("span");
    QTest::addColumn<QString>("boxes");

    // Start and finish may be the same slot. Because the finish slot is covered, this still gives
    // a box one row high and not an empty one.
    QTest::newRow("one slot") << "Wed 9:15-Wed 9:15" << "Wed 0/1 9:15-9:15";
    QTest::newRow("block over three days") << "Mon 8:00-Wed 9:00"
                                           << "Mon 0/1 8:00-23:45; Tue 0/1 0:00-23:45; Wed 0/1 0:00-9:00";
    QTest::newRow("first slots of the day") << "Tue 0:00-Tue 0:15" << "Tue 0/1 0:00-0:15";
    QTest::newRow("last slot of the day") << "Fri 23:45-Fri 23:45" << "Fri 0/1 23:45-23:45";
}

void TestTasks::newTaskTakesSelectedCells()
{
    QFETCH(QString, span);
    QFETCH(QString, boxes);

    addTask("Thu 8:00-Thu 9:00");
    Slot start, finish;
    ParseSpan(span, start, finish);
    m_planner->SetSelection(TGridRect{start.Col(), start.Row(), finish.Col(), finish.Row()});

    // The point stays the same for all spans while the expected times differ, so the new task has
    // to follow the selected cells and not the place where the menu was opened.
    OpenContextMenu(m_planner->viewport(), QPoint(100, 100));
    ChooseFromMenu(m_planner->PopupMenu(), QStringLiteral("New task..."));
    flushDeletes();

    QCOMPARE(m_planner->Items().Count(), 2);
    Task* task = taskOf(item(1));
    QCOMPARE(task->Start, start.When());
    QCOMPARE(task->Finish, finish.When());
    // The times must be in the task before Insert is called, since an application would show them
    // in its dialog at that point.
    QCOMPARE(task->StartAtInsert, start.When());
    QCOMPARE(task->FinishAtInsert, finish.When());
    verifyBoxes(item(1), boxes);
    if (QTest::currentTestFailed())
        return;
    verifyBoxes(item(0), "Thu 0/1 8:00-9:00");
    if (QTest::currentTestFailed())
        return;
    // Adding a task neither selects it nor produces an event.
    QCOMPARE(m_planner->SelectedItem, nullptr);
    QVERIFY(m_events.isEmpty());
}

void TestTasks::newTaskAddsNothing_data()
{
    QTest::addColumn<CreateMode>("mode");
    QTest::addColumn<QStringList>("messages");

    // A refusal or a missing task is a normal outcome and stays silent, whereas an exception and a
    // missing handler must each reach the user as one message.
    QTest::newRow("Insert refuses") << CreateMode::InsertRefuses << QStringList();
    QTest::newRow("Insert throws") << CreateMode::InsertThrows << QStringList{"Task dialog failed"};
    QTest::newRow("handler gives no task") << CreateMode::NoTask << QStringList();
    QTest::newRow("no handler") << CreateMode::NoHandler
                                << QStringList{"The event \"OnCreateTask\" is not determined"};
}

void TestTasks::newTaskAddsNothing()
{
    QFETCH(CreateMode, mode);
    QFETCH(QStringList, messages);

    TTaskItem* kept = addTask("Mon 8:00-Mon 9:00");
    scrollTo(30);
    TPointControl* box = boxIn(kept, 2);
    QVERIFY(box);
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(m_planner->SelectedItem, kept);
    const QRect place = box->geometry();
    m_events.clear();

    m_createMode = mode;
    if (mode == CreateMode::NoHandler)
        m_planner->OnCreateTask = nullptr;
    // A kept task here would have to share Monday with the first one.
    m_planner->SetSelection(TGridRect{2, Slot{0, 8, 30}.Row(), 2, Slot{0, 9, 30}.Row()});

    MessageRecorder recorder;
    OpenContextMenu(m_planner->viewport(), emptyGridPoint());
    ChooseFromMenu(m_planner->PopupMenu(), QStringLiteral("New task..."));
    flushDeletes();

    QCOMPARE(recorder.Texts(), messages);
    QCOMPARE(m_planner->Items().Count(), 1);
    QCOMPARE(item(0), kept);
    // Just the first task may be alive: an object that was created and then refused, or that threw
    // in Insert, must have been freed.
    QCOMPARE(m_live.size(), size_t(1));
    QCOMPARE(plannerBoxes(), QList<TPointControl*>{box});
    QCOMPARE(kept->Points.size(), size_t(1));
    QCOMPARE(kept->Points.front(), box);
    QCOMPARE(box->geometry(), place);
    QCOMPARE(m_planner->SelectedItem, kept);
    QVERIFY(m_events.isEmpty());

    // The failed attempt leaves the menu and the planner usable.
    m_createMode = CreateMode::Keep;
    m_planner->OnCreateTask = [this](QObject*) { return createTask(); };
    recorder.Clear();
    OpenContextMenu(m_planner->viewport(), emptyGridPoint());
    ChooseFromMenu(m_planner->PopupMenu(), QStringLiteral("New task..."));
    QVERIFY(recorder.Texts().isEmpty());
    QCOMPARE(m_planner->Items().Count(), 2);
    // The selection from the failed attempt is still in place, so the second try creates a task
    // from those very cells.
    verifyBoxes(item(1), "Mon 1/2 8:30-9:30");
}

void TestTasks::boxPressSelects_data()
{
    QTest::addColumn<Qt::MouseButton>("button");

    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestTasks::boxPixels_data()
{
    QTest::addColumn<bool>("selected");
    QTest::newRow("not selected") << false;
    QTest::newRow("selected") << true;
}

void TestTasks::boxPixels()
{
    QFETCH(bool, selected);

    TTaskItem* task = addTask("Mon 1:00-Mon 3:00");
    TPointControl* box = boxIn(task, 2);
    QVERIFY(box && box->isVisible());
    if (selected)
        QTest::mouseClick(box, Qt::LeftButton);
    const QImage image = box->grab().toImage();
    // The colours come from the box's own palette, so the test holds under any style or theme in
    // which they differ.
    const QColor border = box->palette().color(QPalette::WindowText);
    const QColor background = box->palette().color(box->backgroundRole());
    const int w = image.width(), h = image.height();
    QCOMPARE(image.size(), box->size());
    // A one-pixel border all round, the background just inside it.
    for (const QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1),
                           QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)})
        QCOMPARE(image.pixelColor(p), border);
    // The point (4, 1) lies one pixel right of where the bar ends, so a bar that is too wide near
    // the top would be caught there.
    for (const QPoint p : {QPoint(w - 2, 1), QPoint(w - 2, h - 2), QPoint(w / 2, 1), QPoint(4, 1)})
        QCOMPARE(image.pixelColor(p), background);
    // The bar of the selected task: three pixels wide along the left border.
    for (int x = 1; x <= 3; ++x)
        QCOMPARE(image.pixelColor(x, h / 2), selected ? clActiveCaption(m_planner) : background);
}

void TestTasks::boxPressSelects()
{
    QFETCH(Qt::MouseButton, button);

    TTaskItem* a = addTask("Mon 8:00-Wed 9:00");
    TTaskItem* b = addTask("Thu 8:00-Thu 9:00");
    scrollTo(30);
    QCOMPARE(a->Points.size(), size_t(3));
    QVERIFY(boxIn(a, 3) && boxIn(b, 5));

    // Presses the middle one of three boxes; all three must then show the bar, because the
    // selection belongs to the task and not to a box.
    QTest::mousePress(boxIn(a, 3), button);
    QTest::mouseRelease(boxIn(a, 3), button);
    QCOMPARE(m_events, (QList<TaskEvent>{{"select", a->Task.get(), true, true}}));
    QCOMPARE(m_planner->SelectedItem, a);
    for (TPointControl* box : a->Points)
        QVERIFY(showsBar(box));
    QVERIFY(!showsBar(boxIn(b, 5)));

    m_events.clear();
    QTest::mousePress(boxIn(b, 5), button);
    QTest::mouseRelease(boxIn(b, 5), button);
    // Going from one task straight to another reports the new selection alone, without an unselect
    // for the old one. The selection must already hold the new task when the handler runs.
    QCOMPARE(m_events, (QList<TaskEvent>{{"select", b->Task.get(), true, true}}));
    QCOMPARE(m_planner->SelectedItem, b);
    for (TPointControl* box : a->Points)
        QVERIFY(!showsBar(box));
    QVERIFY(showsBar(boxIn(b, 5)));

    // Pressing the selected task again reports it again.
    m_events.clear();
    QTest::mousePress(boxIn(b, 5), button);
    QTest::mouseRelease(boxIn(b, 5), button);
    QCOMPARE(m_events, (QList<TaskEvent>{{"select", b->Task.get(), true, true}}));
    QCOMPARE(m_planner->SelectedItem, b);
}

void TestTasks::gridPressUnselectsOnce_data()
{
    QTest::addColumn<Qt::MouseButton>("button");

    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestTasks::gridPressUnselectsOnce()
{
    QFETCH(Qt::MouseButton, button);

    TTaskItem* a = addTask("Mon 8:00-Wed 9:00");
    addTask("Thu 8:00-Thu 9:00");
    scrollTo(30);
    QVERIFY(boxIn(a, 2));
    QTest::mouseClick(boxIn(a, 2), Qt::LeftButton);
    QCOMPARE(m_planner->SelectedItem, a);
    m_events.clear();

    QTest::mousePress(m_planner->viewport(), button, {}, emptyGridPoint());
    QTest::mouseRelease(m_planner->viewport(), button, {}, emptyGridPoint());
    // The unselect is reported while the planner still holds the task as selected, so a handler
    // can look at both; the selection is cleared after that.
    QCOMPARE(m_events, (QList<TaskEvent>{{"unselect", a->Task.get(), true, true}}));
    QCOMPARE(m_planner->SelectedItem, nullptr);
    for (TPointControl* box : a->Points)
        QVERIFY(!showsBar(box));

    // With nothing selected any more, a second press on the grid must stay silent.
    m_events.clear();
    QTest::mousePress(m_planner->viewport(), button, {}, emptyGridPoint());
    QTest::mouseRelease(m_planner->viewport(), button, {}, emptyGridPoint());
    QVERIFY(m_events.isEmpty());
    QCOMPARE(m_planner->SelectedItem, nullptr);
    QCOMPARE(m_planner->Items().Count(), 2);
}

void TestTasks::rightPressSelectsBeforeMenuOpens()
{
    TTaskItem* a = addTask("Mon 8:00-Mon 9:00");
    TTaskItem* b = addTask("Tue 8:00-Tue 9:00");
    scrollTo(30);
    QVERIFY(boxIn(a, 2) && boxIn(b, 3));
    QTest::mouseClick(boxIn(a, 2), Qt::LeftButton);
    m_events.clear();

    TPointControl* box = boxIn(b, 3);
    // The starting values null and -1 cannot come from a correct run, so a menu that never
    // announced itself fails the comparisons below.
    TTaskItem* selectedWhenShown = nullptr;
    int eventsWhenShown = -1;
    // Captures the state at the moment the menu is about to open. An application may adapt its
    // menu to the selected task, so the selection has to be complete by then.
    connect(box->PopupMenu(), &QMenu::aboutToShow, this, [&] {
        selectedWhenShown = m_planner->SelectedItem;
        eventsWhenShown = static_cast<int>(m_events.size());
    });

    // Through the window, so that Qt itself orders the press and the context
    // menu request as it does for a user's click.
    const QPoint pos = box->mapTo(m_window, QPoint(box->width() / 2, box->height() / 2));
    QTest::mousePress(m_window->windowHandle(), Qt::RightButton, {}, pos);
    QTest::mouseRelease(m_window->windowHandle(), Qt::RightButton, {}, pos);

    QVERIFY(box->PopupMenu()->isVisible());
    QCOMPARE(selectedWhenShown, b);
    QCOMPARE(eventsWhenShown, 1);
    QCOMPARE(m_events, (QList<TaskEvent>{{"select", b->Task.get(), true, true}}));
    box->PopupMenu()->hide();
}

void TestTasks::menuEntriesAfterRepeatedOpening_data()
{
    QTest::addColumn<bool>("onBox");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<int>>("tags");

    // The tags are the data values of the menu actions. A separator has none, and an empty
    // QVariant converts to 0.
    QTest::newRow("grid") << false << QStringList{"New task..."} << QList<int>{1};
    QTest::newRow("task box") << true << QStringList{"Update...", "", "Delete"} << QList<int>{2, 0, 3};
}

void TestTasks::menuEntriesAfterRepeatedOpening()
{
    QFETCH(bool, onBox);
    QFETCH(QStringList, captions);
    QFETCH(QList<int>, tags);

    TTaskItem* task = addTask("Mon 8:00-Mon 9:00");
    scrollTo(30);
    QVERIFY(boxIn(task, 2));
    QWidget* target = onBox ? static_cast<QWidget*>(boxIn(task, 2)) : m_planner->viewport();
    QMenu* menu = onBox ? boxIn(task, 2)->PopupMenu() : m_planner->PopupMenu();
    QVERIFY(menu);
    const QPoint pos = onBox ? QPoint(5, 5) : emptyGridPoint();

    // Opens the same menu three times, so entries that were appended anew at each opening would
    // show up as duplicates from the second round on.
    for (int round = 0; round < 3; ++round) {
        OpenContextMenu(target, pos);
        QVERIFY(menu->isVisible());
        const QList<QAction*> actions = menu->actions();
        QStringList shownCaptions;
        QList<int> shownTags;
        for (QAction* action : actions) {
            shownCaptions.append(action->text());
            shownTags.append(action->data().toInt());
            QCOMPARE(action->isSeparator(), action->text().isEmpty());
        }
        QCOMPARE(shownCaptions, captions);
        QCOMPARE(shownTags, tags);
        menu->hide();
    }
    QCOMPARE(m_planner->Items().Count(), 1);
}

void TestTasks::selectingATaskClearsTheSlotSelection_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("left press on its box") << "left press";
    QTest::newRow("right press on its box") << "right press";
    QTest::newRow("Tab") << "tab";
    QTest::newRow("dragged two rows down") << "drag";
}

void TestTasks::selectingATaskClearsTheSlotSelection()
{
    QFETCH(QString, how);

    // An unusual colour, so that a highlighted slot cannot be mistaken for a grid line, a box or
    // the normal background.
    const QColor highlight(200, 30, 90);
    QPalette palette = m_planner->palette();
    palette.setColor(QPalette::Highlight, highlight);
    m_planner->setPalette(palette);
    TTaskItem* task = addTask("Tue 2:00-Tue 2:30");
    // Slots selected all round the task's box.
    const TGridRect chosen{Slot{0, 1, 0}.Col(), Slot{0, 1, 0}.Row(), Slot{2, 4, 0}.Col(), Slot{2, 4, 0}.Row()};
    m_planner->SetSelection(chosen);
    m_planner->setFocus();
    TPointControl* box = boxIn(task, 3);
    QVERIFY(box);
    const QPoint press(10, 8);
    if (how == u"left press" || how == u"right press") {
        const Qt::MouseButton button = how == u"left press" ? Qt::LeftButton : Qt::RightButton;
        QTest::mousePress(box, button, {}, press);
        QTest::mouseRelease(box, button, {}, press);
    } else if (how == u"tab") {
        QTest::keyClick(m_planner, Qt::Key_Tab);
    } else {
        // Aims at the 2:30 row, two rows or 34 pixels below the box's start. The same offset
        // inside the cell is used as for the press, and the point is converted to the box's own
        // coordinates because the events go to the box.
        const QRect target = m_planner->CellRect(Slot{1, 2, 30}.Col(), Slot{1, 2, 30}.Row());
        const QPoint to = box->mapFrom(m_planner->viewport(), target.topLeft() + press);
        QTest::mousePress(box, Qt::LeftButton, {}, press);
        QTest::mouseMove(box, to);
        QTest::mouseRelease(box, Qt::LeftButton, {}, to);
        QCOMPARE(task->Task->Start, (Slot{1, 2, 30}.When()));
    }
    QCOMPARE(m_planner->SelectedItem, task);
    // The selection cannot be empty, so a cleared one is a single cell. Whether that cell is
    // painted is checked separately below.
    const TGridRect selection = m_planner->Selection();
    QVERIFY(selection.Left == selection.Right && selection.Top == selection.Bottom);

    // No slot shows as selected, around the box or under it.
    const QImage shown = m_planner->viewport()->grab().toImage();
    const QList<TPointControl*> boxes = plannerBoxes();
    for (int col = chosen.Left; col <= chosen.Right; ++col) {
        for (int row = chosen.Top; row <= chosen.Bottom; ++row) {
            // Probes two pixels inside the cell to keep off the grid lines. Cells whose probe lies
            // under a visible box are skipped, since the box's own colour would be read there.
            const QPoint inside = m_planner->CellRect(col, row).topLeft() + QPoint(2, 2);
            if (std::any_of(boxes.begin(), boxes.end(),
                            [inside](const TPointControl* b) { return b->isVisible() && b->geometry().contains(inside); }))
                continue;
            QVERIFY2(shown.pixelColor(inside) != highlight, qPrintable(QStringLiteral("cell %1, %2").arg(col).arg(row)));
        }
    }

    // A press on the chosen selects them again.
    const QPoint empty = emptyGridPoint();
    QTest::mouseClick(m_planner->viewport(), Qt::LeftButton, {}, empty);
    QVERIFY(!m_planner->SelectedItem);
    QCOMPARE(m_planner->viewport()->grab().toImage().pixelColor(empty), highlight);
}

void TestTasks::updateRebuildsBoxes_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("newSpan");
    QTest::addColumn<QString>("movedBoxes");
    QTest::addColumn<QString>("otherBoxes");

    // The task starts as Monday 2:00-3:00 beside another Monday task.
    QTest::newRow("moved to other days")
        << true << "Wed 2:00-Thu 3:00" << "Wed 0/1 2:00-23:45; Thu 0/1 0:00-3:00" << "Mon 0/1 2:30-3:30";
    QTest::newRow("moved later the same day")
        << true << "Mon 13:00-Mon 14:00" << "Mon 0/1 13:00-14:00" << "Mon 0/1 2:30-3:30";
    // An accepted update replaces the task's boxes even when the times are the same, so the old
    // box is expected to be gone while the places stay as they were.
    QTest::newRow("unchanged but accepted")
        << true << "" << "Mon 0/2 2:00-3:00" << "Mon 1/2 2:30-3:30";
    QTest::newRow("refused") << false << "" << "Mon 0/2 2:00-3:00" << "Mon 1/2 2:30-3:30";
}

void TestTasks::updateRebuildsBoxes()
{
    QFETCH(bool, accept);
    QFETCH(QString, newSpan);
    QFETCH(QString, movedBoxes);
    QFETCH(QString, otherBoxes);

    TTaskItem* moved = addTask("Mon 2:00-Mon 3:00");
    TTaskItem* other = addTask("Mon 2:30-Mon 3:30");
    Task* task = taskOf(moved);
    task->UpdateResult = accept;
    if (!newSpan.isEmpty()) {
        // The span is copied into the function, which runs later, when the menu entry is triggered
        // and the planner calls Update.
        task->OnUpdate = [newSpan](Task& t) {
            Slot start, finish;
            ParseSpan(newSpan, start, finish);
            t.Start = start.When();
            t.Finish = finish.When();
        };
    }
    const QPointer<TPointControl> oldBox = boxIn(moved, 2);
    const QPointer<TPointControl> otherBox = boxIn(other, 2);
    QVERIFY(oldBox && otherBox);

    // Imitates a right click step by step: the press selects the task, then the menu opens, then
    // the button is released.
    QTest::mousePress(oldBox, Qt::RightButton, {}, QPoint(5, 5));
    OpenContextMenu(oldBox, QPoint(5, 5));
    QTest::mouseRelease(oldBox, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(m_planner->SelectedItem, moved);
    QMenu* menu = oldBox->PopupMenu();
    QAction* update = FindAction(menu, QStringLiteral("Update..."));
    QVERIFY(update);
    menu->hide();
    update->trigger();
    flushDeletes();

    // Boxes are rebuilt for the updated task alone. The neighbour keeps its box object in either
    // case and at most gets a new place and width.
    QCOMPARE(oldBox.isNull(), accept);
    QVERIFY(!otherBox.isNull());
    verifyBoxes(moved, movedBoxes);
    if (QTest::currentTestFailed())
        return;
    verifyBoxes(other, otherBoxes);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(plannerBoxes().size(), static_cast<qsizetype>(moved->Points.size() + other->Points.size()));
    QCOMPARE(m_planner->Items().Count(), 2);
    // An updated task keeps its position in the list, and with it its turn when places in a shared
    // column are handed out.
    QCOMPARE(item(0), moved);
    QCOMPARE(m_planner->SelectedItem, moved);
    for (TPointControl* box : moved->Points)
        QVERIFY(showsBar(box));
    // The press selects; an accepted update hands the task with its new
    // details to the selection's handler again.
    QList<TaskEvent> expected{{"select", task, true, true}};
    if (accept)
        expected.append({"select", task, true, true});
    QCOMPARE(m_events, expected);
}

void TestTasks::deleteRemovesOnlyThatTask_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("agree");
    QTest::addColumn<QList<int>>("remainingIds");
    QTest::addColumn<QStringList>("remainingBoxes");

    // Tasks 1 and 2 share Monday; task 3 spans Tuesday and Wednesday.
    QTest::newRow("first") << 0 << true << QList<int>{2, 3}
                           << QStringList{"Mon 0/1 2:30-3:30", "Tue 0/1 2:00-23:45; Wed 0/1 0:00-3:00"};
    QTest::newRow("middle") << 1 << true << QList<int>{1, 3}
                            << QStringList{"Mon 0/1 2:00-3:00", "Tue 0/1 2:00-23:45; Wed 0/1 0:00-3:00"};
    QTest::newRow("last, from its second box") << 2 << true << QList<int>{1, 2}
                                               << QStringList{"Mon 0/2 2:00-3:00", "Mon 1/2 2:30-3:30"};
    QTest::newRow("refused") << 0 << false << QList<int>{1, 2, 3}
                             << QStringList{"Mon 0/2 2:00-3:00", "Mon 1/2 2:30-3:30",
                                            "Tue 0/1 2:00-23:45; Wed 0/1 0:00-3:00"};
}

void TestTasks::deleteRemovesOnlyThatTask()
{
    QFETCH(int, index);
    QFETCH(bool, agree);
    QFETCH(QList<int>, remainingIds);
    QFETCH(QStringList, remainingBoxes);

    addTask("Mon 2:00-Mon 3:00");
    addTask("Mon 2:30-Mon 3:30");
    addTask("Tue 2:00-Wed 3:00");
    TTaskItem* doomed = item(index);
    Task* task = taskOf(doomed);
    task->DeleteResult = agree;
    QList<QPointer<TPointControl>> doomedBoxes;
    for (TPointControl* box : doomed->Points)
        doomedBoxes.append(box);

    QVERIFY(!doomed->Points.empty());
    // Uses the last box, which for the third task is the one on Wednesday, to show that a task can
    // be deleted from any of its days and loses the boxes on all of them.
    TPointControl* box = doomed->Points.back();
    QTest::mousePress(box, Qt::RightButton, {}, QPoint(5, 5));
    OpenContextMenu(box, QPoint(5, 5));
    QTest::mouseRelease(box, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(m_planner->SelectedItem, doomed);
    QMenu* menu = box->PopupMenu();
    QAction* remove = FindAction(menu, QStringLiteral("Delete"));
    QVERIFY(remove);
    menu->hide();
    m_events.clear();
    remove->trigger();
    flushDeletes();

    if (agree) {
        // The handler must get the task while it is still alive and selected; the object is freed
        // afterwards. From here on the pointer serves only as an address to compare.
        QCOMPARE(m_events, (QList<TaskEvent>{{"unselect", task, true, true}}));
        QCOMPARE(m_live.count(task), size_t(0));
        QCOMPARE(m_planner->SelectedItem, nullptr);
        for (const QPointer<TPointControl>& b : doomedBoxes)
            QVERIFY(b.isNull());
    } else {
        QVERIFY(m_events.isEmpty());
        QCOMPARE(m_planner->SelectedItem, doomed);
        for (const QPointer<TPointControl>& b : doomedBoxes)
            QVERIFY(!b.isNull());
    }

    QList<int> ids;
    int boxCount = 0;
    for (int i = 0; i < m_planner->Items().Count(); ++i) {
        ids.append(item(i)->Task->ID);
        // If too many tasks remain, value() returns an empty text, which stands for no boxes, so
        // the check fails cleanly instead of reading past the list.
        verifyBoxes(item(i), remainingBoxes.value(i));
        if (QTest::currentTestFailed()) {
            qInfo("in the boxes of remaining task %d", i);
            return;
        }
        boxCount += static_cast<int>(item(i)->Points.size());
    }
    QCOMPARE(ids, remainingIds);
    QCOMPARE(m_live.size(), static_cast<size_t>(remainingIds.size()));
    QCOMPARE(plannerBoxes().size(), boxCount);
}

void TestTasks::destroyingWithSelectedTask_data()
{
    QTest::addColumn<bool>("byOwner");

    QTest::newRow("freed by its owner") << true;
    QTest::newRow("freed by itself") << false;
}

void TestTasks::destroyingWithSelectedTask()
{
    QFETCH(bool, byOwner);

    addTask("Mon 8:00-Mon 9:00");
    TTaskItem* selected = addTask("Tue 8:00-Wed 9:00");
    scrollTo(30);
    QVERIFY(boxIn(selected, 4));
    QTest::mouseClick(boxIn(selected, 4), Qt::LeftButton);
    QCOMPARE(m_planner->SelectedItem, selected);
    const TTaskObject* task = selected->Task.get();
    QList<QPointer<TPointControl>> boxes;
    // Collects the boxes of both tasks: one for Monday and two for the selected task.
    for (TPointControl* box : plannerBoxes())
        boxes.append(box);
    QCOMPARE(boxes.size(), 3);
    m_events.clear();

    if (byOwner) {
        delete m_window;
    } else {
        delete m_planner;
    }
    flushDeletes();

    QVERIFY(m_planner.isNull());
    // The two ways differ on purpose: a planner that goes down with its owner must stay silent,
    // while one that is deleted directly still reports the unselect, with the task alive and
    // selected.
    if (byOwner)
        QVERIFY(m_events.isEmpty());
    else
        QCOMPARE(m_events, (QList<TaskEvent>{{"unselect", task, true, true}}));
    QVERIFY(m_live.empty());
    for (const QPointer<TPointControl>& box : boxes)
        QVERIFY(box.isNull());
}

// ---------------------------------------------------------------------------

void TestTasks::timesChangedByTheApplication_data()
{
    QTest::addColumn<QStringList>("tasks");
    QTest::addColumn<QStringList>("newTimes");
    QTest::addColumn<QStringList>("boxes");

    // An application changes a task's times itself (say in an Update that
    // answers false); the next arrangement, here after a resize, must follow.
    QTest::newRow("a task moved onto another joins its group")
        << QStringList{"Mon 8:00-Mon 9:00", "Mon 10:00-Mon 11:00"}
        << QStringList{"", "Mon 8:30-Mon 9:30"}
        << QStringList{"Mon 0/2 8:00-9:00", "Mon 1/2 8:30-9:30"};
    QTest::newRow("a task moved off its group takes the whole column")
        << QStringList{"Mon 8:00-Mon 9:00", "Mon 8:30-Mon 9:30"}
        << QStringList{"", "Mon 10:00-Mon 11:00"}
        << QStringList{"Mon 0/1 8:00-9:00", "Mon 0/1 10:00-11:00"};
    // The first task leaves Monday, but its old box stays there hidden and still counts in the
    // column. That is why the second task's Monday box is 1/2 although it is the only one shown
    // there.
    QTest::newRow("tasks moved to another shown day get boxes there")
        << QStringList{"Mon 8:00-Mon 9:00", "Mon 8:00-Mon 9:00"}
        << QStringList{"Tue 8:00-Tue 9:00", "Mon 8:00-Tue 8:00"}
        << QStringList{"Tue 0/2 8:00-9:00", "Mon 1/2 8:00-23:45; Tue 1/2 0:00-8:00"};
}

void TestTasks::timesChangedByTheApplication()
{
    QFETCH(QStringList, tasks);
    QFETCH(QStringList, newTimes);
    QFETCH(QStringList, boxes);

    for (const QString& span : tasks)
        addTask(span);
    // Starting at 7:00, the view holds all the expected boxes, as verifyShownBoxes requires.
    scrollTo(Slot{0, 7, 0}.Row());
    for (int i = 0; i < newTimes.size(); ++i) {
        if (newTimes[i].isEmpty())
            continue;
        Slot start, finish;
        ParseSpan(newTimes[i], start, finish);
        // Writes to the task directly, behind the planner's back, so nothing is rearranged until
        // the resize below.
        item(i)->Task->Start = start.When();
        item(i)->Task->Finish = finish.When();
    }
    // Changes the width alone, which forces a new arrangement but leaves the rows in view as they
    // are.
    m_planner->resize(m_planner->width() - 20, m_planner->height());
    for (int i = 0; i < tasks.size(); ++i) {
        verifyShownBoxes(item(i), boxes[i]);
        if (QTest::currentTestFailed()) {
            qInfo("in the boxes of task %d", i);
            return;
        }
    }
    // A box left behind keeps its place in the column's order.
    if (QTest::currentDataTag() == QLatin1String("tasks moved to another shown day"))
        QVERIFY(boxIn(item(0), 2) && boxIn(item(0), 2)->isHidden());
}

void TestTasks::timesOutsideTheCalendar_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("finish");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const double monday = Monday() + EncodeTime(8, 0, 0, 0);
    // Ordered comparisons with a value that is not a number are all false, so a check that merely
    // asks whether it is too small or too large would let it pass.
    QTest::newRow("start not a number") << nan << monday;
    QTest::newRow("finish not a number") << monday << nan;
    QTest::newRow("finish infinite") << monday << infinity;
    QTest::newRow("start before the year 1") << EncodeDate(1, 1, 1) - 1.0 << monday;
    QTest::newRow("finish after the year 9999") << monday << EncodeDate(9999, 12, 31) + 1.0;
    // A date is a count of days held in a double, so this is a finite value, yet converting it to
    // an int would be undefined behaviour in C++.
    QTest::newRow("finish far beyond an int of days") << monday << 1e300;
}

void TestTasks::timesOutsideTheCalendar()
{
    QFETCH(double, start);
    QFETCH(double, finish);
    const QString message = QStringLiteral("A task's start or finish is not a valid date and time");

    addTask("Mon 8:00-Mon 9:00");
    TTaskItem* kept = item(0);
    TPointControl* box = boxIn(kept, 2);
    const QRect place = box->geometry();

    // Handed over by the application: refused whole.
    std::vector<std::unique_ptr<TTaskObject>> tasks;
    // The bad task comes second. A count that stays at 1 afterwards therefore shows that the task
    // before it in the same batch was not kept either.
    tasks.push_back(std::make_unique<Task>(90, m_live));
    tasks.push_back(std::make_unique<Task>(91, m_live));
    tasks.back()->Start = start;
    tasks.back()->Finish = finish;
    try {
        m_planner->Items().AddTasks(std::move(tasks));
        QFAIL("tasks with such times were kept");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), message);
    }
    QCOMPARE(m_planner->Items().Count(), 1);

    // Changed by the application after it was kept: the arrangement stops
    // before it changes anything.
    kept->Task->Start = start;
    kept->Task->Finish = finish;
    // Refused every time, not only the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            m_planner->Items().Arrange();
            QFAIL("arranged a task with such times");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), message);
        }
    }
    // The failed arrangement must leave the existing box alone, neither removed nor moved.
    QCOMPARE(kept->Points.size(), size_t(1));
    QCOMPARE(box->geometry(), place);
}

void TestTasks::keyboardOpensTheSelectionsMenu_data()
{
    QTest::addColumn<bool>("taskSelected");
    QTest::addColumn<bool>("menuKey");
    QTest::addColumn<QStringList>("entries");

    const QStringList gridMenu{"New task..."};
    const QStringList boxMenu{"Update...", "", "Delete"};
    QTest::newRow("Shift+F10 on the grid") << false << false << gridMenu;
    QTest::newRow("menu key on the grid") << false << true << gridMenu;
    QTest::newRow("Shift+F10 with a selected task") << true << false << boxMenu;
    QTest::newRow("menu key with a selected task") << true << true << boxMenu;
}

void TestTasks::keyboardOpensTheSelectionsMenu()
{
    QFETCH(bool, taskSelected);
    QFETCH(bool, menuKey);
    QFETCH(QStringList, entries);

    TTaskItem* task = addTask("Tue 9:00-Tue 10:00");
    scrollTo(30);
    // Thursday 9:45, away from the task, which lies on Tuesday. This cell is where the grid's menu
    // must open.
    m_planner->SetCurrentCell(5, 40);
    if (taskSelected)
        QTest::mouseClick(boxIn(task, 3), Qt::LeftButton);
    m_planner->setFocus();
    if (menuKey) {
        // What the window sends for the menu key.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), m_planner->mapToGlobal(QPoint(0, 0)));
        QCoreApplication::sendEvent(m_planner, &event);
    } else {
        QTest::keyClick(m_planner, Qt::Key_F10, Qt::ShiftModifier);
    }
    // Asks Qt for the popup that is open instead of naming one, so a wrong menu would be found out
    // by its entries.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QStringList shown;
    for (QAction* action : menu->actions())
        shown.append(action->text());
    QCOMPARE(shown, entries);
    // The menu opens at what it belongs to, not where the pointer happens to be.
    const QWidget* owner = taskSelected ? static_cast<QWidget*>(boxIn(task, 3)) : m_planner->viewport();
    const QRect area = taskSelected ? owner->rect() : m_planner->CellRect(5, 40);
    QCOMPARE(menu->pos(), owner->mapToGlobal(area.center()));

    // One Enter runs the first entry: a new task on the slot, or the task's update.
    bool updated = false;
    taskOf(task)->OnUpdate = [&updated](Task&) { updated = true; };
    // A single Return is enough only if the first entry is already active when the menu opens from
    // the keyboard.
    QTest::keyClick(menu, Qt::Key_Return);
    QVERIFY(!menu->isVisible());
    flushDeletes();
    QCOMPARE(updated, taskSelected);
    QCOMPARE(m_planner->Items().Count(), taskSelected ? 1 : 2);
}

void TestTasks::scaleChangeKeepsTheTimes_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("firstSelected");
    QTest::addColumn<QString>("lastSelected");

    // The view showed 6:00 at its top and 9:00 to 9:45 selected at 15 minutes
    // a row; the slots that cover those times stay selected.
    QTest::newRow("5 minutes") << 5 << "9:00" << "9:55";
    QTest::newRow("10 minutes") << 10 << "9:00" << "9:50";
    QTest::newRow("30 minutes") << 30 << "9:00" << "9:30";
    QTest::newRow("60 minutes") << 60 << "9:00" << "9:00";
}

void TestTasks::scaleChangeKeepsTheTimes()
{
    QFETCH(int, scale);
    QFETCH(QString, firstSelected);
    QFETCH(QString, lastSelected);

    const int sixOClock = Slot{0, 6, 0}.Row();
    const int nineOClock = Slot{0, 9, 0}.Row();
    const int nineFortyFive = Slot{0, 9, 45}.Row();
    // A low view is needed for the coarsest scale: a day then has 24 rows, which would all fit
    // into the usual height, and 6:00 could not stay at the top.
    m_planner->resize(m_planner->width(), 200);
    // Selected upwards, so that the anchor is the bottom corner.
    m_planner->SetCurrentCell(3, nineFortyFive);
    // Three steps up from 9:45 reach 9:00. The moving end is now at the top and the anchor at the
    // bottom, which the last check relies on.
    QTest::keyClick(m_planner, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(m_planner, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(m_planner, Qt::Key_Up, Qt::ShiftModifier);
    scrollTo(sixOClock);
    QCOMPARE(m_planner->Selection(), (TGridRect{3, nineOClock, 3, nineFortyFive}));
    QCOMPARE(m_planner->TopRow(), sixOClock);

    TPlannerOptions options = m_planner->PlannerOptions();
    options.Scale = scale;
    m_planner->SetOptions(options);

    // Compares times and not row numbers, because a new scale numbers the rows differently: 6:00
    // is row 25 at 15 minutes but row 7 at 60.
    QCOMPARE(TimeToStr(m_planner->RowTime(m_planner->TopRow())), QStringLiteral("6:00:00"));
    const TGridRect selection = m_planner->Selection();
    QCOMPARE(selection.Left, 3);
    QCOMPARE(selection.Right, 3);
    QCOMPARE(TimeToStr(m_planner->RowTime(selection.Top)), firstSelected + ":00");
    QCOMPARE(TimeToStr(m_planner->RowTime(selection.Bottom)), lastSelected + ":00");
    // The anchor stays at the bottom: Shift+Down shrinks the selection from
    // the top.
    if (selection.Top < selection.Bottom) {
        QTest::keyClick(m_planner, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(m_planner->Selection().Bottom, selection.Bottom);
        QCOMPARE(m_planner->Selection().Top, selection.Top + 1);
    }
}

// The test class is declared in a source file and not in a header, so its generated moc code has
// to be included at the end.
TOLMECA_TEST_MAIN(TestTasks)

#include "tst_tasks.moc"
