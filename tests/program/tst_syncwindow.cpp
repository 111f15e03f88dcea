/*
 * Drives the main window, the account dialog and the sync controller against a Radicale server
 * started for each test, and against a fake server where it has to stay silent or use a
 * certificate of its own. Each test starts from a fresh server, settings file, calendar file and
 * vault made in init(); OpenWindow() then builds the window and connects the controller to them.
 * Changes are made in the store, in the window or by curl as another client, and the tests wait in
 * the event loop until the status panel, the planners or the server show the result. Modal dialogs
 * block the call that opens them, so what is to be done in them is scheduled beforehand.
 */
#include "AccountFrm.h"
#include "Calendar.h"
#include "CalendarStore.h"
#include "FakeDavServer.h"
#include "FormChild.h"
#include "KaObjects.h"
#include "MainFrm.h"
#include "MessageRecorder.h"
#include "ModalDialog.h"
#include "PasswordVault.h"
#include "Planner.h"
#include "ProgramFixture.h"
#include "RadicaleServer.h"
#include "SelfSignedTls.h"
#include "SyncController.h"
#include "SyncSettings.h"
#include "TaskFrm.h"
#include "TaskRecordMapping.h"
#include "TestMain.h"

#include <QAction>
#include <QCryptographicHash>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>

using namespace tolmeca;

namespace {

// The wrong password typed in the account dialog test shares the word "horse" with this one, so a
// single search of the settings file finds a leak of either.
const QString Password = QStringLiteral("correct horse");

// Runs `act` on the modal dialog of type T once it opens.
template <typename T>
void WhenDialogOpens(const std::function<void(T&)>& act, bool* ran)
{
    // The timer fires in the dialog's own event loop, while the call that opened it is still
    // blocked. So this has to be scheduled before that call, and whatever `act` and `ran` refer to
    // must live until the dialog closes.
    QTimer::singleShot(50, qApp, [act, ran] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // A failed check here returns from the lambda alone. `ran` then stays false, which is how
        // the calling test learns that its steps were not done.
        QVERIFY2(dialog, "the dialog is not open");
        *ran = true;
        act(*dialog);
    });
}

// The uid is left empty, so tests that need it take it from the record that the store's add()
// returns.
TaskRecord Task(const QString& description)
{
    TaskRecord task;
    task.description = description;
    // A fixed day keeps the tests independent of the current date. OpenWindow() turns the planners
    // to the same day; without that the tasks would be stored but not shown.
    task.start = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    task.finish = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
    return task;
}

} // namespace

class TestSyncWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void accountDialogTestsAndKeepsNoPasswordInSettings();
    void changesGoOutAndServerChangesShow();
    void serverChangeShowsWhileTheDialogIsOpen();
    void offlineShowsWaitingChanges();
    void passwordAskedForWhenNotKept();
    void testConnectionLeavesTheDialogFree();
    void testConnectionAsksToTrustTheCertificate();

private:
    // Builds the window and the controller. With an account the sync can reach m_calendarUrl;
    // without one the test has to fill in the account dialog itself.
    void OpenWindow(bool withAccount);
    QStringList ShownDescriptions() const;

    ProgramScope m_scope;
    // Declared so that what is used comes before its users: the files need the directory, and the
    // controller needs the calendar, settings, vault and form. Destruction in reverse then follows
    // the same order as cleanup().
    std::unique_ptr<RadicaleServer> m_server;
    QUrl m_calendarUrl;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<TCalendar> m_calendar;
    std::unique_ptr<TPasswordVault> m_vault;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<TSyncController> m_sync;
};

void TestSyncWindow::initTestCase()
{
    // No keyring service answers inside the tests: passwords live per session.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void TestSyncWindow::init()
{
    m_server = std::make_unique<RadicaleServer>(QStringLiteral("ana"), Password);
    // The URL serves twice: as the account's calendar and as the base for the requests the tests
    // send as another client.
    m_calendarUrl = m_server->makeCalendar(QStringLiteral("ana"), QStringLiteral("work"));
    m_dir = std::make_unique<QTemporaryDir>();
    // An explicit file in the temporary directory lets a test read back exactly what was written,
    // and keeps the user's own settings out of it.
    m_settings = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("Tolmeca.conf")), QSettings::IniFormat);
    m_calendar = std::make_unique<TCalendar>(std::make_unique<CalendarStore>(m_dir->filePath(QStringLiteral("calendar.sqlite"))));
    m_vault = std::make_unique<TPasswordVault>(QStringLiteral("TolmecaTest"));
}

void TestSyncWindow::cleanup()
{
    // The controller was built on the calendar, settings, vault and form, so it goes before them.
    // The form holds plain pointers to the calendar, settings and vault and goes next; the
    // directory follows once the store and settings in it are closed.
    m_sync.reset();
    CloseMainForm(m_messages, m_form);
    m_vault.reset();
    m_calendar.reset();
    m_settings.reset();
    m_dir.reset();
    m_server.reset();
}

// Another client moves a task while its dialog is open here: the planners
// show the move at once, the dialog says so, and OK keeps both the move and
// what was typed, here and on the server.
void TestSyncWindow::serverChangeShowsWhileTheDialogIsOpen()
{
    // The key is made from the same URL and user name that OpenWindow() writes as the account.
    // With another key the controller would find no password and wait for one instead of syncing.
    m_vault->Write(PasswordKey({m_calendarUrl, QStringLiteral("ana"), {}, {}, {}}), Password);
    OpenWindow(true);
    m_sync->Start();
    // add() writes to the store past the window. Reload() brings the task to the planners, and
    // OnStored() reports the change so that the sync sends it.
    const TaskRecord review = m_calendar->Store().add(Task(QStringLiteral("Review")));
    m_calendar->Reload();
    m_calendar->OnStored();
    // The three conditions are needed together: the phase alone may read Idle before the sync has
    // begun, and the text alone may come from a sync that ran before the task was added.
    QTRY_VERIFY_WITH_TIMEOUT(m_sync->Phase() == TSyncController::TPhase::Idle && waitingSyncChanges(m_calendar->Store().path()) == 0
                                 && m_form->SyncPanel()->text().startsWith(QStringLiteral("Synced ")),
                             20000);
    // The server's file is named after the uid, percent-encoded so that a character such as @
    // becomes %40 and cannot change how the URL is read.
    const QUrl item = m_calendarUrl.resolved(QUrl(QString::fromLatin1(QUrl::toPercentEncoding(review.uid)) + QStringLiteral(".ics")));
    QByteArray text;
    QCOMPARE(m_server->curl("GET", item, {}, &text), 200);

    // The planner's own object for the task, kept as a plain pointer. It is read again after the
    // sync, so the pulled times must arrive in this object and not in a replacement for it.
    TKaTaskObject* copy = nullptr;
    for (const auto& each : Child<TPlanner>(*m_form, "WeeklyPlanner")->Items().List())
        copy = static_cast<TKaTaskObject*>(each->Task.get());
    QVERIFY(copy && copy->Uid == review.uid);
    bool ran = false;
    WhenModalOpens<TTaskForm>(
        [&](TTaskForm& dialog) {
            // Moves the event from 09:00-10:00 to 11:00-12:00 in the server's own text, leaving
            // the rest of it alone. If a text were not found, replace() would change nothing, and
            // the check for 11:00 below would fail.
            text.replace("DTSTART:20260302T090000", "DTSTART:20260302T110000").replace("DTEND:20260302T100000", "DTEND:20260302T120000");
            const int put = m_server->curl("PUT", item, text, nullptr, {QStringLiteral("Content-Type: text/calendar")});
            // A server may answer an overwriting PUT with 201 or 204, so both count as success.
            QVERIFY2(put == 201 || put == 204, qPrintable(QString::number(put)));
            // Typed before the sync, so that the dialog holds an unsaved entry when the server's
            // version arrives.
            Child<QLineEdit>(dialog, "DescEdit")->setText(QStringLiteral("Review with Bo"));
            m_sync->SyncNow();
            QMessageBox* notice = nullptr;
            // The box is looked up again at each try, because it does not exist until the sync has
            // brought the change.
            QTRY_VERIFY_WITH_TIMEOUT((notice = dialog.findChild<QMessageBox*>()) && notice->isVisible(), 20000);
            // The dialog is still open here: the planner's copy has moved without waiting for OK.
            QCOMPARE(ToQDateTime(copy->Start).time(), QTime(11, 0));
            for (QAbstractButton* button : notice->buttons())
                if (button->text() == u"&Keep editing")
                    QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(!notice->isVisible());
            QTest::mouseClick(Child<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
        },
        &ran);
    // This opens the dialog and returns once it has closed, so the steps above have run by the
    // next line.
    copy->Update();
    QVERIFY(ran);
    const TaskRecord stored = *m_calendar->Store().find(review.uid);
    QCOMPARE(stored.description, QStringLiteral("Review with Bo"));
    QCOMPARE(stored.start.time(), QTime(11, 0));
    // No sync is asked for after OK: the merged task has to go out by itself.
    QTRY_VERIFY_WITH_TIMEOUT(waitingSyncChanges(m_calendar->Store().path()) == 0 && m_sync->Phase() == TSyncController::TPhase::Idle, 20000);
    QCOMPARE(m_server->curl("GET", item, {}, &text), 200);
    QVERIFY(text.contains("SUMMARY:Review with Bo"));
    QVERIFY(text.contains("DTSTART:20260302T110000"));
    // The two sides changed different details, the times there and the description here, so they
    // merge into the one task and no second copy appears.
    QCOMPARE(m_calendar->Store().count(), 1);
}

void TestSyncWindow::OpenWindow(bool withAccount)
{
    // Written before the controller is built on these settings.
    if (withAccount)
        WriteSyncAccount(*m_settings, {m_calendarUrl, QStringLiteral("ana"), {}, {}, {}});
    OpenMainForm(m_messages, m_form);
    m_form->AttachSettings(m_settings.get());
    m_form->AttachCalendar(m_calendar.get());
    // The planners hold the days they show: the day of the tasks here.
    for (const char* name : {"DailyPlanner", "WeeklyPlanner"})
        Child<TPlanner>(*m_form, name)->SetDate(FromQDateTime(Task({}).start));
    m_sync = std::make_unique<TSyncController>(*m_calendar, *m_settings, *m_vault, m_form.get(), TSyncController::TIntervals{10, 200, 60000});
    m_form->AttachSync(m_sync.get(), m_vault.get());
}

// Reads the weekly planner and not the store, so a match proves that the change reached the
// window. Sorting makes the result independent of the planner's order.
QStringList TestSyncWindow::ShownDescriptions() const
{
    QStringList shown;
    for (const auto& item : Child<TPlanner>(*m_form, "WeeklyPlanner")->Items().List())
        shown << static_cast<const TKaTaskObject*>(item->Task.get())->Description;
    shown.sort();
    return shown;
}

void TestSyncWindow::accountDialogTestsAndKeepsNoPasswordInSettings()
{
    OpenWindow(false);
    bool ran = false;
    QString tested;
    // Scheduled before the menu action is triggered, since trigger() does not return until the
    // dialog has closed.
    WhenDialogOpens<TAccountForm>(
        [&](TAccountForm& form) {
            form.ServerEdit->setText(m_server->root().toString());
            form.UserEdit->setText(QStringLiteral("ana"));
            form.PasswordEdit->setText(QStringLiteral("wrong horse"));
            QTest::mouseClick(form.TestBtn, Qt::LeftButton);
            // The button is disabled while the server is being asked, so its coming back marks the
            // end of the test, whether it succeeded or failed.
            QTRY_VERIFY_WITH_TIMEOUT(form.TestBtn->isEnabled(), 20000);
            QVERIFY2(form.ResultLabel->text().contains(QStringLiteral("refused the user name or the password")),
                     qPrintable(form.ResultLabel->text()));
            form.PasswordEdit->setText(Password);
            QTest::mouseClick(form.TestBtn, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(form.TestBtn->isEnabled(), 20000);
            // Copied out because the label belongs to the dialog, which is gone by the time of the
            // comparison.
            tested = form.ResultLabel->text();
            form.accept();
        },
        &ran);
    Child<QAction>(*m_form, "CalendarAccount1")->trigger();
    QVERIFY(ran);
    // The user typed the server's root alone; the dialog had to find the calendar "ana/work" below
    // it.
    QCOMPARE(tested, QStringLiteral("Connected: the calendar \"ana/work\" at %1.").arg(m_calendarUrl.toString()));
    // Start() is not called in this test: accepting the dialog has to be enough to get a first
    // sync.
    QTRY_COMPARE_WITH_TIMEOUT(m_sync->Phase(), TSyncController::TPhase::Idle, 20000);
    QVERIFY2(m_form->SyncPanel()->text().startsWith(QStringLiteral("Synced ")), qPrintable(m_form->SyncPanel()->text()));
    QVERIFY(m_form->SyncPanel()->isVisible());

    // QSettings may hold changes back, so they are forced to the file before it is read.
    m_settings->sync();
    QFile file(m_settings->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray kept = file.readAll();
    // Shows that the account did reach the file. Without this, an empty file would pass the
    // password check below.
    QVERIFY(kept.contains("127.0.0.1"));
    QVERIFY(!kept.contains("horse"));
    // Without a keyring the user hears why the password must be given again.
    QVERIFY2(ShownMessages(*m_messages).join(u'\n').contains(QStringLiteral("asks for it once per session")),
             qPrintable(ShownMessages(*m_messages).join(u'\n')));
}

void TestSyncWindow::changesGoOutAndServerChangesShow()
{
    m_vault->Write(PasswordKey({m_calendarUrl, QStringLiteral("ana"), {}, {}, {}}), Password);
    OpenWindow(true);
    m_sync->Start();
    QTRY_VERIFY_WITH_TIMEOUT(m_form->SyncPanel()->text().startsWith(QStringLiteral("Synced ")), 20000);

    // A change made in the window goes out by itself shortly after.
    const TaskRecord made = m_calendar->Store().add(Task(QStringLiteral("Made here")));
    m_calendar->OnStored();
    // As nothing calls SyncNow() here, the change can leave the waiting list only through the sync
    // that OnStored() sets off.
    QTRY_VERIFY_WITH_TIMEOUT(m_sync->Phase() == TSyncController::TPhase::Idle && waitingSyncChanges(m_calendar->Store().path()) == 0, 20000);
    QByteArray sent;
    QCOMPARE(m_server->curl("GET", m_calendarUrl.resolved(QUrl(made.uid + QStringLiteral(".ics"))), {}, &sent), 200);
    QVERIFY(sent.contains("SUMMARY:Made here"));

    // Another client's event shows after File > Sync now.
    const QByteArray event = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:VEVENT\r\nUID:other-1\r\n"
                             "DTSTAMP:20260301T080000Z\r\nDTSTART:20260302T130000Z\r\nDTEND:20260302T140000Z\r\n"
                             "SUMMARY:Made elsewhere\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // 201 means the server made a new file, so the event was not there before and the planner can
    // get it only by pulling.
    QCOMPARE(m_server->curl("PUT", m_calendarUrl.resolved(QUrl(QStringLiteral("other-1.ics"))), event, nullptr,
                            {QStringLiteral("Content-Type: text/calendar")}),
             201);
    Child<QAction>(*m_form, "SyncNow1")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(ShownDescriptions(), QStringList({QStringLiteral("Made elsewhere"), QStringLiteral("Made here")}), 20000);
    QCOMPARE(Child<QAction>(*m_form, "SyncNow1")->shortcut(), QKeySequence(Qt::Key_F5));
}

void TestSyncWindow::offlineShowsWaitingChanges()
{
    m_vault->Write(PasswordKey({m_calendarUrl, QStringLiteral("ana"), {}, {}, {}}), Password);
    OpenWindow(true);
    m_server->stop();
    // Both tasks go into the store without OnStored(), so the sync is set off by the menu action
    // below, and the count of 2 has to come from the store.
    m_calendar->Store().add(Task(QStringLiteral("One")));
    m_calendar->Store().add(Task(QStringLiteral("Two")));
    Child<QAction>(*m_form, "SyncNow1")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(m_form->SyncPanel()->text(), QStringLiteral("Offline: 2 changes waiting"), 20000);

    // The account is not written again, so the server has to come back at the same URL.
    m_server->start();
    Child<QAction>(*m_form, "SyncNow1")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(m_form->SyncPanel()->text().startsWith(QStringLiteral("Synced ")), 20000);
    QCOMPARE(waitingSyncChanges(m_calendar->Store().path()), 0);
}

void TestSyncWindow::passwordAskedForWhenNotKept()
{
    // There is an account, but the vault made in init() is still empty.
    OpenWindow(true);
    // A sync of its own accord does not interrupt with a question.
    m_sync->Start();
    QTRY_COMPARE_WITH_TIMEOUT(m_form->SyncPanel()->text(), QStringLiteral("Sync waits for the password: File > Sync now"), 20000);

    bool ran = false;
    QString asked;
    WhenDialogOpens<QInputDialog>(
        [&](QInputDialog& dialog) {
            // Kept for the checks after the dialog has closed. The text has to name the user and
            // the host, and say why the password is asked for.
            asked = dialog.labelText();
            QCOMPARE(dialog.textEchoMode(), QLineEdit::Password);
            dialog.setTextValue(Password);
            dialog.accept();
        },
        &ran);
    Child<QAction>(*m_form, "SyncNow1")->trigger();
    // Waited for and not just checked, so the question may also open after trigger() has returned.
    QTRY_VERIFY(ran);
    QVERIFY2(asked.contains(QStringLiteral("Password of ana on 127.0.0.1:")), qPrintable(asked));
    QVERIFY2(asked.contains(QStringLiteral("asks for it once per session")), qPrintable(asked));
    QTRY_VERIFY_WITH_TIMEOUT(m_form->SyncPanel()->text().startsWith(QStringLiteral("Synced ")), 20000);
}

void TestSyncWindow::testConnectionLeavesTheDialogFree()
{
    // A server that takes the request and never answers.
    auto silent = std::make_unique<FakeDavServer>([](const QByteArray&) { return QByteArray(); });
    OpenWindow(false);
    bool ran = false;
    // Counts the turns of a timer while the request is open. If the request blocked the window's
    // thread, the timer could not fire.
    int ticks = 0;
    WhenDialogOpens<TAccountForm>(
        [&](TAccountForm& form) {
            form.ServerEdit->setText(silent->url().toString());
            form.UserEdit->setText(QStringLiteral("ana"));
            QTest::mouseClick(form.TestBtn, Qt::LeftButton);
            QVERIFY(!form.TestBtn->isEnabled());
            QCOMPARE(form.ResultLabel->text(), QStringLiteral("Asking the server..."));
            QTimer tick;
            connect(&tick, &QTimer::timeout, [&] { ++ticks; });
            tick.start(10);
            // Needs both the request at the server and five ticks of 10 ms, so the ticks cannot
            // all be counted in a test that never asked anything.
            QTRY_VERIFY(silent->requests() > 0 && ticks >= 5);
            QVERIFY(!form.TestBtn->isEnabled());
            // Closes the dialog while its request is still unanswered.
            form.reject();
        },
        &ran);
    Child<QAction>(*m_form, "CalendarAccount1")->trigger();
    QVERIFY(ran);
    // The answer comes after the dialog went.
    silent.reset();
    // Lets the worker threads finish and then delivers what they queued, so that an answer for the
    // closed dialog would do its harm here, inside the test.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(m_sync->Phase(), TSyncController::TPhase::Idle);
}

void TestSyncWindow::testConnectionAsksToTrustTheCertificate()
{
    // A WebDAV listing with a single collection that is also a calendar, named "Work", the name
    // the result label must show.
    const QByteArray calendar = "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
                                "<response><href>/cal/</href><propstat><prop><resourcetype><collection/><C:calendar/></resourcetype>"
                                "<displayname>Work</displayname></prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>";
    QTemporaryDir tlsDir;
    const QSslConfiguration tls = selfSignedTls(tlsDir);
    FakeDavServer server([&](const QByteArray&) { return FakeDavServer::response("207 Multi-Status", calendar); }, tls);
    // The dialog stands alone and is shown without blocking, so the test can go on from here and
    // needs no scheduled steps.
    TAccountForm form;
    form.show();
    form.ServerEdit->setText(server.url(QStringLiteral("/cal/")).toString());
    form.UserEdit->setText(QStringLiteral("ana"));
    QTest::mouseClick(form.TestBtn, Qt::LeftButton);
    QMessageBox* question = nullptr;
    QTRY_VERIFY((question = form.findChild<QMessageBox*>()) && question->isVisible());
    // The connection test is still running while the question is open, so it cannot be started a
    // second time.
    QVERIFY(!form.TestBtn->isEnabled());
    question->button(QMessageBox::Yes)->click();
    QTRY_VERIFY_WITH_TIMEOUT(form.TestBtn->isEnabled(), 20000);
    QVERIFY2(form.ResultLabel->text().startsWith(QStringLiteral("Connected: the calendar \"Work\"")), qPrintable(form.ResultLabel->text()));
    // The account must carry the SHA-256 digest of the very certificate the server used, in hex,
    // so that a later connection can recognise it.
    QCOMPARE(form.Account().trustedCertificates, QList<QByteArray>{tls.localCertificate().digest(QCryptographicHash::Sha256).toHex()});
}

TOLMECA_TEST_MAIN(TestSyncWindow)
#include "tst_syncwindow.moc"
