#include "TaskItems.h"

#include "AllDayStrip.h"
#include "Planner.h"
#include "PointControl.h"

#include <algorithm>
#include <unordered_set>

namespace tolmeca {

void TTaskItems::ArrangeStrip()
{
    TAllDayStrip* strip = m_planner->Strip();
    if (!strip)
        return;
    const std::vector<TTaskItem*>& items = StripItems();
    TStripLayout layout;
    // The column days are current whenever there are tasks at all.
    if (!items.empty() && !m_columnDays.empty())
        layout = LayOutStrip(items, m_columnDays.front(), static_cast<int>(m_columnDays.size()), TAllDayStrip::MaxLines);
    const bool changed = layout != strip->Layout();
    if (changed)
        strip->SetLayout(layout);
    m_planner->SetStripHeight(TAllDayStrip::HeightFor(strip->Layout()));
    std::unordered_set<const TTaskItem*> barred;
    for (const TStripBar& bar : strip->Layout().Bars) {
        TTaskItem& item = *bar.Item;
        barred.insert(&item);
        TPointControl* box = item.Points.empty() ? nullptr : item.Points.front();
        if (!box) {
            box = AddPoint(item, bar.FirstCol, false);
            box->setParent(strip);
        }
        box->Col = bar.FirstCol;
        const QRect bounds = strip->BarRect(bar);
        if (box->geometry() != bounds)
            box->setGeometry(bounds);
        if (box->isHidden())
            box->show();
    }
    // Tasks gone out of view, or into "+N more", give up their bars.
    for (TTaskItem* item : items)
        if (!barred.contains(item) && !item->Points.empty())
            ClearTaskItemPoints(*item);
}

} // namespace tolmeca
