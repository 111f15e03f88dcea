#pragma once

#include <QFont>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QString>
#include <memory>

class QWidget;

namespace tolmeca {

// A paint device that keeps the texts drawn on it, with their fonts and
// places, so that a test can check what was asked to be drawn rather than
// glyph pixels.
class PaintRecorder : public QPaintDevice
{
public:
    struct Text
    {
        QString String;
        QFont Font;
        QPointF Position;
    };

    PaintRecorder(int width, int height);
    ~PaintRecorder() override;

    QPaintEngine* paintEngine() const override;
    const QList<Text>& Texts() const { return m_texts; }

    // Renders the widget (and its children) onto a new recorder.
    static std::unique_ptr<PaintRecorder> Render(QWidget* widget);

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class RecordingEngine;
    int m_width;
    int m_height;
    QList<Text> m_texts;
    std::unique_ptr<QPaintEngine> m_engine;
};

} // namespace tolmeca
