#include "TaskOptFrm.h"

#include "Conversions.h"
#include "FormScaling.h"
#include "MnemonicOrder.h"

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

TTaskOptionsForm::TTaskOptionsForm(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    ScaleForm(*this);
    setFixedSize(size());
    TMnemonicOrder::Install(*this);
    PageControl->setCurrentWidget(GeneralSheet);
    WeekStartCbx->setFocus();
}

void TTaskOptionsForm::FillDayLists()
{
    for (const QString& day : WeekDayItems)
        WeekStartCbx->addItem(day);
    WeekEndCbx->clear();
    for (int i = 0; i < WeekStartCbx->count(); ++i)
        WeekEndCbx->addItem(WeekStartCbx->itemText(i));
}

void TTaskOptionsForm::LoadOptions(const TPlannerOptions& Options)
{
    FillDayLists();
    WeekStartCbx->setCurrentIndex(Options.WeekStart);
    WeekEndCbx->setCurrentIndex(Options.WeekEnd);
    DayStartEdit->SetText(TimeToStr(Options.DayStart));
    DayEndEdit->SetText(TimeToStr(Options.DayEnd));
    const int scaleIndex = ScaleIndex(Options.Scale);
    ScaleCbx->setCurrentIndex(scaleIndex < ScaleCbx->count() ? scaleIndex : -1);
    m_loadedScale = Options.Scale;
}

void TTaskOptionsForm::SaveOptions(TPlannerOptions& Options) const
{
    Options.WeekStart = static_cast<std::uint8_t>(WeekStartCbx->currentIndex());
    Options.WeekEnd = static_cast<std::uint8_t>(WeekEndCbx->currentIndex());
    Options.DayStart = StrToTime(DayStartEdit->Text());
    Options.DayEnd = StrToTime(DayEndEdit->Text());
    const int scaleIndex = ScaleCbx->currentIndex();
    Options.Scale = scaleIndex >= 0 && scaleIndex < static_cast<int>(ScaleValues.size())
                        ? ScaleValues[static_cast<size_t>(scaleIndex)]
                        : m_loadedScale;
}
