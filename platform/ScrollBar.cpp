#include "ScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace tolmeca {

TScrollBar::TScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
{
    NoteSlider();
}

QRect TScrollBar::SliderRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

bool TScrollBar::AtEnd(int position) const
{
    return position <= minimum() || position >= maximum();
}

void TScrollBar::NoteSlider()
{
    m_sliderRect = SliderRect();
    m_sliderPosition = sliderPosition();
}

void TScrollBar::sliderChange(SliderChange change)
{
    // A transient bar fades and grows as the value moves, so all of it changes.
    const bool handleOnly = change == SliderValueChange && !m_sliderRect.isEmpty() && !AtEnd(m_sliderPosition)
                            && !AtEnd(sliderPosition()) && !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this);
    if (handleOnly) {
        const QRect before = m_sliderRect;
        NoteSlider();
        // The groove looks alike all along its length, so outside the
        // handle's old and new places nothing changed. Styles draw the
        // handle's outline and shadow a little outside its rectangle: the
        // bar's thickness is room enough for them.
        QRect changed = before.united(m_sliderRect);
        if (orientation() == Qt::Vertical)
            changed = QRect(0, changed.top() - width(), width(), changed.height() + 2 * width());
        else
            changed = QRect(changed.left() - height(), 0, changed.width() + 2 * height(), height());
        update(changed);
        return;
    }
    QScrollBar::sliderChange(change);
    NoteSlider();
}

void TScrollBar::resizeEvent(QResizeEvent* event)
{
    QScrollBar::resizeEvent(event);
    NoteSlider();
}

void TScrollBar::changeEvent(QEvent* event)
{
    QScrollBar::changeEvent(event);
    NoteSlider();
}

} // namespace tolmeca
