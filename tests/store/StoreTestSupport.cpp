#include "StoreTestSupport.h"

#include <QFile>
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
    unfolded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unfolded.replace(QStringLiteral("\n "), QString());
    unfolded.replace(QStringLiteral("\n\t"), QString());
    return unfolded.split(u'\n', Qt::SkipEmptyParts);
}

QStringList eventAndZoneLines(const QString& text)
{
    QStringList kept;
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
