#pragma once

#include "SyncEngine.h"
#include "SyncError.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QSettings;
class QThread;
class QWidget;

namespace tolmeca {

class TCalendar;
class TPasswordVault;

// Runs the calendar's syncs in the background while the window is open: at
// the start, a few seconds after each change, every few minutes and when
// asked. One sync runs at a time; what it brings in shows once it is done.
class TSyncController : public QObject
{
    Q_OBJECT
public:
    struct TIntervals
    {
        int AtStartMs = 1000;
        int AfterChangeMs = 3000;
        int EveryMs = 5 * 60 * 1000;
    };

    TSyncController(TCalendar& calendar, QSettings& settings, TPasswordVault& vault, QWidget* window, TIntervals intervals);
    TSyncController(TCalendar& calendar, QSettings& settings, TPasswordVault& vault, QWidget* window)
        : TSyncController(calendar, settings, vault, window, TIntervals{})
    {
    }
    // Stops a running sync and waits for it: what it did so far is kept.
    ~TSyncController() override;

    // Starts the timers; the first sync follows shortly.
    void Start();
    // Syncs now. Asked for by the user, so a missing password or an unknown
    // certificate is asked about instead of waiting for the next time.
    void SyncNow();
    // The account changed: forget the last state and sync with the new one.
    void AccountChanged();

    bool IsRunning() const { return m_thread != nullptr; }

signals:
    void StateChanged(const QString& state);

private:
    void Begin(bool interactive);
    void End();
    void SetState(const QString& state);
    void ReloadWhenFree();

    TCalendar& m_calendar;
    QSettings& m_settings;
    TPasswordVault& m_vault;
    QWidget* m_window;
    TIntervals m_intervals;
    QTimer m_afterChange;
    QTimer m_every;
    QThread* m_thread = nullptr;
    std::unique_ptr<SyncEngine> m_engine;
    std::unique_ptr<SyncReport> m_report;
    std::unique_ptr<SyncError> m_error;
    QString m_otherError;
    bool m_again = false;
    bool m_interactive = false;
};

} // namespace tolmeca
