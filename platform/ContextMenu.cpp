#include "ContextMenu.h"

#include <QAction>
#include <QMenu>

namespace tolmeca {

void PopupContextMenu(QMenu& menu, const QPoint& globalPos, QContextMenuEvent::Reason reason)
{
    // The entries are made as the menu opens, so the first one is known only then.
    menu.popup(globalPos);
    if (reason != QContextMenuEvent::Keyboard)
        return;
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator() && action->isVisible() && action->isEnabled()) {
            menu.setActiveAction(action);
            return;
        }
    }
}

} // namespace tolmeca
