#include "SeriesScopeQuestion.h"

#include "KaObjects.h"

#include <QMessageBox>
#include <QPushButton>

namespace tolmeca {

std::optional<SeriesScope> AskSeriesScope(QWidget* parent, const TKaTaskObject& task, const QString& verb)
{
    const QString action = verb == u"Delete" ? QStringLiteral("Delete") : verb == u"Update" ? QStringLiteral("Change") : verb;
    const QString name = task.Description.isEmpty() ? QStringLiteral("This task") : QStringLiteral("'%1'").arg(task.Description);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Repeating task"),
                    QStringLiteral("%1 repeats. %2 only this occurrence, this and all following occurrences, or all of them?").arg(name, action),
                    QMessageBox::Cancel, parent);
    QPushButton* one = box.addButton(QStringLiteral("&Only this occurrence"), QMessageBox::AcceptRole);
    QPushButton* following = box.addButton(QStringLiteral("This and all &following"), QMessageBox::AcceptRole);
    QPushButton* all = box.addButton(QStringLiteral("&All occurrences"), QMessageBox::AcceptRole);
    box.setDefaultButton(one);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == one)
        return SeriesScope::ThisOne;
    if (box.clickedButton() == following)
        return SeriesScope::ThisAndFollowing;
    if (box.clickedButton() == all)
        return SeriesScope::All;
    return std::nullopt;
}

} // namespace tolmeca
