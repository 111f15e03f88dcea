/*
 * Words a SyncReport in two ways. SyncReportText builds one sentence from the counts above zero
 * and adds a line for each list that is not empty; SyncStatusText keeps to a single line with the
 * time and what is left to look at. The lists come with the names they hold, joined by semicolons.
 */
#include "SyncReportText.h"

#include <QStringList>

namespace tolmeca {

namespace {

// For "change" and "changes", 1 gives "1 change" and 3 gives "3 changes"; 0 takes the plural as
// well.
QString Counted(qsizetype n, const QString& one, const QString& many)
{
    return n == 1 ? QStringLiteral("1 ") + one : QStringLiteral("%1 %2").arg(n).arg(many);
}

} // namespace

bool SyncLeftWork(const SyncReport& report)
{
    // Only these two lists count: unusable items and the `waiting` number do not make the answer
    // true.
    return !report.notSent.isEmpty() || !report.notReceived.isEmpty();
}

QString SyncReportText(const SyncReport& report)
{
    QStringList parts;
    // The order of the calls is the order in the sentence: 2 received and 1 merged give "2
    // received, 1 merged with a change made here".
    const auto count = [&](int n, const QString& what) {
        if (n > 0)
            parts << QStringLiteral("%1 %2").arg(n).arg(what);
    };
    count(report.received, QStringLiteral("received"));
    count(report.sent, QStringLiteral("sent"));
    count(report.removedHere, QStringLiteral("removed here"));
    count(report.removedThere, QStringLiteral("removed on the server"));
    count(report.merged, report.merged == 1 ? QStringLiteral("merged with a change made here") : QStringLiteral("merged with changes made here"));
    count(report.conflicts, report.conflicts == 1 ? QStringLiteral("conflict kept as a copy") : QStringLiteral("conflicts kept as copies"));
    count(report.unreadable, QStringLiteral("server items that are no events, left alone"));
    count(report.waiting, report.waiting == 1 ? QStringLiteral("change still waiting") : QStringLiteral("changes still waiting"));
    const QString head = QStringLiteral("Synced with %1").arg(report.calendarName);
    // "Nothing had changed" depends on the counts alone; the lines for the lists below are added
    // after either form.
    QString text = parts.isEmpty() ? head + QStringLiteral(": nothing had changed.") : head + QStringLiteral(": ") + parts.join(QStringLiteral(", ")) + u'.';
    if (!report.notSent.isEmpty())
        text += QStringLiteral("\nNot sent, tried again at the next sync: ") + report.notSent.join(QStringLiteral("; ")) + u'.';
    if (!report.notReceived.isEmpty())
        text += QStringLiteral("\nNot received, asked for again at the next sync: ") + report.notReceived.join(QStringLiteral("; ")) + u'.';
    if (!report.unusable.isEmpty())
        text += QStringLiteral("\nLeft on the server, since they cannot be used: ") + report.unusable.join(QStringLiteral("; ")) + u'.';
    return text;
}

QString SyncStatusText(const SyncReport& report, const QTime& time)
{
    QString state = QStringLiteral("Synced %1").arg(time.toString(QStringLiteral("HH:mm")));
    // Names go before a bare number: with one entry in notSent and 3 waiting, the text tells of
    // the one and leaves the 3 out.
    if (!report.notSent.isEmpty())
        state += QStringLiteral(", %1 not sent: %2")
                     .arg(Counted(report.notSent.size(), QStringLiteral("change"), QStringLiteral("changes")), report.notSent.join(QStringLiteral("; ")));
    else if (report.waiting > 0)
        state += QStringLiteral(", %1 waiting").arg(Counted(report.waiting, QStringLiteral("change"), QStringLiteral("changes")));
    // Both values go in with one arg call, so a "%1" inside an item's text stays as it is; with
    // chained calls the second would replace it.
    if (!report.notReceived.isEmpty())
        state += QStringLiteral(", %1 not received: %2")
                     .arg(Counted(report.notReceived.size(), QStringLiteral("item"), QStringLiteral("items")),
                          report.notReceived.join(QStringLiteral("; ")));
    if (report.conflicts > 0)
        state += QStringLiteral(", %1: see the tasks marked (conflicted copy)")
                     .arg(Counted(report.conflicts, QStringLiteral("conflict"), QStringLiteral("conflicts")));
    if (!report.unusable.isEmpty())
        state += QStringLiteral(", %1 that cannot be used left on the server (%2)")
                     .arg(Counted(report.unusable.size(), QStringLiteral("item"), QStringLiteral("items")), report.unusable.join(QStringLiteral("; ")));
    return state;
}

} // namespace tolmeca
