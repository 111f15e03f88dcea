/*
 * Qt Test cases that drive DesktopNotifications over a live session bus, read what a fake
 * notification service received, and send button presses and dismissals back the other way. Both
 * ends work asynchronously, so a test either polls with QTRY_COMPARE for something that must
 * arrive, or calls settle() as a barrier before checking that something did not. Each test and
 * each data row starts with a new pair of objects: the fake takes its bus name first, then the
 * client is built, and they are torn down in reverse.
 */
#include "DesktopNotifications.h"
#include "FakeNotificationService.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace tolmeca;

// Lets actionsComeBack() take the enum back out of the QVariant that QSignalSpy records.
Q_DECLARE_METATYPE(tolmeca::ReminderAction)

namespace {

// Monday 5 May 2025, 9:00 to 10:00 local time, and due at the start. The expected body texts below
// spell out these values, so a change here has to be made there too.
Reminder dentist()
{
    const QDateTime start(QDate(2025, 5, 5), QTime(9, 0));
    return {QStringLiteral("dentist@test"), QStringLiteral("Dentist"), QStringLiteral("Room 4"), start,
            start.addSecs(3600), start};
}

// Keeps the times and place of dentist(), so entries differ only by uid and title unless a test
// changes more.
Reminder other(const QString& uid, const QString& description)
{
    Reminder reminder = dentist();
    reminder.uid = uid;
    reminder.description = description;
    return reminder;
}

} // namespace

// The program's side of the notification service, against a fake service
// on the test's own session bus (the test runs inside dbus-run-session).
class TestDesktopNotifications : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds these slots by name: init() and cleanup() run around each test, and a slot
    // ending in _data supplies rows to the test it is named after.
    void initTestCase();
    void init();
    void cleanup();
    void notificationCarriesTheTask();
    void bodyEscapedOnlyForMarkup_data();
    void bodyEscapedOnlyForMarkup();
    void actionsComeBack_data();
    void actionsComeBack();
    void closedNotificationTakesNoAction();
    void nextReminderReplacesTheLast();
    void withdrawClosesIt();
    void missedComeAsOne();
    void withoutServiceTheProgramShowsIt();
    void serviceWithoutButtons();

private:
    // Waits for the capabilities to arrive, as they do long before the first reminder.
    void settle();

    // Declared before the client, so plain member destruction also removes the client first.
    std::unique_ptr<FakeNotificationService> m_service;
    std::unique_ptr<DesktopNotifications> m_notifications;
};

void TestDesktopNotifications::initTestCase()
{
    // A failure here keeps the test functions from running at all, instead of each one timing out
    // for lack of a bus.
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run inside dbus-run-session");
}

void TestDesktopNotifications::init()
{
    m_service = std::make_unique<FakeNotificationService>();
    QVERIFY(m_service->IsRegistered());
    m_notifications = std::make_unique<DesktopNotifications>(QDBusConnection::sessionBus());
    settle();
}

void TestDesktopNotifications::cleanup()
{
    m_notifications.reset();
    m_service.reset();
}

void TestDesktopNotifications::settle()
{
    // The service answers calls in order, and sends what it sends in order:
    // once a call made now is answered, everything before it has arrived.
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
    // This has to be the same shared connection the client was given, since order on the bus holds
    // between two peers, not across separate connections.
    QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(call));
    QSignalSpy done(&watcher, &QDBusPendingCallWatcher::finished);
    QVERIFY(done.wait(5000));
    // Runs what the replies have queued on the event loop before the caller looks at results.
    QCoreApplication::processEvents();
}

void TestDesktopNotifications::notificationCarriesTheTask()
{
    // Two pixels in one row at 4 channels of one byte each: 2 * 4 = 8, which is both the row
    // stride and the length of the data.
    const NotificationImage icon{2, 1, 8, true, 8, 4, QByteArray("\x10\x20\x30\xff\x40\x50\x60\x80", 8)};
    m_notifications->setImage(icon);
    m_notifications->show(dentist());
    QTRY_COMPARE(m_service->Received.size(), 1);
    const FakeNotificationService::Notification& shown = m_service->Received.front();
    QCOMPARE(shown.appName, QStringLiteral("Tolmeca"));
    QCOMPARE(shown.appIcon, QStringLiteral("tolmeca"));
    QCOMPARE(shown.replacesId, 0u);
    QCOMPARE(shown.summary, QStringLiteral("Dentist"));
    QCOMPARE(shown.body, QStringLiteral("Mon 5 May 9:00 \u2013 10:00\nRoom 4"));
    // The list alternates key and label. "default" is the key the service reports for a click on
    // the notification itself, so it repeats the Open label.
    QCOMPARE(shown.actions, (QStringList{"complete", "Complete", "snooze", "Snooze 5 min", "open", "Open", "default",
                                         "Open"}));
    // In the notification protocol 0 means the notification does not expire by itself, while -1
    // would leave the time to the service.
    QCOMPARE(shown.expireTimeout, 0);
    QCOMPARE(shown.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("tolmeca"));
    NotificationImage sent;
    // A structure inside a variant arrives still marshalled, so it has to be streamed out of the
    // QDBusArgument.
    shown.hints.value(QStringLiteral("image-data")).value<QDBusArgument>() >> sent;
    QCOMPARE(sent.width, 2);
    QCOMPARE(sent.height, 1);
    QCOMPARE(sent.rowStride, 8);
    QVERIFY(sent.hasAlpha);
    QCOMPARE(sent.channels, 4);
    QCOMPARE(sent.data, icon.data);
}

void TestDesktopNotifications::bodyEscapedOnlyForMarkup_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    QTest::newRow("plain text") << QStringList{"actions", "body"} << "Mon 5 May 9:00 \u2013 10:00\nR&D <lab>";
    QTest::newRow("markup") << QStringList{"actions", "body", "body-markup"}
                            << "Mon 5 May 9:00 \u2013 10:00\nR&amp;D &lt;lab&gt;";
}

void TestDesktopNotifications::bodyEscapedOnlyForMarkup()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    // The pair from init() has the fake's default capabilities. Both go before the new fake
    // registers, which frees the bus name, and the client is rebuilt so that it learns this row's
    // list.
    m_notifications.reset();
    m_service.reset();
    m_service = std::make_unique<FakeNotificationService>(capabilities);
    QVERIFY(m_service->IsRegistered());
    m_notifications = std::make_unique<DesktopNotifications>(QDBusConnection::sessionBus());
    settle();

    Reminder reminder = dentist();
    reminder.place = QStringLiteral("R&D <lab>");
    m_notifications->show(reminder);
    QTRY_COMPARE(m_service->Received.size(), 1);
    QCOMPARE(m_service->Received.front().body, body);
}

void TestDesktopNotifications::actionsComeBack_data()
{
    QTest::addColumn<bool>("missed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("action"); // -1: none

    QTest::newRow("complete") << false << "complete" << int(ReminderAction::Complete);
    QTest::newRow("snooze") << false << "snooze" << int(ReminderAction::Snooze);
    QTest::newRow("open") << false << "open" << int(ReminderAction::Open);
    QTest::newRow("a click on it opens") << false << "default" << int(ReminderAction::Open);
    QTest::newRow("unknown key") << false << "reply" << -1;
    QTest::newRow("missed list: open") << true << "open" << int(ReminderAction::Open);
    QTest::newRow("missed list: no complete") << true << "complete" << -1;
}

void TestDesktopNotifications::actionsComeBack()
{
    QFETCH(bool, missed);
    QFETCH(QString, key);
    QFETCH(int, action);

    QSignalSpy chosen(m_notifications.get(), &DesktopNotifications::actionInvoked);
    if (missed)
        m_notifications->showMissed({dentist(), other(QStringLiteral("gym@test"), QStringLiteral("Gym"))});
    else
        m_notifications->show(dentist());
    QTRY_COMPARE(m_service->Received.size(), 1);
    // The client learns the notification's id from the reply to its call. Without this wait the
    // action could arrive before there is an id to match it with.
    settle();
    // Another program's notification clicked at the same time.
    m_service->Invoke(m_service->Received.front().id + 100, QStringLiteral("open"));
    m_service->Invoke(m_service->Received.front().id, key);
    settle();
    // After settle() a count of zero means the action was ignored, not that it is still on its
    // way.
    if (action < 0) {
        QCOMPARE(chosen.size(), 0);
        return;
    }
    // Two actions were sent, so a count of one also shows that the one for id + 100 was dropped.
    // For the missed list the uid is that of its first entry.
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.front().at(0).toString(), QStringLiteral("dentist@test"));
    QCOMPARE(int(chosen.front().at(1).value<ReminderAction>()), action);
}

void TestDesktopNotifications::closedNotificationTakesNoAction()
{
    QSignalSpy chosen(m_notifications.get(), &DesktopNotifications::actionInvoked);
    m_notifications->show(dentist());
    QTRY_COMPARE(m_service->Received.size(), 1);
    settle();
    const uint id = m_service->Received.front().id;
    m_service->Dismiss(id);
    // The client has to handle the closing first, as that is what makes it forget the id.
    settle();
    m_service->Invoke(id, QStringLiteral("complete"));
    settle();
    QCOMPARE(chosen.size(), 0);
}

void TestDesktopNotifications::nextReminderReplacesTheLast()
{
    m_notifications->show(dentist());
    QTRY_COMPARE(m_service->Received.size(), 1);
    settle();
    m_notifications->show(other(QStringLiteral("gym@test"), QStringLiteral("Gym")));
    m_notifications->show(dentist());
    QTRY_COMPARE(m_service->Received.size(), 3);
    // Replacement goes by uid: gym is new and gets 0, although dentist is already on screen. The
    // third call is dentist again and carries the id of the first.
    QCOMPARE(m_service->Received[1].replacesId, 0u);
    QCOMPARE(m_service->Received[2].replacesId, m_service->Received[0].id);
}

void TestDesktopNotifications::withdrawClosesIt()
{
    m_notifications->show(dentist());
    QTRY_COMPARE(m_service->Received.size(), 1);
    settle();
    // Nothing was shown for this uid, so it must close nothing. It goes first so that a wrong
    // close would already be in the list compared below.
    m_notifications->withdraw(QStringLiteral("gym@test"));
    m_notifications->withdraw(QStringLiteral("dentist@test"));
    QTRY_COMPARE(m_service->Closed, QList<uint>{m_service->Received.front().id});
}

void TestDesktopNotifications::missedComeAsOne()
{
    Reminder gym = other(QStringLiteral("gym@test"), QStringLiteral("Gym"));
    // 9:00 plus 1800 seconds gives the 9:30 in the expected text. The untitled entry stays last at
    // 9:00, so lines keep the order given and are not sorted by time.
    gym.due = gym.due.addSecs(1800);
    Reminder untitled = other(QStringLiteral("x@test"), QString());
    m_notifications->showMissed({dentist(), gym, untitled});
    QTRY_COMPARE(m_service->Received.size(), 1);
    QCOMPARE(m_service->Received.front().summary, QStringLiteral("3 reminders while Tolmeca was closed"));
    QCOMPARE(m_service->Received.front().body,
             QStringLiteral("Mon 5 May 9:00  Dentist\nMon 5 May 9:30  Gym\nMon 5 May 9:00  Reminder"));
    QCOMPARE(m_service->Received.front().actions, (QStringList{"open", "Open", "default", "Open"}));
}

void TestDesktopNotifications::withoutServiceTheProgramShowsIt()
{
    // Only the service goes; the client stays and finds nobody to answer its calls. Each kind of
    // call then hands its reminders back through its own signal.
    m_service.reset();
    QSignalSpy unavailable(m_notifications.get(), &DesktopNotifications::unavailable);
    QSignalSpy missedUnavailable(m_notifications.get(), &DesktopNotifications::missedUnavailable);
    m_notifications->show(dentist());
    m_notifications->showMissed({dentist()});
    QTRY_COMPARE(unavailable.size(), 1);
    QTRY_COMPARE(missedUnavailable.size(), 1);
    QCOMPARE(unavailable.front().at(0).value<Reminder>().uid, QStringLiteral("dentist@test"));
}

void TestDesktopNotifications::serviceWithoutButtons()
{
    m_notifications.reset();
    m_service.reset();
    // Leaves out "actions", so the service offers no buttons.
    m_service = std::make_unique<FakeNotificationService>(QStringList{"body"});
    QVERIFY(m_service->IsRegistered());
    m_notifications = std::make_unique<DesktopNotifications>(QDBusConnection::sessionBus());
    settle();
    QSignalSpy unavailable(m_notifications.get(), &DesktopNotifications::unavailable);
    m_notifications->show(dentist());
    // Compared without waiting: the capabilities are known by now, so show() must emit the signal
    // before it returns.
    QCOMPARE(unavailable.size(), 1);
    settle();
    QCOMPARE(m_service->Received.size(), 0);
}

int main(int argc, char** argv)
{
    // D-Bus replies and signal spies need an event loop, and nothing here needs a GUI.
    QCoreApplication app(argc, argv);
    TestDesktopNotifications test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktopnotifications.moc"
