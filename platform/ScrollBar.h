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
    void changeEvent(QEvent* event) override;

private:
    // What the handle's place depends on, as last painted or asked to be.
    struct Look
    {
        QRect slider;
        QSize size;
        int position = 0, minimum = 0, maximum = 0, pageStep = 0;
        Qt::Orientation orientation = Qt::Vertical;
        bool upsideDown = false;

        bool SameBut(const Look& other) const;
    };

    Look Current() const;
    bool AtEnd(int position) const;

    Look m_shown;
};

} // namespace tolmeca
