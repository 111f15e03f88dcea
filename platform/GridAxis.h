#pragma once

#include <cstdint>
#include <vector>

namespace tolmeca {

// The cells of one grid axis, the columns or the rows: how many there are, how
// many stay fixed at the start, which scrolled cell is shown first after them
// and each cell's size. Sizes are never negative, so positions only grow.
class TGridAxis
{
public:
    // More cells than this are refused: every cell keeps a size.
    static constexpr int MaxCount = 1 << 20;

    int Count() const { return m_count; }
    // New cells get the default size; a fixed count reaching the new count
    // drops to one below it.
    void SetCount(int count);
    int FixedCount() const { return m_fixedCount; }
    void SetFixedCount(int count);
    int First() const { return m_first; }
    void SetFirst(int index) { m_first = index; }

    int DefaultSize() const { return m_defaultSize; }
    // Also gives every cell this size.
    void SetDefaultSize(int size);
    // The default size for an index outside the axis.
    int Size(int index) const;
    // Returns whether the size changed; an index outside the axis changes nothing.
    bool SetSize(int index, int size);

    // The summed sizes of the cells before index, without lines.
    std::int64_t SizesBefore(int index) const;

private:
    void Resize();

    int m_count = 5;
    int m_fixedCount = 1;
    int m_first = 1;
    int m_defaultSize = 64;
    std::vector<int> m_sizes = std::vector<int>(5, 64);
    // Running sums of the sizes, rebuilt on first use after a change.
    mutable std::vector<std::int64_t> m_sums;
    mutable bool m_sumsValid = false;
};

// Where the cells of an axis stand in a client area of a given extent, with a
// line of a given width after every cell, in the manner of a header view's
// section positions: the fixed cells from 0, then the scrolled cells from the
// axis' first shown one. Every pixel position, hit test and scroll limit of
// the grid is worked out here.
class TAxisLayout
{
public:
    TAxisLayout(const TGridAxis& axis, int lineWidth, int extent)
        : m_axis(axis), m_line(lineWidth), m_extent(extent)
    {
    }

    int LineWidth() const { return m_line; }
    int Extent() const { return m_extent; }
    // Where the scrolled cells begin: the fixed cells with their lines.
    int FixedEnd() const;
    // Whether a cell stands in the client area's coordinates at all: a fixed
    // cell always does, a scrolled one from the first shown on.
    bool Placed(int index) const;
    // The start of a placed cell; beyond the extent for cells out of sight.
    int Start(int index) const;
    // The pixels from the start of one cell to the start of another.
    int Distance(int from, int to) const;
    // The cell under a position, or -1 before the first or after the last.
    int CellAt(int pos) const;
    // The last scrolled cell that is shown whole; a cell whose line alone
    // falls outside counts as whole. The first shown cell when none is.
    int LastWholeCell() const;
    // How many scrolled cells are shown whole.
    int WholeCount() const;
    // The end of the last whole cell's line, or the extent when a cell is cut.
    int CellsEnd() const;
    // The last cell whose start lies inside the extent.
    int LastVisibleCell() const;
    // The largest first shown cell that still leaves no room after the last
    // cell.
    int MaxFirst() const;
    // The first shown cell that shows a cell whole, moving as little as
    // possible from the present first cell.
    int FirstToShow(int index) const;

private:
    std::int64_t Offset(int index) const;
    bool Whole(int index) const;

    const TGridAxis& m_axis;
    int m_line;
    int m_extent;
};

} // namespace tolmeca
