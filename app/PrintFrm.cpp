/*
 * Builds the small form that asks for the hours and the colours before a print, a preview or an
 * export. The caller sets the buttons with LoadChoice, runs the dialog and, once it is accepted,
 * reads the answer with Choice. The checked buttons are the only place where the answer is held.
 */
#include "PrintFrm.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tolmeca {

namespace {

// Two choices in a box of their own, so that the arrow keys move between them.
QGroupBox* ChoiceBox(const QString& title, QRadioButton* first, QRadioButton* second, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    // The buttons were made as children of the form; adding them to the box's layout makes the box
    // their parent.
    layout->addWidget(first);
    layout->addWidget(second);
    auto* group = new QButtonGroup(box);
    group->addButton(first);
    group->addButton(second);
    return box;
}

} // namespace

TPrintForm::TPrintForm(const QString& title, const QString& verb, const QString& days, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    auto* what = new QLabel(days, this);
    what->setObjectName(QStringLiteral("DaysLabel"));
    WorkingHoursBtn = new QRadioButton(QStringLiteral("&Working hours"), this);
    AllHoursBtn = new QRadioButton(QStringLiteral("&All day, 0:00 to 24:00"), this);
    ColourBtn = new QRadioButton(QStringLiteral("In co&lour"), this);
    GreyBtn = new QRadioButton(QStringLiteral("In &grey"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OkBtn = buttons->button(QDialogButtonBox::Ok);
    OkBtn->setText(verb);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addWidget(ChoiceBox(QStringLiteral("Hours"), WorkingHoursBtn, AllHoursBtn, this));
    layout->addWidget(ChoiceBox(QStringLiteral("Colours"), ColourBtn, GreyBtn, this));
    layout->addWidget(buttons);
    // Keeps the dialog at the size its contents need, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Checks one button in each box from the start, so Choice has an answer even if the caller
    // loads none.
    LoadChoice({});
}

// Checking one button unchecks its partner through their group. The focus goes to the checked
// hours button, where the keyboard then starts.
void TPrintForm::LoadChoice(const TSheetChoice& choice)
{
    (choice.AllHours ? AllHoursBtn : WorkingHoursBtn)->setChecked(true);
    (choice.Grey ? GreyBtn : ColourBtn)->setChecked(true);
    (choice.AllHours ? AllHoursBtn : WorkingHoursBtn)->setFocus();
}

TSheetChoice TPrintForm::Choice() const
{
    // Two buttons are enough to read, since the other one in each pair is the opposite.
    return {AllHoursBtn->isChecked(), GreyBtn->isChecked()};
}

} // namespace tolmeca
