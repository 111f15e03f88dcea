#pragma once

#include <QString>

class QWidget;

namespace tolmeca {

// Asks where to save a file, its suffix added when the name has none; an
// existing file, by the name with its suffix, is replaced only when the
// user agrees. Empty when the user cancels.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter, const QString& suffix);

} // namespace tolmeca
