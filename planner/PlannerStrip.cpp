/*
 * Places the strip of all-day bars inside the grid's row 0 and moves the keyboard selection into,
 * along and out of it. The geometry rests on m_stripHeight: SetStripHeight enlarges row 0 by it,
 * SlotsTop and StripRect measure with it, and PlaceStrip fits the widget to the result. EnterStrip
 * goes from the first slot row up to a bar; StripKey moves between bars or back down to the slots.
 */
#include "Planner.h"

#include "AllDayStrip.h"
#include "PointControl.h"

#include <algorithm>

namespace tolmeca {

void TPlanner::SetShowAllDayStrip(bool value)
{
    if (value == m_showAllDayStrip)
        return;
    m_showAllDayStrip = value;
    // Every task of whole days changes between a bar and boxes.
    m_items->ClearPoints();
    m_items->TasksChanged();
    if (HandleAllocated() && ParentHandleAllocated())
        m_items->Arrange();
}

void TPlanner::SetStripHeight(int height)
{
    if (height != m_stripHeight) {
        m_stripHeight = height;
        SetRowHeights(0, DefaultRowHeight() + height);
        // A strip that shrinks leaves room for more rows below: a view
        // scrolled to the end would show a gap under the last one. The boxes
        // are placed by the arrangement that set the height.
        if (TopRow() > MaxTopRow()) {
            const bool layingOut = m_layingOut;
            m_layingOut = true;
            // The flag may have been set before this call, so its former value is put back, also
            // when SetTopRow throws.
            struct Restore
            {
                bool& flag;
                bool value;
                ~Restore() { flag = value; }
            } restore{m_layingOut, layingOut};
            SetTopRow(MaxTopRow());
        }
    }
    // Done for an unchanged height too, as StripRect also depends on the column widths.
    PlaceStrip();
}

int TPlanner::SlotsTop() const
{
    // With rows of 20, a line of 1, one fixed row and a strip of 36, the slots start at 57.
    return (DefaultRowHeight() + GridLineWidth()) * FixedRows() + m_stripHeight;
}

QRect TPlanner::StripRect() const
{
    if (m_stripHeight == 0 || ColCount() <= 2)
        return {};
    const int line = GridLineWidth();
    const int left = ColWidths(0) + ColWidths(1) + 2 * line;
    // Starts one line short, since only the lines between columns count: three columns of 100 with
    // lines of 1 give 302.
    int width = -line;
    for (int c = 2; c < ColCount(); ++c)
        width += ColWidths(c) + line;
    return QRect(left, DefaultRowHeight(), std::max(0, width), m_stripHeight);
}

void TPlanner::PlaceStrip()
{
    if (!m_strip)
        return;
    const QRect place = StripRect();
    if (place.isEmpty()) {
        m_strip->hide();
        return;
    }
    if (m_strip->geometry() != place)
        m_strip->setGeometry(place);
    m_strip->show();
}

bool TPlanner::EnterStrip()
{
    if (!m_strip || Row() != FixedRows())
        return false;
    const TStripBar* nearest = nullptr;
    // A higher Line lies further down, so the bar nearest to the slots wins.
    for (const TStripBar& bar : m_strip->Layout().Bars)
        if (bar.FirstCol <= Col() && Col() <= bar.LastCol && (!nearest || bar.Line > nearest->Line))
            nearest = &bar;
    if (!nearest)
        return false;
    SelectItem(nearest->Item);
    return true;
}

// Returns true even for a key that finds no bar. Down out of the strip dereferences SelectedItem,
// so a task must be selected.
bool TPlanner::StripKey(int key)
{
    TTaskItem* selected = SelectedItem;
    // The conditional makes a temporary copy that the reference keeps alive, so own and target
    // stay valid whatever happens to the strip's layout.
    const std::vector<TStripBar>& bars = m_strip ? m_strip->Layout().Bars : std::vector<TStripBar>{};
    const auto own = std::find_if(bars.begin(), bars.end(), [selected](const TStripBar& bar) { return bar.Item == selected; });
    const TStripBar* target = nullptr;
    if (own != bars.end()) {
        for (const TStripBar& bar : bars) {
            const bool overlaps = bar.FirstCol <= own->LastCol && own->FirstCol <= bar.LastCol;
            bool better = false;
            // Up and Down take the leftmost overlapping bar of the adjoining line: from columns 3
            // to 5, a bar over 2 to 3 comes before one over 5 to 6.
            switch (key) {
            case Qt::Key_Up:
                better = overlaps && bar.Line == own->Line - 1 && (!target || bar.FirstCol < target->FirstCol);
                break;
            case Qt::Key_Down:
                better = overlaps && bar.Line == own->Line + 1 && (!target || bar.FirstCol < target->FirstCol);
                break;
            case Qt::Key_Left:
                better = bar.Line == own->Line && bar.LastCol < own->FirstCol && (!target || bar.LastCol > target->LastCol);
                break;
            case Qt::Key_Right:
                better = bar.Line == own->Line && bar.FirstCol > own->LastCol && (!target || bar.FirstCol < target->FirstCol);
                break;
            default:
                break;
            }
            if (better)
                target = &bar;
        }
    }
    if (target) {
        SelectItem(target->Item);
        return true;
    }
    if (key != Qt::Key_Down)
        return true;
    // Down from the strip's last line: onto the first shown slot of the day
    // the keys came from, or of the bar's first day.
    const bool onBar = own != bars.end() && own->FirstCol <= Col() && Col() <= own->LastCol;
    if (!onBar)
        PlaceCurrentCellOnTask(*selected);
    SetCurrentCell(Col(), TopRow());
    UnselectTask(selected->Task.get());
    // UnselectTask may have changed the selection already, so the item is touched only while it is
    // still the selected one.
    if (SelectedItem == selected) {
        InvalidateTaskItem(*selected);
        SelectedItem = nullptr;
    }
    AnnounceFocus();
    return true;
}

} // namespace tolmeca
