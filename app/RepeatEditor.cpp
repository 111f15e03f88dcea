/*
 * Lets the user choose how a task repeats and translates between the controls and an iCalendar
 * recurrence rule. Load stores the rule and has Show set the controls from it; a rule they cannot
 * express becomes an extra entry in the frequency list. User changes run through Changed, which
 * decides whether Rule returns the loaded text or the one put together by Built. While m_loading
 * is set, signals from the controls are ignored, so code that fills them must set it first and
 * call UpdateControls after clearing it.
 */
#include "RepeatEditor.h"

#include "Occurrences.h"
#include "RepeatWords.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeZone>
#include <map>

namespace tolmeca {

namespace {

// Monday comes first, as in the row of check boxes, so QDate::dayOfWeek() minus one is the index
// into both.
const std::array<QString, 7> DayCodes = {QStringLiteral("MO"), QStringLiteral("TU"), QStringLiteral("WE"), QStringLiteral("TH"),
                                         QStringLiteral("FR"), QStringLiteral("SA"), QStringLiteral("SU")};
// The positions the page offers for "the nth weekday", as BYDAY writes them.
const std::array<int, 5> Positions = {1, 2, 3, 4, -1};

// "MO" is 0 ... "SU" is 6; -1 for what is no plain day.
int DayIndexOf(const QString& code)
{
    for (std::size_t i = 0; i < DayCodes.size(); ++i)
        if (code == DayCodes[i])
            return int(i);
    return -1;
}

// A row of controls for one line of the form.
QWidget* Row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets) {
        // Controls are created without a parent and get their owner here.
        widget->setParent(row);
        layout->addWidget(widget);
    }
    layout->addStretch();
    return row;
}

} // namespace

TRepeatEditor::TRepeatEditor(QWidget* parent) : QWidget(parent)
{
    auto* form = new QFormLayout(this);
    FrequencyCbx = new QComboBox(this);
    // The position of each entry is its frequency value (None, Daily, EveryWeekday, Weekly,
    // Monthly, Yearly), so the order must not change alone. Elsewhere is the seventh place, which
    // Load fills only when needed.
    FrequencyCbx->addItems({QStringLiteral("Never"), QStringLiteral("Daily"), QStringLiteral("Every weekday"), QStringLiteral("Weekly"),
                            QStringLiteral("Monthly"), QStringLiteral("Yearly")});
    auto* frequencyLabel = new QLabel(QStringLiteral("&Repeats:"), this);
    frequencyLabel->setBuddy(FrequencyCbx);
    form->addRow(frequencyLabel, FrequencyCbx);

    IntervalEdit = new QSpinBox;
    IntervalEdit->setRange(1, 999);
    m_unit = new QLabel;
    m_intervalRow = Row(this, {IntervalEdit, m_unit});
    auto* intervalLabel = new QLabel(QStringLiteral("Ever&y"), this);
    intervalLabel->setBuddy(IntervalEdit);
    form->addRow(intervalLabel, m_intervalRow);

    m_daysRow = new QWidget(this);
    auto* days = new QHBoxLayout(m_daysRow);
    days->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 7; ++i) {
        DayChks[std::size_t(i)] = new QCheckBox(QLocale(QLocale::English).dayName(i + 1, QLocale::ShortFormat), m_daysRow);
        days->addWidget(DayChks[std::size_t(i)]);
    }
    days->addStretch();
    form->addRow(QStringLiteral("On:"), m_daysRow);

    ByDateRbt = new QRadioButton;
    ByWeekdayRbt = new QRadioButton(QStringLiteral("On &the"));
    NthCbx = new QComboBox;
    NthCbx->addItems({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"), QStringLiteral("fourth"), QStringLiteral("last")});
    WeekdayCbx = new QComboBox;
    for (int i = 1; i <= 7; ++i)
        WeekdayCbx->addItem(QLocale(QLocale::English).dayName(i));
    // Radio buttons exclude each other by themselves only under the same parent. These sit in
    // separate rows, so a button group has to join them; the same holds for the three ends below.
    auto* monthly = new QButtonGroup(this);
    monthly->addButton(ByDateRbt);
    monthly->addButton(ByWeekdayRbt);
    m_monthlyRow = new QWidget(this);
    auto* monthlyLines = new QVBoxLayout(m_monthlyRow);
    monthlyLines->setContentsMargins(0, 0, 0, 0);
    monthlyLines->addWidget(Row(m_monthlyRow, {ByDateRbt}));
    monthlyLines->addWidget(Row(m_monthlyRow, {ByWeekdayRbt, NthCbx, WeekdayCbx}));
    form->addRow(QString(), m_monthlyRow);

    NoEndRbt = new QRadioButton(QStringLiteral("Ne&ver"));
    AfterRbt = new QRadioButton(QStringLiteral("&After"));
    CountEdit = new QSpinBox;
    CountEdit->setRange(1, 999);
    UntilRbt = new QRadioButton(QStringLiteral("&Until"));
    UntilEdit = new QDateEdit;
    UntilEdit->setCalendarPopup(true);
    UntilEdit->setDisplayFormat(QStringLiteral("d.MM.yyyy"));
    auto* ends = new QButtonGroup(this);
    for (QRadioButton* button : {NoEndRbt, AfterRbt, UntilRbt})
        ends->addButton(button);
    m_endRow = new QWidget(this);
    auto* endLines = new QVBoxLayout(m_endRow);
    endLines->setContentsMargins(0, 0, 0, 0);
    endLines->addWidget(Row(m_endRow, {NoEndRbt}));
    endLines->addWidget(Row(m_endRow, {AfterRbt, CountEdit, new QLabel(QStringLiteral("times"))}));
    endLines->addWidget(Row(m_endRow, {UntilRbt, UntilEdit}));
    form->addRow(QStringLiteral("Ends:"), m_endRow);

    SummaryLabel = new QLabel(this);
    SummaryLabel->setWordWrap(true);
    SummaryLabel->setTextFormat(Qt::PlainText);
    form->addRow(SummaryLabel);

    connect(FrequencyCbx, &QComboBox::currentIndexChanged, this, &TRepeatEditor::Changed);
    connect(IntervalEdit, &QSpinBox::valueChanged, this, &TRepeatEditor::Changed);
    for (QCheckBox* day : DayChks)
        connect(day, &QCheckBox::toggled, this, &TRepeatEditor::Changed);
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(ByDateRbt), static_cast<QAbstractButton*>(ByWeekdayRbt),
                                    static_cast<QAbstractButton*>(NoEndRbt), static_cast<QAbstractButton*>(AfterRbt),
                                    static_cast<QAbstractButton*>(UntilRbt)})
        connect(button, &QAbstractButton::toggled, this, &TRepeatEditor::Changed);
    connect(NthCbx, &QComboBox::currentIndexChanged, this, &TRepeatEditor::Changed);
    connect(WeekdayCbx, &QComboBox::currentIndexChanged, this, &TRepeatEditor::Changed);
    connect(CountEdit, &QSpinBox::valueChanged, this, &TRepeatEditor::Changed);
    connect(UntilEdit, &QDateEdit::dateChanged, this, &TRepeatEditor::Changed);
    // Gives the page a complete state even before a caller loads a rule.
    Load({}, QDateTime::currentDateTime());
}

void TRepeatEditor::Load(const QString& rule, const QDateTime& start)
{
    // Kept word for word, because Rule returns it until the user changes something.
    m_loaded = rule;
    m_start = start;
    m_touched = false;
    // Setting the controls emits their signals, which would otherwise count as choices by the
    // user.
    m_loading = true;
    const QDate day = start.date();
    // Defaults for a choice made later: the start's weekday and date.
    IntervalEdit->setValue(1);
    for (int i = 0; i < 7; ++i)
        DayChks[std::size_t(i)]->setChecked(i == day.dayOfWeek() - 1);
    ByDateRbt->setChecked(true);
    // Day 15 gives 14 / 7 = 2, the third; days 22 to 28 give 3, the fourth; days 29 to 31 give 4,
    // which is "last".
    NthCbx->setCurrentIndex(std::min(4, (day.day() - 1) / 7));
    WeekdayCbx->setCurrentIndex(day.dayOfWeek() - 1);
    NoEndRbt->setChecked(true);
    CountEdit->setValue(10);
    UntilEdit->setDate(day.addMonths(3));
    // A rule the page cannot show is an entry of its own, kept while chosen.
    const bool shown = Show(rule);
    // The extra entry exists only while such a rule is loaded: it is added once and removed when a
    // later rule can be shown.
    if (!shown && FrequencyCbx->count() == Elsewhere)
        FrequencyCbx->addItem(QStringLiteral("As set elsewhere"));
    else if (shown && FrequencyCbx->count() > Elsewhere)
        FrequencyCbx->removeItem(Elsewhere);
    if (!shown)
        FrequencyCbx->setCurrentIndex(Elsewhere);
    m_loading = false;
    UpdateControls();
}

void TRepeatEditor::SetStartDate(const QDate& date)
{
    // The old date is needed below to tell untouched defaults from days the user picked.
    const QDate old = m_start.date();
    m_start.setDate(date);
    // Days still as the old start gave them follow the new one.
    m_loading = true;
    // True only if the old weekday is ticked and no other. Moving from Monday 14 to Wednesday 16
    // December 2026 then ticks Wednesday instead; with Monday and Thursday ticked, both stay.
    bool onlyOldDay = true;
    for (int i = 0; i < 7; ++i)
        onlyOldDay = onlyOldDay && DayChks[std::size_t(i)]->isChecked() == (i == old.dayOfWeek() - 1);
    if (onlyOldDay)
        for (int i = 0; i < 7; ++i)
            DayChks[std::size_t(i)]->setChecked(i == date.dayOfWeek() - 1);
    // The same move turns "second Monday" (13 / 7 = 1) into "third Wednesday" (15 / 7 = 2). If
    // either box differs from what the old date gives, both are left alone.
    if (NthCbx->currentIndex() == std::min(4, (old.day() - 1) / 7) && WeekdayCbx->currentIndex() == old.dayOfWeek() - 1) {
        NthCbx->setCurrentIndex(std::min(4, (date.day() - 1) / 7));
        WeekdayCbx->setCurrentIndex(date.dayOfWeek() - 1);
    }
    m_loading = false;
    UpdateControls();
}

// Returns true only if the page can show the rule. Controls are set along the way, so after false
// some may already hold parts of it, but the interval and the frequency are set only at the very
// end.
bool TRepeatEditor::Show(const QString& rule)
{
    if (rule.isEmpty()) {
        FrequencyCbx->setCurrentIndex(None);
        return true;
    }
    std::map<QString, QString> parts;
    // Names and values are compared in upper case; if a part occurs twice, the last one counts.
    for (const QString& part : rule.split(u';', Qt::SkipEmptyParts))
        parts[part.section(u'=', 0, 0).toUpper()] = part.section(u'=', 1).toUpper();
    const auto has = [&parts](const char* name) { return parts.count(QString::fromLatin1(name)) > 0; };
    const auto value = [&parts](const char* name) {
        const auto found = parts.find(QString::fromLatin1(name));
        return found == parts.end() ? QString() : found->second;
    };
    // A part such as BYHOUR has no control here and would be lost once the rule is built anew.
    for (const auto& part : parts)
        if (!QStringList{"FREQ", "INTERVAL", "COUNT", "UNTIL", "BYDAY", "BYMONTHDAY", "BYSETPOS", "BYMONTH", "WKST"}.contains(part.first))
            return false;
    const QString freq = value("FREQ");
    const QStringList byDay = value("BYDAY").split(u',', Qt::SkipEmptyParts);
    // Text that is no number becomes 0 and is refused by the range check.
    const int interval = has("INTERVAL") ? value("INTERVAL").toInt() : 1;
    if (interval < 1 || interval > IntervalEdit->maximum())
        return false;
    // The list must match in this order. Monday to Friday in another order still shows as Weekly
    // with five boxes ticked.
    const bool weekdays = byDay == QStringList{"MO", "TU", "WE", "TH", "FR"};
    int frequency = Elsewhere;
    if (freq == u"DAILY" && !has("BYMONTHDAY") && !has("BYSETPOS") && !has("BYMONTH")) {
        // A daily rule limited to Monday to Friday gives the same days as the weekday entry, but
        // only at interval 1; every second day within them cannot be shown.
        frequency = byDay.isEmpty() ? Daily : weekdays && interval == 1 ? EveryWeekday : Elsewhere;
    } else if (freq == u"WEEKLY" && !has("BYMONTHDAY") && !has("BYSETPOS") && !has("BYMONTH")) {
        frequency = weekdays && interval == 1 ? EveryWeekday : Weekly;
        // A code with a position, such as "2MO", is no plain day and cannot be ticked.
        for (const QString& code : byDay)
            if (DayIndexOf(code) < 0)
                frequency = Elsewhere;
        // Without BYDAY a weekly rule falls on the start's weekday, which Load has ticked already.
        if (frequency == Weekly && !byDay.isEmpty())
            for (int i = 0; i < 7; ++i)
                DayChks[std::size_t(i)]->setChecked(byDay.contains(DayCodes[std::size_t(i)]));
    } else if (freq == u"MONTHLY" && !has("BYMONTH")) {
        frequency = Monthly;
        if (has("BYMONTHDAY")) {
            // The page offers just the start's own day of the month. A list such as "1,15" becomes
            // 0 and is refused as well.
            const int day = value("BYMONTHDAY").toInt();
            if (has("BYDAY") || has("BYSETPOS") || day != m_start.date().day())
                frequency = Elsewhere;
        } else if (byDay.size() == 1) {
            // "2TU", or "TU" with BYSETPOS=2, or the last with -1.
            const QString& code = byDay.front();
            const int weekday = DayIndexOf(code.right(2));
            // "2TU" splits into "TU" and 2, which is index 1, "second"; "-1FR" gives -1, index 4,
            // "last". A bare "TU" without BYSETPOS means every Tuesday of the month: its position
            // reads as 0, is not found and is refused. A position in both places is refused too.
            const int position = has("BYSETPOS") ? value("BYSETPOS").toInt() : code.left(code.size() - 2).toInt();
            const auto at = std::find(Positions.begin(), Positions.end(), position);
            if (weekday < 0 || at == Positions.end() || (has("BYSETPOS") && code.size() != 2))
                frequency = Elsewhere;
            else {
                ByWeekdayRbt->setChecked(true);
                NthCbx->setCurrentIndex(int(at - Positions.begin()));
                WeekdayCbx->setCurrentIndex(weekday);
            }
        } else if (!byDay.isEmpty() || has("BYSETPOS")) {
            frequency = Elsewhere;
        }
    } else if (freq == u"YEARLY" && !has("BYDAY") && !has("BYSETPOS")) {
        // Month and day may be named if they only repeat what the start says.
        const bool sameMonth = !has("BYMONTH") || value("BYMONTH").toInt() == m_start.date().month();
        const bool sameDay = !has("BYMONTHDAY") || value("BYMONTHDAY").toInt() == m_start.date().day();
        frequency = sameMonth && sameDay ? Yearly : Elsewhere;
    }
    // A frequency not handled above, such as HOURLY, still has its initial Elsewhere. COUNT and
    // UNTIL together are refused, since only one end can be chosen.
    if (frequency == Elsewhere || (has("COUNT") && has("UNTIL")))
        return false;
    if (has("COUNT")) {
        const int count = value("COUNT").toInt();
        if (count < 1 || count > CountEdit->maximum())
            return false;
        AfterRbt->setChecked(true);
        CountEdit->setValue(count);
    } else if (has("UNTIL")) {
        // The first eight digits are the date in both forms, with and without a time.
        const QDate until = QDate::fromString(value("UNTIL").left(8), QStringLiteral("yyyyMMdd"));
        if (!until.isValid())
            return false;
        // A UTC UNTIL names the last instant; the page shows its local day.
        QDateTime instant(until, QTime(0, 0));
        if (value("UNTIL").endsWith(u'Z')) {
            instant = QDateTime::fromString(value("UNTIL"), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
            // Declares the parsed clock time to be UTC without shifting it; the next line
            // converts. Two hours ahead of UTC, 20261214T230000Z becomes 01:00 on 15 December, so
            // the page shows the 15th.
            instant.setTimeSpec(Qt::UTC);
            instant = instant.toLocalTime();
        }
        UntilRbt->setChecked(true);
        UntilEdit->setDate(instant.isValid() ? instant.date() : until);
    }
    IntervalEdit->setValue(interval);
    FrequencyCbx->setCurrentIndex(frequency);
    return true;
}

// Writes the rule from the controls alone. Weekly at interval 2 with Monday and Wednesday, ending
// after 10 times, gives FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=10.
QString TRepeatEditor::Built() const
{
    const int frequency = FrequencyCbx->currentIndex();
    QStringList parts;
    switch (frequency) {
    case None:
        return {};
    case Elsewhere:
        return m_loaded;
    case Daily:
        parts << QStringLiteral("FREQ=DAILY");
        break;
    case EveryWeekday:
        parts << QStringLiteral("FREQ=WEEKLY") << QStringLiteral("BYDAY=MO,TU,WE,TH,FR");
        break;
    case Weekly: {
        parts << QStringLiteral("FREQ=WEEKLY");
        QStringList days;
        for (int i = 0; i < 7; ++i)
            if (DayChks[std::size_t(i)]->isChecked())
                days << DayCodes[std::size_t(i)];
        // With no day ticked the start's weekday is used, so BYDAY is never written empty.
        if (days.isEmpty())
            days << DayCodes[std::size_t(m_start.date().dayOfWeek() - 1)];
        parts << QStringLiteral("BYDAY=") + days.join(u',');
        break;
    }
    case Monthly:
        parts << QStringLiteral("FREQ=MONTHLY");
        // Position and code are joined without a space: "last" and Friday give BYDAY=-1FR, the
        // form Show reads back.
        if (ByWeekdayRbt->isChecked())
            parts << QStringLiteral("BYDAY=%1%2").arg(Positions[std::size_t(NthCbx->currentIndex())]).arg(DayCodes[std::size_t(WeekdayCbx->currentIndex())]);
        else
            parts << QStringLiteral("BYMONTHDAY=%1").arg(m_start.date().day());
        break;
    case Yearly:
        // Month and day are left out, as they follow from the start.
        parts << QStringLiteral("FREQ=YEARLY");
        break;
    }
    // The hidden interval box may still hold a number from another frequency, so the weekday entry
    // ignores it. An interval of 1 is the standard's default and is not written; others go right
    // after FREQ.
    if (frequency != EveryWeekday && IntervalEdit->value() > 1)
        parts.insert(1, QStringLiteral("INTERVAL=%1").arg(IntervalEdit->value()));
    if (AfterRbt->isChecked()) {
        parts << QStringLiteral("COUNT=%1").arg(CountEdit->value());
    } else if (UntilRbt->isChecked()) {
        // The last instant of the chosen day, in UTC as a zoned start needs it.
        const QDateTime last(UntilEdit->date(), QTime(23, 59, 59));
        // One hour ahead of UTC, 14 December ends at 20261214T225959Z; Show turns that back into
        // the 14th.
        parts << QStringLiteral("UNTIL=") + last.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    }
    return parts.join(u';');
}

QString TRepeatEditor::Rule() const
{
    // An untouched rule comes back exactly as it was loaded, not in the wording of Built.
    return m_touched ? Built() : m_loaded;
}

void TRepeatEditor::Changed()
{
    if (m_loading)
        return;
    // A choice on the page replaces a rule from elsewhere; going back to it keeps that rule.
    m_touched = FrequencyCbx->currentIndex() != Elsewhere;
    UpdateControls();
}

void TRepeatEditor::UpdateControls()
{
    // Halfway through loading the controls do not fit together yet, so the summary would describe
    // a rule nobody chose.
    if (m_loading)
        return;
    const int frequency = FrequencyCbx->currentIndex();
    auto* form = static_cast<QFormLayout*>(layout());
    const bool ownRule = frequency != None && frequency != Elsewhere;
    // Hiding a row of the form takes its label along, which hiding the field alone would not do.
    form->setRowVisible(m_intervalRow, ownRule && frequency != EveryWeekday);
    form->setRowVisible(m_daysRow, frequency == Weekly);
    form->setRowVisible(m_monthlyRow, frequency == Monthly);
    form->setRowVisible(m_endRow, ownRule);
    static const std::array<QString, 6> units = {QString(), QStringLiteral("days"), QString(), QStringLiteral("weeks"),
                                                 QStringLiteral("months"), QStringLiteral("years")};
    // The table has six units and none for Elsewhere. Its empty ones belong to frequencies whose
    // interval row is hidden.
    if (frequency < Elsewhere)
        m_unit->setText(units[std::size_t(frequency)]);
    ByDateRbt->setText(QStringLiteral("On &day %1").arg(m_start.date().day()));
    CountEdit->setEnabled(AfterRbt->isChecked());
    UntilEdit->setEnabled(UntilRbt->isChecked());

    // Taken from Rule, not Built, so that the summary describes what the caller will get.
    const QString rule = Rule();
    if (rule.isEmpty()) {
        SummaryLabel->setText(QStringLiteral("Does not repeat."));
        return;
    }
    QString words = RepeatWords(rule, m_start);
    words[0] = words[0].toUpper();
    QStringList next;
    const QLocale english(QLocale::English);
    for (const QDateTime& start : ruleStartsFrom(rule, m_start, m_start, 4))
        next << english.toString(start.toLocalTime(), QStringLiteral("ddd d MMM yyyy"));
    QString text = words + u'.';
    // Both texts go into one arg() call, so a percent sign in the first is not taken for a
    // placeholder of the second.
    if (frequency == Elsewhere)
        text = QStringLiteral("%1, by a rule made elsewhere (%2); it stays as it is unless another repeat is chosen above.").arg(words, rule);
    if (!next.isEmpty())
        text += QStringLiteral("\nNext: ") + next.join(QStringLiteral(", "));
    SummaryLabel->setText(text);
}

} // namespace tolmeca
