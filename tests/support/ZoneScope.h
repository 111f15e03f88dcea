#pragma once

#include <QByteArray>
#include <ctime>

// Runs the process in another time zone until it goes, as the system's zone
// changing under a running program would: TZ and the C library's view of it.
class ZoneScope
{
public:
    explicit ZoneScope(const char* zone) : m_old(qgetenv("TZ")), m_wasSet(qEnvironmentVariableIsSet("TZ")) { Use(zone); }
    ~ZoneScope()
    {
        if (m_wasSet)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

    static void Use(const char* zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private:
    QByteArray m_old;
    bool m_wasSet;
};
