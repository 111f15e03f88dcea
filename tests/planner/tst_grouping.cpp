/*
 * Holds the faster ways of grouping overlapping tasks against a reference,
 * LiteralGroupOverlappingTasks: a single call over a whole list, a TTaskIndex edited one task at a
 * time, and the TTaskItems list inside a planner. The index names tasks by keys that stay the same
 * while list positions shift, so its tests edit a vector of spans and a vector of keys in step
 * with it. AsIndices turns the keys back into positions before groups are compared. The random
 * tests use fixed seeds, so the seed in a failure message replays the same edits.
 */
#include "LiteralGrouping.h"
#include "Planner.h"
#include "TaskGrouping.h"
#include "TaskIndex.h"
#include "TaskItems.h"
#include "TestMain.h"

#include <QRandomGenerator>
#include <set>

using namespace tolmeca;

namespace {

// A day well after the calendar's start, so that whole days truncate alike.
constexpr double Base = 45000;

// A task on quarter-hour slots: ties, touching ends and zero lengths are
// common, one in ten has its start after its finish, and longPercent of them
// run up to two months.
TTaskSpan RandomSpan(QRandomGenerator& random, int width, int longPercent)
{
    // Slots count quarter hours from Base. The upper limit of bounded is excluded, so width must
    // be above zero and the start lies in 0 to width - 1.
    const double start = random.bounded(width);
    double finish = start + random.bounded(4);
    // With longPercent 0 this never holds. Otherwise the finish lies up to 5759 slots after the
    // start, just under 60 days.
    if (random.bounded(100) < longPercent)
        finish = start + random.bounded(96 * 60);
    // Drawn last, so it also replaces a long finish. The finish then lies one to three slots
    // before the start.
    if (random.bounded(100) < 10)
        finish = start - 1 - random.bounded(3);
    // Both ends go through the same expression, so equal slots give equal doubles and touching
    // ends really touch. Slot 34 becomes Base + 34 / 96, which is 8:30 on the first day.
    return {Base + start / 96, Base + finish / 96};
}

// The groups of the listed spans' keys as indices into the list.
std::vector<std::vector<int>> AsIndices(std::vector<std::vector<int>> groups, const std::vector<int>& keys)
{
    // With keys {5, 2, 9} the group {9, 5} becomes {2, 0}. A key that is not in the list becomes
    // keys.size(), which is no position in the list, so a stale key shows up as a difference from
    // the reference.
    for (auto& group : groups)
        for (int& member : group)
            member = static_cast<int>(std::find(keys.begin(), keys.end(), member) - keys.begin());
    return groups;
}

} // namespace

// Random task lists must give the same groups, in the same order and with the
// same member order, as the reference grouping.
class GroupingTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs knownCases once for each row added here and pairs the two slots by the _data
    // suffix, so they must be renamed together.
    void knownCases_data()
    {
        QTest::addColumn<QList<double>>("times");
        // Members are positions in the list of pairs. In the first row A and B do not meet, but A
        // finds C and C finds B, which gives the order 0, 2, 1.
        QTest::addColumn<QList<QList<int>>>("groups");
        // Pairs of start and finish, in hours.
        QTest::newRow("chain joins A and B through C") << QList<double>{8, 9, 10, 11, 8.5, 10.5}
                                                       << QList<QList<int>>{{0, 2, 1}};
        QTest::newRow("touching tasks overlap") << QList<double>{8, 9, 9, 10} << QList<QList<int>>{{0, 1}};
        QTest::newRow("apart") << QList<double>{8, 9, 9.5, 10} << QList<QList<int>>{{0}, {1}};
        QTest::newRow("zero length inside another") << QList<double>{8, 10, 9, 9} << QList<QList<int>>{{0, 1}};
        // The start at 10 lies between 9 and 11, which is enough for an overlap although the first
        // task finishes before it starts.
        QTest::newRow("inverted overlaps only where a start lies in the other")
            << QList<double>{10, 8, 9, 11, 11.5, 12} << QList<QList<int>>{{0, 1}, {2}};
        // The task at 7 is the earliest but comes last in the list, and its group comes last too:
        // groups follow list order, not time.
        QTest::newRow("equal starts") << QList<double>{8, 8, 8, 9, 7, 7} << QList<QList<int>>{{0, 1}, {2}};
        // Task 0 touches task 2 at 1 and contains task 4, so both join first, in list order. Task
        // 2 then finds task 3 at 2, and task 3 finds task 1 at 5. Going depth first would put 3
        // and 1 before 4.
        QTest::newRow("breadth first, each member's finds in list order")
            << QList<double>{0, 1, 5, 6, 1, 2, 2, 5, 0.5, 0.7} << QList<QList<int>>{{0, 2, 4, 3, 1}};
        QTest::newRow("empty") << QList<double>{} << QList<QList<int>>{};
    }

    void knownCases()
    {
        QFETCH(QList<double>, times);
        QFETCH(QList<QList<int>>, groups);
        std::vector<TTaskSpan> spans;
        // Hours become fractions of a day, the unit of the spans. The test on i + 1 keeps the pair
        // in range and lets the empty row pass without a span.
        for (qsizetype i = 0; i + 1 < times.size(); i += 2)
            spans.push_back({times[i] / 24, times[i + 1] / 24});
        const auto literal = LiteralGroupOverlappingTasks(spans);
        const auto fast = GroupOverlappingTasks(spans);
        // Comparing the two results first tells a difference between them from a row whose
        // expected groups do not fit the rule.
        QCOMPARE(fast, literal);
        // A failed QCOMPARE leaves the function, so the loop below cannot index past the end of
        // groups.
        QCOMPARE(static_cast<qsizetype>(fast.size()), groups.size());
        for (size_t g = 0; g < fast.size(); ++g)
            QCOMPARE(QList<int>(fast[g].begin(), fast[g].end()), groups[static_cast<qsizetype>(g)]);
    }

    void itemsOverlapByTheSameRule_data()
    {
        QTest::addColumn<double>("aStart");
        QTest::addColumn<double>("aFinish");
        QTest::addColumn<double>("bStart");
        QTest::addColumn<double>("bFinish");
        QTest::addColumn<bool>("overlap");
        QTest::newRow("touching") << 8.0 << 9.0 << 9.0 << 10.0 << true;
        QTest::newRow("apart") << 8.0 << 9.0 << 9.25 << 10.0 << false;
        QTest::newRow("inside") << 8.0 << 12.0 << 9.0 << 10.0 << true;
        QTest::newRow("inverted, start inside the other") << 10.0 << 8.0 << 9.0 << 11.0 << true;
        // Neither start lies in the other task: 12 is outside 9 to 10, and no time is both after
        // 12 and before 8. The rows are the pairwise form of the rule that knownCases checks on
        // whole lists.
        QTest::newRow("inverted, spanning the other") << 12.0 << 8.0 << 9.0 << 10.0 << false;
    }

    void itemsOverlapByTheSameRule()
    {
        QFETCH(double, aStart);
        QFETCH(double, aFinish);
        QFETCH(double, bStart);
        QFETCH(double, bFinish);
        QFETCH(bool, overlap);
        TTaskItem a, b;
        // A TTaskItem reads its times through its task, so both need one before the times are set.
        a.Task = std::make_unique<TTaskObject>(0);
        b.Task = std::make_unique<TTaskObject>(0);
        a.Task->Start = aStart / 24, a.Task->Finish = aFinish / 24;
        b.Task->Start = bStart / 24, b.Task->Finish = bFinish / 24;
        QCOMPARE(TTaskItems::TasksOverlap(a, b), overlap);
        // The order of the arguments must not matter, which counts most for the rows with one
        // inverted task.
        QCOMPARE(TTaskItems::TasksOverlap(b, a), overlap);
    }

    void randomListsMatchTheReference_data()
    {
        // The width is in quarter-hour slots. A small width against the count forces ties and
        // large groups, while 400 tasks over 2000 slots, almost 21 days, leave many separate
        // groups.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("width");
        QTest::newRow("few tasks, crowded") << 12 << 8;
        QTest::newRow("some tasks, many ties") << 60 << 20;
        QTest::newRow("many tasks, spread") << 400 << 2000;
        QTest::newRow("many tasks, crowded") << 400 << 100;
    }

    void randomListsMatchTheReference()
    {
        QFETCH(int, count);
        QFETCH(int, width);
        // A new generator for each seed makes every list independent of the ones before it, so one
        // failing seed can be run alone.
        for (quint32 seed = 1; seed <= 200; ++seed) {
            QRandomGenerator random(seed);
            std::vector<TTaskSpan> spans;
            for (int i = 0; i < count; ++i) {
                // Whole slots make ties, touching ends and zero lengths common.
                const double start = random.bounded(width);
                double finish = start + random.bounded(4);
                if (random.bounded(100) < 10)
                    finish = start - 1 - random.bounded(3);
                // Times start near day zero here, without Base, so an inverted task at slot 0 can
                // even finish at a negative time.
                spans.push_back({start / 96, finish / 96});
            }
            const auto literal = LiteralGroupOverlappingTasks(spans);
            const auto fast = GroupOverlappingTasks(spans);
            // A plain comparison in place of QCOMPARE lets the message name the seed.
            if (fast != literal)
                QFAIL(qPrintable(QStringLiteral("groups differ for seed %1").arg(seed)));
        }
    }

    // Tasks that each join a long group between the same two members, far
    // more often than a double can be halved, keep the group's order; then
    // each leaves again.
    void manyJoinsBetweenTheSameTwoTasks()
    {
        const double minute = 1.0 / 1440;
        // The seed finds B, B finds C: every short task inside the seed alone
        // comes after B and before C.
        std::vector<TTaskSpan> spans{{Base, Base + 720 * minute},
                                     {Base + 660 * minute, Base + 780 * minute},
                                     {Base + 750 * minute, Base + 840 * minute}};
        tolmeca::TTaskIndex index;
        index.Reset(spans);
        // The keys after Reset are taken to be the positions in the list it was given; later keys
        // come from Add.
        std::vector<int> keys{0, 1, 2};
        // AsIndices works on its own copy, so groups still holds keys, which RankOf needs. QFAIL
        // leaves only this lambda: the test is marked as failed, but the loops below go on.
        auto verify = [&](const QString& where) {
            const auto groups = index.Groups();
            if (AsIndices(groups, keys) != LiteralGroupOverlappingTasks(spans))
                QFAIL(qPrintable(QStringLiteral("groups differ %1").arg(where)));
            // Ranks must rise strictly along the group, since two equal ranks would leave the
            // order of their tasks open. The first three tasks are never removed, so there is
            // always a front group.
            for (size_t i = 1; i < groups.front().size(); ++i)
                if (!(index.RankOf(groups.front()[i - 1]) < index.RankOf(groups.front()[i])))
                    QFAIL(qPrintable(QStringLiteral("ranks out of order %1").arg(where)));
        };
        for (int i = 0; i < 150; ++i) {
            // Each task lasts one minute with a minute's gap before the next, so they do not touch
            // each other. The last one ends at minute 359, well before B starts at 660, so only
            // the seed finds them.
            spans.push_back({Base + (60 + 2 * i) * minute, Base + (61 + 2 * i) * minute});
            keys.push_back(index.Add(spans.back()));
            verify(QStringLiteral("after %1 joined").arg(i + 1));
        }
        while (spans.size() > 3) {
            // Picks scattered positions from 3 to the end and so spares the first three tasks.
            // With 153 spans it is 3 + 1071 % 150 = 24. The loop's condition keeps the divisor
            // above zero.
            const size_t at = 3 + (spans.size() * 7) % (spans.size() - 3);
            index.Remove(keys[at]);
            spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(at));
            keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(at));
            verify(QStringLiteral("with %1 left").arg(spans.size()));
        }
    }

    void randomEditsMatchTheReference_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("longPercent");
        // A width of 12 slots keeps all starts within three hours. Of these rows only the last has
        // tasks that run for weeks.
        QTest::newRow("crowded, many ties") << 12 << 0;
        QTest::newRow("one day, chains forming and breaking") << 96 << 0;
        QTest::newRow("weeks, some tasks over a month") << 96 * 21 << 8;
    }

    // Tasks added, removed and moved one at a time keep the groups, their
    // order and their members' order of grouping all tasks at once, and every
    // day finds exactly the tasks that cover it.
    void randomEditsMatchTheReference()
    {
        QFETCH(int, width);
        QFETCH(int, longPercent);
        for (quint32 seed = 1; seed <= 40; ++seed) {
            QRandomGenerator random(seed);
            tolmeca::TTaskIndex index;
            std::vector<TTaskSpan> spans;
            std::vector<int> keys;
            for (int step = 0; step < 200; ++step) {
                // Half of the steps add, three in ten remove and two in ten move, so the list
                // grows slowly while groups keep splitting and merging.
                const quint32 operation = random.bounded(10);
                const size_t at = spans.empty() ? 0 : random.bounded(static_cast<quint32>(spans.size()));
                if (spans.empty() || operation < 5) {
                    spans.push_back(RandomSpan(random, width, longPercent));
                    keys.push_back(index.Add(spans.back()));
                } else if (operation < 8) {
                    // The index, the spans and the keys must change together. The other tasks keep
                    // their keys although their positions move down by one.
                    index.Remove(keys[at]);
                    spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(at));
                    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(at));
                } else {
                    // A moved task keeps both its key and its place in the list, so its place in
                    // the expected order is that of an old task, not of a new one.
                    spans[at] = RandomSpan(random, width, longPercent);
                    index.Change(keys[at], spans[at]);
                }
                const QString where = QStringLiteral("seed %1, step %2").arg(seed).arg(step);
                if (AsIndices(index.Groups(), keys) != LiteralGroupOverlappingTasks(spans))
                    QFAIL(qPrintable(QStringLiteral("groups differ at %1").arg(where)));
                if (index.Count() != static_cast<int>(spans.size()))
                    QFAIL(qPrintable(QStringLiteral("count differs at %1").arg(where)));
                // The planner orders a column's boxes by group and rank.
                for (const std::vector<int>& group : index.Groups())
                    for (size_t i = 0; i < group.size(); ++i)
                        if (index.GroupOf(group[i]) != index.GroupOf(group.front())
                            || (i > 0 && !(index.RankOf(group[i - 1]) < index.RankOf(group[i]))))
                            QFAIL(qPrintable(QStringLiteral("group or rank out of order at %1").arg(where)));
                // The range reaches past the last day a task can cover. With a width of 2016 the
                // latest finish is slot 7774, on day 80 after Base, and the days drawn run from 0
                // to 82.
                const int day = static_cast<int>(Base) + static_cast<int>(random.bounded(width / 96 + 62));
                // Multisets, so that a task reported twice for one day counts as a difference.
                std::multiset<int> found, covering;
                index.ForEachOnDay(day, [&found](int key) { found.insert(key); });
                // An inverted task whose start falls on a later day than its finish covers no day
                // by this test.
                for (size_t i = 0; i < spans.size(); ++i)
                    if (DateOf(spans[i].Start) <= day && DateOf(spans[i].Finish) >= day)
                        covering.insert(keys[i]);
                if (found != covering)
                    QFAIL(qPrintable(QStringLiteral("the tasks of day %1 differ at %2").arg(day).arg(where)));
            }
        }
    }

    // The planner's own list follows tasks kept one by one or many at once,
    // deleted, and moved by writing their times, also past what the log of
    // written times holds.
    void itemsFollowEveryKindOfEdit()
    {
        for (quint32 seed = 1; seed <= 12; ++seed) {
            QRandomGenerator random(seed);
            TPlanner planner;
            planner.SetDate(Base);
            planner.SetPlannerType(ptWeekly);
            // Items belongs to the planner, so the reference is good only as long as this seed's
            // planner lives.
            TTaskItems& items = planner.Items();
            auto task = [&random] {
                auto made = std::make_unique<TTaskObject>(0);
                const TTaskSpan span = RandomSpan(random, 96 * 7, 3);
                made->Start = span.Start;
                made->Finish = span.Finish;
                return made;
            };
            for (int step = 0; step < 120; ++step) {
                const quint32 operation = random.bounded(12);
                const int count = items.Count();
                // An empty list must not reach bounded with a limit of zero; the first branch
                // below then adds a task, so at goes unused.
                const size_t at = count ? random.bounded(static_cast<quint32>(count)) : 0;
                std::vector<std::unique_ptr<TTaskObject>> added;
                if (count == 0 || operation < 4) {
                    added.push_back(task());
                } else if (operation == 4) {
                    for (int i = 0; i < 100; ++i)
                        added.push_back(task());
                } else if (operation < 8) {
                    items.DeleteTask(items.List()[at]->Task.get());
                } else if (operation < 11) {
                    const TTaskSpan span = RandomSpan(random, 96 * 7, 3);
                    // The times are written straight into the task and the list is not told, so
                    // Groups has to notice the change by itself.
                    items.List()[at]->Task->Start = span.Start;
                    items.List()[at]->Task->Finish = span.Finish;
                } else {
                    TTaskObject& moved = *items.List()[at]->Task;
                    // Counting up to and including LogSize makes one write more than that number,
                    // all to the same task. Finish stays where it is while Start moves on.
                    for (std::uint64_t i = 0; i <= TTaskTime::LogSize; ++i)
                        moved.Start += 1.0 / 96;
                }
                if (!added.empty())
                    items.AddTasks(std::move(added));
                // The spans are read back from the list after each step, so they follow its own
                // order. Its groups hold positions in that list and need no AsIndices.
                std::vector<TTaskSpan> spans;
                for (const auto& item : items.List())
                    spans.push_back({item->Task->Start, item->Task->Finish});
                if (items.Groups() != LiteralGroupOverlappingTasks(spans))
                    QFAIL(qPrintable(QStringLiteral("groups differ for seed %1 at step %2").arg(seed).arg(step)));
            }
        }
    }
};

TOLMECA_TEST_MAIN(GroupingTest)
#include "tst_grouping.moc"
