/*
 * Runs synchronisation against a local Radicale server and a real keyring daemon, to prove where
 * the password is kept and that a locked keyring does not freeze the window. One keyring serves
 * the whole run, while server, settings and calendar are new for each test. OpenWindow() and
 * CloseWindow() stand for a program start and exit, so a password known after reopening must have
 * come from the keyring. Modal dialogs are answered from timers or found by polling, as they run
 * their own event loops.
 */
#include "AccountFrm.h"
#include "Calendar.h"
#include "CalendarStore.h"
#include "FormChild.h"
#include "MainFrm.h"
#include "MessageRecorder.h"
#include "PasswordVault.h"
#include "ProgramFixture.h"
#include "RadicaleServer.h"
#include "SyncController.h"
#include "SyncSettings.h"
#include "TestMain.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

using namespace tolmeca;

namespace {

const QString Password = QStringLiteral("correct horse");
const QString Service = QStringLiteral("TolmecaTest");

// Global because a Qt message handler is a plain function and cannot carry state.
QStringList g_logged;

void Record(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_logged << message;
}

// The desktop's keyring, unlocked, on the test's own session bus, keeping its
// files in a folder of its own.
class GnomeKeyring
{
public:
    GnomeKeyring()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set for the daemon alone, which keeps it away from the keyring files of whoever runs the
        // test.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(GNOME_KEYRING_DAEMON),
                        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        // The keyring's own password, which unlocks it.
        m_process.write("keyring password");
        // The daemon reads the password up to the end of its input, so it would go on waiting if
        // the channel stayed open.
        m_process.closeWriteChannel();
    }
    ~GnomeKeyring()
    {
        m_process.terminate();
        m_process.waitForFinished();
    }

    bool Answers() const
    {
        // The constructor does not wait for the daemon. The name appears on the bus once it is
        // ready, so initTestCase() polls this.
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
    }

private:
    // Declared before the process so that the folder is removed after the daemon has ended.
    QTemporaryDir m_dir;
    QProcess m_process;
};

// The password under `key`, read past Tolmeca's own code.
QString KeyringEntry(const QString& key)
{
    // Keychain jobs delete themselves after finishing, so nothing here frees it.
    auto* job = new QKeychain::ReadPasswordJob(Service);
    job->setKey(key);
    QSignalSpy finished(job, &QKeychain::Job::finished);
    job->start();
    if (!finished.wait(10000))
        return QStringLiteral("(no answer)");
    // Failures come back as text in brackets, which cannot equal the password and shows the reason
    // in the failed comparison.
    return job->error() == QKeychain::NoError ? job->textData() : QStringLiteral("(%1)").arg(job->errorString());
}

} // namespace

class TestKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void passwordGivenOnceIsKeptInTheKeyringOnly();
    // Last: the keyring stays locked.
    void lockedKeyringDoesNotHoldUpTheWindow();

private:
    void OpenWindow();
    void CloseWindow();

    ProgramScope m_scope;
    std::unique_ptr<GnomeKeyring> m_keyring;
    std::unique_ptr<RadicaleServer> m_server;
    SyncAccount m_account;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<TCalendar> m_calendar;
    std::unique_ptr<TPasswordVault> m_vault;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TSyncController> m_sync;
};

void TestKeyring::initTestCase()
{
    m_keyring = std::make_unique<GnomeKeyring>();
    QTRY_VERIFY_WITH_TIMEOUT(m_keyring->Answers(), 10000);
}

void TestKeyring::cleanupTestCase()
{
    m_keyring.reset();
}

void TestKeyring::init()
{
    m_server = std::make_unique<RadicaleServer>(QStringLiteral("ana"), Password);
    // The account carries no password; the vault or the prompt has to supply it.
    m_account = {m_server->makeCalendar(QStringLiteral("ana"), QStringLiteral("work")), QStringLiteral("ana"), {}, {}, {}};
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("Tolmeca.conf")), QSettings::IniFormat);
    WriteSyncAccount(*m_settings, m_account);
    m_calendar = std::make_unique<TCalendar>(std::make_unique<CalendarStore>(m_dir->filePath(QStringLiteral("calendar.sqlite"))));
}

void TestKeyring::cleanup()
{
    CloseWindow();
    m_calendar.reset();
    m_settings.reset();
    m_dir.reset();
    m_server.reset();
}

// As the program starts: a vault that knows nothing yet.
void TestKeyring::OpenWindow()
{
    m_vault = std::make_unique<TPasswordVault>(Service);
    OpenMainForm(m_messages, m_form);
    m_form->AttachSettings(m_settings.get());
    m_form->AttachCalendar(m_calendar.get());
    // The controller takes the form as well as the calendar, settings and vault, so it is built
    // after them and attached last.
    m_sync = std::make_unique<TSyncController>(*m_calendar, *m_settings, *m_vault, m_form.get(), TSyncController::TIntervals{10, 200, 60000});
    m_form->AttachSync(m_sync.get(), m_vault.get());
}

void TestKeyring::CloseWindow()
{
    // The reverse of OpenWindow(): the controller goes before the form and vault it was given, and
    // the vault outlives the form.
    m_sync.reset();
    CloseMainForm(m_messages, m_form);
    m_vault.reset();
}

void TestKeyring::passwordGivenOnceIsKeptInTheKeyringOnly()
{
    const QtMessageHandler previous = qInstallMessageHandler(Record);
    g_logged.clear();
    int asked = 0;
    QTimer answerPrompt;
    // The prompt blocks its caller in a modal event loop, where this timer still fires. It stays
    // active for the whole test, so any further prompt would be answered and counted in asked.
    connect(&answerPrompt, &QTimer::timeout, [&] {
        if (auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            ++asked;
            prompt->setTextValue(Password);
            prompt->accept();
        }
    });
    answerPrompt.start(10);

    OpenWindow();
    m_sync->SyncNow();
    QTRY_VERIFY_WITH_TIMEOUT(m_form->SyncPanel()->text().startsWith(QStringLiteral("Synced ")), 20000);
    QCOMPARE(asked, 1);
    QCOMPARE(KeyringEntry(PasswordKey(m_account)), Password);
    CloseWindow();

    // The next start finds it without asking.
    OpenWindow();
    m_sync->Start();
    QTRY_VERIFY_WITH_TIMEOUT(m_form->SyncPanel()->text().startsWith(QStringLiteral("Synced ")), 20000);
    QCOMPARE(asked, 1);
    QVERIFY(m_vault->KeyringProblem().isEmpty());

    // The account dialog shows it once the keyring gave it.
    CloseWindow();
    OpenWindow();
    bool shown = false;
    // Queued before the action is triggered, because trigger() does not return while the dialog is
    // open. A failed check leaves just the lambda, so shown tells the test whether it got through.
    QTimer::singleShot(50, this, [&] {
        auto* form = qobject_cast<TAccountForm*>(QApplication::activeModalWidget());
        QVERIFY2(form, "the account dialog is not open");
        // Retried because the keyring answers some time after the dialog opens.
        QTRY_COMPARE(form->PasswordEdit->text(), Password);
        shown = true;
        form->reject();
    });
    Child<QAction>(*m_form, "CalendarAccount1")->trigger();
    QVERIFY(shown);

    qInstallMessageHandler(previous);
    // Writes pending settings to disk, as the file is read directly below.
    m_settings->sync();
    QFile file(m_settings->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray kept = file.readAll();
    // Finding the host proves that the account is in this file, without which the missing password
    // would prove nothing.
    QVERIFY(kept.contains("127.0.0.1"));
    QVERIFY(!kept.contains(Password.toUtf8()));
    QVERIFY2(!g_logged.join(u'\n').contains(Password), qPrintable(g_logged.join(u'\n')));
}

void TestKeyring::lockedKeyringDoesNotHoldUpTheWindow()
{
    // Locks the login collection, the one that --unlock opened. A refused call fails below instead
    // of letting the test run with an open keyring.
    const QDBusMessage lock = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                                                             QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"))
                              << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
    const QDBusMessage locked = QDBusConnection::sessionBus().call(lock);
    QVERIFY2(locked.type() == QDBusMessage::ReplyMessage, qPrintable(locked.errorMessage()));

    OpenWindow();
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    m_sync->SyncNow();
    // Checked straight after the call: SyncNow() has returned while the password is still being
    // looked for.
    QCOMPARE(m_sync->Phase(), TSyncController::TPhase::AskingPassword);
    // Nobody can unlock it here, so the password is asked for; the window's
    // timers ran meanwhile.
    QInputDialog* prompt = nullptr;
    // The assignment is repeated on each try, so prompt is set once the dialog is up.
    QTRY_VERIFY_WITH_TIMEOUT((prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())), 20000);
    QVERIFY(ticks > 0);
    QVERIFY2(prompt->labelText().contains(QStringLiteral("Password of ana on 127.0.0.1:")), qPrintable(prompt->labelText()));
    prompt->setTextValue(Password);
    prompt->accept();
    QTRY_VERIFY_WITH_TIMEOUT(m_form->SyncPanel()->text().startsWith(QStringLiteral("Synced ")), 20000);
}

TOLMECA_TEST_MAIN(TestKeyring)
#include "tst_keyring.moc"
