#include "MaskEdit.h"

#include "Application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QTimer>
#include <cmath>

namespace tolmeca {

namespace {

const QString QtMaskLetters = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}");
const QString QtOptionalLetters = QStringLiteral("anx0dhb#");
const QString QtCaseLetters = QStringLiteral("<>!");

// Whether each position of a Qt input mask (without its blank part) may stay empty.
QList<bool> OptionalPositions(const QString& qtMask)
{
    QList<bool> optional;
    for (qsizetype i = 0; i < qtMask.size(); ++i) {
        const QChar c = qtMask.at(i);
        if (c == QLatin1Char('\\')) {
            ++i;
            optional.append(false);
        } else if (!QtCaseLetters.contains(c)) {
            optional.append(QtOptionalLetters.contains(c));
        }
    }
    return optional;
}

// Where the line edit puts its text: a line of the font's height, centred in
// the contents less a margin of 2 pixels at each side. Returns false while
// the text does not fit, when the line edit scrolls it by an amount that it
// keeps to itself.
bool TextOrigin(const QLineEdit& edit, const QStyleOptionFrame& option, const QTextLine& line, QPointF& origin)
{
    constexpr int HorizontalMargin = 2;
    constexpr int VerticalMargin = 1;
    const QRect contents =
        edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit).marginsRemoved(edit.textMargins());
    const int lineHeight = edit.fontMetrics().height();
    const Qt::Alignment align = QStyle::visualAlignment(edit.layoutDirection(), edit.alignment());
    int top = contents.y() + (contents.height() - lineHeight + 1) / 2;
    if (align & Qt::AlignTop)
        top = contents.y() + VerticalMargin;
    else if (align & Qt::AlignBottom)
        top = contents.y() + contents.height() - lineHeight - VerticalMargin;
    const int lineWidth = contents.width() - 2 * HorizontalMargin;
    const int widthUsed = qRound(line.naturalTextWidth()) + 1;
    if (widthUsed > lineWidth)
        return false;
    int scroll = 0;
    if (align & Qt::AlignRight)
        scroll = widthUsed - lineWidth + 1;
    else if (align & Qt::AlignHCenter)
        scroll = (widthUsed - lineWidth) / 2;
    origin = QPointF(contents.x() + HorizontalMargin - scroll, top);
    return true;
}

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
    m_optional = OptionalPositions(qtMask.chopped(2));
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

void TMaskEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    const QString shown = displayText();
    QList<int> emptyOptional;
    for (qsizetype i = 0; i < shown.size() && i < m_optional.size(); ++i)
        if (m_optional[i] && shown.at(i) == m_blank)
            emptyOptional.append(static_cast<int>(i));
    if (emptyOptional.isEmpty())
        return;

    // Qt's mask shows one blank character for every empty position; an
    // optional one is painted over with what stands behind the text.
    QTextLayout layout(shown, font());
    QTextOption textOption = layout.textOption();
    textOption.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(textOption);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();

    QStyleOptionFrame option;
    initStyleOption(&option);
    QPointF origin;
    if (!TextOrigin(*this, option, line, origin))
        return;
    QPainter painter(this);
    painter.setClipRect(
        style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins()));
    const auto x = [&](int position) { return origin.x() + line.cursorToX(position); };
    const QRectF lineBox(origin.x() - 1, origin.y(), line.naturalTextWidth() + 2, line.height());
    // The blank character's ink with a pixel for its smoothed edges.
    const QRectF ink =
        QFontMetricsF(font()).boundingRect(m_blank).translated(0, line.ascent()).adjusted(-1, -1, 1, 1);
    const bool anySelected = hasSelectedText();
    const QRectF selection(x(selectionStart()), origin.y(), x(selectionStart() + selectionLength()) - x(selectionStart()),
                           line.height());
    for (const int i : emptyOptional) {
        // Over the caret's position Qt blinks a block cursor, in a phase
        // that it keeps to itself; there the blank character stays.
        if (!anySelected && hasFocus() && cursorPosition() == i)
            continue;
        QRectF area = ink.translated(x(i), origin.y()) & lineBox;
        // A blank next to it keeps its own ink.
        if (i > 0 && shown.at(i - 1) == m_blank)
            area.setLeft(std::max(area.left(), std::ceil(x(i))));
        if (i + 1 < shown.size() && shown.at(i + 1) == m_blank)
            area.setRight(std::min(area.right(), std::floor(x(i + 1))));
        painter.fillRect(area, option.palette.brush(QPalette::Base));
        if (anySelected)
            painter.fillRect(area & selection, option.palette.brush(QPalette::Highlight));
    }
}

} // namespace tolmeca
