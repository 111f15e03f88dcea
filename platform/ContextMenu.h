#pragma once

#include <QContextMenuEvent>

class QMenu;

namespace tolmeca {

// Opens a context menu at a screen point. Opened from the keyboard, its first
// command is active, so that Enter runs it at once: Qt's menu takes the first
// Enter only to make an entry active. Opened by the mouse, none is.
void PopupContextMenu(QMenu& menu, const QPoint& globalPos, QContextMenuEvent::Reason reason);

} // namespace tolmeca
