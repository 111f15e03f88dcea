/*
 * Arranges tasks of whole days as bars on shared lines and draws what surrounds those bars.
 * LayOutStrip works on dates alone and yields a TStripLayout; the widget keeps that layout and
 * turns its columns and lines into pixels using the planner's present column widths. Painting and
 * mouse hits go through the same rectangle methods, so a "+N more" label reacts just where it is
 * drawn. Day columns start at 2, which is why indexes into More are shifted by two.
 */
#include "AllDayStrip.h"

#include "Application.h"
#include "Colors.h"
#include "ContextMenu.h"
#include "Planner.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tolmeca {

namespace {

constexpr int TopPadding = 2;
constexpr int BarHeight = TAllDayStrip::LineHeight - 2;

} // namespace

TStripLayout LayOutStrip(const std::vector<TTaskItem*>& items, int firstDay, int dayCount, int maxLines)
{
    TStripLayout layout;
    if (dayCount <= 0 || maxLines <= 0)
        return layout;
    const int lastDay = firstDay + dayCount - 1;
    std::vector<TStripBar> bars;
    for (TTaskItem* item : items) {
        const int first = DateOf(item->Task->Start);
        // A finish before the start counts as a task of one day.
        const int last = std::max(first, DateOf(item->Task->Finish));
        if (last < firstDay || first > lastDay)
            continue;
        // Clips the task to the shown days. With firstDay 100 and five days, a task from day 98 to
        // 101 gets columns 2 to 3 and Before set.
        bars.push_back({item, std::max(first, firstDay) - firstDay + 2, std::min(last, lastDay) - firstDay + 2, 0,
                        first < firstDay, last > lastDay});
    }
    // The earliest first, the longest of those first: the usual calendar
    // order, which keeps a long task on one line across its days.
    std::stable_sort(bars.begin(), bars.end(), [](const TStripBar& a, const TStripBar& b) {
        if (a.FirstCol != b.FirstCol)
            return a.FirstCol < b.FirstCol;
        return a.LastCol > b.LastCol;
    });
    // Holds the last column taken on each line. As bars come by first column, a line is free once
    // its end lies left of the new bar; sharing even one column needs another line.
    std::vector<int> lineEnds;
    for (TStripBar& bar : bars) {
        const auto free = std::find_if(lineEnds.begin(), lineEnds.end(), [&](int end) { return end < bar.FirstCol; });
        bar.Line = static_cast<int>(free - lineEnds.begin());
        if (free == lineEnds.end())
            lineEnds.push_back(bar.LastCol);
        else
            *free = bar.LastCol;
    }
    const int needed = static_cast<int>(lineEnds.size());
    if (needed <= maxLines) {
        layout.Bars = std::move(bars);
        layout.Lines = needed;
        return layout;
    }
    layout.Lines = maxLines - 1;
    layout.More.assign(static_cast<size_t>(dayCount), 0);
    for (TStripBar& bar : bars) {
        if (bar.Line < layout.Lines) {
            layout.Bars.push_back(bar);
            continue;
        }
        // A task without a bar counts in each day column it covers, so one task can raise several
        // counts.
        for (int col = bar.FirstCol; col <= bar.LastCol; ++col)
            ++layout.More[static_cast<size_t>(col - 2)];
    }
    return layout;
}

TAllDayStrip::TAllDayStrip(TPlanner* planner) : QWidget(planner->FixedRowsArea()), m_planner(planner)
{
    // Qt does not erase the background of an opaque widget, so paintEvent must fill the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

// Only stores the layout and asks for a repaint; the strip's height and the boxes on it are not
// touched here.
void TAllDayStrip::SetLayout(TStripLayout layout)
{
    m_layout = std::move(layout);
    update();
}

int TAllDayStrip::HeightFor(const TStripLayout& layout)
{
    if (layout.Empty())
        return 0;
    const int lines = layout.Lines + (layout.More.empty() ? 0 : 1);
    // The 1 is the black line along the top. Two lines of bars and one of counts make 1 + 2 + 3 *
    // 20 = 63 pixels.
    return 1 + TopPadding + lines * LineHeight;
}

// Adds up the columns before this one, each with its grid line: at widths of 100 and a line of 1,
// column 3 runs from 101 to 200.
int TAllDayStrip::ColumnLeft(int col) const
{
    int left = 0;
    for (int c = 2; c < col; ++c)
        left += m_planner->ColWidths(c) + m_planner->GridLineWidth();
    return left;
}

int TAllDayStrip::ColumnRight(int col) const
{
    return ColumnLeft(col) + m_planner->ColWidths(col) - 1;
}

int TAllDayStrip::ColumnAt(int x) const
{
    // The grid line to the right of a column counts as part of it, so no gap lies between two
    // days.
    for (int col = 2; col < m_planner->ColCount(); ++col)
        if (x >= ColumnLeft(col) && x <= ColumnRight(col) + m_planner->GridLineWidth())
            return col;
    return -1;
}

QRect TAllDayStrip::BarRect(const TStripBar& bar) const
{
    // Like a box, a bar leaves the left of its day free for the slots' press.
    const int left = ColumnLeft(bar.FirstCol) + (bar.Before ? MarkWidth : 4);
    const int right = ColumnRight(bar.LastCol) - (bar.After ? MarkWidth : 2);
    // The width stops at 0 when a column is narrower than the margins.
    return QRect(left, 1 + TopPadding + bar.Line * LineHeight, std::max(0, right - left + 1), BarHeight);
}

QRect TAllDayStrip::MoreRect(int col) const
{
    if (m_layout.More.empty())
        return {};
    return QRect(ColumnLeft(col) + 4, 1 + TopPadding + m_layout.Lines * LineHeight,
                 std::max(0, m_planner->ColWidths(col) - 6), BarHeight);
}

void TAllDayStrip::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    canvas.fillRect(rect(), m_planner->FixedColor());
    canvas.fillRect(QRect(0, 0, width(), 1), clBlack);
    const int line = m_planner->GridLineWidth();
    // The last column gets no line after it.
    for (int col = 2; col < m_planner->ColCount() - 1; ++col)
        canvas.fillRect(QRect(ColumnRight(col) + 1, 1, line, height() - 1), clBlack);
    canvas.setPen(palette().color(QPalette::WindowText));
    canvas.setBrush(palette().color(QPalette::WindowText));
    canvas.setRenderHint(QPainter::Antialiasing);
    for (const TStripBar& bar : m_layout.Bars) {
        const QRect r = BarRect(bar);
        const int mid = r.center().y();
        // A small arrowhead at each end where the task goes on out of view.
        if (bar.Before) {
            // The arrowhead reaches from 2 to 6 pixels outside the bar, which fits in the
            // MarkWidth of 7 that BarRect leaves free at this end.
            const int x = r.left() - 2;
            canvas.drawPolygon(QPolygon({QPoint(x, mid - 3), QPoint(x - 4, mid), QPoint(x, mid + 3)}));
        }
        if (bar.After) {
            const int x = r.right() + 2;
            canvas.drawPolygon(QPolygon({QPoint(x, mid - 3), QPoint(x + 4, mid), QPoint(x, mid + 3)}));
        }
    }
    canvas.setRenderHint(QPainter::Antialiasing, false);
    for (size_t i = 0; i < m_layout.More.size(); ++i) {
        if (m_layout.More[i] == 0)
            continue;
        const int col = static_cast<int>(i) + 2;
        canvas.drawText(MoreRect(col), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                        QStringLiteral("+%1 more").arg(m_layout.More[i]));
    }
}

void TAllDayStrip::mousePressEvent(QMouseEvent* event)
{
    // Accepted even where no label is hit, so that the press does not go on to the parent widget.
    event->accept();
    const QPoint pos = event->position().toPoint();
    const int col = ColumnAt(pos.x());
    if (col < 0 || m_layout.More.empty() || m_layout.More[static_cast<size_t>(col - 2)] == 0
        || !MoreRect(col).contains(pos))
        return;
    HandleErrors([&] { ShowMore(col, event->globalPosition().toPoint()); });
}

void TAllDayStrip::ShowMore(int col, const QPoint& globalPos)
{
    const int day = DateOf(m_planner->ColDate(col));
    if (!m_moreMenu)
        m_moreMenu = new QMenu(this);
    // The one menu is reused, and clearing it deletes the actions of the last showing along with
    // their connections.
    m_moreMenu->clear();
    for (TTaskItem* item : m_planner->Items().StripItems()) {
        const TTaskObject& task = *item->Task;
        // Lists all of the day's strip tasks, those with a bar included, by the same rule for a
        // finish before the start as in LayOutStrip.
        if (DateOf(task.Start) > day || std::max(DateOf(task.Start), DateOf(task.Finish)) < day)
            continue;
        QAction* action = m_moreMenu->addAction(task.Describe(m_planner->TaskTimesText(task)));
        connect(action, &QAction::triggered, this, [this, item] {
            HandleErrors([&] {
                // The list may have changed while the menu was open.
                const auto& list = m_planner->Items().List();
                // The kept pointer is only compared until it is found in the list, since its item
                // may have been freed.
                if (std::any_of(list.begin(), list.end(), [item](const auto& each) { return each.get() == item; }))
                    m_planner->SelectItem(item);
            });
        });
    }
    PopupContextMenu(*m_moreMenu, globalPos, QContextMenuEvent::Mouse);
}

} // namespace tolmeca
