#pragma once

#include <QLineEdit>

namespace tolmeca {

// A line edit with an input mask written the classic way ("!90:00:00;1;_":
// '0' a required digit, '9' an optional one, '!' for text that stands right
// when it is shorter than the mask, then ';' and the blank character). When
// the focus leaves it after a change that left a required position empty, it
// beeps, takes the focus back and reports the error; Esc abandons the change.
// An empty optional position shows as a blank, a required one as the mask's
// blank character.
class TMaskEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)
public:
    explicit TMaskEdit(QWidget* parent = nullptr);

    QString EditMask() const { return m_editMask; }
    void SetEditMask(const QString& mask);

    // The text with the mask's literals and blanks, as the user sees it.
    QString Text() const;
    void SetText(const QString& text);

    // Whether every required position holds a character.
    bool IsComplete() const;

    static QString ToQtMask(const QString& editMask, bool* alignRight = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_editMask;
    // For each position of the text, whether the mask lets it stay empty.
    QList<bool> m_optional;
    QChar m_blank = QLatin1Char('_');
    bool m_alignRight = false;
    QString m_textAtEntry;
    // Between a refused exit and the focus coming back.
    bool m_refusing = false;
};

} // namespace tolmeca
