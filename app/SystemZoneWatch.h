#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>

namespace tolmeca {

// Notices the system's time zone change while the program runs (a laptop
// taken on a journey), by looking every half minute: nothing tells a
// program of it on every platform.
class TSystemZoneWatch : public QObject
{
    Q_OBJECT
public:
    explicit TSystemZoneWatch(QObject* parent = nullptr);

    // Looks now; calls OnChanged when the zone or its offset is not the one
    // seen last.
    void Check();

    std::function<void()> OnChanged;

private:
    QTimer m_timer;
    QByteArray m_zone;
    int m_offset = 0;
};

} // namespace tolmeca
