#pragma once

#include "PlannerOptions.h"

#include <QString>

class QWidget;

namespace tolmeca {

class TMaskEdit;
class TTaskForm;

// Clicks into the field, selects all and types; the mask admits only digits,
// so whatever else is typed is dropped as it would be for a person.
void ReplaceTime(TMaskEdit* edit, const char* keys);

// Ticks the reminder if it is not ticked, empties the minutes and types.
void TypeReminder(TTaskForm& form, const char* keys);

// Enter where the focus is: an incomplete time field keeps the focus, so its
// text reaches the dialog's own check instead of the field's exit check, and
// the default button takes Enter unless the focused control does.
void PressEnter(QWidget& dialog);

// Every option, so that a failed comparison names the one that differs.
QString Describe(const TPlannerOptions& options);

} // namespace tolmeca
