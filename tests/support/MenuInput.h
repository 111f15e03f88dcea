#pragma once

#include <QPoint>
#include <QString>

class QWidget;

namespace tolmeca {

// Asks the target for its context menu as a right click at pos would.
void OpenContextMenu(QWidget* target, const QPoint& pos);

// Clicks the entry of the open popup menu that carries the caption; false
// when no popup is open or none of its entries carries it.
bool ChooseFromPopup(const QString& caption);

} // namespace tolmeca
