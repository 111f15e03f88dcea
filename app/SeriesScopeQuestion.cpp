/*
 * Puts the question in a modal message box and turns the button clicked into a SeriesScope, or
 * into nothing when none of the three was chosen. The verb decides the wording and how many scopes
 * are on offer.
 */
#include "SeriesScopeQuestion.h"

#include "CalendarTask.h"

#include <QMessageBox>
#include <QPushButton>

namespace tolmeca {

std::optional<SeriesScope> AskSeriesScope(QWidget* parent, const TCalendarTask& task, const QString& verb)
{
    // "Update" reads "Change" in the question; a verb such as "Move" goes in as it is: "'Lunch'
    // repeats. Move only this occurrence, ...".
    const QString action = verb == u"Delete" ? QStringLiteral("Delete") : verb == u"Update" ? QStringLiteral("Change") : verb;
    const QString name = task.Description.isEmpty() ? QStringLiteral("This task") : QStringLiteral("'%1'").arg(task.Description);
    // A new repeat cannot be one occurrence's alone.
    const bool newRule = verb == u"Repeat";
    QMessageBox box(QMessageBox::Question, QStringLiteral("Repeating task"),
                    newRule ? QStringLiteral("%1 repeats. Change the repeat of this and all following occurrences, or of all of them?").arg(name)
                            : QStringLiteral("%1 repeats. %2 only this occurrence, this and all following occurrences, or all of them?").arg(name, action),
                    QMessageBox::Cancel, parent);
    // Null for a new rule, which moves the default to the next button; the null test after exec()
    // keeps a missing button from matching.
    QPushButton* one = newRule ? nullptr : box.addButton(QStringLiteral("&Only this occurrence"), QMessageBox::AcceptRole);
    QPushButton* following = box.addButton(QStringLiteral("This and all &following"), QMessageBox::AcceptRole);
    QPushButton* all = box.addButton(QStringLiteral("&All occurrences"), QMessageBox::AcceptRole);
    box.setDefaultButton(one ? one : following);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (one && box.clickedButton() == one)
        return SeriesScope::ThisOne;
    if (box.clickedButton() == following)
        return SeriesScope::ThisAndFollowing;
    if (box.clickedButton() == all)
        return SeriesScope::All;
    // Cancel, Escape and closing the box end up here.
    return std::nullopt;
}

} // namespace tolmeca
