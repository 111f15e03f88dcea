/*
 * Feeds damaged or random calendar bytes to importCalendar() and checks that an import either
 * applies in full or leaves the store as it was. A data row gives a seed file and a random seed,
 * mutate() or randomBytes() makes the inputs from them, and snapshot() records the store's
 * uid-to-component map before and after each import. The store lives for the whole row, so later
 * inputs meet what earlier ones imported.
 */
#include "CalendarStore.h"
#include "StoreError.h"
#include "StoreTestSupport.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <map>

using namespace tolmeca;

namespace {

constexpr int InputsPerRow = 60;

std::map<QString, QString> snapshot(const CalendarStore& store)
{
    std::map<QString, QString> components;
    for (const TaskRecord& task : store.all())
        components[task.uid] = task.component;
    return components;
}

QByteArray randomBytes(QRandomGenerator& random, int size)
{
    // Three bytes in four come from this set and one in four takes a value from 0 to 255, so
    // separators, line ends and invalid UTF-8 turn up side by side.
    static const QByteArray alphabet = "BEGIN:VCALENDAR END:VEVENT DTSTART;TZID=20240101T090000Z\r\n \t,;\\\"=:-";
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = random.bounded(4) == 0 ? char(random.bounded(256)) : alphabet[random.bounded(int(alphabet.size()))];
    return bytes;
}

QByteArray mutate(QByteArray text, QRandomGenerator& random)
{
    const int edits = 1 + random.bounded(4);
    for (int i = 0; i < edits && !text.isEmpty(); ++i) {
        // Splitting on LF leaves the CR of a CRLF ending at the end of its line, where an edit can
        // hit it too.
        QList<QByteArray> lines = text.split('\n');
        const int at = random.bounded(int(lines.size()));
        switch (random.bounded(8)) {
        case 0:
            lines.removeAt(at);
            break;
        case 1:
            lines.insert(at, lines[random.bounded(int(lines.size()))]);
            break;
        case 2:
            lines.swapItemsAt(at, random.bounded(int(lines.size())));
            break;
        case 3:
            lines[at].insert(random.bounded(int(lines[at].size()) + 1), randomBytes(random, 1 + random.bounded(8)));
            break;
        case 4:
            if (!lines[at].isEmpty())
                lines[at][random.bounded(int(lines[at].size()))] = char(random.bounded(256));
            break;
        case 5:
            lines[at].replace(QByteArray::number(random.bounded(10)), QByteArray::number(random.bounded(100)));
            break;
        case 6:
            if (lines[at].startsWith(' '))
                lines[at].remove(0, 1); // a fold loses its space
            break;
        case 7:
            // Cuts the text to a length below its size, so at least one byte goes, and skips the
            // edits still left.
            return lines.join('\n').left(random.bounded(int(text.size())));
        }
        text = lines.join('\n');
    }
    return text;
}

} // namespace

class TestImportFuzz : public QObject
{
    Q_OBJECT

private slots:
    void wholeOrNothing_data();
    void wholeOrNothing();
};

void TestImportFuzz::wholeOrNothing_data()
{
    QTest::addColumn<QString>("seedFile");
    QTest::addColumn<quint32>("seed");

    QTest::newRow("mutated web calendar") << "webcal-export.ics" << 11u;
    QTest::newRow("mutated mail client calendar") << "mailclient-export.ics" << 23u;
    QTest::newRow("mutated phone calendar") << "phone-export.ics" << 37u;
    QTest::newRow("mutated web calendar with empty properties") << "webcal-empty-properties.ics" << 43u;
    QTest::newRow("mutated Exchange calendar with Windows zones") << "exchange-windows-zones.ics" << 47u;
    QTest::newRow("mutated desktop calendar with bare CR") << "desktop-bare-cr.ics" << 53u;
    QTest::newRow("random text") << "" << 41u;
}

void TestImportFuzz::wholeOrNothing()
{
    QFETCH(QString, seedFile);
    QFETCH(quint32, seed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CalendarStore store(dir.filePath(QStringLiteral("calendar")));
    const QByteArray original = seedFile.isEmpty() ? QByteArray() : testData(seedFile);
    // The fixed seed repeats the same sequence on each run, so input i of a failure message can be
    // produced again.
    QRandomGenerator random(seed);
    int imported = 0;
    for (int i = 0; i < InputsPerRow; ++i) {
        const QByteArray input = original.isEmpty() ? randomBytes(random, random.bounded(2000)) : mutate(original, random);
        const std::map<QString, QString> before = snapshot(store);
        try {
            const ImportReport report = store.importCalendar(input);
            const std::map<QString, QString> after = snapshot(store);
            // An import may add and replace but not drop. With two tasks before, three after and
            // one text changed, the report has to say added 1 and replaced 1.
            QCOMPARE(int(after.size()), int(before.size()) + report.added);
            int changed = 0;
            for (const auto& [uid, component] : before) {
                QVERIFY2(after.contains(uid), qPrintable(uid));
                changed += after.at(uid) != component ? 1 : 0;
            }
            QCOMPARE(changed, report.replaced);
            ++imported;
        } catch (const StoreError& error) {
            // A refusal has to say so and leave the same map: an import that stored two tasks
            // before failing on the third would be caught here.
            QVERIFY(error.message().endsWith(QStringLiteral("Nothing was imported.")));
            QVERIFY2(snapshot(store) == before, qPrintable(QStringLiteral("input %1 changed the calendar: ").arg(i) + error.message()));
        }
    }
    qInfo("%d of %d inputs imported", imported, InputsPerRow);
}

TOLMECA_STORE_TEST_MAIN(TestImportFuzz)
#include "tst_import_fuzz.moc"
