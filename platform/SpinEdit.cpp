#include "SpinEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <limits>

namespace tolmeca {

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
    // Without limits the range is every int; a step past either end stops there.
    const long long target = static_cast<long long>(Clamped(value())) + steps;
    const long long bounded = std::clamp<long long>(target, std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max());
    setValue(Clamped(static_cast<int>(bounded)));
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

bool TSpinEdit::IsWholeNumber(const QString& text) const
{
    QString copy = text;
    int pos = 0;
    return QSpinBox::validate(copy, pos) == QValidator::Acceptable;
}

QValidator::State TSpinEdit::validate(QString& input, int& pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state != QValidator::Invalid)
        return state;
    const QString decimalPoint = locale().decimalPoint();
    for (QChar c : input)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('+') && c != QLatin1Char('-')
            && !decimalPoint.contains(c))
            return QValidator::Invalid;
    return QValidator::Intermediate;
}

void TSpinEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = Text();
    QSpinBox::keyPressEvent(event);
    // The spin box puts its last value back on Enter; the dialog's default
    // button, which gets the key next, must see what was typed.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !IsWholeNumber(typed)
        && Text() != typed)
        lineEdit()->setText(typed);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event)
{
    const QString typed = Text();
    QSpinBox::focusOutEvent(event);
    // Over a text that is not a number the spin box would put back its last
    // value, which would then be stored as if the person had chosen it.
    if (!IsWholeNumber(typed)) {
        if (Text() != typed)
            lineEdit()->setText(typed);
        return;
    }
    // The focus stays with the spin edit when its window is left or closed,
    // so a value confirmed with Enter is read as typed.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    const int corrected = Clamped(value());
    if (corrected != value())
        setValue(corrected);
}

} // namespace tolmeca
