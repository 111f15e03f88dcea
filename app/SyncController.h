#pragma once

#include "SyncEngine.h"
#include "SyncError.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

class QDialog;
class QSettings;
class QThread;
class QWidget;

namespace tolmeca {

class TCalendar;
class TPasswordVault;

// Runs the calendar's syncs in the background while the window is open: at
// the start, a few seconds after each change, every few minutes and when
// asked. One sync runs at a time; what it brings in shows as soon as it is
// stored, also while a dialog is open.
//
// Nothing here waits in an event loop of its own: the keyring, the password
// prompt and the certificate question answer later, and while one of them
// or a sync is under way, every further start is only remembered.
class TSyncController : public QObject
{
    Q_OBJECT
public:
    enum class TPhase {
        Idle,
        // The keyring is looked up, or the password prompt is open.
        AskingPassword,
        Running,
        // The question whether to trust the server's certificate is open.
        AskingUser,
    };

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
    // Stops a running sync and waits for it: what it did so far is kept. An
    // open prompt or question closes unanswered.
    ~TSyncController() override;

    // Starts the timers; the first sync follows shortly.
    void Start();
    // Syncs now. Asked for by the user, so a missing password or an unknown
    // certificate is asked about instead of waiting for the next time.
    void SyncNow();
    // The account changed: forget the last state and sync with the new one.
    void AccountChanged();

    TPhase Phase() const { return m_phase; }

signals:
    void StateChanged(const QString& state);
    // The planners show what a sync stored.
    void Refreshed();

private:
    void Begin(bool interactive);
    void PasswordRead(const SyncAccount& account, const std::optional<QString>& password);
    void AskPassword(const SyncAccount& account);
    void Run(SyncAccount account, const QString& password);
    void End();
    void AskTrust(const SyncError& error);
    void Finish();
    void Open(QDialog* dialog);
    void SetState(const QString& state);
    void RefreshWhenFree();

    TCalendar& m_calendar;
    QSettings& m_settings;
    TPasswordVault& m_vault;
    QWidget* m_window;
    TIntervals m_intervals;
    QTimer m_afterChange;
    QTimer m_every;
    TPhase m_phase = TPhase::Idle;
    QPointer<QDialog> m_dialog;
    QThread* m_thread = nullptr;
    std::unique_ptr<SyncEngine> m_engine;
    std::unique_ptr<SyncReport> m_report;
    std::unique_ptr<SyncError> m_error;
    QString m_otherError;
    bool m_interactive = false;
    // A start refused meanwhile: one more sync follows this one.
    bool m_again = false;
    bool m_refreshPending = false;
    bool m_againInteractive = false;
};

} // namespace tolmeca
