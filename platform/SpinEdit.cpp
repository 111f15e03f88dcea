#include "SpinEdit.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <algorithm>
#include <limits>

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent)
{
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

int TSpinEdit::Clamped(int value) const
{
    if (m_maxValue <= m_minValue)
        return value;
    return std::clamp(value, m_minValue, m_maxValue);
}

void TSpinEdit::stepBy(int steps)
{
    setValue(Clamped(Clamped(value()) + steps));
    selectAll();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    if (m_maxValue <= m_minValue)
        return StepUpEnabled | StepDownEnabled;
    StepEnabled result = StepNone;
    if (value() < m_maxValue)
        result |= StepUpEnabled;
    if (value() > m_minValue)
        result |= StepDownEnabled;
    return result;
}

void TSpinEdit::focusOutEvent(QFocusEvent* event)
{
    QSpinBox::focusOutEvent(event);
    // The focus stays with the spin edit when its window is left or closed,
    // so a value confirmed with Enter is read as typed.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    const int corrected = Clamped(value());
    if (corrected != value())
        setValue(corrected);
}
