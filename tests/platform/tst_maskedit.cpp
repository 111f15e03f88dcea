#include "MaskEdit.h"
#include "TestMain.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>

using namespace tolmeca;

namespace {

const QString TimeMask = QStringLiteral("!90:00:00;1;_");
const QSize FieldSize(80, 21);

QImage Picture(QLineEdit& edit, bool selected)
{
    edit.resize(FieldSize);
    if (selected)
        edit.selectAll();
    return edit.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A plain line edit showing the text as Qt's mask shows it, with the pixels
// of the blank character at the given position (where that blank alone
// differs from the empty field) given back to what stands behind the text:
// the selection's colour in a column that the selection covers, else the
// empty field.
QImage WithoutBlankAt(const QString& shown, int position, bool selected)
{
    QLineEdit plain(shown);
    QImage expected = Picture(plain, selected);
    const QRgb highlight = plain.palette().color(QPalette::Highlight).rgb();
    QLineEdit blankOnly(QString(position, QLatin1Char(' ')) + QLatin1Char('_'));
    const QImage blank = Picture(blankOnly, false);
    QLineEdit empty;
    const QImage none = Picture(empty, false);
    for (int x = 0; x < blank.width(); ++x) {
        bool highlighted = false;
        for (int y = 0; y < expected.height(); ++y)
            highlighted = highlighted || expected.pixel(x, y) == highlight;
        for (int y = 0; y < blank.height(); ++y)
            if (blank.pixel(x, y) != none.pixel(x, y))
                expected.setPixel(x, y, highlighted ? highlight : none.pixel(x, y));
    }
    return expected;
}

} // namespace

class TestMaskEdit : public QObject
{
    Q_OBJECT

private slots:
    void emptyOptionalPositionShowsBlank_data();
    void emptyOptionalPositionShowsBlank();
};

void TestMaskEdit::emptyOptionalPositionShowsBlank_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("blankPosition");

    QTest::newRow("one hour digit") << " 9:00:00" << false << "_9:00:00" << 0;
    QTest::newRow("one hour digit, selected") << " 9:00:00" << true << "_9:00:00" << 0;
    QTest::newRow("empty required digit keeps its mark") << " 9:1 :00" << false << "_9:1_:00" << 0;
    QTest::newRow("two hour digits") << "19:00:00" << false << "19:00:00" << -1;
    QTest::newRow("hour digit only, the rest typed later") << " 9:  :  " << false << "_9:__:__" << 0;
}

void TestMaskEdit::emptyOptionalPositionShowsBlank()
{
    QFETCH(QString, text);
    QFETCH(bool, selected);
    QFETCH(QString, shown);
    QFETCH(int, blankPosition);

    TMaskEdit edit;
    edit.SetEditMask(TimeMask);
    edit.SetText(text);
    QCOMPARE(edit.displayText(), shown);
    QCOMPARE(edit.Text(), QString(shown).replace(QLatin1Char('_'), QLatin1Char(' ')));

    QLineEdit plain(shown);
    const QImage expected = blankPosition < 0 ? Picture(plain, selected) : WithoutBlankAt(shown, blankPosition, selected);
    QCOMPARE(Picture(edit, selected), expected);
}

TOLMECA_TEST_MAIN(TestMaskEdit)
#include "tst_maskedit.moc"
