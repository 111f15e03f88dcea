#pragma once

#include <QDateTime>
#include <QWidget>
#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace tolmeca {

// The task dialog's Repeat page: none, daily, every weekday, weekly on chosen
// days, monthly on a date or on the nth or last weekday, yearly; every N; no
// end, a number of times or an end date; and a line that says the rule in
// words with the next dates. A rule from elsewhere that the page cannot show
// is named in words and kept as it is until another is chosen.
class TRepeatEditor : public QWidget
{
    Q_OBJECT
public:
    enum TFrequency { None, Daily, EveryWeekday, Weekly, Monthly, Yearly, Elsewhere };

    explicit TRepeatEditor(QWidget* parent = nullptr);

    // `rule` is an RRULE value, empty for none; `start` the task's start,
    // which the defaults and the next dates follow.
    void Load(const QString& rule, const QDateTime& start);
    // A new start date; the days and weekday chosen as the old one gave them follow it.
    void SetStartDate(const QDate& date);
    // The rule as chosen; the loaded one, untouched, while nothing was changed.
    QString Rule() const;

    QComboBox* FrequencyCbx = nullptr;
    QSpinBox* IntervalEdit = nullptr;
    std::array<QCheckBox*, 7> DayChks{}; // Monday first
    QRadioButton* ByDateRbt = nullptr;
    QRadioButton* ByWeekdayRbt = nullptr;
    QComboBox* NthCbx = nullptr;
    QComboBox* WeekdayCbx = nullptr;
    QRadioButton* NoEndRbt = nullptr;
    QRadioButton* AfterRbt = nullptr;
    QSpinBox* CountEdit = nullptr;
    QRadioButton* UntilRbt = nullptr;
    QDateEdit* UntilEdit = nullptr;
    QLabel* SummaryLabel = nullptr;

private:
    // Reads a rule into the controls; false when they cannot show it.
    bool Show(const QString& rule);
    QString Built() const;
    void Changed();
    void UpdateControls();

    QString m_loaded;
    bool m_touched = false;
    bool m_loading = false;
    QDateTime m_start;
    QLabel* m_unit = nullptr;
    QWidget* m_intervalRow = nullptr;
    QWidget* m_daysRow = nullptr;
    QWidget* m_monthlyRow = nullptr;
    QWidget* m_endRow = nullptr;
};

} // namespace tolmeca
