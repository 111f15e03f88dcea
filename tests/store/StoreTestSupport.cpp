/*
 * Helpers shared by the store tests: they set the zone, build times and tasks, read files, and cut
 * iCalendar text into lines that can be compared. RawConnection opens a calendar file past the
 * store, through a named Qt connection made in its constructor and removed in its destructor.
 * Helpers that meet a failed open or statement end the program, so tests need not check for it.
 */
#include "StoreTestSupport.h"

#include <QFile>
#include <QTimeZone>
#include <ctime>

void useTimeZone(const char* zone)
{
    qputenv("TZ", zone);
    tzset();
}

QDateTime local(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

tolmeca::TaskRecord makeTask(const QString& description, const char* start, const char* finish)
{
    tolmeca::TaskRecord task;
    task.description = description;
    task.start = local(start);
    task.finish = local(finish);
    return task;
}

QByteArray readBytes(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(fileName));
    return file.readAll();
}

QByteArray testData(const QString& fileName)
{
    return readBytes(QStringLiteral(TOLMECA_TEST_DATA "/") + fileName);
}

QStringList contentLines(const QString& text)
{
    QString unfolded = text;
    // Line ends are made plain first, since a fold is then a newline followed by a space or tab:
    // "SUMM\r\n ARY:x" becomes "SUMMARY:x".
    unfolded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unfolded.replace(QStringLiteral("\n "), QString());
    unfolded.replace(QStringLiteral("\n\t"), QString());
    return unfolded.split(u'\n', Qt::SkipEmptyParts);
}

QStringList eventAndZoneLines(const QString& text)
{
    QStringList kept;
    // The components open at this line, outermost first. The second one decides, so lines of parts
    // nested in an event or zone are kept too. BEGIN is added before the test and END taken off
    // after it, which keeps both lines; they must balance.
    QStringList open;
    for (const QString& line : contentLines(text)) {
        if (line.startsWith(QStringLiteral("BEGIN:")))
            open += line.mid(6);
        if (open.size() > 1 && (open[1] == u"VEVENT" || open[1] == u"VTIMEZONE"))
            kept += line;
        if (line.startsWith(QStringLiteral("END:")))
            open.removeLast();
    }
    return kept;
}

QStringList uidsOf(const std::vector<tolmeca::TaskRecord>& tasks)
{
    QStringList uids;
    for (const tolmeca::TaskRecord& task : tasks)
        uids += task.uid;
    return uids;
}

const char* const BerlinZone = R"(BEGIN:VTIMEZONE
TZID:Europe/Berlin
X-LIC-LOCATION:Europe/Berlin
BEGIN:DAYLIGHT
TZOFFSETFROM:+0100
TZOFFSETTO:+0200
TZNAME:CEST
DTSTART:19700329T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU
END:DAYLIGHT
BEGIN:STANDARD
TZOFFSETFROM:+0200
TZOFFSETTO:+0100
TZNAME:CET
DTSTART:19701025T030000
RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU
END:STANDARD
END:VTIMEZONE
)";

const char* const NewYorkZone = R"(BEGIN:VTIMEZONE
TZID:America/New_York
X-LIC-LOCATION:America/New_York
BEGIN:DAYLIGHT
TZOFFSETFROM:-0500
TZOFFSETTO:-0400
TZNAME:EDT
DTSTART:19700308T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU
END:DAYLIGHT
BEGIN:STANDARD
TZOFFSETFROM:-0400
TZOFFSETTO:-0500
TZNAME:EST
DTSTART:19701101T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU
END:STANDARD
END:VTIMEZONE
)";

QString vevent(const QString& uid, const QString& lines)
{
    // The uid is filled in before the lines are joined on, so a percent sign in them stays as it
    // is.
    return QStringLiteral("BEGIN:VEVENT\nDTSTAMP:20240201T120000Z\nUID:%1\n").arg(uid) + lines + QStringLiteral("END:VEVENT\n");
}

QDateTime at(const char* zone, const char* text)
{
    QDateTime time = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
    // Keeps the clock reading and changes the instant: 09:00 in New York in July becomes 13:00
    // UTC.
    time.setTimeZone(QTimeZone(zone));
    return time;
}

namespace {

// One fixed name, so only one RawConnection can be in use at a time.
const QString RawConnectionName = QStringLiteral("raw");

} // namespace

RawConnection::RawConnection(const QString& path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), RawConnectionName);
    db.setDatabaseName(path);
    // Has to be set before open(). With no wait, a locked file fails at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    if (!db.open())
        qFatal("raw connection failed");
}

RawConnection::~RawConnection()
{
    // The false keeps Qt from opening the connection again just to close it. Queries from exec()
    // should be gone by now, as removeDatabase expects no users.
    QSqlDatabase::database(RawConnectionName, false).close();
    QSqlDatabase::removeDatabase(RawConnectionName);
}

QSqlQuery RawConnection::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(QSqlDatabase::database(RawConnectionName));
    query.prepare(sql);
    // Values fill the question marks of the statement in order.
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        qFatal("raw SQL failed: %s", qPrintable(sql));
    return query;
}
