#pragma once

#include "WeekSheet.h"

#include <QDialog>

class QPushButton;
class QRadioButton;

namespace tolmeca {

// Asks how a day or a week goes on paper before it is printed, previewed or
// written as PDF: which hours, and in colour or in grey.
class TPrintForm : public QDialog
{
    Q_OBJECT
public:
    // `title` is the command's ("Print"), `verb` its button's caption and
    // `days` what is printed ("Monday 14 December 2026").
    TPrintForm(const QString& title, const QString& verb, const QString& days, QWidget* parent = nullptr);

    void LoadChoice(const TSheetChoice& choice);
    TSheetChoice Choice() const;

    QRadioButton* WorkingHoursBtn;
    QRadioButton* AllHoursBtn;
    QRadioButton* ColourBtn;
    QRadioButton* GreyBtn;
    QPushButton* OkBtn;
};

} // namespace tolmeca
