/*
 * Turns a repeat rule into an English phrase in three steps: the rule is split into its named
 * parts, the frequency picks the wording, and a count or end date is added last. The small helpers
 * supply day names, ordinals, lists and intervals. Days the rule leaves out come from the local
 * date of the task's start. Parts of the rule with other names are passed over.
 */
#include "RepeatWords.h"

#include <QLocale>
#include <QStringList>
#include <array>

namespace tolmeca {

namespace {

// Monday comes first, so that an index plus one is the day number QLocale::dayName takes.
const std::array<QString, 7> DayCodes = {QStringLiteral("MO"), QStringLiteral("TU"), QStringLiteral("WE"), QStringLiteral("TH"),
                                         QStringLiteral("FR"), QStringLiteral("SA"), QStringLiteral("SU")};

QString DayName(int isoDay)
{
    return QLocale(QLocale::English).dayName(isoDay);
}

QString Ordinal(int n)
{
    static const std::array<QString, 5> names = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"),
                                                 QStringLiteral("fourth"), QStringLiteral("fifth")};
    if (n == -1)
        return QStringLiteral("last");
    if (n == -2)
        return QStringLiteral("second to last");
    return n >= 1 && n <= 5 ? names[std::size_t(n - 1)] : QString::number(n) + QStringLiteral("th");
}

// Gives "Monday", "Monday and Friday" or "Monday, Tuesday and Friday". The early return also keeps
// last() from being called on an empty list.
QString Joined(const QStringList& items)
{
    if (items.size() <= 1)
        return items.join(QString());
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

// "MO" is 1, ..., "SU" is 7; 0 for what is no day.
int IsoDay(const QString& code)
{
    // Comparing only the end lets a code with a count in front match too: "-1FR" gives 5, as "FR"
    // does.
    for (std::size_t i = 0; i < DayCodes.size(); ++i)
        if (code.endsWith(DayCodes[i], Qt::CaseInsensitive))
            return int(i) + 1;
    return 0;
}

// With "weekly" and "weeks", an interval of 1 gives "weekly" and 2 gives "every 2 weeks".
QString Every(int interval, const QString& one, const QString& unit)
{
    return interval <= 1 ? one : QStringLiteral("every %1 %2").arg(interval).arg(unit);
}

} // namespace

QString RepeatWords(const QString& rule, const QDateTime& start)
{
    if (rule.isEmpty())
        return QStringLiteral("repeats on set dates");
    QString freq, byDay, byMonthDay, bySetPos, count, until;
    // Stays 1 when the rule has no INTERVAL; one that is zero, negative or no number is raised to
    // 1 below.
    int interval = 1;
    for (const QString& part : rule.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.section(u'=', 0, 0).toUpper();
        const QString value = part.section(u'=', 1);
        if (name == u"FREQ")
            freq = value.toUpper();
        else if (name == u"INTERVAL")
            interval = std::max(1, value.toInt());
        else if (name == u"BYDAY")
            byDay = value.toUpper();
        else if (name == u"BYMONTHDAY")
            byMonthDay = value;
        else if (name == u"BYSETPOS")
            bySetPos = value;
        else if (name == u"COUNT")
            count = value;
        else if (name == u"UNTIL")
            until = value;
    }
    const QDate day = start.toLocalTime().date();
    const QLocale english(QLocale::English);
    QString words;
    if (freq == u"DAILY" && byDay.isEmpty()) {
        words = Every(interval, QStringLiteral("daily"), QStringLiteral("days"));
    } else if (freq == u"WEEKLY" || freq == u"DAILY") {
        // A daily rule limited to certain days is worded like a weekly one. Codes that name no day
        // are dropped, and if none remain the start's weekday stands in.
        QStringList days;
        for (const QString& code : byDay.split(u',', Qt::SkipEmptyParts))
            if (const int iso = IsoDay(code))
                days << DayName(iso);
        if (days.isEmpty())
            days << DayName(day.dayOfWeek());
        // Only this exact list, in this order, becomes "every weekday"; with an interval of 2 the
        // five days are spelled out.
        if (interval == 1 && byDay == u"MO,TU,WE,TH,FR")
            words = QStringLiteral("every weekday");
        else
            words = (freq == u"DAILY" ? Every(interval, QStringLiteral("daily"), QStringLiteral("days"))
                                      : Every(interval, QStringLiteral("weekly"), QStringLiteral("weeks")))
                    + QStringLiteral(" on ") + Joined(days);
    } else if (freq == u"MONTHLY") {
        words = Every(interval, QStringLiteral("monthly"), QStringLiteral("months"));
        const QString first = byDay.section(u',', 0, 0);
        if (!first.isEmpty() && IsoDay(first)) {
            // The position comes from BYSETPOS if given, else from the digits before the
            // two-letter code: "-1FR" leaves "-1", so "on the last Friday". A plain "FR" leaves
            // nothing, which reads as 0 and gives "on every Friday".
            const int nth = bySetPos.isEmpty() ? first.left(first.size() - 2).toInt() : bySetPos.toInt();
            words += nth == 0 ? QStringLiteral(" on every ") + DayName(IsoDay(first))
                              : QStringLiteral(" on the %1 %2").arg(Ordinal(nth), DayName(IsoDay(first)));
        } else {
            words += QStringLiteral(" on day ") + (byMonthDay.isEmpty() ? QString::number(day.day()) : byMonthDay);
        }
    } else if (freq == u"YEARLY") {
        words = Every(interval, QStringLiteral("yearly"), QStringLiteral("years")) + QStringLiteral(" on ")
                + english.toString(day, QStringLiteral("d MMMM"));
    } else if (freq == u"HOURLY") {
        words = Every(interval, QStringLiteral("hourly"), QStringLiteral("hours"));
    } else if (freq == u"MINUTELY") {
        words = Every(interval, QStringLiteral("every minute"), QStringLiteral("minutes"));
    } else if (freq == u"SECONDLY") {
        words = Every(interval, QStringLiteral("every second"), QStringLiteral("seconds"));
    } else {
        // A missing or unknown frequency ends here, without a count or end date.
        return QStringLiteral("repeats");
    }
    words = QStringLiteral("repeats ") + words;
    // A count takes precedence over an end date. An UNTIL shorter than the eight digits of a date
    // is left out.
    if (!count.isEmpty())
        words += count == u"1" ? QStringLiteral(", once") : QStringLiteral(", %1 times").arg(count);
    else if (until.size() >= 8) {
        // A UTC UNTIL names an instant, whose day is the local one.
        QDateTime utc = QDateTime::fromString(until.toUpper(), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        // Relabels the parsed clock time as UTC without shifting it, so that toLocalTime then does
        // the shift: two hours ahead of UTC, 20250630T230000Z becomes 1 July 2025. An UNTIL
        // without time or "Z" does not parse, and its first eight digits are taken as the day.
        utc.setTimeSpec(Qt::UTC);
        const QDate last = utc.isValid() ? utc.toLocalTime().date() : QDate::fromString(until.left(8), QStringLiteral("yyyyMMdd"));
        words += QStringLiteral(", until ") + english.toString(last, QStringLiteral("d MMMM yyyy"));
    }
    return words;
}

} // namespace tolmeca
