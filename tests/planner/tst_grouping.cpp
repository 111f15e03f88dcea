#include "LiteralGrouping.h"
#include "TaskGrouping.h"
#include "TaskItems.h"
#include "TestMain.h"

#include <QRandomGenerator>

using namespace tolmeca;

// Random task lists must give the same groups, in the same order and with the
// same member order, as the reference grouping.
class GroupingTest : public QObject
{
    Q_OBJECT

private slots:
    void knownCases_data()
    {
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<QList<QList<int>>>("groups");
        // Pairs of start and finish, in hours.
        QTest::newRow("chain joins A and B through C") << QList<double>{8, 9, 10, 11, 8.5, 10.5}
                                                       << QList<QList<int>>{{0, 2, 1}};
        QTest::newRow("touching tasks overlap") << QList<double>{8, 9, 9, 10} << QList<QList<int>>{{0, 1}};
        QTest::newRow("apart") << QList<double>{8, 9, 9.5, 10} << QList<QList<int>>{{0}, {1}};
        QTest::newRow("zero length inside another") << QList<double>{8, 10, 9, 9} << QList<QList<int>>{{0, 1}};
        QTest::newRow("inverted overlaps only where a start lies in the other")
            << QList<double>{10, 8, 9, 11, 11.5, 12} << QList<QList<int>>{{0, 1}, {2}};
        QTest::newRow("equal starts") << QList<double>{8, 8, 8, 9, 7, 7} << QList<QList<int>>{{0, 1}, {2}};
        QTest::newRow("breadth first, each member's finds in list order")
            << QList<double>{0, 1, 5, 6, 1, 2, 2, 5, 0.5, 0.7} << QList<QList<int>>{{0, 2, 4, 3, 1}};
        QTest::newRow("empty") << QList<double>{} << QList<QList<int>>{};
    }

    void knownCases()
    {
        QFETCH(QList<double>, times);
        QFETCH(QList<QList<int>>, groups);
        std::vector<TTaskSpan> spans;
        for (qsizetype i = 0; i + 1 < times.size(); i += 2)
            spans.push_back({times[i] / 24, times[i + 1] / 24});
        const auto literal = LiteralGroupOverlappingTasks(spans);
        const auto fast = GroupOverlappingTasks(spans);
        QCOMPARE(fast, literal);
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
        a.Task = std::make_unique<TTaskObject>(0);
        b.Task = std::make_unique<TTaskObject>(0);
        a.Task->Start = aStart / 24, a.Task->Finish = aFinish / 24;
        b.Task->Start = bStart / 24, b.Task->Finish = bFinish / 24;
        QCOMPARE(TTaskItems::TasksOverlap(a, b), overlap);
        QCOMPARE(TTaskItems::TasksOverlap(b, a), overlap);
    }

    void randomListsMatchTheReference_data()
    {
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
        for (quint32 seed = 1; seed <= 200; ++seed) {
            QRandomGenerator random(seed);
            std::vector<TTaskSpan> spans;
            for (int i = 0; i < count; ++i) {
                // Whole slots make ties, touching ends and zero lengths common.
                const double start = random.bounded(width);
                double finish = start + random.bounded(4);
                if (random.bounded(100) < 10)
                    finish = start - 1 - random.bounded(3);
                spans.push_back({start / 96, finish / 96});
            }
            const auto literal = LiteralGroupOverlappingTasks(spans);
            const auto fast = GroupOverlappingTasks(spans);
            if (fast != literal)
                QFAIL(qPrintable(QStringLiteral("groups differ for seed %1").arg(seed)));
        }
    }
};

TOLMECA_TEST_MAIN(GroupingTest)
#include "tst_grouping.moc"
