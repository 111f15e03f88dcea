#include "TaskFrm.h"

#include "Application.h"
#include "Bitmaps.h"
#include "Canvas.h"
#include "Conversions.h"
#include "FormScaling.h"
#include "FormatSettings.h"
#include "KaObjects.h"
#include "MnemonicOrder.h"
#include "TypeItemDelegate.h"

#include <QPainter>
#include <memory>

TTaskForm::TTaskForm(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    ScaleForm(*this);
    setFixedSize(size());
    TMnemonicOrder::Install(*this);
    const QString dateFormat = FormatSettings().ShortDateFormat();
    StartDateEdit->setDisplayFormat(dateFormat);
    EndDateEdit->setDisplayFormat(dateFormat);
    TypeCbx->setItemDelegate(new TTypeItemDelegate(this, TypeCbx));
    connect(ReminderChk, &QCheckBox::toggled, this, &TTaskForm::ReminderChkClick);
    connect(LocationBtn, &QToolButton::clicked, this, &TTaskForm::LocationBtnClick);
    connect(LocationClearBtn, &QToolButton::clicked, this, &TTaskForm::LocationClearBtnClick);
    PageControl->setCurrentWidget(GeneralSheet);
    DescEdit->setFocus();
}

void TTaskForm::FillLists()
{
    for (int i = 0; i < static_cast<int>(TaskTypeNames.size()); ++i) {
        const QPixmap* icon = TaskTypeBitmap(i);
        TypeCbx->addItem(icon ? QIcon(*icon) : QIcon(), TaskTypeNames[static_cast<size_t>(i)]);
    }
    for (const QString& name : TaskStateNames)
        StatusCbx->addItem(name);
}

void TTaskForm::LoadTask(const TKaTaskObject& Task)
{
    FillLists();
    StartTimeEdit->SetText(TimeToStr(Task.Start));
    StartDateEdit->setDate(ToQDate(Task.Start));
    EndTimeEdit->SetText(TimeToStr(Task.Finish));
    EndDateEdit->setDate(ToQDate(Task.Finish));
    DescEdit->setText(Task.Description);
    WhereEdit->setText(Task.Where);
    NotesMemo->setPlainText(Task.Notes);
    ReminderChk->setChecked(Task.RemindEvery > 0);
    if (ReminderChk->isChecked())
        EveryEdit->setValue(Task.RemindEvery);
    PrivateChk->setChecked(Task.Private);
    PriorityCbx->setCurrentIndex(Task.Priority);
    TypeCbx->setCurrentIndex(Task.TaskType);
    StatusCbx->setCurrentIndex(Task.State);
    UpdateReminderControls();
}

TDateTime TTaskForm::StartDateTime() const
{
    const TDateTime time = StrToTime(StartTimeEdit->Text());
    return FromQDate(StartDateEdit->date()) + time;
}

TDateTime TTaskForm::FinishDateTime() const
{
    const TDateTime time = StrToTime(EndTimeEdit->Text());
    return FromQDate(EndDateEdit->date()) + time;
}

void TTaskForm::SaveTask(TKaTaskObject& Task)
{
    Task.Start = StartDateTime();
    Task.Finish = FinishDateTime();
    Task.Description = DescEdit->text();
    Task.Where = WhereEdit->text();
    Task.Notes = NotesMemo->toPlainText();
    Task.RemindEvery = ReminderChk->isChecked() ? StrToInt(EveryEdit->Text()) : 0;
    Task.Private = PrivateChk->isChecked();
    Task.Priority = static_cast<std::uint8_t>(PriorityCbx->currentIndex());
    Task.TaskType = static_cast<std::uint8_t>(TypeCbx->currentIndex());
    Task.State = static_cast<std::uint8_t>(StatusCbx->currentIndex());
}

void TTaskForm::UpdateReminderControls()
{
    const bool remind = ReminderChk->isChecked();
    EveryLabel->setVisible(remind);
    EveryEdit->setVisible(remind);
    Label10->setVisible(remind);
}

void TTaskForm::ReminderChkClick()
{
    UpdateReminderControls();
}

void TTaskForm::FormCloseQuery(bool& CanClose)
{
    const TDateTime start = StartDateTime();
    const TDateTime finish = FinishDateTime();
    if (start > finish && m_modalResult == Accepted) {
        ShowMessage(QStringLiteral("The time of start exceeds time of end."));
        CanClose = false;
        return;
    }
    // A reminder text that is not a whole number would fail half-way through
    // storing the task, so OK is refused before anything is stored.
    if (m_modalResult == Accepted && ReminderChk->isChecked())
        StrToInt(EveryEdit->Text());
}

void TTaskForm::done(int result)
{
    m_modalResult = result;
    bool canClose = true;
    try {
        FormCloseQuery(canClose);
    } catch (...) {
        // A time that does not parse keeps the dialog open, whatever button
        // was pressed, until it is corrected.
        m_modalResult = 0;
        ShowError(ErrorMessage(std::current_exception()));
        return;
    }
    if (!canClose) {
        m_modalResult = 0;
        return;
    }
    QDialog::done(result);
}

void TTaskForm::LocationBtnClick() {}

void TTaskForm::LocationClearBtnClick()
{
    WhereEdit->clear();
}

void TTaskForm::TypeCbxDrawItem(QPainter& canvas, int Index, const QRect& Rect, bool focused)
{
    QRect r = Rect;
    if (const QPixmap* icon = TaskTypeBitmap(Index)) {
        canvas.drawPixmap(r.left(), r.top(), *icon);
        r.setLeft(r.left() + icon->width() + 2);
    }
    r.adjust(0, 1, 0, -1);
    DrawSingleLine(canvas, r, TypeCbx->itemText(Index));
    if (focused)
        DrawFocusRect(canvas, Rect);
}

bool EditTask(TKaTaskObject& task)
{
    const auto form = std::make_unique<TTaskForm>();
    form->LoadTask(task);
    const bool result = form->exec() == QDialog::Accepted;
    if (result)
        form->SaveTask(task);
    return result;
}
