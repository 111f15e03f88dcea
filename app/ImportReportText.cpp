/*
 * Puts the result of an import into words, a line for each thing that happened. ImportReportText
 * writes the first line in every case and the others only where their count or list is not empty;
 * MendLines adds the lines on mistakes put right. The report is only read, and nothing is kept
 * between calls.
 */
#include "ImportReportText.h"

#include <QFileInfo>
#include <QStringList>

namespace tolmeca {

namespace {

// The words passed in carry the verb where there is one, so that both agree with the number: 1
// gives "1 event has", while 0 and 3 give "0 events have" and "3 events have".
QString Count(int n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString Quoted(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << QStringLiteral("\"%1\"").arg(name);
    return quoted.join(QStringLiteral(", "));
}

// One line for each kind of mistake of the file's writer that was put right.
QStringList MendLines(const ImportReport& report)
{
    const Mends& mended = report.mended;
    QStringList lines;
    if (report.bareCarriageReturns)
        lines << QStringLiteral("The file ends its lines with a bare CR; these were read as line breaks.");
    // The caller builds `how` before the count is tested, so its text is put together even for a
    // kind that did not occur and must cope with an empty list of zones.
    const auto line = [&](Mend kind, const char* one, const char* many, const QString& how) {
        if (const int n = mended[kind]; n > 0)
            lines << Count(n, one, many) + how;
    };
    // The enum's number is the index, so mended.zones needs a slot for every kind asked for below.
    const auto zones = [&](Mend kind) { return mended.zones[std::size_t(kind)]; };
    line(Mend::EmptyProperty, "event has", "events have", QStringLiteral(" empty properties, which were left out."));
    line(Mend::UnreadableProperty, "event has", "events have", QStringLiteral(" properties that could not be read, which were left out."));
    line(Mend::ZoneNotDefined, "event names", "events name",
         QStringLiteral(" time zones that the file does not define (%1); the system's zones of those names were used.").arg(Quoted(zones(Mend::ZoneNotDefined))));
    line(Mend::ZoneRenamed, "event names", "events name",
         QStringLiteral(" time zones by other names, read as the system's zones: %1.").arg(zones(Mend::ZoneRenamed).join(QStringLiteral(", "))));
    line(Mend::ZoneUnknown, "event names", "events name",
         QStringLiteral(" unknown time zones (%1); their times were read as local times.").arg(zones(Mend::ZoneUnknown).join(QStringLiteral(", "))));
    line(Mend::FloatingInCalendarZone, "event has", "events have",
         QStringLiteral(" times without a zone in a calendar meant for %1; they were stored in that zone.").arg(zones(Mend::FloatingInCalendarZone).join(QStringLiteral(", "))));
    line(Mend::EndAndDuration, "event has", "events have", QStringLiteral(" both DTEND and DURATION; DTEND was used."));
    line(Mend::EndBeforeStart, "event ends", "events end", QStringLiteral(" before the start; each was read as ending at its start."));
    return lines;
}

} // namespace

QString ImportReportText(const QString& fileName, const tolmeca::ImportReport& report)
{
    QStringList lines;
    // Passing both texts to one arg call fills them in together, so a file name that itself holds
    // "%2" stays as it is.
    lines << QStringLiteral("Imported %1: %2 added.").arg(QFileInfo(fileName).fileName(), Count(report.added, "task", "tasks"));
    if (report.replaced > 0)
        lines << QStringLiteral("%1 by the newer version in the file.").arg(Count(report.replaced, "stored task was replaced", "stored tasks were replaced"));
    if (report.notNewer > 0)
        lines << QStringLiteral("%1 already stored in the same or a newer version, and kept as stored.")
                     .arg(Count(report.notNewer, "event was", "events were"));
    // The join supplies the inner quotes and the ends are added around it: Gym and Rent give
    // 'Gym', 'Rent'. An empty list would give a bare pair of quotes, hence the test.
    if (!report.unreadableRules.isEmpty())
        lines << QStringLiteral("The repeat rule of %1 could not be read; each shows at its first date only, and its rule is kept as it was.")
                     .arg(QStringLiteral("'") + report.unreadableRules.join(QStringLiteral("', '")) + QStringLiteral("'"));
    lines << MendLines(report);
    // One sentence names both kinds, so a count of zero can appear: "Skipped 2 to-dos and 0
    // journal entries".
    if (report.todosSkipped > 0 || report.journalsSkipped > 0)
        lines << QStringLiteral("Skipped %1 and %2, which are not tasks of the planner.")
                     .arg(Count(report.todosSkipped, "to-do", "to-dos"), Count(report.journalsSkipped, "journal entry", "journal entries"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace tolmeca
