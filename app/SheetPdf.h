#pragma once

#include <QString>

namespace tolmeca {

class TWeekSheet;

// Writes the sheet to a PDF file on A4 paper. The file is replaced whole or
// not at all: on failure it is left as it was and Exception says why.
void WriteSheetPdf(const TWeekSheet& sheet, const QString& fileName);

} // namespace tolmeca
