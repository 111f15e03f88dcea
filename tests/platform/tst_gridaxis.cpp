/*
 * Checks TAxisLayout against NaiveAxis, a slow model that adds up cell sizes one at a time. For
 * each seed, 400 random axes are built in step, every setting going both to a TGridAxis and to the
 * model. The results are then compared for the axis as a whole, for its cells and for a sweep of
 * pixel positions. The generator is seeded with fixed numbers, so a failure comes back with the
 * same seed and round.
 */
#include "GridAxis.h"
#include "TestMain.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace tolmeca;

namespace {

// The positions worked out cell by cell, the plain way, as the reference for
// the running sums and searches of the layout.
struct NaiveAxis
{
    // Sizes without the line; each cell takes up its size plus Line pixels, the last one included.
    std::vector<int> Sizes;
    int Fixed = 0;
    // Index of the first scrolled cell on show. It may equal Count(), and then no scrolled cell is
    // shown.
    int First = 0;
    int Line = 0;
    int Extent = 0;
    int DefaultSize = 0;

    int Count() const { return static_cast<int>(Sizes.size()); }
    // An index outside the cells gives the default size instead of reading past the vector.
    int Size(int i) const { return i >= 0 && i < Count() ? Sizes[static_cast<size_t>(i)] : DefaultSize; }

    // Fixed cells of 20 and 30 with a line of 1 end at 21 + 31 = 52.
    int FixedEnd() const
    {
        int end = 0;
        for (int i = 0; i < Fixed; ++i)
            end += Size(i) + Line;
        return end;
    }

    // Where a cell starts: the fixed ones from 0, the scrolled ones from the
    // end of the fixed ones.
    int Start(int index) const
    {
        // For a scrolled cell before First the loop does not run and the result is simply
        // FixedEnd(), which is not a real position. The test therefore compares Start only for
        // cells that the layout reports as placed.
        int pos = index < Fixed ? 0 : FixedEnd();
        for (int i = index < Fixed ? 0 : First; i < index; ++i)
            pos += Size(i) + Line;
        return pos;
    }

    int CellAt(int pos) const
    {
        if (pos < 0)
            return -1;
        int edge = 0;
        for (int i = 0; i < Fixed; ++i) {
            edge += Size(i) + Line;
            if (pos < edge)
                return i;
        }
        // The edge carries on from the end of the fixed cells, as cells scrolled away behind them
        // take no room.
        for (int i = First; i < Count(); ++i) {
            edge += Size(i) + Line;
            if (pos < edge)
                return i;
        }
        return -1;
    }

    // A cell whose line alone falls outside counts as whole.
    int LastWholeCell() const
    {
        int end = FixedEnd();
        // Starts at First, so that cell is the answer even when it does not fit itself.
        int last = First;
        for (int i = First; i < Count(); ++i) {
            end += Size(i) + Line;
            // With cells of 20, a line of 1 and nothing fixed, the second cell ends at 42. Extent
            // 41 still counts it as whole, since 41 + 1 is not less than 42; extent 40 does not.
            if (Extent + Line < end)
                break;
            last = i;
        }
        return last;
    }

    // Uses the same edge rule as LastWholeCell but gives 0 when not even the first scrolled cell
    // fits, so the two cannot be derived from each other in that case.
    int WholeCount() const
    {
        int y = FixedEnd();
        int count = 0;
        for (int r = First; r < Count(); ++r) {
            y += Size(r) + Line;
            if (y > Extent + Line)
                break;
            ++count;
        }
        return count;
    }

    // If a cell is cut off, the cells fill the view and the answer is Extent. Otherwise it is the
    // end of the last cell with its line, which may lie up to Line pixels beyond Extent.
    int CellsEnd() const
    {
        int end = FixedEnd();
        for (int i = First; i < Count(); ++i) {
            end += Size(i) + Line;
            if (Extent + Line < end)
                return Extent;
        }
        return end;
    }

    int LastVisibleCell() const
    {
        // First - 1 stands for no visible scrolled cell, as when the fixed cells already fill the
        // extent.
        int last = First - 1;
        for (int i = First; i < Count() && Start(i) < Extent; ++i)
            last = i;
        return last;
    }

    // Walks back from the last cell until the room is used up. With ten cells of 20, no line,
    // nothing fixed and extent 50, the sums are 20, 40 and 60, so cell 7 no longer fits and the
    // answer is 8.
    int MaxFirst() const
    {
        const int room = Extent - FixedEnd();
        int used = 0;
        for (int row = Count() - 1; row >= Fixed; --row) {
            used += Size(row) + Line;
            // When even the last cell is too large, row + 1 would be Count(), so the result is
            // held at the last cell.
            if (used > room + Line)
                return std::min(row + 1, Count() - 1);
        }
        return Fixed;
    }

    bool Whole(int index, int first) const
    {
        // Works on a copy, so trying another first cell leaves the model as it was.
        NaiveAxis other = *this;
        other.First = first;
        return other.Start(index) + Size(index) + Line <= Extent + Line;
    }

    // The first shown cell nearest to the present one that shows the cell whole.
    int FirstToShow(int index) const
    {
        if (index < Fixed)
            return First;
        if (index < First)
            return index;
        if (Whole(index, First))
            return First;
        // Raising f moves the cell toward the start, so the first f that fits is the smallest
        // scroll that shows it whole. A cell larger than the room never fits and falls through to
        // become the first one itself.
        for (int f = Fixed; f <= index; ++f)
            if (Whole(index, f))
                return f;
        return index;
    }
};

} // namespace

class TestGridAxis : public QObject
{
    Q_OBJECT

private slots:
    void layoutMatchesCellByCell_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 8; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }

    void layoutMatchesCellByCell()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        for (int round = 0; round < 400; ++round) {
            NaiveAxis naive;
            TGridAxis axis;
            const int count = random.bounded(1, 40);
            naive.DefaultSize = random.bounded(0, 30);
            axis.SetDefaultSize(naive.DefaultSize);
            axis.SetCount(count);
            naive.Sizes.assign(static_cast<size_t>(count), naive.DefaultSize);
            // Some cells of their own size, zero among them.
            for (int i = 0; i < count; ++i) {
                if (random.bounded(3) == 0) {
                    const int size = random.bounded(0, 60);
                    axis.SetSize(i, size);
                    naive.Sizes[static_cast<size_t>(i)] = size;
                }
            }
            // The upper bound of bounded is exclusive, so at least one cell is left to scroll,
            // while First below may go as far as count itself.
            naive.Fixed = random.bounded(0, count);
            axis.SetFixedCount(naive.Fixed);
            naive.First = random.bounded(naive.Fixed, count + 1);
            axis.SetFirst(naive.First);
            naive.Line = random.bounded(0, 4);
            naive.Extent = random.bounded(0, 700);
            const TAxisLayout layout(axis, naive.Line, naive.Extent);
            const QString where = QStringLiteral("round %1: %2 cells, %3 fixed, first %4, line %5, extent %6")
                                      .arg(round)
                                      .arg(count)
                                      .arg(naive.Fixed)
                                      .arg(naive.First)
                                      .arg(naive.Line)
                                      .arg(naive.Extent);
            // QFAIL inside a lambda returns from the lambda only. The round carries on, and the
            // currentTestFailed check at its end is what stops the test.
            auto same = [&](const char* what, int actual, int expected) {
                if (actual != expected)
                    QFAIL(qPrintable(QStringLiteral("%1: %2 is %3, cell by cell %4")
                                         .arg(where, QLatin1String(what))
                                         .arg(actual)
                                         .arg(expected)));
            };
            same("FixedEnd", layout.FixedEnd(), naive.FixedEnd());
            same("LastWholeCell", layout.LastWholeCell(), naive.LastWholeCell());
            same("WholeCount", layout.WholeCount(), naive.WholeCount());
            same("CellsEnd", layout.CellsEnd(), naive.CellsEnd());
            same("MaxFirst", layout.MaxFirst(), naive.MaxFirst());
            same("LastVisibleCell", layout.LastVisibleCell(), naive.LastVisibleCell());
            for (int i = 0; i < count; ++i) {
                if (layout.Placed(i))
                    same("Start", layout.Start(i), naive.Start(i));
                same("FirstToShow", layout.FirstToShow(i), naive.FirstToShow(i));
            }
            // Begins before the axis and runs past the extent, to cover misses on both sides. The
            // uneven steps vary which pixels are tried, and drawing them from the same generator
            // keeps them repeatable.
            for (int pos = -2; pos < naive.Extent + 40; pos += 1 + random.bounded(3))
                same("CellAt", layout.CellAt(pos), naive.CellAt(pos));
            if (QTest::currentTestFailed())
                return;
        }
    }
};

TOLMECA_TEST_MAIN(TestGridAxis)
#include "tst_gridaxis.moc"
