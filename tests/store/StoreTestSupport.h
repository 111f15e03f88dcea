#pragma once

#include "CalendarStore.h"
#include "TaskRecord.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTest>
#include <memory>

// Store tests run in one fixed zone with daylight saving time, so times in
// the expectations mean the same on every machine.
#define TOLMECA_STORE_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        useTimeZone("Europe/Berlin");                                                              \
        QCoreApplication app(argc, argv);                                                          \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

void useTimeZone(const char* zone);

// A local time in the test zone, from "yyyy-MM-dd HH:mm".
QDateTime local(const char* text);

tolmeca::TaskRecord makeTask(const QString& description, const char* start, const char* finish);

QByteArray readBytes(const QString& fileName);
QByteArray testData(const QString& fileName);

// The unfolded content lines of an iCalendar text.
QStringList contentLines(const QString& text);

// Every line inside the events and time zones of an iCalendar text, which
// an export must carry on.
QStringList eventAndZoneLines(const QString& text);

// Time zones as web calendars write them.
extern const char* const BerlinZone;
extern const char* const NewYorkZone;

// A VEVENT with its UID and DTSTAMP, then `lines` ("\n"-ended).
QString vevent(const QString& uid, const QString& lines);

// A time on the clock of `zone`, from "yyyy-MM-dd HH:mm".
QDateTime at(const char* zone, const char* text);

// Every task's UID, in the order given.
QStringList uidsOf(const std::vector<tolmeca::TaskRecord>& tasks);

// A connection of its own to a calendar file, as another program would
// open it, which waits for no lock. Every statement must succeed.
class RawConnection
{
public:
    explicit RawConnection(const QString& path);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    QSqlQuery exec(const QString& sql, const QVariantList& values = {});
};
