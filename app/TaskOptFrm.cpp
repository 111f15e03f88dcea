/*
 * Moves planner options between a TPlannerOptions and the fields of a modal dialog. LoadOptions
 * fills the weekday lists, sets the fields and remembers the loaded scale. SaveOptions reads the
 * fields back and falls back on that scale when the list gives no usable entry, so a load has to
 * come before a save. The week number setting travels apart from the options, through its own pair
 * of methods.
 */
#include "TaskOptFrm.h"
#include "ui_TaskOptFrm.h"

#include "Conversions.h"
#include "FormScaling.h"
#include "MnemonicOrder.h"

namespace tolmeca {

const std::array<QString, 7> WeekDayItems = {
    QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
    QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun"),
};

const std::array<std::uint8_t, 6> ScaleValues = {5, 6, 10, 15, 30, 60};

int ScaleIndex(std::uint8_t Scale)
{
    for (size_t i = 0; i < ScaleValues.size(); ++i)
        if (ScaleValues[i] == Scale)
            return static_cast<int>(i);
    return static_cast<int>(ScaleValues.size());
}

TTaskOptionsForm::TTaskOptionsForm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TTaskOptionsForm>())
{
    m_ui->setupUi(this);
    ScaleForm(*this);
    // The size is fixed after ScaleForm has run, so the scaled size is the one that stays.
    setFixedSize(size());
    TMnemonicOrder::Install(*this);
    m_ui->PageControl->setCurrentWidget(m_ui->GeneralSheet);
    m_ui->WeekStartCbx->setFocus();
}

TTaskOptionsForm::~TTaskOptionsForm() = default;

void TTaskOptionsForm::FillDayLists()
{
    for (const QString& day : WeekDayItems)
        m_ui->WeekStartCbx->addItem(day);
    m_ui->WeekEndCbx->clear();
    for (int i = 0; i < m_ui->WeekStartCbx->count(); ++i)
        m_ui->WeekEndCbx->addItem(m_ui->WeekStartCbx->itemText(i));
}

void TTaskOptionsForm::LoadOptions(const TPlannerOptions& Options)
{
    FillDayLists();
    m_ui->WeekStartCbx->setCurrentIndex(Options.WeekStart);
    m_ui->WeekEndCbx->setCurrentIndex(Options.WeekEnd);
    m_ui->DayStartEdit->SetText(TimeToStr(Options.DayStart));
    m_ui->DayEndEdit->SetText(TimeToStr(Options.DayEnd));
    // A scale that is not in ScaleValues, such as 20, gives index 6. In a list of six items that
    // is past the end, so nothing is selected and SaveOptions writes 20 back.
    const int scaleIndex = ScaleIndex(Options.Scale);
    m_ui->ScaleCbx->setCurrentIndex(scaleIndex < m_ui->ScaleCbx->count() ? scaleIndex : -1);
    m_loadedScale = Options.Scale;
}

void TTaskOptionsForm::SaveOptions(TPlannerOptions& Options) const
{
    Options.WeekStart = static_cast<std::uint8_t>(m_ui->WeekStartCbx->currentIndex());
    Options.WeekEnd = static_cast<std::uint8_t>(m_ui->WeekEndCbx->currentIndex());
    Options.DayStart = StrToTime(m_ui->DayStartEdit->Text());
    Options.DayEnd = StrToTime(m_ui->DayEndEdit->Text());
    const int scaleIndex = m_ui->ScaleCbx->currentIndex();
    Options.Scale = scaleIndex >= 0 && scaleIndex < static_cast<int>(ScaleValues.size())
                        ? ScaleValues[static_cast<size_t>(scaleIndex)]
                        : m_loadedScale;
}

void TTaskOptionsForm::LoadWeekNumbers(bool shown)
{
    m_ui->WeekNumbersChk->setChecked(shown);
}

bool TTaskOptionsForm::WeekNumbers() const
{
    return m_ui->WeekNumbersChk->isChecked();
}

} // namespace tolmeca
