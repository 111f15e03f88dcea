/*
 * Turns the days a planner shows into sheets for a printer, a preview or a PDF file. Each command
 * goes through Ask for the hours and colours, then has Sheet build the pages from the planner's
 * columns and the calendar's tasks. Print and Preview share one printer, which PrinterFor sets up
 * for the sheet at hand; PDF export takes two calls, AskPdf for the answers and ExportPdfFile for
 * the writing. A cancelled dialog ends the command without output.
 */
#include "PrintCommands.h"

#include "Calendar.h"
#include "Exceptions.h"
#include "Planner.h"
#include "PrintFrm.h"
#include "SaveFileName.h"
#include "SheetPdf.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSettings>

namespace tolmeca {

namespace {

const QString AllHoursKey = QStringLiteral("print/allHours");
const QString GreyKey = QStringLiteral("print/grey");

TSheetChoice ReadSheetChoice(QSettings* settings)
{
    if (!settings)
        return {};
    // A key not stored yet reads as false.
    return {settings->value(AllHoursKey, false).toBool(), settings->value(GreyKey, false).toBool()};
}

void WriteSheetChoice(QSettings* settings, const TSheetChoice& choice)
{
    if (!settings)
        return;
    settings->setValue(AllHoursKey, choice.AllHours);
    settings->setValue(GreyKey, choice.Grey);
}

const QString PrintFailed = QStringLiteral("Could not print: the printer did not take the pages.");

TSheetDays ShownDays(const TPlanner& shown)
{
    // The fixed columns come before the days, so the first day's date is in the column after them.
    // One fixed column out of eight gives seven days; the count is at least 1.
    const int firstCol = shown.FixedCols();
    return {ToQDate(shown.ColDate(firstCol)), std::max(1, shown.ColCount() - firstCol)};
}

} // namespace

TSheetPrinting::TSheetPrinting(TCalendar& calendar) : m_calendar(calendar) {}

// Defined here, where QPrinter is a complete type, as the unique_ptr needs for deleting it.
TSheetPrinting::~TSheetPrinting() = default;

TWeekSheet TSheetPrinting::Sheet(const TPlanner& shown, TSheetChoice choice) const
{
    const TSheetDays days = ShownDays(shown);
    // The tasks are looked up anew for each sheet, from the start of the first day to the start of
    // the day after the last: seven days from a Monday end where the next Monday starts.
    // startOfDay also copes with zones where a clock change skips midnight.
    return TWeekSheet(days.First, days.Count, shown.PlannerOptions(),
                      m_calendar.Store().occurrences(days.First.startOfDay(), days.First.addDays(days.Count).startOfDay(), {},
                                                     CalendarStore::Showing::Shown),
                      choice);
}

std::optional<TSheetChoice> TSheetPrinting::Ask(const TPlace& place, const QString& title, const QString& verb) const
{
    const TSheetDays days = ShownDays(*place.Shown);
    // This sheet is built without tasks, only for its title, so the calendar is not searched
    // before the user agrees.
    const QString what = TWeekSheet(days.First, days.Count, place.Shown->PlannerOptions(), {}, {}).Title();
    TPrintForm form(title, verb, what, place.Parent);
    form.LoadChoice(ReadSheetChoice(place.Settings));
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    // Kept as soon as this form is accepted; cancelling the printer's or the file dialog
    // afterwards does not take it back.
    WriteSheetChoice(place.Settings, form.Choice());
    return form.Choice();
}

QPrinter& TSheetPrinting::PrinterFor(const TWeekSheet& sheet, TSheetChoice choice)
{
    // Made at the first print or preview and then reused, so what the user sets up in the
    // printer's dialog carries over. Orientation, colour mode and name are set again each time,
    // since they depend on the sheet and the choice.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setPageOrientation(sheet.Orientation());
    m_printer->setColorMode(choice.Grey ? QPrinter::GrayScale : QPrinter::Color);
    m_printer->setDocName(sheet.Title());
    return *m_printer;
}

void TSheetPrinting::Print(const TPlace& place)
{
    std::optional<TSheetChoice> choice = Ask(place, QStringLiteral("Print"), QStringLiteral("&Print..."));
    if (!choice)
        return;
    QPrinter& printer = PrinterFor(Sheet(*place.Shown, *choice), *choice);
    QPrintDialog dialog(&printer, place.Parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The printer's dialog may have been asked for grey too.
    choice->Grey = choice->Grey || printer.colorMode() == QPrinter::GrayScale;
    // The sheet is built again because the printer's dialog may have turned colour into grey. Grey
    // from the first form stays grey even if that dialog says colour, and the kept settings do not
    // change here.
    if (!Sheet(*place.Shown, *choice).Paint(printer))
        throw Exception(PrintFailed);
}

void TSheetPrinting::Preview(const TPlace& place)
{
    const std::optional<TSheetChoice> choice = Ask(place, QStringLiteral("Print Preview"), QStringLiteral("Pre&view"));
    if (!choice)
        return;
    // The lambda below holds this sheet by reference, so it has to live until exec returns.
    const TWeekSheet sheet = Sheet(*place.Shown, *choice);
    QPrintPreviewDialog dialog(&PrinterFor(sheet, *choice), place.Parent);
    dialog.setWindowTitle(QStringLiteral("Print Preview - %1").arg(sheet.Title()));
    bool painted = true;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&sheet, &painted](QPrinter* printer) {
        // Qt asks for a painting each time the preview is refreshed or printed. Paint stands first
        // so that it runs even after an earlier failure; with the operands swapped, one failure
        // would stop all later paintings.
        painted = sheet.Paint(*printer) && painted;
    });
    dialog.exec();
    // Thrown only after the dialog has closed, because an exception must not pass through Qt's
    // signal handling.
    if (!painted)
        throw Exception(PrintFailed);
}

std::optional<TSheetPrinting::TPdfRequest> TSheetPrinting::AskPdf(const TPlace& place) const
{
    const std::optional<TSheetChoice> choice = Ask(place, QStringLiteral("Export PDF"), QStringLiteral("&Export..."));
    if (!choice)
        return std::nullopt;
    // The name joins "week" or "day" with the first day shown in ISO form, so exported files sort
    // by date within each kind.
    const QString suggested = QStringLiteral("%1-%2.pdf")
                                  .arg(place.Shown->PlannerType() == ptWeekly ? QStringLiteral("week") : QStringLiteral("day"),
                                       ShownDays(*place.Shown).First.toString(Qt::ISODate));
    const QString fileName = AskSaveFileName(place.Parent, QStringLiteral("Export PDF"), suggested, QStringLiteral("PDF files (*.pdf)"),
                                             QStringLiteral("pdf"));
    if (fileName.isEmpty())
        return std::nullopt;
    // Nothing is written yet: the answers go back to the caller, to be passed to ExportPdfFile.
    return TPdfRequest{*choice, fileName};
}

void TSheetPrinting::ExportPdfFile(const TPlanner& shown, TSheetChoice choice, const QString& fileName) const
{
    WriteSheetPdf(Sheet(shown, choice), fileName);
}

} // namespace tolmeca
