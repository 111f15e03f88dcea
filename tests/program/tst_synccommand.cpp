/*
 * Runs the tolmeca program itself as a child process and checks its sync command by exit code,
 * output and error text. One local server with one calendar serves all the tests, and the
 * databases lie side by side in one temporary directory. A task stored in one database is sent to
 * the server and received in another; runs that fail must report a single line and leave the local
 * tasks as they were. A database opened here is closed again before the program is started on it.
 */
#include "CalendarStore.h"
#include "RadicaleServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace tolmeca;

namespace {

struct Run
{
    // Stays -1 when the program timed out or crashed, a value that no test expects.
    int exitCode = -1;
    QString output;
    QString errors;
};

// The program as a child in a session of its own, so it has no terminal to
// ask a password on, whatever runs the tests.
Run runTolmeca(const QStringList& arguments, const QString& password, const QString& home)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Settings and data go below the test's directory, which points the child away from the user's
    // own.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    // An inherited password would hide the case without one, so it is removed first. A null
    // password then leaves the variable unset, while an empty one that is not null would set it to
    // nothing.
    environment.remove(QStringLiteral("TOLMECA_PASSWORD"));
    if (!password.isNull())
        environment.insert(QStringLiteral("TOLMECA_PASSWORD"), password);
    child.setProcessEnvironment(environment);
    // This runs in the child between fork and exec, where only async-signal-safe calls such as
    // setsid() are allowed.
    child.setChildProcessModifier([] { setsid(); });
    child.start(QStringLiteral(TOLMECA_EXE), arguments);
    Run run;
    // After 60 seconds the child is killed, and the second wait collects it before the QProcess is
    // destroyed. The caller gets exit code -1 and no text.
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    // exitCode() has a meaning only after a normal exit, so a crash is turned into -1.
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.output = QString::fromUtf8(child.readAllStandardOutput());
    run.errors = QString::fromUtf8(child.readAllStandardError());
    return run;
}

// Shares the word "horse" with the wrong password below, so refused() finds either of them in the
// error text with one search.
const QString Password = QStringLiteral("correct horse");

} // namespace

class TestSyncCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void syncsBothWays();
    void refused_data();
    void refused();

private:
    QStringList syncArguments(const QString& calendar, const QUrl& server) const;

    QTemporaryDir m_dir;
    std::unique_ptr<RadicaleServer> m_server;
    QUrl m_calendar;
};

void TestSyncCommand::initTestCase()
{
    m_server = std::make_unique<RadicaleServer>(QStringLiteral("ana"), Password);
    m_calendar = m_server->makeCalendar(QStringLiteral("ana"), QStringLiteral("work"));
}

void TestSyncCommand::cleanupTestCase()
{
    m_server.reset();
}

QStringList TestSyncCommand::syncArguments(const QString& calendar, const QUrl& server) const
{
    return {QStringLiteral("--calendar"), m_dir.filePath(calendar), QStringLiteral("sync"), QStringLiteral("--server"), server.toString(),
            QStringLiteral("--user"), QStringLiteral("ana")};
}

void TestSyncCommand::syncsBothWays()
{
    {
        CalendarStore a(m_dir.filePath(QStringLiteral("a.sqlite")));
        TaskRecord task;
        task.description = QStringLiteral("Planning");
        task.start = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
        task.finish = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
        a.add(task);
    }
    // The server's root address is given here, and the output still names ana/work. The second
    // database is synced with the calendar's own address instead.
    Run run = runTolmeca(syncArguments(QStringLiteral("a.sqlite"), m_server->root()), Password, m_dir.path());
    // Compared first, so that a failure prints what the program complained about.
    QCOMPARE(run.errors, QString());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output, QStringLiteral("Synced with ana/work: 1 sent.\n"));

    run = runTolmeca(syncArguments(QStringLiteral("b.sqlite"), m_calendar), Password, m_dir.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output, QStringLiteral("Synced with ana/work: 1 received.\n"));
    run = runTolmeca({QStringLiteral("--calendar"), m_dir.filePath(QStringLiteral("b.sqlite")), QStringLiteral("list")}, {}, m_dir.path());
    QCOMPARE(run.output, QStringLiteral("2026-03-02 09:00\t2026-03-02 10:00\tPlanning\tb\n"));

    // Another run straight away must find nothing to do, so a task just received may not count as
    // a local change.
    run = runTolmeca(syncArguments(QStringLiteral("b.sqlite"), m_calendar), Password, m_dir.path());
    QCOMPARE(run.output, QStringLiteral("Synced with ana/work: nothing had changed.\n"));
}

// An empty server stands for the calendar made in initTestCase(). In these rows exit code 2 goes
// with a malformed option value and 1 with a sync that could not be carried out.
void TestSyncCommand::refused_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << QStringList() << "wrong horse" << QString() << 1 << "refused the user name or the password";
    // The first QString() is a null password, so runTolmeca() leaves the variable unset.
    QTest::newRow("no password and no terminal") << QStringList() << QString() << QString() << 1
                                                 << "sync needs the password: set TOLMECA_PASSWORD or run it in a terminal.";
    QTest::newRow("server not running") << QStringList() << Password << "http://127.0.0.1:1/" << 1 << "Could not reach the server 127.0.0.1:1";
    QTest::newRow("not a web address") << QStringList() << Password << "ftp://example.org/" << 2 << "--server takes an http:// or https:// address";
    QTest::newRow("fingerprint too short") << QStringList{QStringLiteral("--trust"), QStringLiteral("AB:CD")} << Password << QString() << 2
                                           << "--trust takes a SHA-256 fingerprint";
}

void TestSyncCommand::refused()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, password);
    QFETCH(QString, server);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QStringList list = {QStringLiteral("--calendar"), m_dir.filePath(QStringLiteral("c.sqlite")), QStringLiteral("list")};
    {
        CalendarStore c(m_dir.filePath(QStringLiteral("c.sqlite")));
        TaskRecord task;
        task.description = QStringLiteral("Kept");
        task.start = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
        task.finish = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
        // The rows share the directory, so c.sqlite is still there from the second row on. Without
        // this check each row would add another task.
        if (c.count() == 0)
            c.add(task);
    }
    const QString before = runTolmeca(list, {}, m_dir.path()).output;

    const Run run = runTolmeca(syncArguments(QStringLiteral("c.sqlite"), server.isEmpty() ? m_calendar : QUrl(server)) + extra, password,
                            m_dir.path());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errors.startsWith(QStringLiteral("tolmeca: ")) && run.errors.contains(message), qPrintable(run.errors));
    QCOMPARE(run.errors.count(u'\n'), 1);
    // Neither the right nor the wrong password may be repeated in the error text.
    QVERIFY(!run.errors.contains(QStringLiteral("horse")));
    QCOMPARE(runTolmeca(list, {}, m_dir.path()).output, before);
}

// The test itself has no widgets, so it runs without a display.
QTEST_GUILESS_MAIN(TestSyncCommand)
#include "tst_synccommand.moc"
