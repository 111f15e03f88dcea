#pragma once

#include <QPoint>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace tolmeca {

// Asks the target for its context menu as a right click at pos would.
void OpenContextMenu(QWidget* target, const QPoint& pos);

// Clicks the entry of the open popup menu that carries the caption; false
// when no popup is open or none of its entries carries it.
bool ChooseFromPopup(const QString& caption);

// The menu's entry with exactly that caption, or null.
QAction* FindAction(const QMenu* menu, const QString& caption);

// Clicks the entry of the open menu that carries the caption, and fails the
// test when the menu is not open, has no such entry or stays open.
void ChooseFromMenu(QMenu* menu, const QString& caption);

} // namespace tolmeca
