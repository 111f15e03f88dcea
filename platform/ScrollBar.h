#pragma once

#include <QScrollBar>

namespace tolmeca {

// A scroll bar that, when its value moves, repaints only the span its handle
// left and entered. Qt repaints the whole bar on every step, and with a
// gradient groove a tall bar costs more to paint than a row of the grid.
// A full repaint still follows any change but the value's, and a value at
// either end, where styles change the look of the arrow buttons.
class TScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit TScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect SliderRect() const;
    bool AtEnd(int position) const;
    void NoteSlider();

    QRect m_sliderRect;
    int m_sliderPosition = 0;
};

} // namespace tolmeca
