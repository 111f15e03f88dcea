/*
 * Paints a widget into a list of texts instead of pixels. The recorder poses as a 96 dpi screen
 * and owns an engine whose drawing calls do nothing except for text, which is appended to the
 * recorder's list.
 */
#include "PaintRecorder.h"

#include <QPainterPath>
#include <QTextItem>
#include <QWidget>

namespace tolmeca {

class RecordingEngine : public QPaintEngine
{
public:
    explicit RecordingEngine(PaintRecorder* device) : QPaintEngine(QPaintEngine::AllFeatures), m_device(device) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        // Only the changed parts of a state are valid, so the transform is kept for the text calls
        // that follow.
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& textItem) override
    {
        // The point is mapped to device coordinates: text drawn at (2, 10) under a shift of (30,
        // 40) is recorded at (32, 50).
        m_device->m_texts.append({textItem.text(), textItem.font(), m_transform.map(p)});
    }
    Type type() const override { return QPaintEngine::User; }

private:
    PaintRecorder* m_device;
    QTransform m_transform;
};

PaintRecorder::PaintRecorder(int width, int height)
    : m_width(width), m_height(height), m_engine(std::make_unique<RecordingEngine>(this))
{
}

PaintRecorder::~PaintRecorder() = default;

QPaintEngine* PaintRecorder::paintEngine() const
{
    return m_engine.get();
}

int PaintRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_width;
    case PdmHeight:
        return m_height;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt divides this value by the same scale, so the fractional ratio comes out as 1.
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}

std::unique_ptr<PaintRecorder> PaintRecorder::Render(QWidget* widget)
{
    auto recorder = std::make_unique<PaintRecorder>(widget->width(), widget->height());
    // Without the DrawWindowBackground flag; the region is empty, which stands for the whole
    // widget.
    widget->render(recorder.get(), QPoint(), QRegion(), QWidget::DrawChildren);
    return recorder;
}

} // namespace tolmeca
