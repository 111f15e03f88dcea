/*
 * Exercises the conversions between TDateTime, its calendar and clock parts, text and integers. A
 * TDateTime counts days from 30 December 1899, with the time of day as its fraction, which is why
 * the tests can add an encoded time to an encoded date. Parsing is covered by pairs of tables, one
 * of texts that must give an exact value and one of texts that must raise EConvertError with a
 * fixed message. Date text depends on the global FormatSettings, so init sets a known pattern
 * before each row and cleanup restores what was there; tests that change the pattern rely on this.
 */
#include "CompareExact.h"
#include "Conversions.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "TestMain.h"

#include <QLocale>
#include <QTest>

using namespace tolmeca;

// QCOMPARE treats doubles as equal within a relative 1e-12, which at today's
// day numbers hides a whole millisecond; clock times must match bit for bit.
// Made while the program's statics are still being initialised.
const TDateTime EncodedBeforeMain = EncodeDate(2000, 1, 1);

class TestConversions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clockTimesDecodeExactly();
    void dayOfWeek_data();
    void dayOfWeek();
    void dateOfTruncatesTowardZero_data();
    void dateOfTruncatesTowardZero();
    void encodeRefusesOutOfRange();
    void encodeWorksBeforeMain();

    void strToTimeAccepts_data();
    void strToTimeAccepts();
    void strToTimeRefuses_data();
    void strToTimeRefuses();
    void timeToStr_data();
    void timeToStr();

    void strToIntAccepts_data();
    void strToIntAccepts();
    void strToIntRefuses_data();
    void strToIntRefuses();

    void dateRoundTrip_data();
    void dateRoundTrip();
    void strToDateAccepts_data();
    void strToDateAccepts();
    void strToDateRefuses_data();
    void strToDateRefuses();
    void everyLocaleGivesReadableSafeDates();
    void localeDateOrder_data();
    void localeDateOrder();
    void dateTimeToStr_data();
    void dateTimeToStr();

private:
    // The settings found by init, held as a copy so that later changes to the global ones do not
    // reach it.
    TFormatSettings m_saved;
};

// Qt Test calls this before every data row, not just once per test function, so a row cannot see
// the pattern set by an earlier one.
void TestConversions::init()
{
    m_saved = FormatSettings();
    // A fixed pattern makes texts such as 13.12.1999 independent of the locale of the machine.
    FormatSettings() = TFormatSettings::FromPattern(QStringLiteral("dd.MM.yyyy"));
}

// Also runs after a failed row, so a test that leaves early does not hand its pattern on.
void TestConversions::cleanup()
{
    FormatSettings() = m_saved;
}

void TestConversions::clockTimesDecodeExactly()
{
    // Whole dates add bits above the fraction; decoding must still give back
    // the clock time that was encoded, for every minute of the day.
    const TDateTime dates[] = {0.0, EncodeDate(1999, 12, 13), EncodeDate(9999, 12, 31)};
    for (TDateTime date : dates) {
        for (int minute = 0; minute < 1440; ++minute) {
            // The start of the minute, its last millisecond and one millisecond past a whole
            // second are where a rounding slip would carry into the next field or lose a count.
            for (auto [second, msec] : {std::pair{0, 0}, std::pair{59, 999}, std::pair{30, 1}}) {
                // Starting at -1, which no clock field can be, exposes a field that DecodeTime
                // leaves unset.
                int h = -1, m = -1, s = -1, ms = -1;
                DecodeTime(date + EncodeTime(minute / 60, minute % 60, second, msec), h, m, s, ms);
                // Compared by hand rather than with QCOMPARE, so that one message can show the
                // date, the encoded time and the decoded time together.
                if (h != minute / 60 || m != minute % 60 || s != second || ms != msec)
                    QFAIL(qPrintable(QStringLiteral("day %1, %2:%3:%4.%5 decoded as %6:%7:%8.%9")
                                         .arg(date)
                                         .arg(minute / 60)
                                         .arg(minute % 60)
                                         .arg(second)
                                         .arg(msec)
                                         .arg(h)
                                         .arg(m)
                                         .arg(s)
                                         .arg(ms)));
            }
        }
    }
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(EncodeTime(9, 15, 0, 0), h, m, s, ms);
    QCOMPARE(QList<int>({h, m, s, ms}), QList<int>({9, 15, 0, 0}));
}

void TestConversions::dayOfWeek_data()
{
    QTest::addColumn<TDateTime>("date");
    QTest::addColumn<int>("expected");

    // Days are numbered from 1 for Sunday to 7 for Saturday.
    QTest::newRow("day 0, 30 Dec 1899, Saturday") << 0.0 << 7;
    QTest::newRow("day 1, Sunday") << 1.0 << 1;
    QTest::newRow("day 2, Monday") << 2.0 << 2;
    QTest::newRow("Mon 13 Dec 1999") << EncodeDate(1999, 12, 13) << 2;
    // One minute before Monday: the fraction must not round the day up.
    QTest::newRow("Sun 19 Dec 1999 at 23:59") << EncodeDate(1999, 12, 19) + EncodeTime(23, 59, 0, 0) << 1;
    // In C++ the remainder of a negative number is negative, -1 % 7 being -1, so days before day 0
    // need an adjustment to stay within 1 to 7.
    QTest::newRow("day -1, Friday 29 Dec 1899") << -1.0 << 6;
    QTest::newRow("day -7, a Saturday") << -7.0 << 7;
    // The day is the whole part cut toward zero, so -0.5 gives day 0, a Saturday. Rounding down
    // would give day -1 and a Friday.
    QTest::newRow("-0.5 is still day 0") << -0.5 << 7;
}

void TestConversions::dayOfWeek()
{
    QFETCH(TDateTime, date);
    QFETCH(int, expected);
    QCOMPARE(DayOfWeek(date), expected);
}

void TestConversions::dateOfTruncatesTowardZero_data()
{
    QTest::addColumn<TDateTime>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("positive fraction") << 1.75 << 1;
    // Cutting toward zero gives -1, where rounding down would give -2.
    QTest::newRow("negative fraction") << -1.75 << -1;
    QTest::newRow("between -1 and 0") << -0.5 << 0;
    QTest::newRow("whole negative day") << -3.0 << -3;
    // Rounding to the nearest day would give 36508.
    QTest::newRow("just below midnight") << 36507.99999 << 36507;
}

void TestConversions::dateOfTruncatesTowardZero()
{
    QFETCH(TDateTime, value);
    QFETCH(int, expected);
    QCOMPARE(DateOf(value), expected);
}

void TestConversions::encodeRefusesOutOfRange()
{
    // The origin of the day count; together with the next line it fixes both the offset and the
    // number of days in between.
    QCOMPARE(EncodeDate(1899, 12, 30), 0.0);
    QCOMPARE(EncodeDate(2000, 1, 1), 36526.0);
    // 1999 has no 29 February. A date that does not exist must be refused, not carried over to 1
    // March.
    QVERIFY_THROWS_EXCEPTION(EConvertError, EncodeDate(1999, 2, 29));
    // Hours end at 23, so midnight at the end of a day has to be written as 0:00 of the following
    // day.
    QVERIFY_THROWS_EXCEPTION(EConvertError, EncodeTime(24, 0, 0, 0));
    QVERIFY_THROWS_EXCEPTION(EConvertError, EncodeTime(12, 0, 60, 0));
}

void TestConversions::encodeWorksBeforeMain()
{
    // The order in which statics of different source files are initialised is not fixed.
    // EncodeDate must therefore give the right day without depending on a static elsewhere that
    // may not be constructed yet.
    QCOMPARE(EncodedBeforeMain, 36526.0);
}

void TestConversions::strToTimeAccepts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");

    QTest::newRow("leading blank") << " 8:00:00" << 8 << 0 << 0;
    QTest::newRow("hours and minutes only") << "9:15" << 9 << 15 << 0;
    QTest::newRow("last second of the day") << "23:59:59" << 23 << 59 << 59;
    QTest::newRow("surrounding blanks") << "  17:30  " << 17 << 30 << 0;
    // A single digit is a number of its own: 9:5 means five minutes past nine, not 9:50.
    QTest::newRow("one-digit minutes") << "9:5:00" << 9 << 5 << 0;
    QTest::newRow("leading zero hour") << "09:15:00" << 9 << 15 << 0;
    QTest::newRow("midnight") << "0:00" << 0 << 0 << 0;
}

void TestConversions::strToTimeAccepts()
{
    QFETCH(QString, text);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, second);
    // No accepted text stands for -1, so a result that was never assigned cannot pass.
    TDateTime result = -1;
    QVERIFY_THROWS_NO_EXCEPTION(result = StrToTime(text));
    // Both ways must arrive at the same double, which lets parsed and encoded times be compared
    // with ==.
    COMPARE_EXACT(result, EncodeTime(hour, minute, second, 0));
}

void TestConversions::strToTimeRefuses_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("hour 24") << "24:00:00";
    QTest::newRow("minute 60") << "12:60:00";
    QTest::newRow("second 60") << "12:00:60";
    QTest::newRow("letters") << "nine";
    QTest::newRow("letter in minutes") << "9:1a";
    QTest::newRow("empty") << "";
    // Fields that hold nothing but blanks must not be read as zero, or this would pass for
    // midnight.
    QTest::newRow("empty mask") << "  :  :  ";
    // Seconds may be left out, minutes may not.
    QTest::newRow("hour alone") << "9";
    QTest::newRow("four fields") << "9:15:00:00";
    QTest::newRow("negative hour") << "-1:00";
    QTest::newRow("dot for colon") << "9.15";
    // Blanks are accepted around the text but not between its fields.
    QTest::newRow("blank inside") << "9: 15";
    // The text goes into the message as data, never as a format.
    QTest::newRow("format placeholders") << "%1:%2";
}

void TestConversions::strToTimeRefuses()
{
    QFETCH(QString, text);
    // The exception is caught by hand because its message is checked as well; QFAIL is reached
    // only when nothing was thrown.
    try {
        StrToTime(text);
        QFAIL("the text was accepted");
    } catch (const EConvertError& e) {
        // The message quotes the text exactly as it was given. A single arg call does not look
        // into the inserted text, so for the row %1:%2 the placeholders are expected to remain in
        // the message.
        QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid time").arg(text));
    }
}

void TestConversions::timeToStr_data()
{
    QTest::addColumn<TDateTime>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("midnight") << 0.0 << "0:00:00";
    // The hour is written without padding, minutes and seconds with two digits.
    QTest::newRow("single-digit parts padded after the hour") << EncodeTime(9, 5, 3, 0) << "9:05:03";
    QTest::newRow("afternoon is 24-hour") << EncodeTime(17, 30, 0, 0) << "17:30:00";
    // Rounding up would turn the last millisecond of the day into midnight.
    QTest::newRow("milliseconds dropped, not rounded up") << EncodeTime(23, 59, 59, 999) << "23:59:59";
    QTest::newRow("date part ignored") << EncodeDate(1999, 12, 13) + EncodeTime(9, 15, 0, 0) << "9:15:00";
}

void TestConversions::timeToStr()
{
    QFETCH(TDateTime, value);
    QFETCH(QString, expected);
    QCOMPARE(TimeToStr(value), expected);
}

void TestConversions::strToIntAccepts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("plain") << "42" << 42;
    QTest::newRow("surrounding blanks") << " 17 " << 17;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("explicit plus") << "+5" << 5;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    // Written as a difference because 2147483648 does not fit an int, and the minus sign would be
    // applied only after the literal has its type.
    QTest::newRow("smallest") << "-2147483648" << (-2147483647 - 1);
}

void TestConversions::strToIntAccepts()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    int result = -1;
    QVERIFY_THROWS_NO_EXCEPTION(result = StrToInt(text));
    QCOMPARE(result, expected);
}

void TestConversions::strToIntRefuses_data()
{
    QTest::addColumn<QString>("text");

    // One past the largest int: it must be refused, not wrapped round to a negative number.
    QTest::newRow("overflow") << "2147483648";
    QTest::newRow("underflow") << "-2147483649";
    QTest::newRow("eleven digits") << "99999999999";
    QTest::newRow("sign alone") << "-";
    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << "   ";
    // Reading must cover the whole text. Stopping at the first foreign character would return 1
    // here.
    QTest::newRow("fraction") << "1.5";
    QTest::newRow("letters") << "ten";
    QTest::newRow("blank between digits") << "1 2";
    // Numbers are read as decimal only; a parser that guesses the base from the prefix would
    // return 16.
    QTest::newRow("hexadecimal") << "0x10";
    QTest::newRow("two signs") << "--5";
}

void TestConversions::strToIntRefuses()
{
    QFETCH(QString, text);
    try {
        StrToInt(text);
        QFAIL("the text was accepted");
    } catch (const EConvertError& e) {
        QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

void TestConversions::dateRoundTrip_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<TDateTime>("date");
    QTest::addColumn<QString>("expected");

    const TDateTime dec13 = EncodeDate(1999, 12, 13);
    QTest::newRow("day.month.year") << "dd.MM.yyyy" << dec13 << "13.12.1999";
    QTest::newRow("day.month.year, padded") << "dd.MM.yyyy" << EncodeDate(2000, 1, 5) << "05.01.2000";
    // The pattern asks for a two-digit year, but the year is still written in full, since 99 alone
    // would not say which century to read back.
    QTest::newRow("month/day/short year") << "M/d/yy" << dec13 << "12/13/1999";
    QTest::newRow("short year keeps its century") << "M/d/yy" << EncodeDate(1950, 3, 5) << "3/5/1950";
    QTest::newRow("day 0 under a short year") << "M/d/yy" << 0.0 << "12/30/1899";
    QTest::newRow("year-month-day") << "yyyy-MM-dd" << dec13 << "1999-12-13";
    QTest::newRow("year-month-day, new year") << "yyyy-MM-dd" << EncodeDate(2000, 1, 1) << "2000-01-01";
    // A month name and blanks would not read back; the exact text is free.
    QTest::newRow("pattern with blanks") << "d MMM yyyy" << dec13 << QString();
    QTest::newRow("pattern with blanks, early year") << "d MMM yyyy" << EncodeDate(1901, 2, 3) << QString();
}

void TestConversions::dateRoundTrip()
{
    QFETCH(QString, pattern);
    QFETCH(TDateTime, date);
    QFETCH(QString, expected);

    // Replaces the pattern set by init for this row; cleanup undoes it.
    FormatSettings() = TFormatSettings::FromPattern(pattern);
    const QString text = DateToStr(date);
    if (!expected.isEmpty())
        QCOMPARE(text, expected);
    // Letters and blanks are ruled out whatever the pattern asks for, so a month name has to be
    // replaced by a number.
    for (QChar c : text)
        QVERIFY2(c.isDigit() || c.isPunct() || c.isSymbol(), qPrintable(text));
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    // The year must appear with all its digits, which keeps the text unambiguous under short-year
    // patterns.
    QVERIFY2(text.contains(QString::number(year)), qPrintable(text));
    TDateTime back = -1;
    QVERIFY_THROWS_NO_EXCEPTION(back = StrToDate(text));
    // The text must lead back to exactly the same day, with no fraction picked up on the way.
    COMPARE_EXACT(back, date);
}

void TestConversions::strToDateAccepts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TDateTime>("expected");

    const TDateTime dec13 = EncodeDate(1999, 12, 13);
    QTest::newRow("as written") << "13.12.1999" << dec13;
    QTest::newRow("surrounding blanks") << "  13.12.1999 " << dec13;
    QTest::newRow("no leading zeros") << "5.1.2000" << EncodeDate(2000, 1, 5);
    // 2000 is a leap year because it is divisible by 400; the refusing table has 1900, which is
    // not.
    QTest::newRow("leap day") << "29.02.2000" << EncodeDate(2000, 2, 29);
}

void TestConversions::strToDateAccepts()
{
    QFETCH(QString, text);
    QFETCH(TDateTime, expected);
    TDateTime result = -1;
    QVERIFY_THROWS_NO_EXCEPTION(result = StrToDate(text));
    COMPARE_EXACT(result, expected);
}

void TestConversions::strToDateRefuses_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("no such day") << "31.02.1999";
    QTest::newRow("not a leap year") << "29.02.1900";
    QTest::newRow("month 13") << "13.13.1999";
    // Just the separator of the current settings is accepted, here the dot.
    QTest::newRow("other separator") << "13/12/1999";
    QTest::newRow("year missing") << "13.12";
    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "Monday";
    // Text after the date is refused rather than ignored, even where the part before it is a valid
    // date.
    QTest::newRow("header text with its day name") << "13.12.1999 Mon";
    QTest::newRow("five-digit year") << "13.12.19999";
    QTest::newRow("format placeholders") << "%1.%2.%3";
}

void TestConversions::strToDateRefuses()
{
    QFETCH(QString, text);
    try {
        StrToDate(text);
        QFAIL("the text was accepted");
    } catch (const EConvertError& e) {
        QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid date").arg(text));
    }
}

void TestConversions::everyLocaleGivesReadableSafeDates()
{
    // Four years, 1899, 1950, 1999 and 2099, that two digits could not tell apart by century.
    const TDateTime dates[] = {0.0, EncodeDate(1950, 3, 5), EncodeDate(1999, 12, 13), EncodeDate(2099, 12, 31)};
    // The three wildcards match all the locales that Qt knows, so the set can differ from one Qt
    // version to another.
    const auto locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // Without this an empty list would let the test pass without checking a single locale.
    QVERIFY(!locales.isEmpty());
    for (const QLocale& locale : locales) {
        FormatSettings() = TFormatSettings::FromLocale(locale);
        const QChar separator = FormatSettings().DateSeparator;
        // An invisible mark between the numbers would run them together on screen.
        QVERIFY2(separator.isPunct() || separator.isSymbol(),
                 qPrintable(QStringLiteral("%1 (%2): separator U+%3")
                                .arg(locale.name(), locale.dateFormat(QLocale::ShortFormat))
                                .arg(separator.unicode(), 4, 16, QLatin1Char('0'))));
        for (TDateTime date : dates) {
            const QString text = DateToStr(date);
            const QString where = QStringLiteral("%1 (%2): %3").arg(locale.name(), locale.dateFormat(QLocale::ShortFormat), text);
            // Stricter than dateRoundTrip: only the digits 0 to 9 and the one separator may occur,
            // so locales that write dates with digits of their own must still produce these.
            for (QChar c : text)
                QVERIFY2((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == separator, qPrintable(where));
            TDateTime back = -1;
            // The date is compared only if parsing succeeded. Plain == is enough because whole day
            // numbers are exact in a double.
            QVERIFY2(TryStrToDate(text, back) && back == date, qPrintable(where));
        }
    }
}

void TestConversions::localeDateOrder_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    // The 13th cannot be a month, so the text shows unmistakably which order was chosen.
    QTest::newRow("German") << "de_DE" << "13.12.1999";
    QTest::newRow("American") << "en_US" << "12/13/1999";
    QTest::newRow("British") << "en_GB" << "13/12/1999";
    QTest::newRow("Swedish") << "sv_SE" << "1999-12-13";
    QTest::newRow("Japanese") << "ja_JP" << "1999/12/13";
}

void TestConversions::localeDateOrder()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    FormatSettings() = TFormatSettings::FromLocale(QLocale(locale));
    QCOMPARE(DateToStr(EncodeDate(1999, 12, 13)), expected);
}

void TestConversions::dateTimeToStr_data()
{
    QTest::addColumn<TDateTime>("value");
    QTest::addColumn<QString>("expected");

    const TDateTime dec13 = EncodeDate(1999, 12, 13);
    // A fraction of exactly zero leaves out the time. One second later, two rows down, it is shown
    // as 0:00:01.
    QTest::newRow("midnight shows the date only") << dec13 << "13.12.1999";
    QTest::newRow("with a time") << dec13 + EncodeTime(9, 15, 0, 0) << "13.12.1999 9:15:00";
    QTest::newRow("one second past midnight") << dec13 + EncodeTime(0, 0, 1, 0) << "13.12.1999 0:00:01";
    QTest::newRow("last second of the day") << dec13 + EncodeTime(23, 59, 59, 0) << "13.12.1999 23:59:59";
}

void TestConversions::dateTimeToStr()
{
    QFETCH(TDateTime, value);
    QFETCH(QString, expected);
    QCOMPARE(DateTimeToStr(value), expected);
}

TOLMECA_TEST_MAIN(TestConversions)
#include "tst_conversions.moc"
