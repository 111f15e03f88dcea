#pragma once

#include <QWidget>

#include <vector>

class QMenu;

namespace tolmeca {

class TPlanner;
struct TTaskItem;

// One task of whole days as a bar over the day columns it covers in view.
struct TStripBar
{
    TTaskItem* Item = nullptr;
    int FirstCol = 0;
    int LastCol = 0;
    int Line = 0;
    // Whether the task goes on before the first shown day or after the last.
    bool Before = false;
    bool After = false;
    bool operator==(const TStripBar&) const = default;
};

// The bars of the shown days on lines that none share, and for each day
// column the tasks that found no room.
struct TStripLayout
{
    std::vector<TStripBar> Bars;
    int Lines = 0;
    // Indexed by column - 2; empty while every task has its bar.
    std::vector<int> More;
    bool Empty() const { return Bars.empty() && More.empty(); }
    bool operator==(const TStripLayout&) const = default;
};

// Lays the tasks out on at most `maxLines` lines, the last of which gives its
// room to "+N more" when they need more. The day columns show the days from
// `firstDay` on, one each.
TStripLayout LayOutStrip(const std::vector<TTaskItem*>& items, int firstDay, int dayCount, int maxLines);

// The band under the day headers where tasks of whole days stand as bars; its
// bars are the tasks' boxes, children of this widget. It takes no room while
// no shown day has such a task.
class TAllDayStrip : public QWidget
{
public:
    static constexpr int MaxLines = 3;
    static constexpr int LineHeight = 20;
    // Room at a bar's end for the mark that says the task goes on.
    static constexpr int MarkWidth = 7;

    explicit TAllDayStrip(TPlanner* planner);

    const TStripLayout& Layout() const { return m_layout; }
    void SetLayout(TStripLayout layout);
    // The strip's height for a layout, its top line included; 0 when empty.
    static int HeightFor(const TStripLayout& layout);
    // In the strip's own coordinates.
    QRect BarRect(const TStripBar& bar) const;
    QRect MoreRect(int col) const;
    // The day column under a point of the strip, or -1.
    int ColumnAt(int x) const;
    // "+N more" of a day column: the list of the day's tasks, from which the
    // one chosen is selected.
    void ShowMore(int col, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The left and right pixel of a day column in the strip's coordinates.
    int ColumnLeft(int col) const;
    int ColumnRight(int col) const;

    TPlanner* m_planner;
    TStripLayout m_layout;
    QMenu* m_moreMenu = nullptr;
};

} // namespace tolmeca
