#pragma once

#include "IcsImport.h"

#include <QString>

namespace tolmeca {

// What an import brought in, in words, one fact a line.
QString ImportReportText(const QString& fileName, const tolmeca::ImportReport& report);

} // namespace tolmeca
