#include "DavClient.h"
#include "FakeDavServer.h"
#include "SelfSignedTls.h"
#include "StoreTestSupport.h"
#include "SyncEngine.h"
#include "SyncError.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QTemporaryDir>

using namespace tolmeca;

namespace {

const QByteArray CalendarAnswer = "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
                                  "<response><href>/cal/</href><propstat><prop><resourcetype><collection/><C:calendar/></resourcetype>"
                                  "<displayname>Work</displayname></prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>";

const SyncLimits TestLimits{500, 1024 * 1024};

QString failureOf(const SyncAccount& account, SyncError::Kind* kind = nullptr, QByteArray* fingerprint = nullptr)
{
    try {
        SyncEngine::testConnection(account, TestLimits);
    } catch (const SyncError& error) {
        if (kind)
            *kind = error.kind();
        if (fingerprint)
            *fingerprint = error.fingerprint();
        return error.message();
    }
    return {};
}

} // namespace

class TestDavSafety : public QObject
{
    Q_OBJECT

private slots:
    void refusedAnswers_data();
    void refusedAnswers();
    void selfSignedNeedsTheUsersYes();
    void noRedirectFromHttpsToHttp();
    void passwordNeverInMessages();
};

void TestDavSafety::refusedAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    const auto multistatus = [](const QByteArray& body) { return FakeDavServer::response("207 Multi-Status", body); };
    QTest::newRow("malformed XML") << multistatus("<multistatus xmlns=\"DAV:\"><response><href>/a</href></multistatus>")
                                   << int(SyncError::Kind::Protocol) << "the XML is malformed";
    QTest::newRow("cut short") << multistatus(CalendarAnswer.left(120)) << int(SyncError::Kind::Protocol) << "the XML is malformed";
    QTest::newRow("external entity")
        << multistatus("<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                       "<multistatus xmlns=\"DAV:\"><response><href>&x;</href></response></multistatus>")
        << int(SyncError::Kind::Protocol) << "declares a document type";
    QTest::newRow("entity expansion")
        << multistatus("<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                       "<multistatus xmlns=\"DAV:\"><response><href>&b;</href></response></multistatus>")
        << int(SyncError::Kind::Protocol) << "declares a document type";
    QTest::newRow("not a multistatus") << multistatus("<html><body>Welcome</body></html>") << int(SyncError::Kind::Protocol)
                                       << "holds no multistatus";
    QTest::newRow("huge body announced") << QByteArray("HTTP/1.1 207 Multi-Status\r\nContent-Length: 104857600\r\n\r\n<multistatus")
                                         << int(SyncError::Kind::Protocol) << "larger than 1 MB";
    QTest::newRow("huge body without a length")
        << QByteArray("HTTP/1.1 207 Multi-Status\r\nConnection: close\r\n\r\n") + QByteArray(3 * 1024 * 1024, ' ')
        << int(SyncError::Kind::Protocol) << "larger than 1 MB";
    QTest::newRow("redirect to a file") << FakeDavServer::response("301 Moved", {}, "Location: file:///etc/passwd\r\n")
                                        << int(SyncError::Kind::Protocol) << "which is not a web address";
    QTest::newRow("server error") << FakeDavServer::response("500 Internal Server Error", "oops") << int(SyncError::Kind::Server)
                                  << "answered 500";
    QTest::newRow("wrong password") << FakeDavServer::response("401 Unauthorized", {}, "WWW-Authenticate: Basic realm=\"x\"\r\n")
                                    << int(SyncError::Kind::Refused) << "refused the user name or the password";
    QTest::newRow("slow answer") << QByteArray() << int(SyncError::Kind::Offline) << "did not answer within 0.5 seconds";
}

void TestDavSafety::refusedAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, kind);
    QFETCH(QString, message);
    FakeDavServer server([&](const QByteArray&) { return answer; });
    SyncError::Kind got{};
    const QString text = failureOf({server.url(QStringLiteral("/cal/")), QStringLiteral("ana"), QStringLiteral("pw"), {}, {}}, &got);
    QVERIFY2(text.contains(message), qPrintable(text));
    QCOMPARE(int(got), kind);
}

void TestDavSafety::selfSignedNeedsTheUsersYes()
{
    QTemporaryDir dir;
    const QSslConfiguration tls = selfSignedTls(dir);
    FakeDavServer server([](const QByteArray&) { return FakeDavServer::response("207 Multi-Status", CalendarAnswer); }, tls);
    SyncAccount account{server.url(QStringLiteral("/cal/")), QStringLiteral("ana"), QStringLiteral("pw"), {}, {}};

    SyncError::Kind kind{};
    QByteArray fingerprint;
    const QString message = failureOf(account, &kind, &fingerprint);
    QCOMPARE(kind, SyncError::Kind::Untrusted);
    QCOMPARE(fingerprint, tls.localCertificate().digest(QCryptographicHash::Sha256).toHex());
    QVERIFY2(message.contains(fingerprintText(fingerprint)), qPrintable(message));
    QCOMPARE(server.requests(), 0);

    account.trustedCertificates = {QByteArray(64, '0')};
    QCOMPARE(failureOf(account, &kind), message);

    account.trustedCertificates = {fingerprint};
    QCOMPARE(SyncEngine::testConnection(account, TestLimits).name, QStringLiteral("Work"));
}

void TestDavSafety::noRedirectFromHttpsToHttp()
{
    QTemporaryDir dir;
    const QSslConfiguration tls = selfSignedTls(dir);
    FakeDavServer plain([](const QByteArray&) { return FakeDavServer::response("207 Multi-Status", CalendarAnswer); });
    FakeDavServer secure([&](const QByteArray&) { return FakeDavServer::response("301 Moved", {}, "Location: " + plain.url().toEncoded() + "\r\n"); },
                         tls);
    const SyncAccount account{secure.url(QStringLiteral("/cal/")), QStringLiteral("ana"), QStringLiteral("pw"), {},
                              {tls.localCertificate().digest(QCryptographicHash::Sha256).toHex()}};
    const QString message = failureOf(account);
    QVERIFY2(message.contains(QStringLiteral("from HTTPS to plain HTTP")), qPrintable(message));
    QCOMPARE(plain.requests(), 0);
}

void TestDavSafety::passwordNeverInMessages()
{
    // The other host is the same machine by another name: the password must
    // not reach it all the same.
    QByteArray seenThere;
    FakeDavServer elsewhere([&](const QByteArray& request) {
        seenThere = request;
        return FakeDavServer::response("207 Multi-Status", CalendarAnswer);
    });
    QUrl target = elsewhere.url(QStringLiteral("/cal/"));
    target.setHost(QStringLiteral("localhost"));
    QByteArray seenHere;
    FakeDavServer named([&](const QByteArray& request) {
        seenHere = request;
        return FakeDavServer::response("302 Found", {}, "Location: " + target.toEncoded() + "\r\n");
    });
    const SyncAccount account{named.url(QStringLiteral("/cal/")), QStringLiteral("ana"), QStringLiteral("open sesame"), {}, {}};
    const QString message = failureOf(account);
    QVERIFY2(message.contains(QStringLiteral("sent Tolmeca to another host")), qPrintable(message));
    QVERIFY(!message.contains(QStringLiteral("open sesame")));
    QVERIFY(seenHere.contains("Authorization: Basic " + QByteArray("ana:open sesame").toBase64()));
    QCOMPARE(elsewhere.requests(), 0);
    QVERIFY(seenThere.isEmpty());
}

TOLMECA_STORE_TEST_MAIN(TestDavSafety)
#include "tst_davsafety.moc"
