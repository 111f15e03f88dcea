/*
 * Writes calendar sheets as PDF files into a temporary folder and reads them back to check their
 * pages, hour labels, text and colours. initTestCase comes first, because it fills the store that
 * the tests query for occurrences. Two of the tests get their file through Pdf(), while the
 * failure test calls WriteSheetPdf itself inside a try block. Rows come from the _data function
 * with the test's name, and column names there must match those in QFETCH.
 */
#include "CalendarStore.h"
#include "Colors.h"
#include "Exceptions.h"
#include "PdfReading.h"
#include "SheetPdf.h"
#include "TestMain.h"
#include "WeekSheet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tolmeca;

namespace {

const QString WeekTitle = QStringLiteral("Monday 14 December – Friday 18 December 2026");
const QString LongText =
    QStringLiteral("Write the quarterly report on the new warehouse layout with the figures from every branch and the open questions for the board");

// A channel may be off by up to 3, so 192 accepts 189 to 195. Alpha is not compared.
bool Near(QRgb pixel, const QColor& color)
{
    return std::abs(qRed(pixel) - color.red()) <= 3 && std::abs(qGreen(pixel) - color.green()) <= 3 && std::abs(qBlue(pixel) - color.blue()) <= 3;
}

// qGray weighs the channels 11, 16 and 5 out of 32 instead of averaging them: pure red (255, 0, 0)
// becomes 87.
QColor Grey(const QColor& color)
{
    const int grey = qGray(color.rgb());
    return QColor(grey, grey, grey);
}

// The marker for a file that can't be opened keeps it distinct from an empty file and shows up in
// the failed comparison.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestWeekSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pdfShowsTheDays_data();
    void pdfShowsTheDays();
    void pdfColours_data();
    void pdfColours();
    void failedPdfLeavesTheFile_data();
    void failedPdfLeavesTheFile();

private:
    // The days of the test calendar written as a PDF file; its path.
    QString Pdf(QDate first, int days, TSheetChoice choice, const QString& name);

    // Declared before m_store, so the store is destroyed first and the folder is removed only
    // afterwards.
    QTemporaryDir m_dir;
    std::unique_ptr<tolmeca::CalendarStore> m_store;
};

void TestWeekSheet::initTestCase()
{
    // A failure here ends the setup, and Qt Test then skips the test functions, so none of them
    // meets a null m_store.
    QVERIFY(m_dir.isValid());
    m_store = std::make_unique<tolmeca::CalendarStore>(m_dir.filePath(QStringLiteral("calendar.sqlite")));
    m_store->importFile(QStringLiteral(TOLMECA_TEST_DATA "/print-week.ics"));
}

QString TestWeekSheet::Pdf(QDate first, int days, TSheetChoice choice, const QString& name)
{
    // The end of the range is the start of the day after the last one: 14 December with 5 days
    // asks for occurrences up to the start of 19 December.
    const TWeekSheet sheet(first, days, DefaultPlannerOptions(), m_store->occurrences(first.startOfDay(), first.addDays(days).startOfDay()),
                           choice);
    const QString path = m_dir.filePath(name);
    WriteSheetPdf(sheet, path);
    return path;
}

void TestWeekSheet::pdfShowsTheDays_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("allHours");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("hours");
    QTest::addColumn<QStringList>("shown");  // on the first page; the title and day headers on every page
    QTest::addColumn<QStringList>("absent");

    const QDate monday(2026, 12, 14);
    const QStringList weekHeaders = {WeekTitle, QStringLiteral("Monday 14 December"), QStringLiteral("Friday 18 December"), QStringLiteral("All day")};
    // LongText is looked for in full, so a task whose text is cut short on the sheet fails the
    // row.
    const QStringList weekTasks = {QStringLiteral("Team stand-up"), QStringLiteral("Board room"), QStringLiteral("Budget review"),
                                   QStringLiteral("Call with supplier"), LongText, QStringLiteral("Company holiday")};
    // The working hours end at 17:30 and an early train leaves at 6:30.
    QTest::newRow("working hours of a week, widened to an early task")
        << monday << 5 << false << 1 << HourLabels(6, 18) << weekHeaders + weekTasks + QStringList{QStringLiteral("Early train")}
        << QStringList{QStringLiteral("Next week")};
    // "Early train" is looked for on page 1, so the first page has to reach at least that far into
    // the day.
    QTest::newRow("all hours of a week over two pages")
        << monday << 5 << true << 2 << HourLabels(0, 24) << weekHeaders + QStringList{QStringLiteral("Early train"), QStringLiteral("Page 1 of 2")}
        << QStringList{QStringLiteral("Next week")};
    // The hours start at 8 here, not at 6 as for the week: the range widens only for tasks on the
    // sheet's own days. "Page 1" must be absent because a sheet of one page carries no page
    // number.
    QTest::newRow("one day") << monday.addDays(1) << 1 << false << 1 << HourLabels(8, 18)
                             << QStringList{QStringLiteral("Tuesday 15 December 2026"), QStringLiteral("Budget review"),
                                            QStringLiteral("Call with supplier"), QStringLiteral("10:00–12:00")}
                             << QStringList{QStringLiteral("Team stand-up"), QStringLiteral("Company holiday"), QStringLiteral("Page 1")};
    QTest::newRow("an all-day task on its day") << monday.addDays(4) << 1 << false << 1 << HourLabels(8, 18)
                                                << QStringList{QStringLiteral("Friday 18 December 2026"), QStringLiteral("Company holiday")}
                                                << QStringList{QStringLiteral("Budget review")};
}

void TestWeekSheet::pdfShowsTheDays()
{
    QFETCH(QDate, first);
    QFETCH(int, days);
    QFETCH(bool, allHours);
    QFETCH(int, pages);
    QFETCH(QStringList, hours);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);

    // The rows share one file name, so each row replaces the PDF of the row before.
    const QString pdf = Pdf(first, days, {allHours, false}, QStringLiteral("days.pdf"));
    // Checked first because a failed comparison leaves the function, so the loop below never asks
    // for a page that the file lacks.
    QCOMPARE(PdfPageCount(pdf), pages);
    QCOMPARE(PdfHourLabels(pdf), hours);
    const QString text = PdfText(pdf, 1);
    for (const QString& part : shown)
        QVERIFY2(text.contains(part), qPrintable(QStringLiteral("'%1' is not in: %2").arg(part, text)));
    for (const QString& part : absent)
        QVERIFY2(!PdfText(pdf).contains(part), qPrintable(part));
    // Doesn't run for a single page. With 2 pages it runs once and expects "Page 2 of 2".
    for (int page = 2; page <= pages; ++page) {
        const QString more = PdfText(pdf, page);
        // The first two entries of shown must be texts that every page repeats, here the title and
        // the first day header. A row with more than one page needs both.
        QVERIFY2(more.contains(shown.front()) && more.contains(shown[1]), qPrintable(more));
        QVERIFY2(more.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)), qPrintable(more));
    }
}

void TestWeekSheet::pdfColours_data()
{
    QTest::addColumn<bool>("grey");

    QTest::newRow("colour") << false;
    QTest::newRow("grey") << true;
}

void TestWeekSheet::pdfColours()
{
    QFETCH(bool, grey);
    const QString pdf = Pdf(QDate(2026, 12, 14), 5, {false, grey}, QStringLiteral("colours.pdf"));
    constexpr int Dpi = 144;
    // Word boxes are in points, 72 to the inch, and the picture is in pixels. At 144 dpi the
    // factor is 2, so the point (100, 50) is read at pixel (200, 100).
    constexpr double PixelsPerPoint = Dpi / 72.0;
    const QImage picture = PdfPicture(pdf, 1, Dpi);
    QVERIFY(!picture.isNull());
    const std::vector<PdfWord> words = PdfWords(pdf, 1);
    const auto pixel = [&](double x, double y) { return picture.pixel(qRound(x * PixelsPerPoint), qRound(y * PixelsPerPoint)); };
    // A grey sheet is expected to turn each colour into its qGray value, so both rows can share
    // the checks below.
    const auto ink = [grey](const QColor& color) { return grey ? Grey(color) : color; };

    // Inside the box, just before its text.
    const QRectF budget = PdfWordBox(words, QStringLiteral("Budget"));
    // Without the word there is no position to sample, and the colour check would read an
    // unrelated pixel.
    QVERIFY(!budget.isEmpty());
    const QRgb box = pixel(budget.left() - 1, budget.center().y());
    QVERIFY2(Near(box, ink(clSilver)), qPrintable(QColor(box).name()));

    // Friday has no timed tasks: its slots show at 10:00 and at 6:00.
    const QRectF ten = PdfWordBox(words, QStringLiteral("10:00"));
    // This label is on the sheet only because the early train widens the hours, which gives the
    // test a row outside the working hours.
    const QRectF six = PdfWordBox(words, QStringLiteral("6:00"));
    QVERIFY(!ten.isEmpty() && !six.isEmpty());
    // The page width in points less 40 lands in the rightmost day column, which is Friday on a
    // sheet of five days from Monday.
    const double friday = picture.width() / PixelsPerPoint - 40;
    // The label gives the height: 4 points below its text is still within that hour's row.
    const QRgb working = pixel(friday, ten.bottom() + 4);
    const QRgb free = pixel(friday, six.bottom() + 4);
    QVERIFY2(Near(working, ink(clWorkingHours)), qPrintable(QColor(working).name()));
    QVERIFY2(Near(free, ink(clFreeHours)), qPrintable(QColor(free).name()));
    // Compared with the flag in both directions: the grey sheet may hold no coloured pixel, and
    // the colour sheet must hold at least one.
    QCOMPARE(AllGrey(picture), grey);
}

// Both rows make the write fail while something already stands at the path. The long name has 248
// + 4 = 252 characters, which fits the usual limit of 255 but leaves only 3 for anything a
// temporary name adds.
void TestWeekSheet::failedPdfLeavesTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");

    QTest::newRow("a folder in the way") << QStringLiteral("in-the-way.pdf") << true;
    // The file fits the name's limit, but not the temporary file beside it.
    QTest::newRow("no room for the temporary file's name") << QString(248, u'w') + QStringLiteral(".pdf") << false;
}

void TestWeekSheet::failedPdfLeavesTheFile()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    const QString path = m_dir.filePath(name);
    // The file that has to survive: one inside the folder that blocks the path, or the file at the
    // path itself.
    const QString kept = folder ? path + QStringLiteral("/kept.txt") : path;
    if (folder)
        QVERIFY(QDir().mkpath(path));
    {
        // The inner block closes the file, so its text is on disk before the sheet is written.
        QFile file(kept);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("what was there");
    }
    const QDate monday(2026, 12, 14);
    const TWeekSheet sheet(monday, 5, DefaultPlannerOptions(), m_store->occurrences(monday.startOfDay(), monday.addDays(5).startOfDay()), {});
    try {
        WriteSheetPdf(sheet, path);
        // QFAIL records the failure and returns, so the handler below sees only what WriteSheetPdf
        // throws.
        QFAIL("the file was written");
    } catch (const Exception& error) {
        // Only the start of the message is compared, as the reason after the colon depends on the
        // system.
        QVERIFY2(error.Message().startsWith(QStringLiteral("Could not write %1: ").arg(path)), qPrintable(error.Message()));
    }
    QCOMPARE(Contents(kept), QByteArray("what was there"));
}

TOLMECA_TEST_MAIN(TestWeekSheet)
#include "tst_weeksheet.moc"
