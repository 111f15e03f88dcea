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
    // Tasks that left the strip give up their bars, which the slots' columns
    // would otherwise take for boxes of their own.
    if (!m_stripItemsValid)
        for (TTaskItem* item : m_boxed)
            if (!m_planner->InStrip(*item->Task)
                && std::any_of(item->Points.begin(), item->Points.end(),
                               [strip](const TPointControl* box) { return box->parentWidget() == strip; }))
                ClearTaskItemPoints(*item);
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
        // Boxes from its time in the slots go.
        if (box && box->parentWidget() != strip) {
            ClearTaskItemPoints(item);
            box = nullptr;
        }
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
