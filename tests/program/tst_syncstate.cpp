/*
 * Tests that the sync controller runs one sync at a time and stays responsive while the keyring,
 * the password prompt or a certificate question keeps it waiting. init() sets up a slow keyring,
 * settings, calendar and vault; each test then picks a server, and OpenWindow() joins window and
 * controller and records the state texts in m_states. The checks read that list, count visible
 * dialogs or look at what the servers hold. Order matters: the account is stored before the
 * controller is made, and the controller goes before the objects it was built on.
 */
#include "AccountFrm.h"
#include "Calendar.h"
#include "CalendarStore.h"
#include "FakeDavServer.h"
#include "FormChild.h"
#include "MainFrm.h"
#include "MessageRecorder.h"
#include "PasswordVault.h"
#include "ProgramFixture.h"
#include "RadicaleServer.h"
#include "SelfSignedTls.h"
#include "SlowSecretService.h"
#include "SyncController.h"
#include "SyncSettings.h"
#include "TestMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>

using namespace tolmeca;

namespace {

const QString Password = QStringLiteral("correct horse");
const QString Syncing = QStringLiteral("Syncing...");
// The last value is the 200 ms between periodic syncs. The waits of 300 and 1000 ms in the tests
// are longer, so a start that is due has time to show.
const TSyncController::TIntervals Intervals{10, 50, 200};

// What the first sync waits for when further starts come.
enum class TWait { Keyring, PasswordPrompt, CertificateQuestion };
// Where a further start comes from.
enum class TTrigger { SyncNow, AfterChange, Periodic };

// Only visible top-level windows count, so a dialog that is closed but not yet deleted is left
// out. The cast also matches derived classes: asking for QDialog returns prompts and message boxes
// too.
template <typename T>
QList<T*> OpenDialogs()
{
    QList<T*> open;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<T*>(widget); dialog && dialog->isVisible())
            open << dialog;
    return open;
}

int OpenQuestions()
{
    // Neither class derives from the other, so no dialog is counted twice.
    return static_cast<int>(OpenDialogs<QInputDialog>().size() + OpenDialogs<QMessageBox>().size());
}

// A controller that waits inside a dialog would never hand control back to
// the test; this answers such dialogs late, as the test would, so that the
// test goes on and fails instead.
class TStuckDialogAnswerer
{
public:
    TStuckDialogAnswerer()
    {
        // Longer than the 5 seconds a QTRY check waits by default, so a test normally answers its
        // dialogs first. The timer also fires inside a dialog's own event loop, which is how it
        // can end one that blocks the test.
        m_timer.setInterval(12000);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            for (QInputDialog* prompt : OpenDialogs<QInputDialog>()) {
                prompt->setTextValue(Password);
                prompt->accept();
            }
            for (QMessageBox* question : OpenDialogs<QMessageBox>())
                question->button(QMessageBox::No)->click();
            // Closes what is still visible after the prompts and questions, such as the account
            // dialog.
            for (QDialog* dialog : OpenDialogs<QDialog>())
                dialog->reject();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Three starts from the event loop, as F5 and the timers come, whether or
// not whoever started the first sync has returned yet.
class TFurtherStarts
{
public:
    explicit TFurtherStarts(std::function<void()> start) : m_start(std::move(start))
    {
        // The starts come after about 400, 800 and 1200 ms, and the third one stops the timer. The
        // lambda holds `this`, so the object must stay where it is; its QTimer member already
        // rules out copying.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_start();
            if (++m_count == 3)
                m_timer.stop();
        });
        m_timer.start(400);
    }
    bool Done() const { return m_count == 3; }

private:
    std::function<void()> m_start;
    QTimer m_timer;
    int m_count = 0;
};

} // namespace

// The enums have to be declared as metatypes, at global scope, before they can serve as test data
// columns.
Q_DECLARE_METATYPE(TWait)
Q_DECLARE_METATYPE(TTrigger)
using TPhase = TSyncController::TPhase;
Q_DECLARE_METATYPE(TPhase)

class TestSyncState : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void furtherStartsWaitForTheFirst_data();
    void furtherStartsWaitForTheFirst();
    void closesInEveryPhase_data();
    void closesInEveryPhase();
    void accountDialogOpensWhileTheKeyringWaits();
    void keyringTooSlowIsPassedBy();

private:
    SyncAccount UseRadicale();
    SyncAccount UseUntrustedServer();
    void OpenWindow(const SyncAccount& account);
    std::function<void()> Starter(TTrigger trigger);
    int Syncs() const { return static_cast<int>(m_states.count(Syncing)); }
    // False as long as no state has arrived, so a sync that has not begun does not pass for one
    // that has ended.
    bool SyncEnded() const { return !m_states.isEmpty() && m_states.last() != Syncing; }

    ProgramScope m_scope;
    std::unique_ptr<SlowSecretService> m_keyring;
    std::unique_ptr<RadicaleServer> m_radicale;
    std::unique_ptr<QTemporaryDir> m_tlsDir;
    std::unique_ptr<FakeDavServer> m_untrusted;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<TCalendar> m_calendar;
    std::unique_ptr<TPasswordVault> m_vault;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TSyncController> m_sync;
    QStringList m_states;
};

void TestSyncState::init()
{
    // Answers are held back for 8 seconds, longer than a default QTRY wait, so a test can look at
    // the waiting state until it calls AnswerAtOnce().
    m_keyring = std::make_unique<SlowSecretService>(8000);
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("Tolmeca.conf")), QSettings::IniFormat);
    m_calendar = std::make_unique<TCalendar>(std::make_unique<CalendarStore>(m_dir->filePath(QStringLiteral("calendar.sqlite"))));
    m_vault = std::make_unique<TPasswordVault>(QStringLiteral("TolmecaTest"));
    m_states.clear();
}

void TestSyncState::cleanup()
{
    // The controller goes first because it was built on the window, vault, calendar and settings
    // that are taken down after it.
    m_sync.reset();
    CloseMainForm(m_messages, m_form);
    // Keyring jobs still under way end before the keyring goes.
    m_keyring->AnswerAtOnce();
    QTest::qWait(100);
    m_vault.reset();
    m_calendar.reset();
    m_settings.reset();
    m_dir.reset();
    m_untrusted.reset();
    m_tlsDir.reset();
    m_radicale.reset();
    m_keyring.reset();
}

SyncAccount TestSyncState::UseRadicale()
{
    // No password is written to the vault here, so a sync with this account arrives at the
    // password prompt once the keyring has answered.
    m_radicale = std::make_unique<RadicaleServer>(QStringLiteral("ana"), Password);
    return {m_radicale->makeCalendar(QStringLiteral("ana"), QStringLiteral("work")), QStringLiteral("ana"), {}, {}, {}};
}

SyncAccount TestSyncState::UseUntrustedServer()
{
    m_tlsDir = std::make_unique<QTemporaryDir>();
    m_untrusted = std::make_unique<FakeDavServer>([](const QByteArray&) { return QByteArray(); }, selfSignedTls(*m_tlsDir));
    const SyncAccount account{m_untrusted->url(QStringLiteral("/cal/")), QStringLiteral("ana"), {}, {}, {}};
    // With the password stored, the sync gets past that step and meets the certificate. Callers
    // call AnswerAtOnce() beforehand, so the slow keyring does not hold this up.
    m_vault->Write(PasswordKey(account), Password);
    return account;
}

void TestSyncState::OpenWindow(const SyncAccount& account)
{
    // Written first, so that the account is in the settings by the time the window and the
    // controller get them.
    WriteSyncAccount(*m_settings, account);
    OpenMainForm(m_messages, m_form);
    m_form->AttachSettings(m_settings.get());
    m_form->AttachCalendar(m_calendar.get());
    m_sync = std::make_unique<TSyncController>(*m_calendar, *m_settings, *m_vault, m_form.get(), Intervals);
    m_form->AttachSync(m_sync.get(), m_vault.get());
    // Connected last, so m_states holds what is reported from here on. The tests begin a sync
    // themselves afterwards.
    connect(m_sync.get(), &TSyncController::StateChanged, this, [this](const QString& state) { m_states << state; });
}

std::function<void()> TestSyncState::Starter(TTrigger trigger)
{
    switch (trigger) {
    case TTrigger::SyncNow:
        return [this] { m_sync->SyncNow(); };
    case TTrigger::AfterChange:
        // Calls the calendar's notification directly, so no task has to be changed.
        return [this] { m_calendar->OnStored(); };
    case TTrigger::Periodic:
        break;
    }
    // The first sync after the start, then one every 200 ms.
    return [this, started = false]() mutable {
        // Start() is called at the first tick only. The later ticks do nothing, because the
        // controller's own timer brings the further starts; `mutable` lets the flag last from call
        // to call.
        if (!std::exchange(started, true))
            m_sync->Start();
    };
}

void TestSyncState::furtherStartsWaitForTheFirst_data()
{
    QTest::addColumn<TWait>("wait");
    QTest::addColumn<TTrigger>("trigger");
    const std::pair<const char*, TWait> waits[] = {{"keyring", TWait::Keyring},
                                                   {"password prompt", TWait::PasswordPrompt},
                                                   {"certificate question", TWait::CertificateQuestion}};
    const std::pair<const char*, TTrigger> triggers[] = {
        {"sync now", TTrigger::SyncNow}, {"after a change", TTrigger::AfterChange}, {"periodic", TTrigger::Periodic}};
    // Every wait is paired with every trigger: 3 x 3 = 9 rows.
    for (const auto& [waitName, wait] : waits)
        for (const auto& [triggerName, trigger] : triggers)
            QTest::addRow("%s, %s", triggerName, waitName) << wait << trigger;
}

void TestSyncState::furtherStartsWaitForTheFirst()
{
    QFETCH(TWait, wait);
    QFETCH(TTrigger, trigger);
    // Just the keyring rows keep the slow keyring. The others need it out of the way to get to
    // their dialog.
    if (wait != TWait::Keyring)
        m_keyring->AnswerAtOnce();
    OpenWindow(wait == TWait::CertificateQuestion ? UseUntrustedServer() : UseRadicale());
    // Both helpers are created before SyncNow() is called, so their timers still fire if that call
    // gets caught in a dialog.
    const TStuckDialogAnswerer answerer;
    const TFurtherStarts starts(Starter(trigger));

    // Sync now comes back while the first sync waits.
    m_sync->SyncNow();
    switch (wait) {
    case TWait::Keyring:
        QTRY_VERIFY(m_keyring->Held() > 0);
        QCOMPARE(OpenQuestions(), 0);
        break;
    case TWait::PasswordPrompt:
        QTRY_COMPARE(OpenDialogs<QInputDialog>().size(), 1);
        break;
    case TWait::CertificateQuestion:
        QTRY_COMPARE(OpenDialogs<QMessageBox>().size(), 1);
        break;
    }
    // Counted while the first sync is known to be waiting. A further start that got through would
    // raise one of the two numbers.
    const int syncsBefore = Syncs();
    const int questionsBefore = OpenQuestions();

    QTRY_VERIFY(starts.Done());
    // The third start has only just been made, so it gets 300 ms to take effect before the counts
    // are compared.
    QTest::qWait(300);
    QCOMPARE(Syncs(), syncsBefore);
    QCOMPARE(OpenQuestions(), questionsBefore);

    switch (wait) {
    case TWait::Keyring:
        // Releases the lookup. No password is stored for this account, so the prompt follows and
        // this case runs on into the next.
        m_keyring->AnswerAtOnce();
        QTRY_COMPARE(OpenDialogs<QInputDialog>().size(), 1);
        [[fallthrough]];
    case TWait::PasswordPrompt: {
        QInputDialog* prompt = OpenDialogs<QInputDialog>().constFirst();
        prompt->setTextValue(Password);
        prompt->accept();
        break;
    }
    case TWait::CertificateQuestion:
        OpenDialogs<QMessageBox>().constFirst()->button(QMessageBox::No)->click();
        break;
    }

    // The first sync, then one more for all the starts that came meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(Syncs() >= 2 && (SyncEnded() || OpenQuestions() > 0), 20000);
    // The follow-up sync can raise the certificate question again after the first No. Without an
    // open question the loop does nothing.
    for (QMessageBox* question : OpenDialogs<QMessageBox>())
        question->button(QMessageBox::No)->click();
    QTRY_VERIFY_WITH_TIMEOUT(SyncEnded(), 20000);
    if (trigger == TTrigger::Periodic) {
        // The timer goes on; never two syncs at once.
        for (qsizetype i = 1; i < m_states.size(); ++i)
            QVERIFY2(m_states[i - 1] != Syncing || m_states[i] != Syncing, qPrintable(m_states.join(u'|')));
    } else {
        // One second is five times the longest interval of 200 ms, so a third sync would have
        // begun by then. The two expected are the first one and the one follow-up for all three
        // starts.
        QTest::qWait(1000);
        QCOMPARE(Syncs(), 2);
    }
    // With the certificate refused no sync can succeed, so those rows are left out.
    if (wait != TWait::CertificateQuestion)
        QVERIFY2(!m_states.filter(QStringLiteral("Synced ")).isEmpty(), qPrintable(m_states.join(u'|')));
}

void TestSyncState::closesInEveryPhase_data()
{
    QTest::addColumn<TPhase>("phase");
    // Whether the password prompt is open rather than the keyring looked up.
    QTest::addColumn<bool>("asking");
    // AskingPassword covers both the keyring lookup and the open prompt; the second column tells
    // these two rows apart.
    QTest::newRow("keyring looked up") << TPhase::AskingPassword << false;
    QTest::newRow("password prompt open") << TPhase::AskingPassword << true;
    QTest::newRow("sync running") << TPhase::Running << false;
    QTest::newRow("certificate question open") << TPhase::AskingUser << false;
}

void TestSyncState::closesInEveryPhase()
{
    QFETCH(TPhase, phase);
    QFETCH(bool, asking);
    if (phase != TPhase::AskingPassword || asking)
        m_keyring->AnswerAtOnce();
    switch (phase) {
    case TPhase::Running: {
        // A server that never answers keeps the sync running.
        m_untrusted = std::make_unique<FakeDavServer>([](const QByteArray&) { return QByteArray(); });
        const SyncAccount account{m_untrusted->url(QStringLiteral("/cal/")), QStringLiteral("ana"), {}, {}, {}};
        // Without a stored password the sync would stop at the prompt instead of reaching the
        // server.
        m_vault->Write(PasswordKey(account), Password);
        OpenWindow(account);
        break;
    }
    case TPhase::AskingUser:
        OpenWindow(UseUntrustedServer());
        break;
    default:
        OpenWindow(UseRadicale());
        break;
    }
    const TStuckDialogAnswerer answerer;

    m_sync->SyncNow();
    QTRY_COMPARE(m_sync->Phase(), phase);
    // The phase alone does not show that its work has begun. This waits for a request at the
    // server, a visible dialog or a held lookup, so that the close below comes in the middle of
    // it.
    if (phase == TPhase::Running)
        QTRY_VERIFY(m_untrusted->requests() > 0);
    else if (asking || phase == TPhase::AskingUser)
        QTRY_COMPARE(OpenQuestions(), 1);
    else
        QTRY_VERIFY(m_keyring->Held() > 0);

    const qsizetype syncs = m_states.count(Syncing);
    // Destroys the controller in mid-phase. Pending deletions are carried out next, so a dialog
    // given up with deleteLater() is gone before the count.
    m_sync.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(OpenQuestions(), 0);
    // What the keyring says after the close reaches no one.
    m_keyring->AnswerAtOnce();
    QTest::qWait(300);
    QCOMPARE(OpenQuestions(), 0);
    QCOMPARE(m_states.count(Syncing), syncs);
}

void TestSyncState::accountDialogOpensWhileTheKeyringWaits()
{
    OpenWindow(UseRadicale());
    const TStuckDialogAnswerer answerer;
    bool checked = false;
    // trigger() below does not return until the dialog closes, so the checks run from a timer in
    // the dialog's event loop. The captured references stay valid because this function is still
    // waiting in that call.
    QTimer::singleShot(50, this, [&] {
        auto* form = qobject_cast<TAccountForm*>(QApplication::activeModalWidget());
        QVERIFY2(form, "the account dialog is not open");
        QTRY_VERIFY(m_keyring->Held() > 0);
        QVERIFY(form->PasswordEdit->text().isEmpty());
        // Reached only when the checks above passed, since a failed one leaves the lambda. The
        // dialog then stays open until the answerer rejects it, and the last check fails.
        checked = true;
        form->reject();
    });
    Child<QAction>(*m_form, "CalendarAccount1")->trigger();
    QVERIFY(checked);
}

// A keyring that never answers (its unlock prompt cannot show, say) does
// not keep the sync waiting for good: past its time the password is asked
// for, with the reason, and the sync goes on.
void TestSyncState::keyringTooSlowIsPassedBy()
{
    // Reset first, because the assignment alone would build the second service while the first
    // still exists.
    m_keyring.reset();
    m_keyring = std::make_unique<SlowSecretService>(600000);
    // The vault gives up after 500 ms, far short of the 600000 ms the service holds its answers,
    // so the prompt has to come within the 5 seconds allowed below.
    m_vault = std::make_unique<TPasswordVault>(QStringLiteral("TolmecaTest"), 500);
    OpenWindow(UseRadicale());
    m_sync->SyncNow();
    QTRY_VERIFY(m_keyring->Held() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(OpenDialogs<QInputDialog>().size(), 1, 5000);
    QInputDialog* prompt = OpenDialogs<QInputDialog>().constFirst();
    QVERIFY2(prompt->labelText().contains(QStringLiteral("did not answer")), qPrintable(prompt->labelText()));
    prompt->setTextValue(Password);
    prompt->accept();
    QTRY_VERIFY_WITH_TIMEOUT(SyncEnded(), 20000);
    QVERIFY2(m_states.last().startsWith(QStringLiteral("Synced ")), qPrintable(m_states.join(u'|')));
}

TOLMECA_TEST_MAIN(TestSyncState)
#include "tst_syncstate.moc"
