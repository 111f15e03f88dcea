/*
 * Opens context menus and picks their entries by caption. A choice is a real click at the centre
 * of the entry's rectangle, so the menu must be showing and laid out by then.
 */
#include "MenuInput.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

namespace tolmeca {

void OpenContextMenu(QWidget* target, const QPoint& pos)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &event);
}

bool ChooseFromPopup(const QString& caption)
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* action = menu ? FindAction(menu, caption) : nullptr;
    if (!action)
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    return true;
}

QAction* FindAction(const QMenu* menu, const QString& caption)
{
    const QList<QAction*> actions = menu->actions();
    // The text keeps its mnemonic mark, so "Open" does not find "&Open".
    for (QAction* action : actions)
        if (action->text() == caption)
            return action;
    return nullptr;
}

void ChooseFromMenu(QMenu* menu, const QString& caption)
{
    // A failed check leaves only this function, so the caller's next lines still run.
    QVERIFY(menu->isVisible());
    QAction* action = FindAction(menu, caption);
    QVERIFY2(action, qPrintable(caption));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QVERIFY(!menu->isVisible());
}

} // namespace tolmeca
