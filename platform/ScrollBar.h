#pragma once

#include <QScrollBar>

namespace tolmeca {

// A scroll bar that, when only its value moves, repaints only around the
// places its handle left and entered. Qt repaints the whole bar on every
// step, and with a gradient groove a tall bar costs more to paint than a row
// of the grid. Any other change, and a value at either end, where styles
// change the look of the arrow buttons, repaints the whole bar as before.
class TScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit TScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The handle's place, and what decides it besides the value.
    struct Look
    {
        QRect slider;
        QSize size;
        int position = 0;
        Qt::Orientation orientation = Qt::Vertical;
        bool upsideDown = false;

        bool SameBut(const Look& other) const;
    };

    Look Current() const;
    bool AtEnd(int position) const;

    // As last painted: a handle moved without a value change (a drag with
    // tracking off) is painted by Qt alone.
    Look m_painted;
};

} // namespace tolmeca
