/*
 * Tests how tasks of whole days are shown as bars in a strip between the planner's header text and
 * its slots, and how mouse, keys and screen readers deal with them there. One test gives
 * LayOutStrip bare day numbers; the others work on a real planner, with helpers that add tasks and
 * read back where they stand. The strip takes its room from the slots, so several tests compare
 * StripHeight and SlotsTop with and without such tasks. Where a test writes new times straight
 * into a task, it calls Arrange before it looks at the result.
 */
#include "AllDayStrip.h"
#include "Colors.h"
#include "PlannerDrag.h"
#include "PlannerFixture.h"
#include "PaintRecorder.h"
#include "PointControl.h"
#include "TestMain.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <limits>

using namespace tolmeca;

// Makes TPlannerType known to Qt's meta types, so that a test table can have a column of it and
// QFETCH can read it back.
Q_DECLARE_METATYPE(TPlannerType)

namespace {

// A task that says which task it is and counts the edits it was asked for.
class TNamedTask : public TTaskObject
{
public:
    // Takes the name by value and moves it into place, so a caller's temporary string is not
    // copied.
    explicit TNamedTask(QString name) : TTaskObject(0), Name(std::move(name)) {}
    bool Update() override
    {
        // Counting the calls instead of opening anything lets a test tell one edit from two.
        ++Updates;
        return true;
    }
    // Puts the name before the times the caller has worded, so menu entries and spoken names can
    // be told apart by task.
    QString Describe(const QString& times) const override { return Name + QStringLiteral(", ") + times; }
    QString Name;
    int Updates = 0;
};

// "Wed-Fri" (whole days of the fixture's week; "Sun" and beyond go on past
// the weekly view's Friday) as a task of whole days, with the times an
// application reading such a task gives it: its first day's midnight and its
// last day's last slot.
TTaskItem* AddAllDay(PlannerFixture& f, const QString& days, const QString& name = QStringLiteral("Offsite"))
{
    // The position in this list is the number of days after Monday. A name not in it gives -1, the
    // Sunday before, without any complaint.
    static const QStringList names = {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                                      QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                                      QStringLiteral("Sun")};
    // "Wed-Fri" splits into two names, and a lone "Wed" would serve as both first and last day,
    // since both ends are read from the same list.
    const QStringList ends = days.split(QLatin1Char('-'));
    auto day = [&](const QString& n) { return PlannerFixture::Monday() + names.indexOf(n); };
    auto task = std::make_unique<TNamedTask>(name);
    // The flag is set before the task is handed over, so the planner sees a task of whole days
    // from the start.
    task->AllDay = true;
    task->Start = day(ends.value(0));
    // Times count in days, so 23:45 adds a little under one: for "Wed-Fri" the finish is Monday +
    // 4 and 23.75/24 of a day.
    task->Finish = day(ends.value(ends.size() - 1)) + StrToTime(QStringLiteral("23:45"));
    std::vector<std::unique_ptr<TTaskObject>> tasks;
    tasks.push_back(std::move(task));
    f.planner->Items().AddTasks(std::move(tasks));
    // The new item is read from the end of the list. The planner owns it, so the pointer is good
    // just as long as the item stays in that list.
    return f.planner->Items().List().back().get();
}

// Gives the first visible widget of an item, or null if it has none in sight. It does not ask
// whether that is a bar of the strip, so it serves for a box in the slots too.
TPointControl* BarOf(const TTaskItem* item)
{
    for (TPointControl* box : item->Points)
        if (box->isVisible())
            return box;
    return nullptr;
}

// The strip's day columns a bar covers, read from where it stands.
QString BarDays(PlannerFixture& f, const TTaskItem* item)
{
    const TPointControl* bar = BarOf(item);
    if (!bar)
        return QStringLiteral("none");
    // The rectangle is in the viewport's coordinates, the ones MouseToCell is given next.
    const QRect shown = f.planner->ShownBoxRect(bar);
    int first = -1, last = -1, row = -1;
    f.planner->MouseToCell(shown.left(), shown.top(), first, row);
    // QRect::right() is the last pixel inside the bar, so it still falls in the last column
    // covered. The row found is not used.
    f.planner->MouseToCell(shown.right(), shown.top(), last, row);
    // The first three letters of a slot's text are its day: a bar from Wednesday to Friday gives
    // "Wed-Fri", and a task from Thursday to Sunday gives "Thu-Fri" in a view that ends on Friday.
    return PlannerFixture::SlotText(f.planner->ColDate(first)).left(3) + QLatin1Char('-')
           + PlannerFixture::SlotText(f.planner->ColDate(last)).left(3);
}

// Puts a task's kind and times into one string, such as "Tue 10:00-Tue 10:45" or "all day
// Wed-Thu". The keys test cuts off the first 8 characters, the length of "all day ", so the two
// must change together.
QString Kind(const TTaskObject& task)
{
    if (!task.AllDay)
        return PlannerFixture::Span(task.Start, task.Finish);
    return QStringLiteral("all day ") + PlannerFixture::SlotText(task.Start).left(3) + QLatin1Char('-')
           + PlannerFixture::SlotText(task.Finish).left(3);
}

} // namespace

// Each test slot builds its own data, so none leans on what another left behind. The slots ending
// in _data hold the rows for the slot of the same name.
class TestAllDayStrip : public QObject
{
    Q_OBJECT
private slots:
    void layOut_data();
    void layOut();
    void noRoomWithoutTasksOfWholeDays_data();
    void noRoomWithoutTasksOfWholeDays();
    void barsStandOverTheirDays();
    void stripPixels();
    void linesPixels_data();
    void linesPixels();
    void moreOpensTheDaysList();
    void pressSelectsAndMenuEdits();
    void doubleClickEdits_data();
    void doubleClickEdits();
    void dragByMouse_data();
    void dragByMouse();
    void keys_data();
    void keys();
    void screenReaderNamesBars();
    void embedderTurnsStripOff();
    void kindChangedInPlace_data();
    void kindChangedInPlace();
    void stripGoingLeavesNoGapAtTheEnd();
    void plannerNeverLoadedShowsBoxes();
    void badTimeWrittenLaterIsRefused();
};

void TestAllDayStrip::layOut_data()
{
    QTest::addColumn<QStringList>("tasks");   // first-last day numbers, 0 = first shown day
    QTest::addColumn<QStringList>("bars");    // line:firstCol-lastCol, with < and > where it goes on
    QTest::addColumn<QList<int>>("more");     // hidden tasks per shown day
    QTest::newRow("one task") << QStringList{"2-4"} << QStringList{"0:4-6"} << QList<int>{};
    QTest::newRow("apart tasks share a line") << QStringList{"0-1", "3-4"} << QStringList{"0:2-3", "0:5-6"} << QList<int>{};
    QTest::newRow("overlapping tasks stack") << QStringList{"0-2", "2-3"} << QStringList{"0:2-4", "1:4-5"} << QList<int>{};
    QTest::newRow("the longer of a day's tasks first")
        << QStringList{"1-1", "1-4"} << QStringList{"1:3-3", "0:3-6"} << QList<int>{};
    QTest::newRow("a free line is taken again") << QStringList{"0-4", "0-0", "1-1"}
                                                << QStringList{"0:2-6", "1:2-2", "1:3-3"} << QList<int>{};
    // The task runs from three days before the view to day 9. Its bar stops at columns 2 and 6 and
    // carries both marks.
    QTest::newRow("clipped at both edges") << QStringList{"-3-9"} << QStringList{"0:<2-6>"} << QList<int>{};
    // One task ends the day before the first shown day and the other starts the day after the
    // last, so both sit right at the edges.
    QTest::newRow("out of view") << QStringList{"-5--1", "5-8"} << QStringList{} << QList<int>{};
    QTest::newRow("three lines fit") << QStringList{"1-1", "1-1", "1-1"} << QStringList{"0:3-3", "1:3-3", "2:3-3"}
                                     << QList<int>{};
    QTest::newRow("a fourth turns the last line into more")
        << QStringList{"1-1", "1-1", "1-2", "1-1"} << QStringList{"1:3-3", "0:3-4"} << QList<int>{0, 2, 0, 0, 0};
    // A hidden task is counted on each day it covers: two hidden tasks of five days give 2 under
    // all five.
    QTest::newRow("more counts every day a hidden task covers")
        << QStringList{"0-4", "0-4", "0-4", "0-4"} << QStringList{"0:2-6", "1:2-6"} << QList<int>{2, 2, 2, 2, 2};
}

void TestAllDayStrip::layOut()
{
    QFETCH(QStringList, tasks);
    QFETCH(QStringList, bars);
    QFETCH(QList<int>, more);
    // Any whole day would do, as the spans are counted from it.
    const int firstDay = 40000;
    // This list keeps the items alive while the other holds plain pointers to them in the order of
    // the input, which is what LayOutStrip takes.
    std::vector<std::unique_ptr<TTaskItem>> owned;
    std::vector<TTaskItem*> items;
    for (const QString& span : tasks) {
        // The search starts at the second character because the first may be a minus sign: "-5--1"
        // splits at position 2 into -5 and -1.
        const qsizetype dash = span.indexOf(QLatin1Char('-'), 1);
        auto item = std::make_unique<TTaskItem>();
        item->Task = std::make_unique<TTaskObject>(static_cast<int>(owned.size()));
        item->Task->AllDay = true;
        item->Task->Start = firstDay + span.left(dash).toInt();
        // The 0.99 puts the finish late on the last day without touching the next midnight, which
        // would belong to another day.
        item->Task->Finish = firstDay + span.mid(dash + 1).toInt() + 0.99;
        items.push_back(item.get());
        owned.push_back(std::move(item));
    }
    const TStripLayout layout = LayOutStrip(items, firstDay, 5, TAllDayStrip::MaxLines);
    QStringList seen;
    for (const TStripBar& bar : layout.Bars)
        seen.append(QStringLiteral("%1:%2%3-%4%5")
                        .arg(bar.Line)
                        .arg(bar.Before ? QStringLiteral("<") : QString())
                        .arg(bar.FirstCol)
                        .arg(bar.LastCol)
                        .arg(bar.After ? QStringLiteral(">") : QString()));
    QStringList expected = bars;
    // Both lists are sorted, so the order in which the layout returns its bars is left open; their
    // lines and columns are not.
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(seen, expected);
    QCOMPARE(QList<int>(layout.More.begin(), layout.More.end()), more);
}

void TestAllDayStrip::noRoomWithoutTasksOfWholeDays_data()
{
    QTest::addColumn<TPlannerType>("view");
    QTest::addColumn<QString>("days");
    QTest::newRow("weekly, none at all") << ptWeekly << QString();
    QTest::newRow("weekly, one in the next week") << ptWeekly << QStringLiteral("next");
    QTest::newRow("daily, one on another day") << ptDaily << QStringLiteral("Tue-Wed");
    QTest::newRow("weekly, on the weekend the view leaves out") << ptWeekly << QStringLiteral("Sat-Sun");
}

void TestAllDayStrip::noRoomWithoutTasksOfWholeDays()
{
    QFETCH(TPlannerType, view);
    QFETCH(QString, days);
    // A second planner that never gets a task of whole days is the measure for the one under test.
    PlannerFixture plain(view);
    QVERIFY(plain.ready);
    plain.AddTask(QStringLiteral("Mon 9:00-Mon 9:45"));
    PlannerFixture f(view);
    QVERIFY(f.ready);
    f.AddTask(QStringLiteral("Mon 9:00-Mon 9:45"));
    // The task is added in the shown week and then moved on by 7 days, so the strip has to give
    // its room back as well as not take any.
    if (days == QLatin1String("next")) {
        TTaskItem* item = AddAllDay(f, QStringLiteral("Mon-Tue"));
        item->Task->Start = item->Task->Start + 7;
        item->Task->Finish = item->Task->Finish + 7;
        // The times were written behind the planner's back, so it has to be told to lay out again.
        f.planner->Items().Arrange();
    } else if (!days.isEmpty()) {
        AddAllDay(f, days);
    }
    QCOMPARE(f.planner->StripHeight(), 0);
    QVERIFY(f.planner->StripRect().isEmpty());
    QCOMPARE(f.planner->RowHeights(0), plain.planner->RowHeights(0));
    QCOMPARE(f.planner->SlotsTop(), plain.planner->SlotsTop());
    // Comparing the whole pictures also catches a stray line or a shift that the heights above do
    // not show.
    QCOMPARE(f.planner->grab().toImage(), plain.planner->grab().toImage());
}

void TestAllDayStrip::barsStandOverTheirDays()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    TTaskItem* timed = f.AddTask(QStringLiteral("Wed 9:00-Wed 9:45"));
    // Read before there is any task of whole days, this is where the slots start without a strip.
    const int slotsTop = f.planner->SlotsTop();
    TTaskItem* offsite = AddAllDay(f, QStringLiteral("Wed-Fri"));
    TTaskItem* holiday = AddAllDay(f, QStringLiteral("Mon-Mon"), QStringLiteral("Holiday"));
    TTaskItem* trip = AddAllDay(f, QStringLiteral("Thu-Sun"), QStringLiteral("Trip"));
    QCOMPARE(BarDays(f, offsite), QStringLiteral("Wed-Fri"));
    QCOMPARE(BarDays(f, holiday), QStringLiteral("Mon-Mon"));
    // The trip runs to Sunday, but the view ends on Friday and so does the bar.
    QCOMPARE(BarDays(f, trip), QStringLiteral("Thu-Fri"));
    // Two lines: the trip overlaps the offsite.
    QCOMPARE(f.planner->StripHeight(), TAllDayStrip::HeightFor(f.planner->Strip()->Layout()));
    // The holiday on Monday shares a line with the offsite, so three tasks need two lines.
    QCOMPARE(f.planner->Strip()->Layout().Lines, 2);
    QCOMPARE(f.planner->SlotsTop(), slotsTop + f.planner->StripHeight());
    // The strip lies under the header text; the slots and their boxes move down.
    const QRect strip = f.planner->StripRect();
    QCOMPARE(strip.top(), f.planner->DefaultRowHeight());
    // Column 2 is the first day; the top row shown has to start right where the strip leaves off.
    QCOMPARE(f.planner->CellRect(2, f.planner->TopRow()).top(), f.planner->SlotsTop());
    TPointControl* box = f.BoxIn(timed, QStringLiteral("Wed 9:00"));
    QVERIFY(box);
    QCOMPARE(box->y(), f.planner->CellRect(f.Col(QStringLiteral("Wed 9:00")), f.Row(QStringLiteral("Wed 9:00"))).y());
    // Not a box in the slots: the offsite takes no width from Wednesday's task.
    QCOMPARE(box->width(), f.planner->ColWidths(f.Col(QStringLiteral("Wed 9:00"))) - 10);
    for (const TTaskItem* item : {offsite, holiday, trip})
        QVERIFY(strip.contains(f.planner->ShownBoxRect(BarOf(item))));
    // A task moved out of the week takes the strip's room with it.
    for (TTaskItem* item : {offsite, holiday, trip}) {
        // Two whole weeks keep weekday and length, so being out of the view is all that changes.
        item->Task->Start = item->Task->Start + 14;
        item->Task->Finish = item->Task->Finish + 14;
    }
    f.planner->Items().Arrange();
    QCOMPARE(f.planner->StripHeight(), 0);
    QCOMPARE(f.planner->SlotsTop(), slotsTop);
    // The box is the one looked up before the strip went, so the test counts on Arrange moving
    // that box and not replacing it.
    QCOMPARE(box->y(), f.planner->CellRect(f.Col(QStringLiteral("Wed 9:00")), f.Row(QStringLiteral("Wed 9:00"))).y());
}

void TestAllDayStrip::stripPixels()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    // Starting on Tuesday leaves Monday's end of the strip bare, so its ground can be read there.
    AddAllDay(f, QStringLiteral("Tue-Sun"));
    const QImage image = f.planner->viewport()->grab().toImage();
    const QRect strip = f.planner->StripRect();
    const QRect bar = f.planner->ShownBoxRect(BarOf(f.planner->Items().List().front().get()));
    // The strip's top line, its ground in the header's colour, the bar's border.
    QCOMPARE(image.pixelColor(strip.left() + 3, strip.top()), QColor(Qt::black));
    QCOMPARE(image.pixelColor(strip.left() + 3, strip.top() + 4), f.planner->FixedColor());
    QCOMPARE(image.pixelColor(bar.left() + 20, bar.top()), f.planner->palette().color(QPalette::WindowText));
    // The mark after the bar's right end: the task goes on past Friday.
    bool mark = false;
    // The search runs from the bar's end to the strip's end at half the bar's height, which leaves
    // the mark's exact place and shape open.
    for (int x = bar.right() + 1; x <= strip.right(); ++x)
        mark = mark || image.pixelColor(x, bar.center().y()) == f.planner->palette().color(QPalette::WindowText);
    QVERIFY(mark);
    // The header text keeps its band: nothing of the strip above it.
    QCOMPARE(image.pixelColor(strip.left() + 3, strip.top() - 2), f.planner->FixedColor());
}

void TestAllDayStrip::linesPixels_data()
{
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<int>("lines");     // lines of bars
    QTest::addColumn<QString>("more");  // the texts under the days, if any
    QTest::newRow("one line") << QStringList{"Mon-Tue", "Wed-Fri"} << 1 << QString();
    QTest::newRow("two lines") << QStringList{"Mon-Tue", "Tue-Wed"} << 2 << QString();
    QTest::newRow("three lines") << QStringList{"Mon-Tue", "Tue-Wed", "Tue-Tue"} << 3 << QString();
    // Five tasks meet on Tuesday. Mon-Tue and Tue-Thu, the longest starting there, get the two
    // lines; Tue-Wed and both Tue-Tue are hidden. That makes 3 under Tuesday and 1 under
    // Wednesday.
    QTest::newRow("overflowing") << QStringList{"Mon-Tue", "Tue-Wed", "Tue-Tue", "Tue-Thu", "Tue-Tue"} << 2
                                 << QStringLiteral("+3 more, +1 more");
}

void TestAllDayStrip::linesPixels()
{
    QFETCH(QStringList, days);
    QFETCH(int, lines);
    QFETCH(QString, more);
    PlannerFixture f;
    QVERIFY(f.ready);
    for (const QString& span : days)
        AddAllDay(f, span);
    const QRect strip = f.planner->StripRect();
    // The first bar begins 3 pixels below the strip's top: one for the top line and two of space.
    // The texts for hidden tasks take a line of their own, so two lines of bars with texts are as
    // high as three lines without.
    QCOMPARE(strip.height(), 1 + 2 + (lines + (more.isEmpty() ? 0 : 1)) * TAllDayStrip::LineHeight);
    const QImage image = f.planner->viewport()->grab().toImage();
    const QColor text = f.planner->palette().color(QPalette::WindowText);
    // Tuesday's column: each line's bar has its border at the line's top;
    // under the last bar the strip's ground, then the grid line and the slots.
    const int x = f.planner->CellRect(f.Col(QStringLiteral("Tue 0:00")), 0).center().x();
    for (int line = 0; line < lines; ++line)
        QCOMPARE(image.pixelColor(x, strip.top() + 3 + line * TAllDayStrip::LineHeight), text);
    QCOMPARE(image.pixelColor(x, strip.top() + 1 + lines * TAllDayStrip::LineHeight), f.planner->FixedColor());
    // The header row's bottom line runs on under the strip, as under the labels.
    QCOMPARE(image.pixelColor(x, strip.bottom() + 1), image.pixelColor(5, strip.bottom() + 1));
    QVERIFY(image.pixelColor(x, strip.bottom() + 1) != f.planner->FixedColor());
    // The strip's bottom() is its last pixel row, the grid line is the next one, and the slots
    // start after that, hence + 2.
    QCOMPARE(f.planner->SlotsTop(), strip.bottom() + 2);
    QCOMPARE(image.pixelColor(x, strip.bottom() + 4), clWorkingHours);
    // Recording what the strip draws gives the texts themselves, which pixels could not. Keeping
    // those that start with a plus leaves out any other text.
    const auto recorded = PaintRecorder::Render(f.planner->Strip());
    QStringList texts;
    for (const PaintRecorder::Text& t : recorded->Texts())
        if (t.String.startsWith(QLatin1Char('+')))
            texts.append(t.String);
    QCOMPARE(texts.join(QStringLiteral(", ")), more);
}

void TestAllDayStrip::moreOpensTheDaysList()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    for (const char* name : {"One", "Two", "Three", "Four"})
        AddAllDay(f, QStringLiteral("Tue-Tue"), QString::fromLatin1(name));
    TAllDayStrip* strip = f.planner->Strip();
    QCOMPARE(strip->Layout().Lines, TAllDayStrip::MaxLines - 1);
    // The counts go by shown day from 0, so 1 is Tuesday. MoreRect below takes a grid column
    // instead, which Col supplies.
    QCOMPARE(strip->Layout().More.at(1), 2);
    QCOMPARE(f.planner->StripHeight(), TAllDayStrip::HeightFor(strip->Layout()));
    const QRect more = strip->MoreRect(f.Col(QStringLiteral("Tue 0:00")));
    QVERIFY(!more.isEmpty());
    // The test goes on right after the click and looks for an open popup, so the strip must show
    // its menu without waiting for it to close.
    QTest::mouseClick(strip, Qt::LeftButton, {}, more.center());
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QStringList entries;
    for (QAction* action : menu->actions())
        entries.append(action->text());
    // The list names all the day's tasks, the two with bars as well as the two hidden ones.
    QCOMPARE(entries, (QStringList{"One, all day, Tuesday 14 December", "Two, all day, Tuesday 14 December",
                                   "Three, all day, Tuesday 14 December", "Four, all day, Tuesday 14 December"}));
    // The fourth task has no bar, so the menu is the way to it here. Closing the menu afterwards
    // matters for the last check, which wants no popup open.
    menu->actions().at(3)->trigger();
    menu->close();
    QCOMPARE(f.planner->SelectedItem, f.planner->Items().List().at(3).get());
    // A press on the strip beside the list opens nothing.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(more.center().x() + f.planner->ColWidths(2), more.center().y()));
    QVERIFY(!QApplication::activePopupWidget());
}

void TestAllDayStrip::pressSelectsAndMenuEdits()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    TTaskItem* item = AddAllDay(f, QStringLiteral("Wed-Thu"));
    // The cast is good because AddAllDay creates a TNamedTask and nothing else.
    auto* task = static_cast<TNamedTask*>(item->Task.get());
    TPointControl* bar = BarOf(item);
    QVERIFY(bar);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(20, 8));
    QCOMPARE(f.planner->SelectedItem, item);
    // The selection bar on the left edge, as on a box.
    QCOMPARE(bar->grab().toImage().pixelColor(2, bar->height() / 2), clActiveCaption(f.planner));
    // Selecting it scrolls nothing: its hours mean nothing.
    QCOMPARE(f.planner->TopRow(), f.Row(QStringLiteral("Mon 8:00")));
    QMenu* menu = bar->PopupMenu();
    // Queued before the menu is asked for, since showing it may hold up sendEvent until it closes.
    // The timer then fires in whichever event loop runs next, the menu's own or that of
    // QTRY_COMPARE.
    QTimer::singleShot(0, menu, [menu] {
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String("Update..."))
                action->trigger();
        menu->close();
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 8), bar->mapToGlobal(QPoint(20, 8)));
    QApplication::sendEvent(bar, &click);
    QTRY_COMPARE(task->Updates, 1);
    QTest::keyClick(f.planner, Qt::Key_Return);
    // The count goes on from the menu's edit, so Return must have caused exactly one more.
    QCOMPARE(task->Updates, 2);
    QTest::keyClick(f.planner, Qt::Key_Delete);
    // With the list empty, item, task and bar have to be taken as gone; nothing after the Delete
    // key may use them.
    QVERIFY(f.planner->Items().List().empty());
    QCOMPARE(f.planner->StripHeight(), 0);
}

void TestAllDayStrip::doubleClickEdits_data()
{
    QTest::addColumn<bool>("bar");
    QTest::newRow("a bar of the strip") << true;
    QTest::newRow("a box in the slots") << false;
}

void TestAllDayStrip::doubleClickEdits()
{
    QFETCH(bool, bar);
    PlannerFixture f;
    QVERIFY(f.ready);
    // Both branches put a TNamedTask behind the item, which the cast below needs.
    TTaskItem* item = bar ? AddAllDay(f, QStringLiteral("Tue-Tue"))
                          : f.AddTask(QStringLiteral("Tue 9:00-Tue 9:45"), std::make_unique<TNamedTask>(QStringLiteral("Call")));
    auto* task = static_cast<TNamedTask*>(item->Task.get());
    TPointControl* box = BarOf(item);
    QVERIFY(box);
    QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(20, 8));
    // A double click holds two presses, yet it must lead to a single edit.
    QCOMPARE(task->Updates, 1);
    QCOMPARE(f.planner->SelectedItem, item);
    // The presses of a double click could have begun a drag. Neither a drag nor a mouse grab may
    // be left over, or the next move would carry the task along.
    QVERIFY(!f.planner->Drag().Dragging());
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
}

void TestAllDayStrip::dragByMouse_data()
{
    QTest::addColumn<QString>("task");     // all-day days "Wed-Thu" or a timed span
    QTest::addColumn<QString>("target");   // "strip Fri" or a slot "Tue 10:00"
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QString>("handler");  // none, both, moveOnly
    QTest::addColumn<QStringList>("tasks");
    QTest::addColumn<QStringList>("calls");
    // Turns plain literals into the column types, so that the rows below read as sentences; calls
    // may be left out where no handler is expected to run.
    auto row = [](const char* name, const char* task, const char* target, bool ctrl, const char* handler,
                  const QStringList& tasks, const QStringList& calls = {}) {
        QTest::newRow(name) << QString::fromLatin1(task) << QString::fromLatin1(target) << ctrl
                            << QString::fromLatin1(handler) << tasks << calls;
    };
    row("along the strip by a day", "Wed-Thu", "strip Thu", false, "none", {"all day Thu-Fri"});
    // The two days are kept though the view shows just the first of them.
    row("along the strip past the week's end", "Wed-Thu", "strip Fri", false, "none", {"all day Fri-Sat"});
    row("back to where it was", "Wed-Thu", "strip Wed", false, "none", {"all day Wed-Thu"});
    // The copy comes after the original in the list, which stays where it was.
    row("ctrl copies along the strip", "Wed-Thu", "strip Mon", true, "none", {"all day Wed-Thu", "all day Mon-Tue"});
    // A task of whole days has no hours to keep, so it becomes four slots from where it is
    // dropped: 10:00 to the one starting at 10:45.
    row("into the slots, an hour", "Wed-Thu", "Tue 10:00", false, "none", {"Tue 10:00-Tue 10:45"});
    row("from the slots onto a day", "Mon 9:00-Mon 9:45", "strip Thu", false, "none", {"all day Thu-Thu"});
    // The task touches Monday and Tuesday, so it covers two whole days in the strip even though it
    // lasts less than 24 hours.
    row("a two-day task keeps its days", "Mon 14:00-Tue 9:00", "strip Wed", false, "none", {"all day Wed-Thu"});
    row("the handler is told the kind", "Wed-Thu", "Tue 10:00", false, "both", {"Tue 10:00-Tue 10:45"},
        {"Tue 10:00-Tue 10:45 timed move"});
    // The handler answers true without adding a task, and the list stays at one: with a handler
    // set, making the copy is the handler's business.
    row("the handler is told of an all-day copy", "Mon 9:00-Mon 9:45", "strip Wed", true, "both",
        {"Mon 9:00-Mon 9:45"}, {"Wed 0:00-Wed 23:45 all day copy"});
    row("a move handler alone moves along the strip", "Wed-Thu", "strip Thu", false, "moveOnly",
        {"all day Thu-Fri"}, {"Thu 0:00-Fri 23:45 move"});
    // OnMoveTask has no parameter for the kind, so it is not called at all for such a drop and the
    // task stays as it was.
    row("a move handler alone refuses a change of kind", "Wed-Thu", "Tue 10:00", false, "moveOnly",
        {"all day Wed-Thu"});
}

void TestAllDayStrip::dragByMouse()
{
    QFETCH(QString, task);
    QFETCH(QString, target);
    QFETCH(bool, ctrl);
    QFETCH(QString, handler);
    QFETCH(QStringList, tasks);
    QFETCH(QStringList, calls);
    PlannerFixture f;
    QVERIFY(f.ready);
    // Times contain a colon and bare day names do not, which tells the two forms of the column
    // apart.
    const bool fromStrip = !task.contains(QLatin1Char(':'));
    // Another task keeps the strip in place when the dragged one leaves it.
    TTaskItem* anchor = AddAllDay(f, QStringLiteral("Mon-Mon"), QStringLiteral("Anchor"));
    TTaskItem* item = fromStrip ? AddAllDay(f, task) : f.AddTask(task);
    QStringList seen;
    // With "both", this handler is set as well. The expected calls hold just the texts of the
    // other one, so OnMoveTaskAllDay must win when the two are there.
    if (handler != QLatin1String("none")) {
        f.planner->OnMoveTask = [&](QObject*, TTaskObject* moved, TDateTime start, TDateTime finish, bool copy) {
            seen.append(PlannerFixture::Span(start, finish) + (copy ? QStringLiteral(" copy") : QStringLiteral(" move")));
            moved->Start = start;
            moved->Finish = finish;
            return true;
        };
    }
    if (handler == QLatin1String("both")) {
        f.planner->OnMoveTaskAllDay = [&](QObject*, TTaskObject* moved, TDateTime start, TDateTime finish, bool allDay,
                                          bool copy) {
            seen.append(PlannerFixture::Span(start, finish) + (allDay ? QStringLiteral(" all day") : QStringLiteral(" timed"))
                        + (copy ? QStringLiteral(" copy") : QStringLiteral(" move")));
            if (copy)
                return true;
            // For a move the handler stores the new times and the kind itself before it answers
            // true.
            moved->Start = start;
            moved->Finish = finish;
            moved->AllDay = allDay;
            return true;
        };
    }
    TPointControl* box = fromStrip ? BarOf(item) : f.BoxIn(item, task.left(8));
    QVERIFY(box);
    // Pressed over its first day.
    const QPoint press(8, 8);
    QTest::mousePress(box, Qt::LeftButton, {}, press);
    QPoint to;
    if (target.startsWith(QLatin1String("strip "))) {
        // "strip Fri" becomes "Fri 0:00", a slot text that Col can turn into a column. The point
        // is then 8 pixels inside that day and inside the strip.
        const QString day = target.mid(6) + QStringLiteral(" 0:00");
        to = QPoint(f.planner->CellRect(f.Col(day), 0).left() + 8, f.planner->StripRect().top() + 8);
    } else {
        to = f.CellCenter(target);
    }
    // Through Thursday noon, so that every drag goes somewhere first.
    QTest::mouseMove(box, box->mapFrom(f.planner->viewport(), f.CellCenter(QStringLiteral("Thu 12:00"))));
    // The events go to the box that was pressed, so places in the viewport are mapped into its
    // coordinates, anew for each step in case it has moved.
    QTest::mouseMove(box, box->mapFrom(f.planner->viewport(), to));
    QVERIFY(f.planner->Drag().Dragging());
    // Read before the release, while there is still an outline. It must lie in the strip exactly
    // when the drop would make a task of whole days.
    const QRect outline = f.planner->Drag().Outline();
    QVERIFY(!outline.isEmpty());
    QCOMPARE(f.planner->StripRect().contains(outline.center()), target.startsWith(QLatin1String("strip")));
    // Ctrl is given at the release and not during the moves, so that is the moment that decides
    // between copy and move.
    QTest::mouseRelease(box, Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier,
                        box->mapFrom(f.planner->viewport(), to));
    QVERIFY(!f.planner->Drag().Dragging());
    QStringList kinds;
    // The anchor is left out, and the rest keeps the list's order, so a copy has to follow its
    // original.
    for (const auto& each : f.planner->Items().List())
        if (each.get() != anchor)
            kinds.append(Kind(*each->Task));
    QCOMPARE(kinds, tasks);
    QCOMPARE(seen, calls);
    // Where it went, it shows: a bar in the strip or a box in the slots.
    const TTaskObject& moved = *item->Task;
    // Asked first because front() on an empty list is not allowed.
    QCOMPARE(item->Points.empty(), false);
    QCOMPARE(item->Points.front()->parentWidget() == f.planner->Strip(), moved.AllDay);
}

void TestAllDayStrip::keys_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("selected"); // a task's name, or the current slot
    // The current cell is on Wednesday, but the first Tab goes to the earliest task of the week:
    // Holiday at Monday's midnight, then Call at 9:00, then Offsite on Wednesday.
    QTest::newRow("tab reaches the strip first, by start") << QStringList{"tab"} << QStringLiteral("Holiday");
    QTest::newRow("tab goes on to the day's boxes") << QStringList{"tab", "tab"} << QStringLiteral("Call");
    QTest::newRow("tab goes on to the next day's strip") << QStringList{"tab", "tab", "tab"} << QStringLiteral("Offsite");
    QTest::newRow("right along the line") << QStringList{"tab", "right"} << QStringLiteral("Offsite");
    QTest::newRow("left back") << QStringList{"tab", "right", "left"} << QStringLiteral("Holiday");
    QTest::newRow("nothing further right stays") << QStringList{"tab", "right", "right"} << QStringLiteral("Offsite");
    QTest::newRow("down to the next line") << QStringList{"tab", "right", "down"} << QStringLiteral("Trip");
    QTest::newRow("up again") << QStringList{"tab", "right", "down", "up"} << QStringLiteral("Offsite");
    // Nothing lies under Monday's bar, so Down leaves the strip for the first slot in sight, not
    // for the day's midnight.
    QTest::newRow("down out of the strip onto the day's first shown slot")
        << QStringList{"tab", "down"} << QStringLiteral("slot Mon 8:00");
    // "home" stands for no key press: the test puts the cell on Wednesday's first slot row itself.
    // Up from there finds the bar over Wednesday.
    QTest::newRow("up from the first slot row into the strip")
        << QStringList{"home", "up"} << QStringLiteral("Offsite");
    QTest::newRow("up from another row moves the cell")
        << QStringList{"up"} << QStringLiteral("slot Wed 8:45");
    // A dash in the expected text makes the test add the task's days to its name.
    QTest::newRow("alt+right moves the task a day") << QStringList{"tab", "alt+right"} << QStringLiteral("Holiday Tue-Tue");
    QTest::newRow("alt+down leaves it on its day") << QStringList{"tab", "alt+down", "alt+shift+down"}
                                                  << QStringLiteral("Holiday Mon-Mon");
}

void TestAllDayStrip::keys()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, selected);
    PlannerFixture f;
    QVERIFY(f.ready);
    AddAllDay(f, QStringLiteral("Mon-Mon"), QStringLiteral("Holiday"));
    AddAllDay(f, QStringLiteral("Wed-Fri"), QStringLiteral("Offsite"));
    AddAllDay(f, QStringLiteral("Thu-Thu"), QStringLiteral("Trip"));
    f.AddTask(QStringLiteral("Mon 9:00-Mon 9:45"), std::make_unique<TNamedTask>(QStringLiteral("Call")));
    f.planner->SetCurrentCell(f.Col(QStringLiteral("Wed 9:00")), f.Row(QStringLiteral("Wed 9:00")));
    f.planner->setFocus();
    for (const QString& key : keys) {
        if (key == QLatin1String("tab"))
            QTest::keyClick(f.planner, Qt::Key_Tab);
        else if (key == QLatin1String("home"))
            f.planner->SetCurrentCell(f.Col(QStringLiteral("Wed 0:00")), f.planner->FixedRows());
        else if (key.startsWith(QLatin1String("alt+"))) {
            const bool shift = key.contains(QLatin1String("shift"));
            const Qt::Key k = key.endsWith(QLatin1String("right")) ? Qt::Key_Right : Qt::Key_Down;
            QTest::keyClick(f.planner, k, shift ? Qt::AltModifier | Qt::ShiftModifier : Qt::AltModifier);
        } else {
            const Qt::Key k = key == QLatin1String("up")     ? Qt::Key_Up
                              : key == QLatin1String("down") ? Qt::Key_Down
                              : key == QLatin1String("left") ? Qt::Key_Left
                                                             : Qt::Key_Right;
            // Sent without a modifier, the arrow moves the selection; with Alt, above, it acts on
            // the task.
            QTest::keyClick(f.planner, k);
        }
    }
    QString seen;
    if (f.planner->SelectedItem) {
        // All four tasks of this test are TNamedTask, the timed one included, so the cast holds
        // for whichever is selected.
        const auto& task = static_cast<const TNamedTask&>(*f.planner->SelectedItem->Task);
        seen = task.Name;
        // "all day Tue-Tue" without its first 8 characters leaves "Tue-Tue", giving "Holiday
        // Tue-Tue".
        if (selected.contains(QLatin1Char('-')))
            seen += QLatin1Char(' ') + Kind(task).mid(8);
    } else {
        seen = QStringLiteral("slot ") + PlannerFixture::SlotText(f.planner->CellDateTime(f.planner->Col(), f.planner->Row()));
        // With no task selected, the selection has to have followed the cell out of the strip.
        QCOMPARE(f.planner->Selection().Top, f.planner->Row());
    }
    QCOMPARE(seen, selected);
}

void TestAllDayStrip::screenReaderNamesBars()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    TTaskItem* item = AddAllDay(f, QStringLiteral("Wed-Fri"));
    TTaskItem* single = AddAllDay(f, QStringLiteral("Mon-Mon"), QStringLiteral("Holiday"));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(f.planner);
    QVERIFY(table);
    const QRect bar = f.planner->ShownBoxRect(BarOf(item));
    const QPoint global = f.planner->viewport()->mapToGlobal(bar.center());
    QAccessibleInterface* found = table->childAt(global.x(), global.y());
    QVERIFY(found);
    QCOMPARE(found->text(QAccessible::Name), QStringLiteral("Offsite, all day, Wednesday 15 December to Friday 17 December"));
    // Taking away the centre and adding the corner turns the centre's place on the screen into
    // that of the bar's top left.
    QCOMPARE(found->rect(), QRect(global - bar.center() + bar.topLeft(), bar.size()));
    QAccessibleInterface* holiday = QAccessible::queryAccessibleInterface(BarOf(single));
    // A single day is named once, without "to".
    QCOMPARE(holiday->text(QAccessible::Name), QStringLiteral("Holiday, all day, Monday 13 December"));
    QTest::keyClick(f.planner, Qt::Key_Tab);
    // Holiday was added second but starts first, so Tab picks it.
    QCOMPARE(table->focusChild()->object(), BarOf(single));
}

void TestAllDayStrip::embedderTurnsStripOff()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    TTaskItem* item = AddAllDay(f, QStringLiteral("Wed-Wed"));
    QVERIFY(f.planner->StripHeight() > 0);
    // Set by name, as a form or a script would. An undeclared name would just become a dynamic
    // property, and the height below would then not drop to 0.
    f.planner->setProperty("ShowAllDayStrip", false);
    QCOMPARE(f.planner->StripHeight(), 0);
    // A box in the slots of its day, from midnight, as before the strip.
    TPointControl* box = f.BoxIn(item, QStringLiteral("Wed 8:00"));
    QVERIFY(box);
    QCOMPARE(box->parentWidget(), f.planner->viewport());
    // Still read as whole days, not as the hours it covers.
    QCOMPARE(f.planner->TaskTimesText(*item->Task), QStringLiteral("all day, Wednesday 15 December"));
    // The setter has to bring back the same bar that the property took away.
    f.planner->SetShowAllDayStrip(true);
    QVERIFY(f.planner->StripHeight() > 0);
    QCOMPARE(BarDays(f, item), QStringLiteral("Wed-Wed"));
}

void TestAllDayStrip::kindChangedInPlace_data()
{
    QTest::addColumn<bool>("toAllDay");
    QTest::newRow("a two-day timed task made all day") << true;
    QTest::newRow("an all-day task made timed") << false;
}

void TestAllDayStrip::kindChangedInPlace()
{
    QFETCH(bool, toAllDay);
    PlannerFixture f;
    QVERIFY(f.ready);
    // Another bar keeps the strip in place either way.
    AddAllDay(f, QStringLiteral("Mon-Mon"), QStringLiteral("Anchor"));
    // Either way the task covers Tuesday and Wednesday, so what changes is its kind and not its
    // days.
    TTaskItem* item = toAllDay ? f.AddTask(QStringLiteral("Tue 9:00-Wed 10:00")) : AddAllDay(f, QStringLiteral("Tue-Wed"));
    QVERIFY(!item->Points.empty());
    // As an embedding program may do it: the flag, new times, and a word to the planner.
    item->Task->AllDay = toAllDay;
    item->Task->Start = PlannerFixture::When(QStringLiteral("Tue 9:00"));
    item->Task->Finish = PlannerFixture::When(QStringLiteral("Wed 10:00"));
    // The flag was changed directly, so the planner is told that its tasks differ before it lays
    // them out.
    f.planner->Items().TasksChanged();
    f.planner->Items().Arrange();
    QVERIFY(!item->Points.empty());
    // Every widget is checked, so one left over from the old kind, in the wrong parent or hidden,
    // is found.
    for (const TPointControl* box : item->Points) {
        QCOMPARE(box->parentWidget() == f.planner->Strip(), toAllDay);
        QVERIFY(box->isVisible());
    }
    if (toAllDay) {
        // The times still say 9:00 and 10:00, yet one bar covers both days in full.
        QCOMPARE(item->Points.size(), size_t{1});
        QCOMPARE(BarDays(f, item), QStringLiteral("Tue-Wed"));
    } else {
        // A timed task gets one box per day: Tuesday from 9:00 on, and Wednesday from midnight to
        // the slot at 10:00.
        QVERIFY(f.BoxIn(item, QStringLiteral("Tue 9:00")));
        QVERIFY(f.BoxIn(item, QStringLiteral("Wed 9:00")));
    }
}

void TestAllDayStrip::stripGoingLeavesNoGapAtTheEnd()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    TTaskItem* item = AddAllDay(f, QStringLiteral("Tue-Wed"));
    // Fewer rows fit while the strip is there, so the last possible top row is further down than
    // without it. Once the strip goes, that top row would leave empty space under the last slot.
    f.planner->SetTopRow(f.planner->MaxTopRow());
    const int last = f.planner->RowCount() - 1;
    item->Task->Start = item->Task->Start + 14;
    item->Task->Finish = item->Task->Finish + 14;
    f.planner->Items().Arrange();
    QCOMPARE(f.planner->StripHeight(), 0);
    QVERIFY(f.planner->TopRow() <= f.planner->MaxTopRow());
    // The last row still ends at the bottom, as in a planner that never had the strip.
    PlannerFixture plain;
    QVERIFY(plain.ready);
    plain.planner->SetTopRow(plain.planner->MaxTopRow());
    QCOMPARE(f.planner->TopRow(), plain.planner->TopRow());
    QCOMPARE(f.planner->CellRect(2, last), plain.planner->CellRect(2, last));
}

void TestAllDayStrip::plannerNeverLoadedShowsBoxes()
{
    QWidget window;
    window.setFixedSize(600, 500);
    // Built by hand with just the calls below and not through PlannerFixture. The window is its
    // parent and deletes it.
    auto* planner = new TPlanner(&window);
    planner->setGeometry(0, 0, 600, 500);
    planner->SetPlannerType(ptWeekly);
    planner->SetDate(PlannerFixture::Monday());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto task = std::make_unique<TTaskObject>(0);
    task->AllDay = true;
    task->Start = PlannerFixture::Monday() + 1;
    task->Finish = PlannerFixture::Monday() + 1 + StrToTime(QStringLiteral("23:45"));
    std::vector<std::unique_ptr<TTaskObject>> tasks;
    tasks.push_back(std::move(task));
    planner->Items().AddTasks(std::move(tasks));
    const TTaskItem& item = *planner->Items().List().front();
    QVERIFY(!planner->InStrip(*item.Task));
    // One box for one day, in the slots although the task is flagged as all day.
    QCOMPARE(item.Points.size(), size_t{1});
    // The box's parent is the viewport and the viewport's is the planner; for a bar the strip
    // would stand in between.
    QCOMPARE(item.Points.front()->parentWidget()->parentWidget(), planner);
    QCOMPARE(planner->StripHeight(), 0);
}

void TestAllDayStrip::badTimeWrittenLaterIsRefused()
{
    PlannerFixture f;
    QVERIFY(f.ready);
    TTaskItem* item = AddAllDay(f, QStringLiteral("Tue-Wed"));
    // The time was good when the task was added, so a check made then cannot catch this. NaN also
    // compares false with every number, so a plain test for finish before start lets it through.
    item->Task->Finish = std::numeric_limits<double>::quiet_NaN();
    bool refused = false;
    try {
        f.planner->Items().Arrange();
    } catch (const std::exception&) {
        refused = true;
    }
    QVERIFY(refused);
}

TOLMECA_TEST_MAIN(TestAllDayStrip)
#include "tst_alldaystrip.moc"
