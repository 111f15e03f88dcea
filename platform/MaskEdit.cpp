#include "MaskEdit.h"

#include "Application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace {

const QString QtMaskLetters = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}");

} // namespace

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {}

QString TMaskEdit::ToQtMask(const QString& editMask, bool* alignRight)
{
    const QStringList sections = editMask.split(QLatin1Char(';'));
    const QString mask = sections.value(0);
    const QString blank = sections.size() > 2 && !sections[2].isEmpty() ? sections[2].left(1)
                                                                          : QStringLiteral("_");
    QString result;
    bool right = false;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        switch (c.unicode()) {
        case '!':
            right = true;
            break;
        case '0':
            result += QLatin1Char('9');
            break;
        case '9':
            result += QLatin1Char('0');
            break;
        case 'L':
            result += QLatin1Char('A');
            break;
        case 'l':
            result += QLatin1Char('a');
            break;
        case 'A':
            result += QLatin1Char('N');
            break;
        case 'a':
            result += QLatin1Char('n');
            break;
        case 'C':
            result += QLatin1Char('X');
            break;
        case 'c':
            result += QLatin1Char('x');
            break;
        case '#':
            result += QLatin1Char('#');
            break;
        case '>':
        case '<':
            result += c;
            break;
        case '\\':
            if (i + 1 < mask.size()) {
                ++i;
                result += QLatin1Char('\\');
                result += mask.at(i);
            }
            break;
        default:
            if (QtMaskLetters.contains(c))
                result += QLatin1Char('\\');
            result += c;
        }
    }
    if (alignRight)
        *alignRight = right;
    return result + QLatin1Char(';') + blank;
}

void TMaskEdit::SetEditMask(const QString& mask)
{
    m_editMask = mask;
    const QString qtMask = ToQtMask(mask, &m_alignRight);
    m_blank = qtMask.back();
    setInputMask(qtMask);
}

QString TMaskEdit::Text() const
{
    QString shown = displayText();
    shown.replace(m_blank, QLatin1Char(' '));
    return shown;
}

void TMaskEdit::SetText(const QString& text)
{
    QString value = text;
    const qsizetype length = displayText().size();
    if (m_alignRight && value.size() < length)
        value = value.rightJustified(length, QLatin1Char(' '));
    // Text() shows empty positions as blanks, but the mask takes only its own
    // blank character there and would shift the digits over a plain blank.
    if (!inputMask().isEmpty())
        value.replace(QLatin1Char(' '), m_blank);
    setText(value);
    setModified(false);
    m_textAtEntry = Text();
}

bool TMaskEdit::IsComplete() const
{
    return inputMask().isEmpty() || hasAcceptableInput();
}

void TMaskEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!isModified())
        m_textAtEntry = Text();
}

void TMaskEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!isModified() || IsComplete() || m_refusing)
        return;
    QApplication::beep();
    m_refusing = true;
    QTimer::singleShot(0, this, [this] {
        m_refusing = false;
        setFocus(Qt::OtherFocusReason);
    });
    // No message box inside a focus change: the report follows from the loop.
    ShowErrorLater(QStringLiteral("Invalid input value.  Use escape key to abandon changes"));
}

void TMaskEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && isModified()) {
        SetText(m_textAtEntry);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
