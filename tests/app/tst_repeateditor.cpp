/*
 * Checks the editor for repeat rules in both directions: a rule text loaded into its controls, and
 * choices made in the controls turned back into a rule text. The tests set the controls directly
 * on an editor that is never shown, then compare Rule() and the summary. Load() comes first in
 * each test, because it gives the editor both the rule and the start date from which missing days
 * are filled in. The values of the editor's frequency enumeration serve as indexes into its
 * frequency list.
 */
#include "RepeatEditor.h"
#include "RepeatWords.h"
#include "TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace tolmeca;

namespace {

// Monday 14 December 2026, 9:00: the second Monday of its month.
const QDateTime Start(QDate(2026, 12, 14), QTime(9, 0));

} // namespace

class RepeatEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void rulesLoadAsTheyAre_data();
    void rulesLoadAsTheyAre();
    void choicesMakeRules_data();
    void choicesMakeRules();
    void ruleFromElsewhereStaysUntilReplaced();
    void daysFollowTheStartDate();
};

// The words column holds a part of the summary, not its whole text, since the next dates follow
// it.
void RepeatEditorTest::rulesLoadAsTheyAre_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<QString>("words");

    QTest::newRow("none") << QString() << int(TRepeatEditor::None) << "Does not repeat.";
    QTest::newRow("daily") << "FREQ=DAILY" << int(TRepeatEditor::Daily) << "Repeats daily.";
    QTest::newRow("every weekday, as web calendars write it")
        << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR" << int(TRepeatEditor::EveryWeekday) << "Repeats every weekday.";
    // The same meaning can be written in two ways. Both open as every weekday, and each is given
    // back as it was written.
    QTest::newRow("every weekday, as daily on weekdays")
        << "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR" << int(TRepeatEditor::EveryWeekday) << "Repeats every weekday.";
    QTest::newRow("every other week on two days")
        << "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE" << int(TRepeatEditor::Weekly) << "Repeats every 2 weeks on Monday and Wednesday.";
    QTest::newRow("monthly on the last Friday")
        << "FREQ=MONTHLY;BYDAY=-1FR" << int(TRepeatEditor::Monthly) << "Repeats monthly on the last Friday.";
    QTest::newRow("monthly on the second Tuesday, with BYSETPOS")
        << "FREQ=MONTHLY;BYDAY=TU;BYSETPOS=2" << int(TRepeatEditor::Monthly) << "Repeats monthly on the second Tuesday.";
    QTest::newRow("monthly on the start's date") << "FREQ=MONTHLY;BYMONTHDAY=14" << int(TRepeatEditor::Monthly) << "Repeats monthly on day 14.";
    QTest::newRow("yearly, five times") << "FREQ=YEARLY;COUNT=5" << int(TRepeatEditor::Yearly) << "Repeats yearly on 14 December, 5 times.";
    // UNTIL is a moment in UTC, here the last second of 1 March in a zone one hour ahead. The
    // summary gives the date alone.
    QTest::newRow("weekly until a date") << "FREQ=WEEKLY;BYDAY=MO;UNTIL=20270301T225959Z" << int(TRepeatEditor::Weekly)
                                         << "Repeats weekly on Monday, until 1 March 2027.";
    // The rules from here on use parts the page has no controls for, such as two month days or
    // hours of the day. They are kept as text, and the summary describes what it can.
    QTest::newRow("two dates a month, from elsewhere")
        << "FREQ=MONTHLY;BYMONTHDAY=1,15" << int(TRepeatEditor::Elsewhere) << "by a rule made elsewhere (FREQ=MONTHLY;BYMONTHDAY=1,15)";
    QTest::newRow("every four hours, from elsewhere")
        << "FREQ=HOURLY;INTERVAL=4" << int(TRepeatEditor::Elsewhere) << "Repeats every 4 hours, by a rule made elsewhere";
    QTest::newRow("by hours of the day, from elsewhere")
        << "FREQ=WEEKLY;BYDAY=MO;BYHOUR=9,17" << int(TRepeatEditor::Elsewhere) << "by a rule made elsewhere";
    QTest::newRow("a month's last Sunday each year, from elsewhere")
        << "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU" << int(TRepeatEditor::Elsewhere) << "by a rule made elsewhere";
}

// A rule opens on the page it belongs to, says itself in words with its next
// dates, and comes back unchanged while nothing is touched.
void RepeatEditorTest::rulesLoadAsTheyAre()
{
    QFETCH(QString, rule);
    QFETCH(int, frequency);
    QFETCH(QString, words);
    TRepeatEditor editor;
    editor.Load(rule, Start);
    QCOMPARE(editor.FrequencyCbx->currentIndex(), frequency);
    // The text must come back letter for letter, not merely with the same meaning:
    // BYDAY=TU;BYSETPOS=2 must not turn into BYDAY=2TU.
    QCOMPARE(editor.Rule(), rule);
    QVERIFY2(editor.SummaryLabel->text().contains(words), qPrintable(editor.SummaryLabel->text()));
    // The start counts as the first date even where the rule would not produce it: 14 December is
    // a Monday, yet it also leads the list for the last Friday of the month.
    if (!rule.isEmpty())
        QVERIFY2(editor.SummaryLabel->text().contains(QStringLiteral("\nNext: Mon 14 Dec 2026") ), qPrintable(editor.SummaryLabel->text()));
}

void RepeatEditorTest::choicesMakeRules_data()
{
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QList<int>>("days");
    QTest::addColumn<int>("nthWeekday"); // index of "first".."last", or -1 for the date
    QTest::addColumn<QString>("end");     // "", "count" or "until"
    QTest::addColumn<QString>("rule");

    QTest::newRow("never") << int(TRepeatEditor::None) << 1 << QList<int>{} << -1 << "" << "";
    QTest::newRow("every third day") << int(TRepeatEditor::Daily) << 3 << QList<int>{} << -1 << "" << "FREQ=DAILY;INTERVAL=3";
    // The test picks an end but sets no number or date. The 10 here and 14 March 2027 further
    // down, three months after the start, are what the editor fills in.
    QTest::newRow("every weekday, ten times")
        << int(TRepeatEditor::EveryWeekday) << 1 << QList<int>{} << -1 << "count" << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR;COUNT=10";
    // Days count from Monday as 0, so 1 and 3 are Tuesday and Thursday.
    QTest::newRow("Tuesdays and Thursdays") << int(TRepeatEditor::Weekly) << 1 << QList<int>{1, 3} << -1 << ""
                                           << "FREQ=WEEKLY;BYDAY=TU,TH";
    QTest::newRow("weekly with no day ticked keeps the start's")
        << int(TRepeatEditor::Weekly) << 1 << QList<int>{} << -1 << "" << "FREQ=WEEKLY;BYDAY=MO";
    // The end date includes its whole day: 23:59:59 local time, converted to UTC as the rule needs
    // it. The expected text is computed, so it fits the time zone of the machine.
    QTest::newRow("monthly on the date, until 14 March")
        << int(TRepeatEditor::Monthly) << 1 << QList<int>{} << -1 << "until"
        << "FREQ=MONTHLY;BYMONTHDAY=14;UNTIL=" + QDateTime(QDate(2027, 3, 14), QTime(23, 59, 59)).toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // Index 4 in the list is "last", written as -1, and the weekday is that of the start, a
    // Monday.
    QTest::newRow("every other month on the last Monday")
        << int(TRepeatEditor::Monthly) << 2 << QList<int>{} << 4 << "" << "FREQ=MONTHLY;INTERVAL=2;BYDAY=-1MO";
    QTest::newRow("yearly") << int(TRepeatEditor::Yearly) << 1 << QList<int>{} << -1 << "" << "FREQ=YEARLY";
}

void RepeatEditorTest::choicesMakeRules()
{
    QFETCH(int, frequency);
    QFETCH(int, interval);
    QFETCH(QList<int>, days);
    QFETCH(int, nthWeekday);
    QFETCH(QString, end);
    QFETCH(QString, rule);
    TRepeatEditor editor;
    // Starting from a rule for Fridays shows that old settings give way: with no day ticked the
    // result is the start's Monday, not FR.
    editor.Load(QStringLiteral("FREQ=WEEKLY;BYDAY=FR"), Start);
    editor.FrequencyCbx->setCurrentIndex(frequency);
    editor.IntervalEdit->setValue(interval);
    // Sets all seven boxes, which also clears those ticked by Load().
    if (frequency == TRepeatEditor::Weekly)
        for (int day = 0; day < 7; ++day)
            editor.DayChks[std::size_t(day)]->setChecked(days.contains(day));
    if (nthWeekday >= 0) {
        editor.ByWeekdayRbt->setChecked(true);
        editor.NthCbx->setCurrentIndex(nthWeekday);
    }
    if (end == u"count")
        editor.AfterRbt->setChecked(true);
    else if (end == u"until")
        editor.UntilRbt->setChecked(true);
    QCOMPARE(editor.Rule(), rule);
    // What the page made, it shows again as made.
    TRepeatEditor again;
    // Loading the result into a second editor proves that each rule made here is one the page can
    // show, and that it is not taken for a rule from elsewhere.
    again.Load(rule, Start);
    QCOMPARE(again.FrequencyCbx->currentIndex(), frequency);
    QCOMPARE(again.Rule(), rule);
}

void RepeatEditorTest::ruleFromElsewhereStaysUntilReplaced()
{
    TRepeatEditor editor;
    const QString rule = QStringLiteral("FREQ=HOURLY;INTERVAL=4;BYDAY=MO");
    editor.Load(rule, Start);
    // The editor is never shown, so isVisible() would be false for each control. isVisibleTo()
    // asks whether the control would appear if the editor did.
    QVERIFY(!editor.IntervalEdit->isVisibleTo(&editor));
    editor.FrequencyCbx->setCurrentIndex(TRepeatEditor::Daily);
    // A new frequency starts afresh: neither the interval of 4 nor the Monday is carried over. The
    // loaded text is kept aside and returns when its entry is chosen again.
    QCOMPARE(editor.Rule(), QStringLiteral("FREQ=DAILY"));
    editor.FrequencyCbx->setCurrentIndex(TRepeatEditor::Elsewhere);
    QCOMPARE(editor.Rule(), rule);
    // A rule the page can show has no entry for rules from elsewhere.
    editor.Load(QStringLiteral("FREQ=DAILY"), Start);
    // The entry for other rules comes last, so a count equal to its index means that it is absent.
    QCOMPARE(editor.FrequencyCbx->count(), int(TRepeatEditor::Elsewhere));
}

// Days chosen as the start gave them follow a new start date; days the user
// chose stay.
void RepeatEditorTest::daysFollowTheStartDate()
{
    TRepeatEditor editor;
    editor.Load({}, Start);
    editor.FrequencyCbx->setCurrentIndex(TRepeatEditor::Weekly);
    // Two days after Monday the 14th is Wednesday, and the day filled in by the start moves with
    // it.
    editor.SetStartDate(Start.date().addDays(2));
    QCOMPARE(editor.Rule(), QStringLiteral("FREQ=WEEKLY;BYDAY=WE"));
    // Ticking Friday makes the days the user's own choice, so the next start date, a Tuesday,
    // leaves both Wednesday and Friday as they are.
    editor.DayChks[4]->setChecked(true);
    editor.SetStartDate(Start.date().addDays(1));
    QCOMPARE(editor.Rule(), QStringLiteral("FREQ=WEEKLY;BYDAY=WE,FR"));

    // Loading again forgets the user's choice of days, and the editor follows the start once more.
    editor.Load({}, Start);
    editor.FrequencyCbx->setCurrentIndex(TRepeatEditor::Monthly);
    editor.ByWeekdayRbt->setChecked(true);
    // The 23rd is the fourth Wednesday, (23 - 1) / 7 + 1 = 4, so both the weekday and its number
    // in the month are worked out again from the new date.
    editor.SetStartDate(QDate(2026, 12, 23));
    QCOMPARE(editor.Rule(), QStringLiteral("FREQ=MONTHLY;BYDAY=4WE"));
}

TOLMECA_TEST_MAIN(RepeatEditorTest)
#include "tst_repeateditor.moc"
