/*
 * Keeps the cell sizes along one direction of a grid and works out where cells fall in a view of
 * limited extent. Leading fixed cells stay in place, and the rest are shown from First() on,
 * directly after them. TGridAxis caches running sums of the sizes, marks them stale when a size or
 * the count changes and rebuilds them on the next query. TAxisLayout adds the line widths and
 * finds cells by binary search over these offsets, in 64 bits until a pixel position is returned.
 */
#include "GridAxis.h"

#include "Exceptions.h"

#include <algorithm>
#include <limits>

namespace tolmeca {

namespace {

// Clamps instead of wrapping, so a far-off cell keeps its side of the view.
int ToPixels(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// The smallest index in [lo, hi] for which a monotone predicate holds, or
// hi + 1 when it holds for none.
template <typename Predicate>
int FirstWhere(int lo, int hi, Predicate holds)
{
    // The predicate must go from false to true at most once. An empty range, with hi = lo - 1,
    // returns lo.
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (holds(mid))
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return lo;
}

} // namespace

void TGridAxis::SetCount(int count)
{
    if (count > MaxCount)
        throw Exception(QStringLiteral("Grid too large for operation"));
    // At least one cell remains, and at least one that is not fixed: with 5 fixed cells, a count
    // of 3 lowers them to 2.
    m_count = std::max(count, 1);
    if (m_fixedCount >= m_count)
        m_fixedCount = m_count - 1;
    Resize();
}

void TGridAxis::SetFixedCount(int count)
{
    m_fixedCount = count;
}

void TGridAxis::SetDefaultSize(int size)
{
    m_defaultSize = std::max(size, 0);
    // Sizes set for single cells are overwritten too.
    std::fill(m_sizes.begin(), m_sizes.end(), m_defaultSize);
    m_sumsValid = false;
}

int TGridAxis::Size(int index) const
{
    if (index < 0 || index >= m_count)
        return m_defaultSize;
    return m_sizes[static_cast<size_t>(index)];
}

bool TGridAxis::SetSize(int index, int size)
{
    size = std::max(size, 0);
    if (index < 0 || index >= m_count || m_sizes[static_cast<size_t>(index)] == size)
        return false;
    m_sizes[static_cast<size_t>(index)] = size;
    m_sumsValid = false;
    return true;
}

std::int64_t TGridAxis::SizesBefore(int index) const
{
    if (!m_sumsValid) {
        // Entry i is the total before cell i: sizes 20, 30, 10 give 0, 20, 50, 60. The extra last
        // entry is the total of the whole axis.
        m_sums.resize(m_sizes.size() + 1);
        m_sums[0] = 0;
        for (size_t i = 0; i < m_sizes.size(); ++i)
            m_sums[i + 1] = m_sums[i] + m_sizes[i];
        m_sumsValid = true;
    }
    // Cells past the end have the default size.
    if (index > m_count)
        return m_sums.back() + static_cast<std::int64_t>(index - m_count) * m_defaultSize;
    return m_sums[static_cast<size_t>(std::max(index, 0))];
}

void TGridAxis::Resize()
{
    m_sizes.resize(static_cast<size_t>(m_count), m_defaultSize);
    m_sumsValid = false;
}

std::int64_t TAxisLayout::Offset(int index) const
{
    // Each cell is followed by one line: with sizes 20 and 30 and a line of 1, cell 2 starts at
    // 52.
    return m_axis.SizesBefore(index) + static_cast<std::int64_t>(index) * m_line;
}

int TAxisLayout::FixedEnd() const
{
    return ToPixels(Offset(m_axis.FixedCount()));
}

bool TAxisLayout::Placed(int index) const
{
    // Cells between the fixed ones and First() are scrolled away and have no position.
    return index >= 0 && index < m_axis.Count() && (index < m_axis.FixedCount() || index >= m_axis.First());
}

int TAxisLayout::Start(int index) const
{
    if (index < m_axis.FixedCount())
        return ToPixels(Offset(index));
    return ToPixels(Offset(m_axis.FixedCount()) + Offset(index) - Offset(m_axis.First()));
}

int TAxisLayout::Distance(int from, int to) const
{
    return ToPixels(Offset(to) - Offset(from));
}

int TAxisLayout::CellAt(int pos) const
{
    if (pos < 0)
        return -1;
    const int fixed = m_axis.FixedCount();
    const std::int64_t fixedEnd = Offset(fixed);
    if (pos < fixedEnd)
        return FirstWhere(0, fixed - 1, [&](int i) { return pos < Offset(i + 1); });
    // Undoes the shift made in Start: with fixed cells ending at 21 and First() at offset 100,
    // position 30 becomes 109. A line counts as part of the cell before it.
    const std::int64_t logical = pos - fixedEnd + Offset(m_axis.First());
    const int last = m_axis.Count() - 1;
    const int cell = FirstWhere(m_axis.First(), last, [&](int i) { return logical < Offset(i + 1); });
    return cell > last ? -1 : cell;
}

bool TAxisLayout::Whole(int index) const
{
    // The line after the cell may fall outside the view: with an extent of 50 and a line of 1, a
    // cell whose line ends at 51 is still whole.
    return Offset(m_axis.FixedCount()) + Offset(index + 1) - Offset(m_axis.First())
           <= static_cast<std::int64_t>(m_extent) + m_line;
}

int TAxisLayout::LastWholeCell() const
{
    const int first = m_axis.First();
    const int beyond = FirstWhere(first, m_axis.Count() - 1, [&](int i) { return !Whole(i); });
    // Gives the first cell even when that one is cut off, which is why WholeCount tests it
    // separately.
    return std::max(first, beyond - 1);
}

int TAxisLayout::WholeCount() const
{
    const int first = m_axis.First();
    if (first >= m_axis.Count() || !Whole(first))
        return 0;
    return LastWholeCell() - first + 1;
}

int TAxisLayout::CellsEnd() const
{
    const int first = m_axis.First();
    const int count = m_axis.Count();
    if (first < count && !Whole(count - 1))
        return m_extent;
    return ToPixels(Offset(m_axis.FixedCount()) + Offset(std::max(count, first)) - Offset(first));
}

int TAxisLayout::LastVisibleCell() const
{
    const int first = m_axis.First();
    const int beyond = FirstWhere(first, m_axis.Count() - 1, [&](int i) { return Start(i) >= m_extent; });
    return beyond - 1;
}

int TAxisLayout::MaxFirst() const
{
    const int fixed = m_axis.FixedCount();
    const int count = m_axis.Count();
    const std::int64_t room = static_cast<std::int64_t>(m_extent) - Offset(fixed) + m_line;
    const std::int64_t total = Offset(count);
    // Finds the earliest first cell from which all the rest fit. Five cells of 20 without lines or
    // fixed cells in an extent of 50 give 3, as 100 - 60 <= 50.
    const int first = FirstWhere(fixed, count, [&](int f) { return total - Offset(f) <= room; });
    if (first == fixed)
        return fixed;
    // When not even the last cell fits, the search ends past it; the limit keeps that cell
    // reachable.
    return std::min(first, count - 1);
}

int TAxisLayout::FirstToShow(int index) const
{
    const int fixed = m_axis.FixedCount();
    if (index < fixed)
        return m_axis.First();
    if (index < m_axis.First())
        return index;
    if (Whole(index))
        return m_axis.First();
    // The cell ends whole when the cells shown before it fit in the rest.
    const std::int64_t needed = Offset(fixed) + Offset(index + 1) - m_extent - m_line;
    // Scrolls forward no further than needed: with cells of 20, no lines or fixed cells and an
    // extent of 50, showing cell 3 needs an offset of 30, so cell 2 comes first.
    const int first = FirstWhere(fixed, index, [&](int f) { return Offset(f) >= needed; });
    // A cell larger than the room becomes the first one itself.
    return std::min(first, index);
}

} // namespace tolmeca
