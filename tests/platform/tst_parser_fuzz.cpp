/*
 * Feeds random, mutated and well-formed texts to StrToTime, StrToDate and StrToInt and ends a row
 * at the first answer that breaks the rules. TInputSource makes the texts from a seed, Check
 * parses each one, and CheckAccepted judges the values that come back. A refusal has to be an
 * EConvertError with the exact expected message, and an accepted value has to survive being
 * written and parsed again. The date format is shared state behind FormatSettings(), so a row sets
 * it before building its source, and init and cleanup save and restore it.
 */
#include "Conversions.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <optional>
#include <typeinfo>

using namespace tolmeca;

namespace {

constexpr int InputsPerRow = 50000;

enum class TParser { Time, Date, Int };

const char* ParserName(TParser parser)
{
    switch (parser) {
    case TParser::Time:
        return "StrToTime";
    case TParser::Date:
        return "StrToDate";
    case TParser::Int:
        return "StrToInt";
    }
    return "?";
}

// The text goes in whole, with its blanks and control characters, so a parser that trims or cuts
// it in its message fails the comparison in Check. For 7x and Int the result is '7x' is not a
// valid integer value.
QString ExpectedMessage(TParser parser, const QString& text)
{
    switch (parser) {
    case TParser::Time:
        return QLatin1Char('\'') + text + QLatin1String("' is not a valid time");
    case TParser::Date:
        return QLatin1Char('\'') + text + QLatin1String("' is not a valid date");
    case TParser::Int:
        return QLatin1Char('\'') + text + QLatin1String("' is not a valid integer value");
    }
    return {};
}

// Control characters, surrogates and everything outside ASCII as \uXXXX, so
// that a failing input can be written down again exactly.
QString Escaped(const QString& text)
{
    QString result;
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != QLatin1Char('\\'))
            result += c;
        else
            result += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return result;
}

// Characters that look like parts of a number or a blank to a person but are
// not ASCII, and some that upset naive string handling.
const char16_t TrickyChars[] = {
    0x0000, 0x0009, 0x000A, 0x000D, 0x00A0, 0x2007, 0x3000, 0x200B, 0xFEFF, 0x200F, // blanks and marks
    0x0660, 0x0669, 0x06F5, 0x0966, 0xFF10, 0xFF19, 0x00B2, 0x2070, 0x2164,         // other digits
    0xFF1A, 0x2236, 0xFE55, 0x00B7, 0x2024, 0xFF0E, 0x2044, 0xFF0F,                 // colons, dots, slashes
    0x2212, 0xFF0D, 0x2010, 0x2013, 0xFF0B,                                         // minus and plus signs
    0x0301, 0x00E9, 0x0130, 0x00DF, 0xFFFD, 0xD800, 0xDC00, 0xD83D, 0xDE00,         // letters, surrogates
};

const QString NumberChars = QStringLiteral("0123456789:./- +\t");

// Without Expected either outcome is allowed: a proper refusal, or a value that passes the round
// trip.
struct TInput
{
    QString Text;
    // Set for a well-formed text, which must be accepted with this value.
    std::optional<double> Expected;
};

// Random and mutated texts; the same seed gives the same inputs.
class TInputSource
{
public:
    TInputSource(quint32 seed, TParser parser) : m_random(seed), m_parser(parser)
    {
        // Each parser gets all five texts as raw material, so StrToInt also meets mutated times
        // and dates. The two integers are the limits of a 32-bit int, where one more digit
        // overflows. DateToStr runs here, once, so the format settings have to be in place before
        // the source is built.
        m_validTexts = {QStringLiteral(" 9:15:00"), QStringLiteral("23:59:59"),
                        DateToStr(EncodeDate(1999, 12, 13)), QStringLiteral("-2147483648"),
                        QStringLiteral("2147483647")};
    }

    TInput Next()
    {
        // Cases 0 to 4 take a tenth of the inputs each and the default the other half: of 50000
        // inputs about 5000 are well-formed and 25000 mutated.
        switch (m_random.bounded(10)) {
        case 0:
            return {RandomString([this] { return QChar(char16_t(m_random.bounded(0x20, 0x7F))); }), {}};
        case 1:
            return {RandomString([this] { return NumberChars.at(Pick(NumberChars.size())); }), {}};
        case 2:
            return {RandomString([this] { return QChar(char16_t(m_random.bounded(0x10000))); }), {}};
        case 3:
            return {RandomString([this] { return AnyChar(); }), {}};
        case 4:
            return WellFormed();
        default:
            return {Mutated(m_validTexts.at(Pick(m_validTexts.size()))), {}};
        }
    }

private:
    qsizetype Pick(qsizetype count) { return static_cast<qsizetype>(m_random.bounded(static_cast<quint32>(count))); }

    QChar AnyChar()
    {
        switch (m_random.bounded(4)) {
        case 0:
            return TrickyChars[Pick(std::size(TrickyChars))];
        case 1:
            return QChar(char16_t(m_random.bounded(0x20, 0x7F)));
        default:
            return NumberChars.at(Pick(NumberChars.size()));
        }
    }

    template <typename CharSource>
    QString RandomString(CharSource next)
    {
        QString text;
        const int length = static_cast<int>(m_random.bounded(17));
        for (int i = 0; i < length; ++i)
            text += next();
        return text;
    }

    QString Blanks()
    {
        static const QString blanks = QStringLiteral("  \t");
        QString result;
        for (int i = static_cast<int>(m_random.bounded(3)); i > 0; --i)
            result += blanks.at(Pick(blanks.size()));
        return result;
    }

    QString DigitRun()
    {
        QString run;
        // 1 to 12 digits; the largest int has 10, so a run can push a number out of StrToInt's
        // range.
        for (int i = static_cast<int>(m_random.bounded(1, 13)); i > 0; --i)
            run += QChar(char16_t(u'0' + m_random.bounded(10)));
        return run;
    }

    QString Mutated(QString text)
    {
        for (int i = static_cast<int>(m_random.bounded(1, 5)); i > 0; --i) {
            // The position may equal the length, which suits an insertion at the end but names no
            // character. Removing, replacing and repeating therefore test it first and otherwise
            // change nothing, so a text that has become empty can still go through the remaining
            // rounds.
            const qsizetype at = Pick(text.size() + 1);
            switch (m_random.bounded(7)) {
            case 0:
                text.insert(at, AnyChar());
                break;
            case 1:
                if (at < text.size())
                    text.remove(at, 1);
                break;
            case 2:
                if (at < text.size())
                    text[at] = AnyChar();
                break;
            case 3:
                // Repeats 1 to 3 characters in place: "23:59:59" at 3 with two characters becomes
                // "23:5959:59". Near the end mid gives only what is left.
                if (at < text.size())
                    text.insert(at, text.mid(at, m_random.bounded(1, 4)));
                break;
            case 4:
                text = Blanks() + text + Blanks();
                break;
            case 5:
                text.insert(at, QLatin1Char(' '));
                break;
            case 6:
                text.insert(at, DigitRun());
                break;
            }
        }
        return text;
    }

    // A text that the program itself writes, or that a person types for the
    // same value, with blanks around it.
    TInput WellFormed()
    {
        switch (m_parser) {
        case TParser::Time: {
            const int h = static_cast<int>(m_random.bounded(24));
            const int m = static_cast<int>(m_random.bounded(60));
            const int s = static_cast<int>(m_random.bounded(60));
            // Two texts in three carry seconds. The others are hours and minutes, such as 7:05,
            // and their value is encoded with 0 seconds, since CheckAccepted compares it exactly.
            const bool withSeconds = m_random.bounded(3) != 0;
            const TDateTime value = EncodeTime(h, m, withSeconds ? s : 0, 0);
            const QString text = withSeconds ? TimeToStr(value)
                                             : QStringLiteral("%1:%2").arg(h).arg(m, 2, 10, QLatin1Char('0'));
            return {Blanks() + text + Blanks(), value};
        }
        case TParser::Date: {
            const TDateTime first = EncodeDate(1, 1, 1);
            const TDateTime last = EncodeDate(9999, 12, 31);
            // The + 1 lets the last day be drawn, because bounded leaves out its upper limit, and
            // floor drops the fraction so that the value is a whole day. The range demands that
            // each row's pattern, M/d/yy too, can write and read back the years 1 to 9999.
            const TDateTime value = std::floor(first + m_random.bounded(last - first + 1));
            return {Blanks() + DateToStr(value) + Blanks(), value};
        }
        case TParser::Int: {
            // All 32 random bits are used, so negative numbers and both limits can occur. A double
            // holds every such int exactly, which the comparison with Expected needs.
            const int value = static_cast<int>(m_random.generate());
            QString text = QString::number(value);
            if (value >= 0 && m_random.bounded(2))
                text.prepend(QLatin1Char('+'));
            return {Blanks() + text + Blanks(), double(value)};
        }
        }
        return {};
    }

    QRandomGenerator m_random;
    TParser m_parser;
    QStringList m_validTexts;
};

QString TypeName(const std::exception& e)
{
    return QString::fromLatin1(typeid(e).name());
}

// Whether an accepted text, without its surrounding blanks, holds nothing but
// ASCII digits and the marks that the parser reads; anything else means that
// some of the text was silently ignored.
bool OnlyReadableCharacters(TParser parser, const QString& text)
{
    QString marks;
    switch (parser) {
    case TParser::Time:
        marks = QStringLiteral(":.");
        break;
    case TParser::Date:
        marks = FormatSettings().DateSeparator;
        break;
    case TParser::Int:
        marks = QStringLiteral("+-");
        break;
    }
    // trimmed also strips blanks outside ASCII, such as U+00A0, so those pass at the ends; a blank
    // between the digits is still reported.
    const QString trimmed = text.trimmed();
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        // A plain range test, because QChar::isDigit would also take digits of other scripts, such
        // as U+0660.
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // A sign counts only as the first character of an integer: -5 passes, 5-3 does not.
        const bool mark = marks.contains(c) && (parser != TParser::Int || i == 0);
        if (!digit && !mark)
            return false;
    }
    return true;
}

// What is wrong with a value the parser returned; empty when it is sound.
QString CheckAccepted(TParser parser, double value, const TInput& input)
{
    // Compared exactly, with no tolerance; the 17 significant digits in the message are enough to
    // tell any two doubles apart.
    if (input.Expected && value != *input.Expected)
        return QStringLiteral("gave %1 instead of %2").arg(value, 0, 'g', 17).arg(*input.Expected, 0, 'g', 17);
    if (!OnlyReadableCharacters(parser, input.Text))
        return QStringLiteral("accepted as %1 although it holds other characters").arg(value, 0, 'g', 17);
    switch (parser) {
    case TParser::Time: {
        // Negated as a whole so that NaN, for which both comparisons are false, is reported too.
        if (!(value >= 0 && value < 1))
            return QStringLiteral("gave %1, not a time of day").arg(value, 0, 'g', 17);
        int h = 0, m = 0, s = 0, ms = 0;
        DecodeTime(value, h, m, s, ms);
        const QString written = TimeToStr(value);
        // Fractions of a second are left out: the text written for the value must read back as the
        // same hour, minute and second with 0 milliseconds.
        const TDateTime back = StrToTime(written);
        if (back != EncodeTime(h, m, s, 0))
            return QStringLiteral("gave %1:%2:%3, written \"%4\", which reads back as %5")
                .arg(h).arg(m).arg(s).arg(written).arg(back, 0, 'g', 17);
        break;
    }
    case TParser::Date: {
        if (value != std::trunc(value))
            return QStringLiteral("gave %1, which has a time of day").arg(value, 0, 'g', 17);
        const QString written = DateToStr(value);
        const TDateTime back = StrToDate(written);
        if (back != value)
            return QStringLiteral("gave %1, written \"%2\", which reads back as %3")
                .arg(value, 0, 'g', 17).arg(written).arg(back, 0, 'g', 17);
        break;
    }
    case TParser::Int: {
        const QString written = QString::number(static_cast<int>(value));
        const int back = StrToInt(written);
        if (back != value)
            return QStringLiteral("gave %1, which reads back as %2").arg(written).arg(back);
        break;
    }
    }
    return {};
}

// Parses the input and says what went wrong, if anything.
QString Check(TParser parser, const TInput& input, bool& accepted)
{
    accepted = false;
    double value = 0;
    try {
        switch (parser) {
        case TParser::Time:
            value = StrToTime(input.Text);
            break;
        case TParser::Date:
            value = StrToDate(input.Text);
            break;
        case TParser::Int:
            value = StrToInt(input.Text);
            break;
        }
    } catch (const EConvertError& e) {
        // EConvertError is the one exception that counts as a refusal, and only for a text not
        // known to be good. The empty result further down then means that the parser behaved.
        if (input.Expected)
            return QStringLiteral("refused a well-formed text: ") + e.Message();
        const QString expected = ExpectedMessage(parser, input.Text);
        if (e.Message() != expected)
            return QStringLiteral("message \"%1\" (%2) instead of \"%3\"")
                .arg(e.Message(), Escaped(e.Message()), expected);
        return {};
    } catch (const std::exception& e) {
        return QStringLiteral("raised %1: %2").arg(TypeName(e), QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("raised something that is not an exception class");
    }
    accepted = true;
    // A second try block, because CheckAccepted parses again: inside the first one, an
    // EConvertError from the round trip would be taken for a refusal of the input.
    try {
        return CheckAccepted(parser, value, input);
    } catch (const std::exception& e) {
        return QStringLiteral("accepted, but its own text did not read back: %1 %2")
            .arg(TypeName(e), QString::fromUtf8(e.what()));
    }
}

} // namespace

class TestParserFuzz : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase();

    void randomAndMutatedTexts_data();
    void randomAndMutatedTexts();

private:
    TFormatSettings m_saved;
    // Both counters are summed over the rows that ran to the end; a row that fails returns before
    // it adds its counts.
    qint64 m_inputs = 0;
    qint64 m_accepted = 0;
};

void TestParserFuzz::init()
{
    m_saved = FormatSettings();
}

void TestParserFuzz::cleanup()
{
    // Qt Test calls this after a failed row too, so one row's date pattern does not leak into the
    // next.
    FormatSettings() = m_saved;
}

void TestParserFuzz::cleanupTestCase()
{
    qInfo("parsers: %lld inputs, %lld accepted", m_inputs, m_accepted);
}

void TestParserFuzz::randomAndMutatedTexts_data()
{
    QTest::addColumn<int>("parser");
    QTest::addColumn<QString>("datePattern");
    QTest::addColumn<quint32>("seed");

    const auto row = [](const char* name, TParser parser, const char* pattern, quint32 seed) {
        QTest::newRow(name) << static_cast<int>(parser) << QString::fromLatin1(pattern) << seed;
    };
    row("times", TParser::Time, "dd.MM.yyyy", 3301u);
    row("integers", TParser::Int, "dd.MM.yyyy", 3302u);
    row("dates, day.month.year", TParser::Date, "dd.MM.yyyy", 3303u);
    // Other orders and separators, where a '-' or '/' may be taken for
    // something else.
    row("dates, month/day/short year", TParser::Date, "M/d/yy", 3304u);
    row("dates, year-month-day", TParser::Date, "yyyy-MM-dd", 3305u);
}

void TestParserFuzz::randomAndMutatedTexts()
{
    QFETCH(int, parser);
    QFETCH(QString, datePattern);
    QFETCH(quint32, seed);

    FormatSettings() = TFormatSettings::FromPattern(datePattern);
    const auto which = static_cast<TParser>(parser);
    TInputSource source(seed, which);
    QElapsedTimer clock;
    clock.start();
    int accepted = 0;
    for (int i = 0; i < InputsPerRow; ++i) {
        const TInput input = source.Next();
        bool ok = false;
        const QString failure = Check(which, input, ok);
        // QFAIL leaves the function, so a row reports its first failure. Seed and input number,
        // counted from 0, lead back to the same text. The four strings go into one arg call, which
        // fills them in a single pass; chained calls could take a %1 inside the random text for a
        // placeholder.
        if (!failure.isEmpty())
            QFAIL(qPrintable(QStringLiteral("seed %1, input %2 through %3: \"%4\" (%5): %6")
                                 .arg(seed)
                                 .arg(i)
                                 .arg(QLatin1String(ParserName(which)), input.Text, Escaped(input.Text), failure)));
        accepted += ok ? 1 : 0;
    }
    m_inputs += InputsPerRow;
    m_accepted += accepted;
    qInfo("%s: %d inputs, %d accepted, %lld ms", ParserName(which), InputsPerRow, accepted,
          static_cast<long long>(clock.elapsed()));
}

TOLMECA_TEST_MAIN(TestParserFuzz)
#include "tst_parser_fuzz.moc"
