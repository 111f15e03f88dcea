#include "FormScaling.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QTabWidget>
#include <QWidget>
#include <cmath>

namespace tolmeca {

namespace {

constexpr QSize DesignCharSize(6, 13);

const QString AverageCharSample = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");

int ScaleBy(int value, double factor)
{
    return static_cast<int>(std::lround(value * factor));
}

// Widgets whose children the form description places by position. Other
// widgets' children (a spin box's editor, a scroll area's viewport) belong to
// the widget itself, which places them.
bool HoldsFormControls(const QWidget& widget)
{
    const QMetaObject* type = widget.metaObject();
    return type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject
           || qobject_cast<const QGroupBox*>(&widget);
}

void ScaleChildren(QWidget& parent, const TFormScale& scale)
{
    const bool placedByLayout = parent.layout() != nullptr;
    for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        if (!placedByLayout)
            child->setGeometry(scale.Scale(child->geometry()));
        if (auto* pages = qobject_cast<QTabWidget*>(child)) {
            for (int i = 0; i < pages->count(); ++i)
                ScaleChildren(*pages->widget(i), scale);
        } else if (HoldsFormControls(*child)) {
            ScaleChildren(*child, scale);
        }
    }
}

QSize ScaleLimit(const QSize& limit, const TFormScale& scale)
{
    const auto scaled = [](int value, double factor) {
        return value >= QWIDGETSIZE_MAX ? value : ScaleBy(value, factor);
    };
    return {scaled(limit.width(), scale.X), scaled(limit.height(), scale.Y)};
}

} // namespace

int TFormScale::ScaleX(int x) const
{
    return ScaleBy(x, X);
}

int TFormScale::ScaleY(int y) const
{
    return ScaleBy(y, Y);
}

QSize TFormScale::Scale(const QSize& size) const
{
    return {ScaleX(size.width()), ScaleY(size.height())};
}

QRect TFormScale::Scale(const QRect& rect) const
{
    // Edges rather than sizes, so that controls that touch keep touching.
    const int left = ScaleX(rect.x());
    const int top = ScaleY(rect.y());
    return {left, top, ScaleX(rect.x() + rect.width()) - left, ScaleY(rect.y() + rect.height()) - top};
}

QSize AverageCharSize(const QFont& font)
{
    // Whole pixels, rounded the way the classic dialog units were.
    const QFontMetrics metrics(font);
    const int letterPairs = static_cast<int>(AverageCharSample.size()) / 2;
    return {(metrics.horizontalAdvance(AverageCharSample) / letterPairs + 1) / 2, metrics.height()};
}

TFormScale FormScaleFor(const QFont& font)
{
    const QSize measured = AverageCharSize(font);
    return {static_cast<double>(measured.width()) / DesignCharSize.width(),
            static_cast<double>(measured.height()) / DesignCharSize.height()};
}

TFormScale ScaleForm(QWidget& form)
{
    const TFormScale scale = FormScaleFor(form.font());
    ScaleChildren(form, scale);
    const QSize minimum = ScaleLimit(form.minimumSize(), scale);
    const QSize maximum = ScaleLimit(form.maximumSize(), scale);
    const QSize size = scale.Scale(form.size());
    // Widened limits first: the new size may lie outside the old ones.
    form.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    form.setMinimumSize(0, 0);
    form.resize(size);
    form.setMinimumSize(minimum);
    form.setMaximumSize(maximum);
    return scale;
}

} // namespace tolmeca
