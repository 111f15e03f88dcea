/*
 * Checks the wording built from a sync report: the short status line with its time, the longer
 * summary, and the flag that says whether work was left. The data rows pair a report made by a
 * helper with the three expected results, and one test function compares them in turn.
 */
#include "SyncReportText.h"

#include <QTest>

using namespace tolmeca;

namespace {

// The calendar name is fixed because the expected summaries spell out "Work". Both lists default
// to empty, so a row names just the failures it is about.
SyncReport Report(int sent, int waiting, QStringList notSent = {}, QStringList notReceived = {})
{
    SyncReport report;
    report.calendarName = QStringLiteral("Work");
    report.sent = sent;
    report.waiting = waiting;
    report.notSent = std::move(notSent);
    report.notReceived = std::move(notReceived);
    return report;
}

} // namespace

class TestSyncReportText : public QObject
{
    Q_OBJECT

private slots:
    void whatDidNotGetThroughIsSaid_data();
    void whatDidNotGetThroughIsSaid();
};

void TestSyncReportText::whatDidNotGetThroughIsSaid_data()
{
    QTest::addColumn<SyncReport>("report");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("leftWork");
    QTest::newRow("all through") << Report(2, 0) << "Synced 10:42" << "Synced with Work: 2 sent." << false;
    // A waiting change alone is not left work: with nothing in either list the flag stays false.
    QTest::newRow("a change made during the sync") << Report(2, 1) << "Synced 10:42, 1 change waiting"
                                                   << "Synced with Work: 2 sent, 1 change still waiting." << false;
    // The waiting change here also has a refusal: the status gives the refusal alone, while the
    // summary gives both.
    QTest::newRow("a change refused") << Report(1, 1, {QStringLiteral("Dentist: the server answered 403")})
                                      << "Synced 10:42, 1 change not sent: Dentist: the server answered 403"
                                      << "Synced with Work: 1 sent, 1 change still waiting.\n"
                                         "Not sent, tried again at the next sync: Dentist: the server answered 403."
                                      << true;
    QTest::newRow("two items not received")
        << Report(0, 0, {}, {QStringLiteral("a.ics: the server answered 500"), QStringLiteral("b.ics: the server did not answer for it")})
        << "Synced 10:42, 2 items not received: a.ics: the server answered 500; b.ics: the server did not answer for it"
        << "Synced with Work: nothing had changed.\n"
           "Not received, asked for again at the next sync: a.ics: the server answered 500; b.ics: the server did not answer for it."
        << true;
}

void TestSyncReportText::whatDidNotGetThroughIsSaid()
{
    QFETCH(SyncReport, report);
    QFETCH(QString, status);
    QFETCH(QString, summary);
    QFETCH(bool, leftWork);
    // A fixed time keeps the expected "Synced 10:42" independent of the clock.
    QCOMPARE(SyncStatusText(report, QTime(10, 42)), status);
    QCOMPARE(SyncReportText(report), summary);
    QCOMPARE(SyncLeftWork(report), leftWork);
}

QTEST_GUILESS_MAIN(TestSyncReportText)
#include "tst_syncreporttext.moc"
