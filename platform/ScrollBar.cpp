#include "ScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace tolmeca {

TScrollBar::TScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

bool TScrollBar::Look::SameBut(const Look& other) const
{
    return size == other.size && orientation == other.orientation && upsideDown == other.upsideDown;
}

TScrollBar::Look TScrollBar::Current() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look look;
    look.slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.size = size();
    look.position = sliderPosition();
    look.orientation = orientation();
    look.upsideDown = option.upsideDown;
    return look;
}

bool TScrollBar::AtEnd(int position) const
{
    return position <= minimum() || position >= maximum();
}

void TScrollBar::sliderChange(SliderChange change)
{
    const Look now = Current();
    // A transient bar fades and grows as the value moves, so all of it changes.
    const bool handleOnly = change == SliderValueChange && now.SameBut(m_painted) && !m_painted.slider.isEmpty()
                            && !AtEnd(m_painted.position) && !AtEnd(now.position)
                            && !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this);
    if (!handleOnly) {
        QScrollBar::sliderChange(change);
        return;
    }
    // The groove looks alike all along its length, so outside the handle's
    // old and new places nothing changed. Styles draw the handle's outline
    // and shadow a little outside its rectangle: the bar's thickness is room
    // enough for them. Steps before the next paint each add their band.
    const QRect moved = m_painted.slider.united(now.slider);
    if (now.orientation == Qt::Vertical)
        update(0, moved.top() - width(), width(), moved.height() + 2 * width());
    else
        update(moved.left() - height(), 0, moved.width() + 2 * height(), height());
}

void TScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    m_painted = Current();
}

} // namespace tolmeca
