#include "ImportReportText.h"

#include <QFileInfo>
#include <QStringList>

namespace tolmeca {

namespace {

QString Count(int n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

} // namespace

QString ImportReportText(const QString& fileName, const tolmeca::ImportReport& report)
{
    QStringList lines;
    lines << QStringLiteral("Imported %1: %2 added.").arg(QFileInfo(fileName).fileName(), Count(report.added, "task", "tasks"));
    if (report.replaced > 0)
        lines << QStringLiteral("%1 by the newer version in the file.").arg(Count(report.replaced, "stored task was replaced", "stored tasks were replaced"));
    if (report.notNewer > 0)
        lines << QStringLiteral("%1 already stored in the same or a newer version, and kept as stored.")
                     .arg(Count(report.notNewer, "event was", "events were"));
    if (report.recurring > 0)
        lines << QStringLiteral("%1 repeating; each shows at its first date only.")
                     .arg(Count(report.recurring, "event is", "events are"));
    if (report.todosSkipped > 0 || report.journalsSkipped > 0)
        lines << QStringLiteral("Skipped %1 and %2, which are not tasks of the planner.")
                     .arg(Count(report.todosSkipped, "to-do", "to-dos"), Count(report.journalsSkipped, "journal entry", "journal entries"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace tolmeca
