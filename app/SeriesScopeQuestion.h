#pragma once

#include "SeriesEdits.h"

#include <QString>
#include <optional>

class QWidget;

namespace tolmeca {

class TCalendarTask;

// Asks which occurrences of a repeating task a change ("Update", "Move",
// "Resize", "Delete", or "Repeat" for a new repeat rule) is for; none when
// the user calls it off.
std::optional<SeriesScope> AskSeriesScope(QWidget* parent, const TCalendarTask& task, const QString& verb);

} // namespace tolmeca
