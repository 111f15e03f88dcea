#include "SaveFileName.h"

#include <QFileDialog>

namespace tolmeca {

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter, const QString& suffix)
{
    QFileDialog dialog(parent, caption, suggested, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds it before it asks about replacing a file, which a
    // suffix added afterwards would slip past.
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

} // namespace tolmeca
