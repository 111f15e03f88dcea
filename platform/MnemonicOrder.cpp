/*
 * Moves the focus itself when an ambiguous shortcut event reaches a watched label or button. Each
 * such event gathers the captions with the same key afresh, sorts their fields along the focus
 * chain and picks one by where the focus stands. No counter is kept between presses: the form's
 * focus widget is the only position. The filter sits only on labels and buttons present at
 * Install, so call it once the form is built.
 */
#include "MnemonicOrder.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QShortcutEvent>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace tolmeca {

namespace {

QString Caption(const QObject& owner)
{
    if (const auto* label = qobject_cast<const QLabel*>(&owner))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&owner))
        return button->text();
    return {};
}

// The field that an accelerator of the caption focuses: a label's buddy or
// the button itself.
QWidget* Target(QObject& owner)
{
    if (auto* label = qobject_cast<QLabel*>(&owner))
        return label->buddy();
    return qobject_cast<QAbstractButton*>(&owner);
}

bool Reachable(const QWidget& owner, const QWidget& target)
{
    // Both ends count: a visible label whose buddy is disabled drops out of the cycle.
    return owner.isVisible() && owner.isEnabled() && target.isVisible() && target.isEnabled()
           && target.focusPolicy() != Qt::NoFocus;
}

bool Holds(const QWidget& target, const QWidget* focus)
{
    // The focus may sit on a child inside a composite field, which still counts as that field.
    return focus && (focus == &target || target.isAncestorOf(focus));
}

} // namespace

TMnemonicOrder::TMnemonicOrder(QWidget& form) : QObject(&form), m_form(form) {}

TMnemonicOrder* TMnemonicOrder::Install(QWidget& form)
{
    auto* order = new TMnemonicOrder(form);
    for (QWidget* widget : form.findChildren<QWidget*>())
        if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget))
            widget->installEventFilter(order);
    return order;
}

bool TMnemonicOrder::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Shortcut || !static_cast<QShortcutEvent*>(event)->isAmbiguous())
        return false;
    const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
    // A shortcut that doesn't come from the caption's own accelerator is left to Qt.
    if (QKeySequence::mnemonic(Caption(*watched)) != key)
        return false;

    std::vector<QWidget*> sharing;
    for (QWidget* owner : m_form.findChildren<QWidget*>()) {
        QWidget* target = Target(*owner);
        if (target && Reachable(*owner, *target) && QKeySequence::mnemonic(Caption(*owner)) == key)
            sharing.push_back(target);
    }
    // The fields in tab order, each once.
    std::vector<QWidget*> inTabOrder;
    // The focus chain is a ring, so the walk ends on coming back to the form.
    for (QWidget* w = m_form.nextInFocusChain(); w && w != &m_form; w = w->nextInFocusChain())
        for (QWidget* target : sharing)
            if (target == w && std::find(inTabOrder.begin(), inTabOrder.end(), w) == inTabOrder.end())
                inTabOrder.push_back(w);
    if (inTabOrder.empty())
        return false;

    const QWidget* focus = m_form.focusWidget();
    auto next = inTabOrder.begin();
    for (auto it = inTabOrder.begin(); it != inTabOrder.end(); ++it)
        if (Holds(**it, focus)) {
            // With fields A, B, C, focus in B leads to C and focus in C wraps to A; focus
            // elsewhere keeps A.
            next = std::next(it) == inTabOrder.end() ? inTabOrder.begin() : std::next(it);
            break;
        }
    (*next)->setFocus(Qt::ShortcutFocusReason);
    m_form.window()->setAttribute(Qt::WA_KeyboardFocusChange);
    // Consumed, so the widget's own shortcut handling doesn't move the focus again.
    return true;
}

} // namespace tolmeca
