#include "SyncReportText.h"

#include <QStringList>

namespace tolmeca {

QString SyncReportText(const SyncReport& report)
{
    QStringList parts;
    const auto count = [&](int n, const QString& what) {
        if (n > 0)
            parts << QStringLiteral("%1 %2").arg(n).arg(what);
    };
    count(report.received, QStringLiteral("received"));
    count(report.sent, QStringLiteral("sent"));
    count(report.removedHere, QStringLiteral("removed here"));
    count(report.removedThere, QStringLiteral("removed on the server"));
    count(report.conflicts, report.conflicts == 1 ? QStringLiteral("conflict kept as a copy") : QStringLiteral("conflicts kept as copies"));
    count(report.unreadable, QStringLiteral("server items that are no events, left alone"));
    count(report.waiting, report.waiting == 1 ? QStringLiteral("change still waiting") : QStringLiteral("changes still waiting"));
    const QString head = QStringLiteral("Synced with %1").arg(report.calendarName);
    QString text = parts.isEmpty() ? head + QStringLiteral(": nothing had changed.") : head + QStringLiteral(": ") + parts.join(QStringLiteral(", ")) + u'.';
    if (!report.unusable.isEmpty())
        text += QStringLiteral("\nLeft on the server, since they cannot be used: ") + report.unusable.join(QStringLiteral("; ")) + u'.';
    return text;
}

} // namespace tolmeca
