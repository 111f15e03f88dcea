/*
 * Runs Radicale as a child process and talks to it through curl. The constructor writes the
 * password file if one is needed, picks a port and starts the server; the port and the folder then
 * stay the same, so stop() followed by start() finds the same address and data. Failures of the
 * setup end the test program through qFatal.
 */
#include "RadicaleServer.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <csignal>
#include <sys/prctl.h>

namespace tolmeca {

namespace {

quint16 freePort()
{
    // Port 0 lets the system choose; the probe closes on return, which frees the port for
    // Radicale.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free loopback port");
    return probe.serverPort();
}

} // namespace

RadicaleServer::RadicaleServer(const QString& user, const QString& password) : m_user(user), m_password(password)
{
    if (!m_dir.isValid())
        qFatal("no temporary folder for Radicale");
    if (!password.isEmpty()) {
        QProcess htpasswd;
        htpasswd.setStandardErrorFile(QProcess::nullDevice());
        // Must run before start(), which names this file. -B writes bcrypt hashes, as start()
        // tells Radicale to expect, and -C 5 keeps the hashing quick.
        htpasswd.start(QStringLiteral("htpasswd"), {QStringLiteral("-c"), QStringLiteral("-b"), QStringLiteral("-B"), QStringLiteral("-C"),
                                                    QStringLiteral("5"), m_dir.filePath(QStringLiteral("users")), user, password});
        if (!htpasswd.waitForFinished() || htpasswd.exitCode() != 0)
            qFatal("htpasswd failed");
    }
    m_port = freePort();
    start();
}

RadicaleServer::~RadicaleServer()
{
    stop();
}

void RadicaleServer::start()
{
    // An empty configuration keeps the machine's own Radicale settings out of the tests.
    QStringList arguments = {QStringLiteral("-m"), QStringLiteral("radicale"), QStringLiteral("--config"), QStringLiteral("/dev/null"),
                             QStringLiteral("--server-hosts"), QStringLiteral("127.0.0.1:%1").arg(m_port),
                             QStringLiteral("--storage-filesystem-folder"), m_dir.filePath(QStringLiteral("storage")),
                             QStringLiteral("--logging-level"), QStringLiteral("error")};
    if (m_password.isEmpty()) {
        arguments << QStringLiteral("--auth-type") << QStringLiteral("none");
    } else {
        // A delay of 0 spares tests of refused logins the pause after each failure.
        arguments << QStringLiteral("--auth-type") << QStringLiteral("htpasswd") << QStringLiteral("--auth-htpasswd-filename")
                  << m_dir.filePath(QStringLiteral("users")) << QStringLiteral("--auth-htpasswd-encryption") << QStringLiteral("bcrypt")
                  << QStringLiteral("--auth-delay") << QStringLiteral("0");
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies must not leave its server behind.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    // This only shows that Python runs; whether the server listens is found out by the loop below.
    if (!m_process.waitForStarted())
        qFatal("Radicale did not start: %s", qPrintable(m_process.errorString()));
    QElapsedTimer waited;
    waited.start();
    // Tries to connect for up to about 15 seconds, with a 50 ms pause between tries, so callers
    // can send requests as soon as start() returns. A process that has already ended is reported
    // at once instead of being waited for.
    while (waited.elapsed() < 15000) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(200))
            return;
        if (m_process.state() != QProcess::Running)
            qFatal("Radicale stopped at its start");
        QTest::qWait(50);
    }
    qFatal("Radicale did not listen on port %d", m_port);
}

void RadicaleServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waiting until the process is gone lets start() take the port again.
    m_process.waitForFinished();
}

QUrl RadicaleServer::root() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}

QUrl RadicaleServer::makeCalendar(const QString& user, const QString& name)
{
    // User "ana" and name "work" give the path /ana/work/. The user only forms the path; the login
    // is the one curl() chooses.
    const QUrl url = root().resolved(QUrl(user + u'/' + name + u'/'));
    const int status = curl("MKCALENDAR", url);
    // 201 means created; any other status ends the test program.
    if (status != 201)
        qFatal("MKCALENDAR answered %d", status);
    return url;
}

int RadicaleServer::curl(const QByteArray& method, const QUrl& url, const QByteArray& data, QByteArray* body, const QStringList& headers) const
{
    // The -w format puts the status on a line of its own after the body, so that one output
    // carries both.
    QStringList arguments = {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("-w"),
                             QStringLiteral("\n%{http_code}"), QStringLiteral("-X"), QString::fromLatin1(method)};
    const QString user = m_user.isEmpty() ? QStringLiteral("ana") : m_user;
    arguments << QStringLiteral("-u") << user + u':' + (m_password.isEmpty() ? QStringLiteral("x") : m_password);
    for (const QString& header : headers)
        arguments << QStringLiteral("-H") << header;
    if (!data.isEmpty())
        arguments << QStringLiteral("--data-binary") << QStringLiteral("@-");
    arguments << QString::fromUtf8(url.toEncoded());
    QProcess process;
    process.start(QStringLiteral("curl"), arguments);
    process.write(data);
    // curl reads its input to the end, so without this a request with data would never be sent.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        qFatal("curl did not finish");
    QByteArray out = process.readAllStandardOutput();
    // The last line break is the one -w added, so breaks within the body do no harm: "a\nb\n207"
    // gives the body "a\nb" and 207. When no response came, curl prints 000 and the result is 0.
    const qsizetype cut = out.lastIndexOf('\n');
    if (body)
        *body = out.left(cut);
    return out.mid(cut + 1).toInt();
}

} // namespace tolmeca
