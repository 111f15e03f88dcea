#pragma once

#include "WeekSheet.h"

#include <QString>
#include <memory>
#include <optional>

class QPrinter;
class QSettings;
class QWidget;

namespace tolmeca {

class TCalendar;
class TPlanner;

// The File menu's printing of the day or the week that a planner shows,
// with the calendar's tasks. Each command first asks for the hours and the
// colours (TPrintForm), starting from the answer kept in the settings, when
// there are any, and keeps the new one there. The printer and its setup last
// as long as this object.
class TSheetPrinting
{
public:
    explicit TSheetPrinting(TCalendar& calendar);
    ~TSheetPrinting();

    // Where the commands are given: the window their dialogs belong to, the
    // planner whose days they print and the program's settings, if any.
    struct TPlace
    {
        QWidget* Parent = nullptr;
        const TPlanner* Shown = nullptr;
        QSettings* Settings = nullptr;
    };

    // Then the printer's dialog, and the pages to the printer.
    void Print(const TPlace& place);
    // Then the pages in Qt's preview, from which they can be printed.
    void Preview(const TPlace& place);
    // Then the PDF file to write; none when called off.
    struct TPdfRequest
    {
        TSheetChoice Choice;
        QString FileName;
    };
    std::optional<TPdfRequest> AskPdf(const TPlace& place) const;
    // Writes the pages there. Throws Exception when the file cannot be
    // written, which leaves it as it was.
    void ExportPdfFile(const TPlanner& shown, TSheetChoice choice, const QString& fileName) const;

private:
    TWeekSheet Sheet(const TPlanner& shown, TSheetChoice choice) const;
    std::optional<TSheetChoice> Ask(const TPlace& place, const QString& title, const QString& verb) const;
    QPrinter& PrinterFor(const TWeekSheet& sheet, TSheetChoice choice);

    TCalendar& m_calendar;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace tolmeca
