#pragma once

#include "PlannerOptions.h"

#include <QDialog>
#include <memory>
#include <array>
#include <cstdint>

namespace Ui {
class TTaskOptionsForm;
}

namespace tolmeca {

// Weekday names, Monday first: an item's index is the weekday number.
extern const std::array<QString, 7> WeekDayItems;
// Minutes per grid row, in the order of the scale list's items.
extern const std::array<std::uint8_t, 6> ScaleValues;

// The index of a scale in ScaleValues, or one past the last entry.
int ScaleIndex(std::uint8_t Scale);

// The modal dialog that sets the planner options.
class TTaskOptionsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TTaskOptionsForm(QWidget* parent = nullptr);
    ~TTaskOptionsForm() override;

    void FillDayLists();
    void LoadOptions(const TPlannerOptions& Options);
    void SaveOptions(TPlannerOptions& Options) const;
    // Whether the weekly planner numbers its weeks; not one of the planner
    // options, which embedding programs keep as they are.
    void LoadWeekNumbers(bool shown);
    bool WeekNumbers() const;

private:
    std::unique_ptr<Ui::TTaskOptionsForm> m_ui;
    // A scale list left without a selection keeps the scale that was loaded.
    std::uint8_t m_loadedScale = 15;
};

} // namespace tolmeca
