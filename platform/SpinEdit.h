#pragma once

#include <QLineEdit>
#include <QSpinBox>

namespace tolmeca {

// A spin box that lets any typed whole number stand until the focus leaves it
// and only then brings the value into MinValue..MaxValue; the arrows step
// within that range. A text of digits, signs and decimal separators that is
// not a whole number stands as typed, for whoever reads Text() to refuse.
class TSpinEdit : public QSpinBox
{
    Q_OBJECT
    Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(int Value READ value WRITE setValue)
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    int MinValue() const { return m_minValue; }
    void SetMinValue(int value) { m_minValue = value; }
    int MaxValue() const { return m_maxValue; }
    void SetMaxValue(int value) { m_maxValue = value; }

    // The text as typed, sign and all.
    QString Text() const { return lineEdit()->text(); }

    void stepBy(int steps) override;

    QValidator::State validate(QString& input, int& pos) const override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    StepEnabled stepEnabled() const override;

private:
    int Clamped(int value) const;
    bool IsWholeNumber(const QString& text) const;

    int m_minValue = 0;
    int m_maxValue = 100;
};

} // namespace tolmeca
