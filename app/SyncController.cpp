/*
 * Takes a sync through a chain of callbacks: Begin reads the account and looks up the password,
 * PasswordRead goes on to Run or to a prompt, Run starts a worker thread, and End words the
 * result. m_phase is the gate: unless it is Idle, Begin only notes the request, so a chain once
 * begun has to reach Finish, or no later sync would start. The worker fills m_report, m_error or
 * m_otherError without a lock, which works because End reads them only after waiting for the
 * thread.
 */
#include "SyncController.h"

#include "Application.h"
#include "Calendar.h"
#include "DavClient.h"
#include "PasswordVault.h"
#include "SyncError.h"
#include "SyncReportText.h"
#include "SyncSettings.h"
#include "TaskFrm.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <QThread>
#include <QTime>

namespace tolmeca {

namespace {

constexpr int RefreshRetryMs = 100;

QString Changes(int count)
{
    return count == 1 ? QStringLiteral("1 change") : QStringLiteral("%1 changes").arg(count);
}

} // namespace

TSyncController::TSyncController(TCalendar& calendar, QSettings& settings, TPasswordVault& vault, QWidget* window, TIntervals intervals)
    : m_calendar(calendar), m_settings(settings), m_vault(vault), m_window(window), m_intervals(intervals)
{
    m_afterChange.setSingleShot(true);
    connect(&m_afterChange, &QTimer::timeout, this, [this] { Begin(false); });
    connect(&m_every, &QTimer::timeout, this, [this] { Begin(false); });
    // Each change starts the single-shot timer over, so a burst leads to one sync: with 3000 ms,
    // changes at 0 and 2 seconds sync at 5.
    m_calendar.OnStored = [this] { m_afterChange.start(m_intervals.AfterChangeMs); };
}

TSyncController::~TSyncController()
{
    // The calendar is only referred to and may live on, so the callback that captures this object
    // has to go.
    m_calendar.OnStored = nullptr;
    if (m_dialog) {
        // Closing it must not answer it.
        m_dialog->disconnect(this);
        delete m_dialog;
    }
    // The worker uses the engine and writes to members of this object, so it must have ended
    // before either goes.
    if (m_thread) {
        m_engine->cancel();
        m_thread->wait();
        delete m_thread;
    }
}

void TSyncController::Start()
{
    m_every.start(m_intervals.EveryMs);
    QTimer::singleShot(m_intervals.AtStartMs, this, [this] { Begin(false); });
}

void TSyncController::SyncNow()
{
    Begin(true);
}

void TSyncController::AccountChanged()
{
    SetState({});
    Begin(true);
}

void TSyncController::SetState(const QString& state)
{
    emit StateChanged(state);
}

void TSyncController::Begin(bool interactive)
{
    if (m_phase != TPhase::Idle) {
        m_again = true;
        // However many starts are refused, one sync follows; a single interactive one among them
        // is enough to let it ask questions.
        m_againInteractive |= interactive;
        return;
    }
    const SyncAccount account = ReadSyncAccount(m_settings);
    if (account.server.isEmpty())
        return;
    // Set before the lookup, so that a start arriving before the answer is only remembered. The
    // return above needs no Finish, as the phase was still Idle there.
    m_phase = TPhase::AskingPassword;
    m_interactive = interactive;
    m_vault.Read(PasswordKey(account), this, [this, account](const std::optional<QString>& password) { PasswordRead(account, password); });
}

void TSyncController::PasswordRead(const SyncAccount& account, const std::optional<QString>& password)
{
    if (password) {
        Run(account, *password);
    } else if (m_interactive) {
        AskPassword(account);
    } else {
        // A sync started by a timer does not open a prompt; it says how to get one and ends the
        // chain.
        SetState(QStringLiteral("Sync waits for the password: File > Sync now"));
        Finish();
    }
}

void TSyncController::AskPassword(const SyncAccount& account)
{
    QString why = QStringLiteral("Password of %1 on %2:").arg(account.user, account.server.host());
    if (!m_vault.KeyringProblem().isEmpty())
        why = m_vault.KeyringProblem() + QStringLiteral("\n\n") + why;
    auto* dialog = new QInputDialog(m_window);
    dialog->setWindowTitle(QStringLiteral("Calendar password"));
    dialog->setLabelText(why);
    dialog->setTextEchoMode(QLineEdit::Password);
    connect(dialog, &QDialog::finished, this, [this, dialog, account](int result) {
        if (result != QDialog::Accepted) {
            SetState(QStringLiteral("Sync waits for the password: File > Sync now"));
            Finish();
            return;
        }
        const QString typed = dialog->textValue();
        m_vault.Write(PasswordKey(account), typed);
        Run(account, typed);
    });
    Open(dialog);
}

// Takes the account by value, so that the password goes only into the copy handed to the engine.
void TSyncController::Run(SyncAccount account, const QString& password)
{
    account.password = password;
    m_phase = TPhase::Running;
    m_engine = std::make_unique<SyncEngine>(m_calendar.Store().path(), account);
    // End picks its words by which of these is set, so results of the sync before must not linger.
    m_report.reset();
    m_error.reset();
    m_otherError.clear();
    SetState(QStringLiteral("Syncing..."));
    SyncEngine* engine = m_engine.get();
    // The sync runs on the worker thread, while widgets may only be touched on the main one: the
    // queued call carries the refresh over.
    engine->setPulledHandler([this](int changed) {
        if (changed > 0)
            QMetaObject::invokeMethod(this, &TSyncController::RefreshWhenFree, Qt::QueuedConnection);
    });
    m_thread = QThread::create([this, engine] {
        // An exception leaving the thread's function would end the program, so it is kept here for
        // End to report.
        try {
            m_report = std::make_unique<SyncReport>(engine->run());
        } catch (const SyncError& error) {
            m_error = std::make_unique<SyncError>(error);
        } catch (const std::exception& error) {
            m_otherError = QString::fromUtf8(error.what());
        }
    });
    connect(m_thread, &QThread::finished, this, &TSyncController::End);
    m_thread->start();
}

void TSyncController::End()
{
    // finished is sent shortly before the thread has really ended, and a QThread must not be
    // deleted while it runs.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_engine.reset();
    const QString path = m_calendar.Store().path();
    // Whatever the sync stored shows, also when it stopped halfway: a refresh
    // costs nothing where it stored nothing.
    RefreshWhenFree();
    if (m_report) {
        SetState(SyncStatusText(*m_report, QTime::currentTime()));
    } else if (m_error && m_error->kind() == SyncError::Kind::Offline) {
        SetState(QStringLiteral("Offline: %1 waiting").arg(Changes(waitingSyncChanges(path))));
    } else if (m_error && m_error->kind() == SyncError::Kind::Untrusted && m_interactive) {
        // Returns without Finish: the chain stays open until the question is answered. In a sync
        // nobody asked for, an untrusted certificate falls through to the "Sync failed" text
        // instead.
        SetState(QStringLiteral("Sync stopped: the server's certificate is not trusted"));
        AskTrust(*m_error);
        return;
    } else if (m_error && m_error->kind() == SyncError::Kind::Cancelled) {
        SetState({});
    } else {
        const QString why = m_error ? m_error->message() : m_otherError;
        SetState(QStringLiteral("Sync failed: %1 (%2 waiting)").arg(why, Changes(waitingSyncChanges(path))));
    }
    Finish();
}

void TSyncController::AskTrust(const SyncError& error)
{
    m_phase = TPhase::AskingUser;
    auto* box = new QMessageBox(
        QMessageBox::Question, QStringLiteral("Untrusted certificate"),
        error.message() + QStringLiteral("\n\nTrust this certificate from now on? Only say yes if the fingerprint is your server's."),
        QMessageBox::Yes | QMessageBox::No, m_window);
    box->setDefaultButton(QMessageBox::No);
    // The fingerprint is captured by value, since the handler runs long after this method and its
    // reference parameter are done with.
    connect(box, &QDialog::finished, this, [this, box, fingerprint = error.fingerprint()] {
        if (box->standardButton(box->clickedButton()) == QMessageBox::Yes) {
            SyncAccount account = ReadSyncAccount(m_settings);
            account.trustedCertificates << fingerprint;
            WriteSyncAccount(m_settings, account);
            // Poses as a refused start, so that Finish at once begins another sync, which reads
            // the account with the new certificate in it.
            m_again = true;
            m_againInteractive = true;
        }
        Finish();
    });
    Open(box);
}

void TSyncController::Open(QDialog* dialog)
{
    // The dialog deletes itself when closed and the QPointer then turns null, so the destructor
    // finds only one that is still open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    dialog->open();
}

void TSyncController::Finish()
{
    m_phase = TPhase::Idle;
    if (!m_again)
        return;
    const bool interactive = m_againInteractive;
    // Cleared before Begin, which may come back to Finish: flags still standing would start yet
    // another sync.
    m_again = false;
    m_againInteractive = false;
    Begin(interactive);
}

void TSyncController::RefreshWhenFree()
{
    // A refresh may take boxes away: not from under an open menu, which may
    // belong to one of them, nor during a drag, nor inside a message box,
    // which the planner may have opened in the middle of its own work. The
    // task dialog is no reason to wait: the copy it edits stays and is told.
    const QWidget* modal = QApplication::activeModalWidget();
    // The parent counts too, for a message box on top of the task dialog, such as its notice of a
    // change made elsewhere.
    const bool editing = modal && (qobject_cast<const TTaskForm*>(modal) || qobject_cast<const TTaskForm*>(modal->parentWidget()));
    if ((modal && !editing) || QApplication::activePopupWidget() || QApplication::mouseButtons() != Qt::NoButton) {
        // One retry is enough, however many refreshes are asked for while the way is blocked; it
        // tries again until the way is free.
        if (!m_refreshPending) {
            m_refreshPending = true;
            QTimer::singleShot(RefreshRetryMs, this, [this] {
                m_refreshPending = false;
                RefreshWhenFree();
            });
        }
        return;
    }
    HandleErrors([this] { m_calendar.Refresh(); });
    emit Refreshed();
}

} // namespace tolmeca
