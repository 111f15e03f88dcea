/*
 * Polls the zone's id and its present offset from UTC, and reports when either differs from the
 * last look.
 */
#include "SystemZoneWatch.h"

#include <QDateTime>
#include <QTimeZone>
#include <ctime>

namespace tolmeca {

namespace {

constexpr int LookEveryMs = 30 * 1000;

} // namespace

TSystemZoneWatch::TSystemZoneWatch(QObject* parent)
    : QObject(parent), m_zone(QTimeZone::systemTimeZoneId()), m_offset(QDateTime::currentDateTime().offsetFromUtc())
{
    connect(&m_timer, &QTimer::timeout, this, &TSystemZoneWatch::Check);
    m_timer.start(LookEveryMs);
}

void TSystemZoneWatch::Check()
{
    // The C library reads the zone again only when asked to.
    tzset();
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    // The offset can change under the same id, as when summer time takes Berlin from 3600 to 7200
    // seconds.
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    if (zone == m_zone && offset == m_offset)
        return;
    // Remembered before the call, so that a Check made from OnChanged finds nothing new.
    m_zone = zone;
    m_offset = offset;
    if (OnChanged)
        OnChanged();
}

} // namespace tolmeca
