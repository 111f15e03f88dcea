/*
 * Paints the sheet through a PDF writer into a QSaveFile, which collects the output apart from the
 * target and takes its place only at the commit.
 */
#include "SheetPdf.h"

#include "Exceptions.h"
#include "WeekSheet.h"

#include <QPdfWriter>
#include <QSaveFile>

namespace tolmeca {

void WriteSheetPdf(const TWeekSheet& sheet, const QString& fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Could not write %1: %2").arg(fileName, file.errorString()));
    {
        // The block ends the writer before the commit, so that nothing still writes to a committed
        // file; an exception from here skips the commit and the old file stays.
        QPdfWriter writer(&file);
        writer.setTitle(sheet.Title());
        writer.setCreator(QStringLiteral("Tolmeca"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), sheet.Orientation(), QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        if (!sheet.Paint(writer))
            throw Exception(QStringLiteral("Could not write %1: the pages could not be painted.").arg(fileName));
    }
    if (!file.commit())
        throw Exception(QStringLiteral("Could not write %1: %2").arg(fileName, file.errorString()));
}

} // namespace tolmeca
